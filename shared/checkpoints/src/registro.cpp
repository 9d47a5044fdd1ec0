#include "quonda_checkpoint/registro.hpp"

#include "format/campo.hpp"

namespace quonda_checkpoint {

namespace {

using format::compacto::Error;
using format::compacto::Escritor;
using format::compacto::Lector;

}  // namespace

// ---- Autor ----

std::string Autor::slug() const {
  if (auto* ia = std::get_if<autor::Ia>(&valor)) return "ia:" + ia->modelo;
  return "humano";
}

void Autor::codificar(Escritor& w) const {
  w.variante(static_cast<uint32_t>(valor.index()));
  if (auto* ia = std::get_if<autor::Ia>(&valor)) w.texto(ia->modelo);
}

std::expected<Autor, Error> Autor::decodificar(Lector& r) {
  FORMAT_LEER(i, r.variante(2));
  if (*i == 0) return Autor{autor::Humano{}};
  FORMAT_LEER(m, r.texto());
  return Autor{autor::Ia{std::move(*m)}};
}

// ---- Checkpoint ----

void Checkpoint::codificar(Escritor& w) const {
  w.texto(espacio);
  w.texto(tipo);
  w.texto(resumen);
  w.fijo(raiz);
  format::compacto::escribir(w, previo);
  w.u64(tiempo);
  autor.codificar(w);
}

std::expected<Checkpoint, Error> Checkpoint::decodificar(Lector& r) {
  FORMAT_LEER(espacio, r.texto());
  FORMAT_LEER(tipo, r.texto());
  FORMAT_LEER(resumen, r.texto());
  FORMAT_LEER(raiz, r.fijo<32>());
  FORMAT_LEER(previo, format::compacto::leer<std::optional<Hash32>>(r));
  FORMAT_LEER(tiempo, r.u64());
  FORMAT_LEER(autor, Autor::decodificar(r));
  return Checkpoint{std::move(*espacio), std::move(*tipo), std::move(*resumen), *raiz,
                    *previo, *tiempo, std::move(*autor)};
}

// ---- Veredicto and Propuesta ----

void Veredicto::codificar(Escritor& w) const {
  w.u32(numero);
  format::compacto::escribir(w, valores);
}

std::expected<Veredicto, Error> Veredicto::decodificar(Lector& r) {
  FORMAT_LEER(n, r.u32());
  FORMAT_LEER(v, format::compacto::leer<std::vector<uint64_t>>(r));
  return Veredicto{*n, std::move(*v)};
}

void Propuesta::codificar(Escritor& w) const {
  w.fijo(hash_a);
  w.fijo(hash_b);
  w.texto(texto_a);
  w.texto(texto_b);
  format::compacto::escribir(w, veredicto);
  w.u64(valor);
}

std::expected<Propuesta, Error> Propuesta::decodificar(Lector& r) {
  FORMAT_LEER(a, r.fijo<32>());
  FORMAT_LEER(b, r.fijo<32>());
  FORMAT_LEER(ta, r.texto());
  FORMAT_LEER(tb, r.texto());
  FORMAT_LEER(v, format::compacto::leer<std::optional<Veredicto>>(r));
  FORMAT_LEER(n, r.u64());
  return Propuesta{*a, *b, std::move(*ta), std::move(*tb), std::move(*v), *n};
}

// ---- Registro ----

void Registro::codificar(Escritor& w) const {
  w.variante(static_cast<uint32_t>(valor.index()));
  std::visit([&](const auto& r) { r.codificar(w); }, valor);
}

std::expected<Registro, Error> Registro::decodificar(Lector& r) {
  FORMAT_LEER(i, r.variante(2));
  if (*i == 0) {
    FORMAT_LEER(c, Checkpoint::decodificar(r));
    return Registro{std::move(*c)};
  }
  FORMAT_LEER(p, Propuesta::decodificar(r));
  return Registro{std::move(*p)};
}

std::vector<uint8_t> Registro::canonizar() const { return format::compacto::codificar(*this); }

std::expected<Registro, Error> Registro::desde_carga(std::span<const uint8_t> carga) {
  return format::compacto::decodificar<Registro>(carga);
}

}  // namespace quonda_checkpoint
