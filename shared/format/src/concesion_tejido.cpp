/*
 * Decides whether a key may use a name at an instant under a grant, and encodes, decodes and
 * validates such grants. A grant is a body plus a signature; id() hashes the encoded body, so the
 * signature does not affect it. deserializar() decodes first and then runs validar(), whereas
 * permite() does neither validation nor signature checks and expects both to be settled by its
 * caller. Patterns come in three forms: "*", "label.*" and an exact dotted name.
 */
#include "format/concesion_tejido.hpp"

#include "format/blake3.hpp"
#include "format/campo.hpp"

namespace format::concesion_tejido {

namespace {

using compacto::Error;
using compacto::Escritor;
using compacto::Lector;

constexpr std::string_view COMODIN = "*";
constexpr std::string_view SUFIJO_COMODIN = ".*";

bool termina_en_comodin(std::string_view patron) {
  return patron.size() >= SUFIJO_COMODIN.size() && patron.ends_with(SUFIJO_COMODIN);
}

// A "." at neither end of the text, judged at its first ".".
bool punto_interior(std::string_view s) {
  auto p = s.find('.');
  return p != std::string_view::npos && p != 0 && p + 1 != s.size();
}

}  // namespace

std::expected<Hash32, ErrorConcesion> CuerpoConcesion::id() const {
  // Any change to the order or form of the fields in codificar() changes the id of every grant.
  return blake3::hash(compacto::codificar(*this));
}

// The first failing rule decides the error: version, then window, then pattern. Equal ends are
// refused because [desde, hasta) would be empty.
std::expected<void, ErrorConcesion> CuerpoConcesion::validar() const {
  if (version != VERSION) return std::unexpected(ErrorConcesion::version_desconocida(version));
  if (hasta <= desde) return std::unexpected(ErrorConcesion::ventana_invalida());
  if (!patron_bien_formado(patron)) return std::unexpected(ErrorConcesion::patron_invalido());
  return {};
}

bool CuerpoConcesion::permite(const Hash32& clave, std::string_view nombre,
                              uint64_t instante) const {
  return clave == sujeto && instante >= desde && instante < hasta && patron_cubre(patron, nombre);
}

void CuerpoConcesion::codificar(Escritor& w) const {
  w.u8(version);
  w.fijo(sujeto);
  w.texto(patron);
  w.u64(desde);
  w.u64(hasta);
  w.fijo(hash);
}

std::expected<CuerpoConcesion, Error> CuerpoConcesion::decodificar(Lector& r) {
  FORMAT_LEER(v, r.u8());
  FORMAT_LEER(s, r.fijo<32>());
  FORMAT_LEER(p, r.texto());
  FORMAT_LEER(d, r.u64());
  FORMAT_LEER(h, r.u64());
  FORMAT_LEER(x, r.fijo<32>());
  return CuerpoConcesion{*v, *s, std::move(*p), *d, *h, *x};
}

void ConcesionTejido::codificar(Escritor& w) const {
  cuerpo.codificar(w);
  w.fijo(firma);
}

std::expected<ConcesionTejido, Error> ConcesionTejido::decodificar(Lector& r) {
  FORMAT_LEER(c, CuerpoConcesion::decodificar(r));
  FORMAT_LEER(f, r.fijo<64>());
  return ConcesionTejido{std::move(*c), *f};
}

std::expected<std::vector<uint8_t>, ErrorConcesion> ConcesionTejido::serializar() const {
  return compacto::codificar(*this);
}

std::expected<ConcesionTejido, ErrorConcesion> ConcesionTejido::deserializar(
    std::span<const uint8_t> datos) {
  auto g = compacto::decodificar<ConcesionTejido>(datos);
  // The detailed decoding error is folded into one codificacion error; validar() errors are passed
  // on as they are.
  if (!g) return std::unexpected(ErrorConcesion::codificacion());
  if (auto v = g->cuerpo.validar(); !v) return std::unexpected(v.error());
  return std::move(*g);
}

// "kv.*" covers "kv.a" and "kv.a.b", but not "kv", "kv." or "kvx.a". Requiring a name at least as
// long as the pattern demands one character after the dot and keeps the index below in range.
bool patron_cubre(std::string_view patron, std::string_view nombre) {
  if (patron == COMODIN) return true;
  if (termina_en_comodin(patron)) {
    auto prefijo = patron.substr(0, patron.size() - SUFIJO_COMODIN.size());
    return nombre.size() >= patron.size() && nombre.starts_with(prefijo) &&
           nombre[prefijo.size()] == '.';
  }
  return patron == nombre;
}

// The part before ".*" must be one non-empty label: "kv.*" passes, "a.b.*" and ".*" do not. An
// exact name needs an inner dot and no star, so "kv" alone is refused.
bool patron_bien_formado(std::string_view patron) {
  if (patron == COMODIN) return true;
  if (termina_en_comodin(patron)) {
    auto prefijo = patron.substr(0, patron.size() - SUFIJO_COMODIN.size());
    return !prefijo.empty() && prefijo.find_first_of(".*") == std::string_view::npos;
  }
  return patron.find('*') == std::string_view::npos && punto_interior(patron);
}

}  // namespace format::concesion_tejido
