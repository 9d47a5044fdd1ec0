#include "quonda_core/evento.hpp"

#include "format/campo.hpp"
#include "entrada_id.hpp"

namespace quonda_core {

namespace {

using format::compacto::Error;
using format::compacto::Escritor;
using format::compacto::Lector;

// The length of a cause, as the id with cause writes it.
constexpr uint64_t LONGITUD_CAUSA = 32;

void texto_con_longitud(detalle::Acumulador& a, std::string_view s) {
  a.be64(s.size());
  a.poner(s);
}

// The whole plain id input, which the id with cause frames.
void entrada_plana(detalle::Acumulador& a, const Evento& e) {
  a.byte(etiqueta(e.clase));
  a.be64(e.tiempo);
  texto_con_longitud(a, e.origen);
  texto_con_longitud(a, e.resumen);
  texto_con_longitud(a, e.detalle);
  detalle::entrada_payload(a, e.payload);
}

std::expected<Clase, Error> leer_clase(Lector& r) {
  FORMAT_LEER(i, r.variante(CLASES));
  return static_cast<Clase>(*i);
}

}  // namespace

Hash32 Evento::id_plano() const {
  format::blake3::Hasher h;
  detalle::Acumulador a(h);
  entrada_plana(a, *this);
  a.vaciar();
  return h.finalizar();
}

Hash32 Evento::id_con_causa(const Hash32& c) const {
  format::blake3::Hasher h;
  detalle::Acumulador a(h);
  a.byte(ID_CON_CAUSA);
  entrada_plana(a, *this);
  a.be64(LONGITUD_CAUSA);
  a.poner(c);
  a.vaciar();
  return h.finalizar();
}

Evento Evento::checkpoint(std::string origen, std::string detalle, std::string resumen,
                          std::string actual, std::optional<std::string> anterior,
                          uint64_t tiempo) {
  Evento e{{},
           Clase::Checkpoint,
           tiempo,
           std::move(origen),
           std::move(resumen),
           std::move(detalle),
           Payload{payload::Estado{std::move(actual), std::move(anterior)}},
           std::nullopt,
           ID_PLANO};
  e.id = e.id_plano();
  return e;
}

Evento Evento::con_causa(const Hash32& c) && {
  Evento e = std::move(*this);
  e.causa = c;
  e.version = ID_CON_CAUSA;
  e.id = e.id_con_causa(c);
  return e;
}

std::string Evento::id_hex() const {
  static constexpr char DIGITOS[] = "0123456789abcdef";
  std::string s(2 * id.size(), '0');
  for (size_t i = 0; i < id.size(); ++i) {
    s[2 * i] = DIGITOS[id[i] >> 4];
    s[2 * i + 1] = DIGITOS[id[i] & 0x0F];
  }
  return s;
}

bool Evento::prescindible() const {
  auto* t = std::get_if<payload::Texto>(&payload.valor);
  return t && t->texto.find("novedad=rutina") != std::string::npos;
}

// ---- codecs ----

void Evento::codificar(Escritor& w) const {
  w.fijo(id);
  w.variante(static_cast<uint32_t>(clase));
  w.u64(tiempo);
  w.texto(origen);
  w.texto(resumen);
  w.texto(detalle);
  payload.codificar(w);
  format::compacto::escribir(w, causa);
  w.u8(version);
}

std::expected<Evento, Error> Evento::decodificar(Lector& r) {
  FORMAT_LEER(v1, EventoV1::decodificar(r));
  FORMAT_LEER(causa, format::compacto::leer<std::optional<Hash32>>(r));
  FORMAT_LEER(version, r.u8());
  Evento e = std::move(*v1).a_evento();
  e.causa = *causa;
  e.version = *version;
  return e;
}

Evento EventoV1::a_evento() && {
  Evento e;
  e.id = id;
  e.clase = clase;
  e.tiempo = tiempo;
  e.origen = std::move(origen);
  e.resumen = std::move(resumen);
  e.detalle = std::move(detalle);
  e.payload = std::move(payload);
  return e;
}

void EventoV1::codificar(Escritor& w) const {
  w.fijo(id);
  w.variante(static_cast<uint32_t>(clase));
  w.u64(tiempo);
  w.texto(origen);
  w.texto(resumen);
  w.texto(detalle);
  payload.codificar(w);
}

std::expected<EventoV1, Error> EventoV1::decodificar(Lector& r) {
  FORMAT_LEER(id, r.fijo<32>());
  FORMAT_LEER(clase, leer_clase(r));
  FORMAT_LEER(tiempo, r.u64());
  FORMAT_LEER(origen, r.texto());
  FORMAT_LEER(resumen, r.texto());
  FORMAT_LEER(detalle, r.texto());
  FORMAT_LEER(payload, Payload::decodificar(r));
  return EventoV1{*id, *clase, *tiempo, std::move(*origen), std::move(*resumen),
                  std::move(*detalle), std::move(*payload)};
}

std::expected<Evento, Error> desde_binario(std::span<const uint8_t> datos) {
  auto actual = format::compacto::decodificar<Evento>(datos);
  if (actual) return actual;
  auto legado = format::compacto::decodificar<EventoV1>(datos);
  if (legado) return std::move(*legado).a_evento();
  return std::unexpected(actual.error());
}

std::vector<uint8_t> a_binario(const Evento& e) { return format::compacto::codificar(e); }

}  // namespace quonda_core
