#include "format/recado.hpp"

#include "format/blake3.hpp"
#include "format/campo.hpp"

namespace format::recado {

namespace {

using compacto::Error;
using compacto::Escritor;
using compacto::Lector;

}  // namespace

void Destino::codificar(Escritor& w) const {
  w.variante(static_cast<uint32_t>(valor.index()));
  if (auto* h = std::get_if<destino::Hash>(&valor)) w.fijo(h->hash);
  if (auto* n = std::get_if<destino::Nombre>(&valor)) w.texto(n->nombre);
}

std::expected<Destino, Error> Destino::decodificar(Lector& r) {
  FORMAT_LEER(i, r.variante(3));
  switch (*i) {
    case 0: {
      FORMAT_LEER(h, r.fijo<32>());
      return Destino{destino::Hash{*h}};
    }
    case 1: {
      FORMAT_LEER(n, r.texto());
      return Destino{destino::Nombre{std::move(*n)}};
    }
    default:
      return Destino{destino::Ninguno{}};
  }
}

std::expected<Hash32, ErrorRecado> CuerpoRecado::id() const {
  return blake3::hash(compacto::codificar(*this));
}

std::expected<void, ErrorRecado> CuerpoRecado::validar() const {
  if (version != VERSION) return std::unexpected(ErrorRecado::version_desconocida(version));
  if (numero == 0) return std::unexpected(ErrorRecado::numero_nulo());
  auto p = nombre.find('.');
  if (p == std::string::npos || p == 0 || p + 1 == nombre.size())
    return std::unexpected(ErrorRecado::nombre_invalido());
  return {};
}

void CuerpoRecado::codificar(Escritor& w) const {
  w.u8(version);
  w.fijo(hash);
  destino.codificar(w);
  w.texto(nombre);
  w.bytes(datos);
  w.u32(numero);
  compacto::escribir(w, hash_opcional_a);
  compacto::escribir(w, hash_opcional_b);
}

std::expected<CuerpoRecado, Error> CuerpoRecado::decodificar(Lector& r) {
  FORMAT_LEER(v, r.u8());
  FORMAT_LEER(h, r.fijo<32>());
  FORMAT_LEER(d, Destino::decodificar(r));
  FORMAT_LEER(n, r.texto());
  FORMAT_LEER(b, r.bytes());
  FORMAT_LEER(k, r.u32());
  FORMAT_LEER(a, compacto::leer<std::optional<Hash32>>(r));
  FORMAT_LEER(o, compacto::leer<std::optional<Hash32>>(r));
  return CuerpoRecado{*v, *h, std::move(*d), std::move(*n), std::move(*b), *k, *a, *o};
}

void Recado::codificar(Escritor& w) const {
  cuerpo.codificar(w);
  w.fijo(firma);
}

std::expected<Recado, Error> Recado::decodificar(Lector& r) {
  FORMAT_LEER(c, CuerpoRecado::decodificar(r));
  FORMAT_LEER(f, r.fijo<64>());
  return Recado{std::move(*c), *f};
}

std::expected<std::vector<uint8_t>, ErrorRecado> Recado::serializar() const {
  return compacto::codificar(*this);
}

std::expected<Recado, ErrorRecado> Recado::deserializar(std::span<const uint8_t> datos) {
  auto e = compacto::decodificar<Recado>(datos);
  if (!e) return std::unexpected(ErrorRecado::codificacion());
  if (auto v = e->cuerpo.validar(); !v) return std::unexpected(v.error());
  return std::move(*e);
}

}  // namespace format::recado
