/*
 * Encodes signed records (capability grants, revocations, notebooks and roots) and builds the byte
 * messages for key rotation, revocation, capability and generic signing. Each codificar() and
 * decodificar() pair must keep the same field order, since the encoding has no field names. The
 * messages are laid out separately with fixed-width little-endian integers, so a record's encoding
 * is not the message to sign or verify. No signature is made or checked here.
 */
#include "format/firma.hpp"

#include "registro.hpp"

namespace format::firma {

namespace {

using compacto::Error;
using compacto::Escritor;
using compacto::Lector;
using detalle::decodificar_con_nombre;

}  // namespace

// ---- ConcesionCapacidad ----

void ConcesionCapacidad::codificar(Escritor& w) const {
  w.fijo(hash_a);
  w.u32(capacidades);
  w.fijo(hash_b);
  w.fijo(firma);
}

std::expected<ConcesionCapacidad, Error> ConcesionCapacidad::decodificar(Lector& r) {
  FORMAT_LEER(a, r.fijo<32>());
  FORMAT_LEER(c, r.u32());
  FORMAT_LEER(b, r.fijo<32>());
  FORMAT_LEER(f, r.fijo<64>());
  return ConcesionCapacidad{*a, *c, *b, *f};
}

std::expected<std::vector<uint8_t>, std::string> ConcesionCapacidad::serializar() const {
  return compacto::codificar(*this);
}

std::expected<ConcesionCapacidad, std::string> ConcesionCapacidad::deserializar(
    std::span<const uint8_t> datos) {
  return decodificar_con_nombre<ConcesionCapacidad>(datos, "concesion_capacidad");
}

// ---- FirmaRevocacion ----

void FirmaRevocacion::codificar(Escritor& w) const {
  w.fijo(hash);
  w.fijo(firma);
}

std::expected<FirmaRevocacion, Error> FirmaRevocacion::decodificar(Lector& r) {
  FORMAT_LEER(h, r.fijo<32>());
  FORMAT_LEER(f, r.fijo<64>());
  return FirmaRevocacion{*h, *f};
}

// ---- RevocacionFirmada ----

void RevocacionFirmada::codificar(Escritor& w) const {
  w.fijo(clave);
  w.u8(codigo);
  w.u64(numero);
  compacto::escribir(w, numero_opcional);
  compacto::escribir(w, firmas);
}

std::expected<RevocacionFirmada, Error> RevocacionFirmada::decodificar(Lector& r) {
  FORMAT_LEER(c, r.fijo<32>());
  FORMAT_LEER(cod, r.u8());
  FORMAT_LEER(n, r.u64());
  FORMAT_LEER(op, compacto::leer<std::optional<uint64_t>>(r));
  FORMAT_LEER(fs, compacto::leer<std::vector<FirmaRevocacion>>(r));
  // The braces fill members by position, so this order depends on the declaration order of the
  // struct.
  return RevocacionFirmada{*c, *cod, *n, *op, std::move(*fs)};
}

// ---- OverlayRevocacion ----

void OverlayRevocacion::codificar(Escritor& w) const {
  w.u32(version);
  compacto::escribir(w, revocaciones);
}

std::expected<OverlayRevocacion, Error> OverlayRevocacion::decodificar(Lector& r) {
  FORMAT_LEER(v, r.u32());
  FORMAT_LEER(rs, compacto::leer<std::vector<RevocacionFirmada>>(r));
  return OverlayRevocacion{*v, std::move(*rs)};
}

std::expected<std::vector<uint8_t>, std::string> OverlayRevocacion::serializar() const {
  return compacto::codificar(*this);
}

// The version is compared after the whole overlay has decoded, so a different layout may fail as a
// decoding error first. Nested signatures are returned unverified.
std::expected<OverlayRevocacion, std::string> OverlayRevocacion::deserializar(
    std::span<const uint8_t> datos) {
  auto o = decodificar_con_nombre<OverlayRevocacion>(datos, "overlay_revocacion");
  // Testing o first matters: on a decoding failure there is no value to look at, and the error is
  // returned below.
  if (o && o->version != VERSION)
    return std::unexpected(compacto::version_desconocida("overlay_revocacion"));
  return o;
}

// ---- CuadernoFirmado ----

void CuadernoFirmado::codificar(Escritor& w) const {
  w.fijo(hash_a);
  w.fijo(hash_b);
  w.fijo(firma);
}

std::expected<CuadernoFirmado, Error> CuadernoFirmado::decodificar(Lector& r) {
  FORMAT_LEER(a, r.fijo<32>());
  FORMAT_LEER(b, r.fijo<32>());
  FORMAT_LEER(f, r.fijo<64>());
  return CuadernoFirmado{*a, *b, *f};
}

std::expected<std::vector<uint8_t>, std::string> CuadernoFirmado::serializar() const {
  return compacto::codificar(*this);
}

// Succeeds on well-formed bytes alone; the record has no version field, and the caller still has
// to verify firma.
std::expected<CuadernoFirmado, std::string> CuadernoFirmado::deserializar(
    std::span<const uint8_t> datos) {
  return decodificar_con_nombre<CuadernoFirmado>(datos, "cuaderno_firmado");
}

// ---- RaizFirmada ----

void RaizFirmada::codificar(Escritor& w) const {
  w.u64(numero);
  w.fijo(raiz);
  w.fijo(firma);
}

// The number is read as a varint, so the encoded length varies with it, while both arrays have
// fixed sizes.
std::expected<RaizFirmada, Error> RaizFirmada::decodificar(Lector& r) {
  FORMAT_LEER(n, r.u64());
  FORMAT_LEER(h, r.fijo<32>());
  FORMAT_LEER(f, r.fijo<64>());
  return RaizFirmada{*n, *h, *f};
}

}  // namespace format::firma

namespace format::grafo {

using detalle::poner;
using detalle::poner_le64;

// The order of the keys is part of the message: exchanging clave_a and clave_b gives different
// bytes unless they are equal. The leading tag and version byte keep it apart from the revocation
// message.
std::vector<uint8_t> mensaje_rotacion_clave(const firma::Hash32& clave_a,
                                            const firma::Hash32& clave_b, uint64_t numero) {
  std::vector<uint8_t> m;
  // Exact size: 18 for the tag, 1 for the version, 32 + 32 for the keys and 8 for the number.
  m.reserve(91);
  poner(m, std::string_view("kolvi-key-rotation"));
  m.push_back(1);
  poner(m, clave_a);
  poner(m, clave_b);
  poner_le64(m, numero);
  return m;
}

std::vector<uint8_t> mensaje_revocacion_clave(const firma::Hash32& clave, uint8_t codigo,
                                              uint64_t numero,
                                              std::optional<uint64_t> numero_opcional) {
  std::vector<uint8_t> m;
  // 16 + 1 + 32 + 1 + 8 + 1 + 8 = 67 with the optional number; without it the message is 59 bytes.
  m.reserve(67);
  poner(m, std::string_view("kolvi-revocation"));
  m.push_back(1);
  poner(m, clave);
  m.push_back(codigo);
  poner_le64(m, numero);
  // The presence byte makes a missing number differ from a present 0.
  m.push_back(numero_opcional ? 1 : 0);
  if (numero_opcional) poner_le64(m, *numero_opcional);
  return m;
}

// The hash fills bytes 0 to 31 and the mask follows, low byte first: 0x0102 ends the message as 02
// 01 00 00. There is no tag or version byte in this one.
std::array<uint8_t, 36> mensaje_capacidad(const firma::Hash32& hash, uint32_t capacidades) {
  std::array<uint8_t, 36> m{};
  std::copy(hash.begin(), hash.end(), m.begin());
  for (int i = 0; i < 4; ++i) m[32 + i] = uint8_t(capacidades >> (8 * i));
  return m;
}

// datos has no length prefix, but the tail is always 8 + 32 = 40 bytes, so the total length still
// fixes where datos ends.
std::vector<uint8_t> mensaje_a_firmar(std::span<const uint8_t> datos, uint64_t numero,
                                      const firma::Hash32& hash) {
  std::vector<uint8_t> m;
  m.reserve(datos.size() + 40);
  poner(m, datos);
  poner_le64(m, numero);
  poner(m, hash);
  return m;
}

}  // namespace format::grafo
