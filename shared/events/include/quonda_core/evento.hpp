#pragma once
// The platform's event: an immutable record identified by a BLAKE3 digest of
// its contents, with one of fifteen classes, a time, three texts, a typed
// payload and an optional cause. Events read from other parties may also
// come in the legacy layout without cause and id-scheme version. Pure
// functions over values; any thread may call them.
//
//     auto e = Evento::checkpoint("kerlo", "tanda", "resumen", raiz_hex, std::nullopt, t);
//     auto con = std::move(e).con_causa(otra.id);
//     auto leido = desde_binario(bytes);   // current layout, then legacy
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "format/blake3.hpp"
#include "format/compacto.hpp"

namespace quonda_core {

using Hash32 = std::array<uint8_t, 32>;

// Written as its index; the id rules take index + 1 as the class tag byte.
enum class Clase : uint8_t {
  Notificacion = 0,
  Captura,
  Clip,
  Checkpoint,
  Ventana,
  Disparo,
  Tiempo,
  Hueco,
  Evaluacion,
  Resultado,
  Correo,
  Unidad,
  Energia,
  Acceso,
  Medida,
};
inline constexpr uint32_t CLASES = 15;

// "notificacion", "captura", … "medida".
std::string_view slug(Clase c);
// The class whose slug is exactly the text (case-sensitive, untrimmed).
std::optional<Clase> de_slug(std::string_view texto);
inline constexpr uint8_t etiqueta(Clase c) { return static_cast<uint8_t>(c) + 1; }

namespace payload {
struct Vacio {
  bool operator==(const Vacio&) const = default;
};
struct Texto {
  std::string texto;
  bool operator==(const Texto&) const = default;
};
struct Archivo {
  std::string primero;
  std::string segundo;
  bool operator==(const Archivo&) const = default;
};
struct Estado {
  std::string actual;
  std::optional<std::string> anterior;
  bool operator==(const Estado&) const = default;
};
}  // namespace payload

struct Payload {
  std::variant<payload::Vacio, payload::Texto, payload::Archivo, payload::Estado> valor;
  bool operator==(const Payload&) const = default;

  // The payload's part of an id input: a variant byte (0 to 3), then the
  // raw texts without lengths, 0x00 between two texts; Estado ends with 0x00
  // for no `anterior` or 0x01 and `anterior`.
  void hash_en(format::blake3::Hasher& h) const;

  void codificar(format::compacto::Escritor& w) const;
  static std::expected<Payload, format::compacto::Error> decodificar(format::compacto::Lector& r);
};

struct Evento {
  // Id schemes.
  static constexpr uint8_t ID_PLANO = 1;
  static constexpr uint8_t ID_CON_CAUSA = 2;

  Hash32 id{};
  Clase clase = Clase::Notificacion;
  uint64_t tiempo = 0;
  std::string origen;
  std::string resumen;
  std::string detalle;
  Payload payload;
  std::optional<Hash32> causa;
  // Any byte value reads back; only 1 and 2 name a scheme.
  uint8_t version = ID_PLANO;
  bool operator==(const Evento&) const = default;

  // A checkpoint-class event with payload Estado{actual, anterior}, no
  // cause, and the plain id. Mind the order: detalle before resumen.
  static Evento checkpoint(std::string origen, std::string detalle, std::string resumen,
                           std::string actual, std::optional<std::string> anterior,
                           uint64_t tiempo);
  // The same event with this cause (replacing any earlier one), version 2
  // and the id with cause.
  Evento con_causa(const Hash32& causa) &&;

  // BLAKE3 of: class tag, tiempo (8 bytes big-endian), origen, resumen and
  // detalle each after its 8-byte big-endian length, the payload's input.
  Hash32 id_plano() const;
  // BLAKE3 of: 0x02, the plain input, 00 00 00 00 00 00 00 20, the cause.
  Hash32 id_con_causa(const Hash32& causa) const;

  // 64 lower-case hex digits.
  std::string id_hex() const;

  bool es_ajeno() const;
  std::optional<std::string_view> host_ajeno() const;
  std::string_view origen_limpio() const;

  // Empty query: true. Otherwise whether the query occurs in the full
  // Unicode lowercase (root locale) of resumen, detalle or origen, in that
  // order. The query is used as given: callers pass it in lower case.
  bool coincide(std::string_view consulta) const;
  // A routine notice: a Texto payload containing "novedad=rutina".
  bool prescindible() const;

  void codificar(format::compacto::Escritor& w) const;
  static std::expected<Evento, format::compacto::Error> decodificar(format::compacto::Lector& r);
};

// The legacy layout: the first seven fields of Evento.
struct EventoV1 {
  Hash32 id{};
  Clase clase = Clase::Notificacion;
  uint64_t tiempo = 0;
  std::string origen;
  std::string resumen;
  std::string detalle;
  Payload payload;
  bool operator==(const EventoV1&) const = default;

  // Without cause and with version 1; the stored id is kept as it is.
  Evento a_evento() &&;

  void codificar(format::compacto::Escritor& w) const;
  static std::expected<EventoV1, format::compacto::Error> decodificar(format::compacto::Lector& r);
};

// An event from the front of the bytes: the current layout, else the legacy
// one (its id kept, never recomputed); when both fail, the current layout's
// failure. Bytes after the event are ignored, so legacy bytes followed by
// more bytes may read as a current event.
std::expected<Evento, format::compacto::Error> desde_binario(std::span<const uint8_t> datos);
// The current layout.
std::vector<uint8_t> a_binario(const Evento& e);

// Origins: an application word, or "@host/origin" for an event relayed from
// another host.
bool es_ajeno(const Evento& e);
// The text between "@" and the first "/"; none without both.
std::optional<std::string_view> host_ajeno(std::string_view origen);
// What follows the first "/" of a relayed origin, the host of one without
// "/", any other origin unchanged.
std::string_view origen_limpio(std::string_view origen);

}  // namespace quonda_core
