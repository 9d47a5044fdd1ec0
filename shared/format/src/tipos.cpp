#include "format/tipos.hpp"

#include <algorithm>

#include "registro.hpp"

namespace format::tipos {

namespace {

using compacto::Error;
using compacto::Escritor;
using compacto::Lector;
using detalle::decodificar_con_nombre;
using detalle::poner;
using detalle::poner_le64;

}  // namespace

// ---- SelloEpoca ----

std::vector<uint8_t> SelloEpoca::mensaje() const {
  static constexpr std::string_view ETIQUETA = "mavu::sello-epoca";
  std::vector<uint8_t> m;
  m.reserve(LONGITUD_MENSAJE);
  m.insert(m.end(), ETIQUETA.begin(), ETIQUETA.end());
  m.push_back(0x01);
  m.push_back(0x00);
  poner_le64(m, epoca);
  poner_le64(m, total);
  poner(m, cabeza);
  poner_le64(m, longitud);
  poner(m, eslabon);
  poner(m, clave);
  return m;
}

void SelloEpoca::codificar(Escritor& w) const {
  w.u64(epoca);
  w.u64(total);
  w.fijo(cabeza);
  w.u64(longitud);
  w.fijo(eslabon);
  w.fijo(clave);
  w.fijo(firma);
}

std::expected<SelloEpoca, Error> SelloEpoca::decodificar(Lector& r) {
  FORMAT_LEER(e, r.u64());
  FORMAT_LEER(t, r.u64());
  FORMAT_LEER(c, r.fijo<32>());
  FORMAT_LEER(l, r.u64());
  FORMAT_LEER(s, r.fijo<32>());
  FORMAT_LEER(k, r.fijo<32>());
  FORMAT_LEER(f, r.fijo<64>());
  return SelloEpoca{*e, *t, *c, *l, *s, *k, *f};
}

// ---- SuperBloque ----

void SuperBloque::codificar(Escritor& w) const {
  w.fijo(magia);
  w.u32(version);
  w.u64(numero_a);
  w.u64(numero_b);
  compacto::escribir(w, hash_opcional_a);
  compacto::escribir(w, hash_opcional_b);
  w.u64(numero_c);
  w.u64(numero_d);
  compacto::escribir(w, sello);
}

std::expected<SuperBloque, Error> SuperBloque::decodificar(Lector& r) {
  FORMAT_LEER(m, r.fijo<8>());
  FORMAT_LEER(v, r.u32());
  FORMAT_LEER(a, r.u64());
  FORMAT_LEER(b, r.u64());
  FORMAT_LEER(ha, compacto::leer<std::optional<Hash32>>(r));
  FORMAT_LEER(hb, compacto::leer<std::optional<Hash32>>(r));
  FORMAT_LEER(c, r.u64());
  FORMAT_LEER(d, r.u64());
  FORMAT_LEER(s, compacto::leer<std::optional<SelloEpoca>>(r));
  return SuperBloque{*m, *v, *a, *b, *ha, *hb, *c, *d, *s};
}

std::expected<std::vector<uint8_t>, std::string> SuperBloque::serializar() const {
  return compacto::codificar(*this);
}

std::expected<SuperBloque, std::string> SuperBloque::deserializar(std::span<const uint8_t> datos) {
  return decodificar_con_nombre<SuperBloque>(datos, "superbloque");
}

// ---- EntradaApp ----

void EntradaApp::codificar(Escritor& w) const {
  w.texto(nombre);
  w.fijo(hash);
  w.u32(numero_a);
  w.u32(numero_b);
  w.u32(numero_c);
  w.u32(numero_d);
  w.u32(numero_e);
  w.u32(numero_f);
  compacto::escribir(w, hash_opcional_a);
  w.u32(numero_g);
  compacto::escribir(w, hash_opcional_b);
}

std::expected<EntradaApp, Error> EntradaApp::decodificar(Lector& r) {
  EntradaApp e;
  FORMAT_LEER(n, r.texto());
  e.nombre = std::move(*n);
  FORMAT_LEER(h, r.fijo<32>());
  e.hash = *h;
  for (uint32_t* campo : {&e.numero_a, &e.numero_b, &e.numero_c, &e.numero_d, &e.numero_e,
                          &e.numero_f}) {
    FORMAT_LEER(x, r.u32());
    *campo = *x;
  }
  FORMAT_LEER(ha, compacto::leer<std::optional<Hash32>>(r));
  e.hash_opcional_a = *ha;
  FORMAT_LEER(g, r.u32());
  e.numero_g = *g;
  FORMAT_LEER(hb, compacto::leer<std::optional<Hash32>>(r));
  e.hash_opcional_b = *hb;
  return e;
}

// ---- Manifiesto ----

void Manifiesto::codificar(Escritor& w) const {
  w.u32(version);
  compacto::escribir(w, entradas);
  compacto::escribir(w, hash_opcional_a);
  compacto::escribir(w, hash_opcional_b);
  compacto::escribir(w, hash_opcional_c);
}

std::expected<Manifiesto, Error> Manifiesto::decodificar(Lector& r) {
  FORMAT_LEER(v, r.u32());
  FORMAT_LEER(es, compacto::leer<std::vector<EntradaApp>>(r));
  FORMAT_LEER(a, compacto::leer<std::optional<Hash32>>(r));
  FORMAT_LEER(b, compacto::leer<std::optional<Hash32>>(r));
  FORMAT_LEER(c, compacto::leer<std::optional<Hash32>>(r));
  return Manifiesto{*v, std::move(*es), *a, *b, *c};
}

std::expected<std::vector<uint8_t>, std::string> Manifiesto::serializar() const {
  return compacto::codificar(*this);
}

std::expected<Manifiesto, std::string> Manifiesto::deserializar(std::span<const uint8_t> datos) {
  auto m = decodificar_con_nombre<Manifiesto>(datos, "manifiesto");
  if (m && m->version != VERSION) return std::unexpected(compacto::version_desconocida("manifiesto"));
  return m;
}

// ---- ManifiestoFirmado ----

void ManifiestoFirmado::codificar(Escritor& w) const {
  w.fijo(hash_a);
  w.fijo(hash_b);
  w.fijo(firma);
}

std::expected<ManifiestoFirmado, Error> ManifiestoFirmado::decodificar(Lector& r) {
  FORMAT_LEER(a, r.fijo<32>());
  FORMAT_LEER(b, r.fijo<32>());
  FORMAT_LEER(f, r.fijo<64>());
  return ManifiestoFirmado{*a, *b, *f};
}

std::expected<std::vector<uint8_t>, std::string> ManifiestoFirmado::serializar() const {
  return compacto::codificar(*this);
}

std::expected<ManifiestoFirmado, std::string> ManifiestoFirmado::deserializar(
    std::span<const uint8_t> datos) {
  return decodificar_con_nombre<ManifiestoFirmado>(datos, "manifiesto_firmado");
}

// ---- Canal ----

void Canal::codificar(Escritor& w) const {
  w.u32(version);
  w.texto(nombre);
  w.fijo(hash);
  compacto::escribir(w, raices);
}

std::expected<Canal, Error> Canal::decodificar(Lector& r) {
  FORMAT_LEER(v, r.u32());
  FORMAT_LEER(n, r.texto());
  FORMAT_LEER(h, r.fijo<32>());
  FORMAT_LEER(rs, compacto::leer<std::vector<firma::RaizFirmada>>(r));
  return Canal{*v, std::move(*n), *h, std::move(*rs)};
}

std::expected<std::vector<uint8_t>, std::string> Canal::serializar() const {
  if (nombre.size() > NOMBRE_MAXIMO) return std::unexpected(std::string("canal :: nombre demasiado largo"));
  return compacto::codificar(*this);
}

std::expected<Canal, std::string> Canal::deserializar(std::span<const uint8_t> datos) {
  auto c = decodificar_con_nombre<Canal>(datos, "canal");
  if (!c) return c;
  if (c->version != VERSION) return std::unexpected(compacto::version_desconocida("canal"));
  if (c->nombre.size() > NOMBRE_MAXIMO) return std::unexpected(std::string("canal :: nombre excede el techo"));
  return c;
}

// ---- Configuracion ----

void Configuracion::codificar(Escritor& w) const {
  w.u32(version);
  w.u16(numero);
  w.fijo(datos_fijos);
}

std::expected<Configuracion, Error> Configuracion::decodificar(Lector& r) {
  FORMAT_LEER(v, r.u32());
  FORMAT_LEER(n, r.u16());
  FORMAT_LEER(d, r.fijo<20>());
  return Configuracion{*v, *n, *d};
}

std::expected<std::vector<uint8_t>, std::string> Configuracion::serializar() const {
  return compacto::codificar(*this);
}

std::expected<Configuracion, std::string> Configuracion::deserializar(
    std::span<const uint8_t> datos) {
  auto c = decodificar_con_nombre<Configuracion>(datos, "configuracion");
  if (c && c->version != VERSION) return std::unexpected(compacto::version_desconocida("configuracion"));
  return c;
}

// ---- Objeto ----

void Objeto::codificar(Escritor& w) const {
  w.bytes(datos);
  compacto::escribir(w, referencias);
}

std::expected<Objeto, Error> Objeto::decodificar(Lector& r) {
  FORMAT_LEER(d, r.bytes());
  FORMAT_LEER(rs, compacto::leer<std::vector<Hash32>>(r));
  return Objeto{std::move(*d), std::move(*rs)};
}

std::expected<std::vector<uint8_t>, std::string> Objeto::serializar() const {
  return compacto::codificar(*this);
}

std::expected<Objeto, std::string> Objeto::deserializar(std::span<const uint8_t> datos) {
  return decodificar_con_nombre<Objeto>(datos, "objeto");
}

// ---- service classes ----

namespace {

struct ClaseServicio {
  uint32_t bit;
  std::string_view nombre;
};

constexpr ClaseServicio CLASES[] = {
    {CLASE_DNS, "dns"},       {CLASE_TLS_CERTS, "tls-certs"}, {CLASE_RANDOM, "random"},
    {CLASE_TZ, "tz"},         {CLASE_SYSLOG, "syslog"},
};

}  // namespace

std::optional<std::string_view> nombre_de_clase_servicio(uint32_t mascara) {
  for (const auto& c : CLASES)
    if (c.bit == mascara) return c.nombre;
  return std::nullopt;
}

std::optional<uint32_t> clase_servicio_desde_nombre(std::string_view nombre) {
  for (const auto& c : CLASES)
    if (c.nombre == nombre) return c.bit;
  return std::nullopt;
}

}  // namespace format::tipos
