/*
 * Implements the primitives of a compact binary encoding: Escritor appends to a growing buffer,
 * and Lector walks a span with pos_, returning an Error instead of reading past the end. Integers
 * wider than a byte are read as varints, seven bits per byte with the lowest group first, and
 * texts and byte strings carry a varint length. Record types elsewhere compose these calls, so
 * reads must follow the order of the writes. After an error pos_ may already have moved, so a
 * failed Lector should not be used to carry on.
 */
#include "format/compacto.hpp"

#include <algorithm>

#include <texto/utf8.hpp>

namespace format::compacto {

std::string_view texto(Error e) {
  switch (e) {
    case Error::NuncaSoportado: return "This is a feature that will never be supported";
    case Error::NoSoportadoAun: return "This is a feature that is not supported yet";
    case Error::BufferLleno: return "The serialize buffer is full";
    case Error::LongitudSecuenciaDesconocida: return "The length of a sequence must be known";
    case Error::FinInesperado: return "Hit the end of buffer, expected more data";
    case Error::VarintMalo: return "Found a varint that didn't terminate within its width";
    case Error::BoolMalo: return "Found a bool that wasn't 0 or 1";
    case Error::CaracterMalo: return "Found an invalid unicode char";
    case Error::Utf8Malo: return "Tried to parse invalid utf-8";
    case Error::OpcionMala: return "Found an Option discriminant that wasn't 0 or 1";
    case Error::EnumMalo: return "Found an enum discriminant that was > u32::max_value()";
    case Error::CodificacionMala: return "The original data was not well encoded";
    case Error::ChecksumMalo: return "Bad CRC while deserializing";
    case Error::ErrorSerializar: return "Serialization error";
    case Error::ErrorDeserializar: return "Deserialization error";
    case Error::ErrorColeccionTexto: return "Error while collecting a text during serialization";
  }
  // Reached when e holds a value outside the enumerators; it keeps the function from ending
  // without a return.
  return "Deserialization error";
}

std::string serializacion_fallida(std::string_view nombre) {
  return std::string(nombre) + " :: serializacion fallida";
}
std::string deserializacion_fallida(std::string_view nombre) {
  return std::string(nombre) + " :: deserializacion fallida";
}
std::string version_desconocida(std::string_view nombre) {
  return std::string(nombre) + " :: version de format desconocida";
}

// ---- Escritor ---------------------------------------------------------------

void Escritor::varint(uint64_t v) {
  while (v >= 0x80) {
    datos_.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  datos_.push_back(static_cast<uint8_t>(v));
}

// Floats are four fixed little-endian bytes of the bit pattern, not varints, so NaN payloads and
// the sign of zero are kept.
void Escritor::f32(float v) {
  uint32_t bits = std::bit_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) datos_.push_back(static_cast<uint8_t>(bits >> (8 * k)));
}

void Escritor::texto(std::string_view s) {
  varint(s.size());
  datos_.insert(datos_.end(), s.begin(), s.end());
}

void Escritor::bytes(std::span<const uint8_t> b) {
  varint(b.size());
  datos_.insert(datos_.end(), b.begin(), b.end());
}

// ---- Lector -----------------------------------------------------------------

std::expected<uint64_t, Error> Lector::varint(unsigned maximo_bytes, uint8_t ultimo_maximo) {
  uint64_t valor = 0;
  for (unsigned i = 0; i < maximo_bytes; ++i) {
    if (pos_ >= datos_.size()) return std::unexpected(Error::FinInesperado);
    uint8_t b = datos_[pos_++];
    if (i + 1 == maximo_bytes && b > ultimo_maximo) return std::unexpected(Error::VarintMalo);
    valor |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) return valor;
  }
  return std::unexpected(Error::VarintMalo);  // unreachable: the last byte is checked above
}

std::expected<uint8_t, Error> Lector::u8() {
  if (pos_ >= datos_.size()) return std::unexpected(Error::FinInesperado);
  return datos_[pos_++];
}

std::expected<bool, Error> Lector::boolean() {
  auto b = u8();
  if (!b) return std::unexpected(b.error());
  if (*b > 1) return std::unexpected(Error::BoolMalo);
  return *b == 1;
}

// Same byte rule as boolean(), but with its own error so that a bad presence tag can be told from
// a bad bool.
std::expected<bool, Error> Lector::opcion() {
  auto b = u8();
  if (!b) return std::unexpected(b.error());
  if (*b > 1) return std::unexpected(Error::OpcionMala);
  return *b == 1;
}

std::expected<uint16_t, Error> Lector::u16() {
  auto v = varint(3, 0x03);
  if (!v) return std::unexpected(v.error());
  return static_cast<uint16_t>(*v);
}

std::expected<uint32_t, Error> Lector::u32() {
  // Four bytes carry 28 bits, so the fifth may add 4: at most 0x0F.
  auto v = varint(5, 0x0F);
  if (!v) return std::unexpected(v.error());
  return static_cast<uint32_t>(*v);
}

// Nine bytes carry 63 bits, which leaves a single bit for the tenth.
std::expected<uint64_t, Error> Lector::u64() { return varint(10, 0x01); }

std::expected<int32_t, Error> Lector::i32() {
  auto u = u32();
  if (!u) return std::unexpected(u.error());
  // Undoes zigzag, which keeps small negatives short: 0, 1, 2, 3 read as 0, -1, 1, -2. For 3 the
  // shift gives 1 and the mask is all ones, and 1 xor all ones is -2.
  return static_cast<int32_t>((*u >> 1) ^ (0u - (*u & 1u)));
}

std::expected<float, Error> Lector::f32() {
  if (restantes() < 4) return std::unexpected(Error::FinInesperado);
  uint32_t bits = 0;
  for (int k = 0; k < 4; ++k) bits |= static_cast<uint32_t>(datos_[pos_ + k]) << (8 * k);
  pos_ += 4;
  return std::bit_cast<float>(bits);
}

std::expected<std::string, Error> Lector::texto() {
  auto n = u64();
  if (!n) return std::unexpected(n.error());
  // Compared as 64 bits before the cast to size_t, so a huge claimed length fails here rather than
  // wrapping or allocating.
  if (*n > restantes()) return std::unexpected(Error::FinInesperado);
  auto trozo = datos_.subspan(pos_, static_cast<std::size_t>(*n));
  if (!::texto::utf8_valido(trozo)) return std::unexpected(Error::Utf8Malo);
  pos_ += trozo.size();
  return std::string(reinterpret_cast<const char*>(trozo.data()), trozo.size());
}

// Like texto() but without the UTF-8 check; the result is a copy and does not depend on the input
// buffer.
std::expected<std::vector<uint8_t>, Error> Lector::bytes() {
  auto n = u64();
  if (!n) return std::unexpected(n.error());
  if (*n > restantes()) return std::unexpected(Error::FinInesperado);
  auto trozo = datos_.subspan(pos_, static_cast<std::size_t>(*n));
  pos_ += trozo.size();
  return std::vector<uint8_t>(trozo.begin(), trozo.end());
}

// variantes is a count, so with 5 the valid indices are 0 to 4; callers rely on this before
// casting to an enum.
std::expected<uint32_t, Error> Lector::variante(uint32_t variantes) {
  auto i = u32();
  if (!i) return std::unexpected(i.error());
  if (*i >= variantes) return std::unexpected(Error::ErrorDeserializar);
  return *i;
}

// Limits how much memory a claimed element count can ask for before the elements are read. More
// elements than remaining bytes gives 0, and otherwise the count is capped at what RESERVA_MAXIMA
// bytes can hold. The inner max avoids dividing by zero.
std::size_t Lector::reserva(uint64_t n, std::size_t tamano) const {
  if (n > restantes()) return 0;
  std::size_t tope = RESERVA_MAXIMA / std::max<std::size_t>(tamano, 1);
  return static_cast<std::size_t>(std::min<uint64_t>(n, tope));
}

}  // namespace format::compacto
