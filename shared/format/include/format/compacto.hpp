#pragma once
// The compact binary record encoding: not self-describing, fields in
// declaration order, LEB128 varints for wide integers, one byte form per value.
//
// Writing goes through `Escritor` (a growable buffer, never fails); reading
// through `Lector`, which takes values from the front of a byte slice and
// reports the first error met. Records either write themselves field by field
// with these two, or offer
//     void codificar(format::compacto::Escritor&) const;
//     static std::expected<T, format::compacto::Error> decodificar(format::compacto::Lector&);
// and then work with `escribir`, `leer`, `codificar` and `decodificar` below.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace format::compacto {

// Error kinds in their declared order.
enum class Error : uint8_t {
  NuncaSoportado = 0,
  NoSoportadoAun,
  BufferLleno,
  LongitudSecuenciaDesconocida,
  FinInesperado,
  VarintMalo,
  BoolMalo,
  CaracterMalo,
  Utf8Malo,
  OpcionMala,
  EnumMalo,
  CodificacionMala,
  ChecksumMalo,
  ErrorSerializar,
  ErrorDeserializar,
  ErrorColeccionTexto,
};

// Display text of an error kind.
std::string_view texto(Error e);

// Record codec texts: "<nombre> :: serializacion fallida" and its siblings.
std::string serializacion_fallida(std::string_view nombre);
std::string deserializacion_fallida(std::string_view nombre);
std::string version_desconocida(std::string_view nombre);

// Room reserved up front for a sequence never exceeds this many bytes.
inline constexpr std::size_t RESERVA_MAXIMA = 1024 * 1024;

class Escritor {
 public:
  void u8(uint8_t v) { datos_.push_back(v); }
  void boolean(bool v) { datos_.push_back(v ? 1 : 0); }
  void u16(uint16_t v) { varint(v); }
  void u32(uint32_t v) { varint(v); }
  void u64(uint64_t v) { varint(v); }
  void i32(int32_t v) {
    u32((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31));
  }
  void f32(float v);
  // Fixed-size array: the bytes as they are, no length.
  void fijo(std::span<const uint8_t> bytes) { datos_.insert(datos_.end(), bytes.begin(), bytes.end()); }
  void texto(std::string_view s);
  void bytes(std::span<const uint8_t> b);
  // Element count of a sequence (the elements follow).
  void longitud(uint64_t n) { varint(n); }
  // Option tag: 0 absent, 1 present (the value follows).
  void opcion(bool presente) { datos_.push_back(presente ? 1 : 0); }
  // Enumeration variant index (its fields follow).
  void variante(uint32_t indice) { varint(indice); }
  // Shortest unsigned LEB128 form.
  void varint(uint64_t v);

  const std::vector<uint8_t>& datos() const { return datos_; }
  std::vector<uint8_t> tomar() { return std::move(datos_); }

 private:
  std::vector<uint8_t> datos_;
};

class Lector {
 public:
  explicit Lector(std::span<const uint8_t> datos) : datos_(datos) {}

  std::expected<uint8_t, Error> u8();
  std::expected<bool, Error> boolean();
  std::expected<uint16_t, Error> u16();
  std::expected<uint32_t, Error> u32();
  std::expected<uint64_t, Error> u64();
  std::expected<int32_t, Error> i32();
  std::expected<float, Error> f32();
  template <std::size_t N>
  std::expected<std::array<uint8_t, N>, Error> fijo() {
    if (restantes() < N) return std::unexpected(Error::FinInesperado);
    std::array<uint8_t, N> a{};
    std::memcpy(a.data(), datos_.data() + pos_, N);
    pos_ += N;
    return a;
  }
  std::expected<std::string, Error> texto();
  std::expected<std::vector<uint8_t>, Error> bytes();
  // Element count of a sequence (64-bit width class).
  std::expected<uint64_t, Error> longitud() { return u64(); }
  // Option tag: true when the value follows.
  std::expected<bool, Error> opcion();
  // Variant index, refused with the generic decode error when it is not
  // below `variantes`.
  std::expected<uint32_t, Error> variante(uint32_t variantes);

  // A sequence: the count, then `leer_elemento(Lector&)` per element, which
  // returns std::expected<T, Error>. Reserves only what the remaining bytes
  // could hold and never more than RESERVA_MAXIMA bytes of elements.
  template <class T, class F>
  std::expected<std::vector<T>, Error> secuencia(F&& leer_elemento) {
    auto n = longitud();
    if (!n) return std::unexpected(n.error());
    std::vector<T> v;
    v.reserve(reserva(*n, sizeof(T)));
    for (uint64_t i = 0; i < *n; ++i) {
      auto e = leer_elemento(*this);
      if (!e) return std::unexpected(e.error());
      v.push_back(std::move(*e));
    }
    return v;
  }

  std::size_t posicion() const { return pos_; }
  std::size_t restantes() const { return datos_.size() - pos_; }
  // Room to reserve for `n` elements of `tamano` bytes each.
  std::size_t reserva(uint64_t n, std::size_t tamano) const;

 private:
  std::expected<uint64_t, Error> varint(unsigned maximo_bytes, uint8_t ultimo_maximo);

  std::span<const uint8_t> datos_;
  std::size_t pos_ = 0;
};

// ---- generic values -------------------------------------------------------

template <class T>
concept RegistroCompacto = requires(const T& t, Escritor& w, Lector& r) {
  t.codificar(w);
  { T::decodificar(r) } -> std::same_as<std::expected<T, Error>>;
};

template <class T> struct es_vector : std::false_type {};
template <class T> struct es_vector<std::vector<T>> : std::true_type {};
template <class T> struct es_opcional : std::false_type {};
template <class T> struct es_opcional<std::optional<T>> : std::true_type {};
template <class T> struct es_arreglo_bytes : std::false_type {};
template <std::size_t N> struct es_arreglo_bytes<std::array<uint8_t, N>> : std::true_type {};

template <class T>
void escribir(Escritor& w, const T& v) {
  if constexpr (std::is_same_v<T, bool>) w.boolean(v);
  else if constexpr (std::is_same_v<T, uint8_t>) w.u8(v);
  else if constexpr (std::is_same_v<T, uint16_t>) w.u16(v);
  else if constexpr (std::is_same_v<T, uint32_t>) w.u32(v);
  else if constexpr (std::is_same_v<T, uint64_t>) w.u64(v);
  else if constexpr (std::is_same_v<T, int32_t>) w.i32(v);
  else if constexpr (std::is_same_v<T, float>) w.f32(v);
  else if constexpr (std::is_same_v<T, std::string>) w.texto(v);
  else if constexpr (es_arreglo_bytes<T>::value) w.fijo(v);
  else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) w.bytes(v);
  else if constexpr (es_vector<T>::value) {
    w.longitud(v.size());
    for (const auto& e : v) escribir(w, e);
  } else if constexpr (es_opcional<T>::value) {
    w.opcion(v.has_value());
    if (v) escribir(w, *v);
  } else if constexpr (RegistroCompacto<T>) {
    v.codificar(w);
  } else {
    static_assert(sizeof(T) == 0, "tipo sin forma compacta");
  }
}

template <class T>
std::expected<T, Error> leer(Lector& r) {
  if constexpr (std::is_same_v<T, bool>) return r.boolean();
  else if constexpr (std::is_same_v<T, uint8_t>) return r.u8();
  else if constexpr (std::is_same_v<T, uint16_t>) return r.u16();
  else if constexpr (std::is_same_v<T, uint32_t>) return r.u32();
  else if constexpr (std::is_same_v<T, uint64_t>) return r.u64();
  else if constexpr (std::is_same_v<T, int32_t>) return r.i32();
  else if constexpr (std::is_same_v<T, float>) return r.f32();
  else if constexpr (std::is_same_v<T, std::string>) return r.texto();
  else if constexpr (es_arreglo_bytes<T>::value) return r.template fijo<std::tuple_size_v<T>>();
  else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) return r.bytes();
  else if constexpr (es_vector<T>::value) {
    using E = typename T::value_type;
    return r.template secuencia<E>([](Lector& l) { return leer<E>(l); });
  } else if constexpr (es_opcional<T>::value) {
    using E = typename T::value_type;
    auto tag = r.opcion();
    if (!tag) return std::unexpected(tag.error());
    // Built in place: copying an empty optional in, g++ 12 reads its unset payload.
    if (!*tag) return std::expected<T, Error>(std::in_place);
    auto e = leer<E>(r);
    if (!e) return std::unexpected(e.error());
    return T{std::move(*e)};
  } else if constexpr (RegistroCompacto<T>) {
    return T::decodificar(r);
  } else {
    static_assert(sizeof(T) == 0, "tipo sin forma compacta");
  }
}

// Encode a whole value into a fresh buffer.
template <class T>
std::vector<uint8_t> codificar(const T& v) {
  Escritor w;
  escribir(w, v);
  return w.tomar();
}

// Decode one value from the front of `datos`; bytes after it are ignored.
template <class T>
std::expected<T, Error> decodificar(std::span<const uint8_t> datos) {
  Lector r(datos);
  return leer<T>(r);
}

}  // namespace format::compacto
