/*
 * Encodes and decodes trees, conflicts and cells, and wraps trees and conflicts as content objects
 * that list the hashes they refer to. The decodificar() methods check the shape of the bytes; the
 * deserializar() wrappers of trees and conflicts add the version check, and conflicts also the
 * odd-count rule. objeto_arbol() sorts its entries before encoding, and objeto_conflicto() refuses
 * a value that breaks the rule.
 */
#include "format/grafo.hpp"

#include <algorithm>

#include "format/campo.hpp"
#include "registro.hpp"

namespace format::grafo {

namespace {

using compacto::Error;
using compacto::Escritor;
using compacto::Lector;

// Number of modes accepted on the wire, 0 to 4. It has to grow with ModoEntrada, or a newly added
// mode would be written but rejected on reading.
constexpr uint32_t MODOS = 5;
constexpr std::string_view INVARIANTE_IMPAR = "conflicto :: invariante impar violado";

std::expected<ModoEntrada, Error> leer_modo(Lector& r) {
  FORMAT_LEER(i, r.variante(MODOS));
  return static_cast<ModoEntrada>(*i);
}

// One more positive than negative, so the total is odd: 2 and 1 pass, 2 and 2 do not. Empty slots
// count too. Adding 1 on the right avoids an unsigned underflow when positivos is empty.
bool cumple_invariante(const ValorConflictuado& v) {
  return v.positivos.size() == v.negativos.size() + 1;
}

}  // namespace

// ---- TerminoConflicto ----

void TerminoConflicto::codificar(Escritor& w) const {
  // The enumerator's numeric value goes on the wire, so renumbering ModoEntrada would change the
  // meaning of existing data.
  w.variante(static_cast<uint32_t>(modo));
  w.fijo(hash);
}

std::expected<TerminoConflicto, Error> TerminoConflicto::decodificar(Lector& r) {
  FORMAT_LEER(m, leer_modo(r));
  FORMAT_LEER(h, r.fijo<32>());
  return TerminoConflicto{*m, *h};
}

// ---- ValorConflictuado ----

ValorConflictuado ValorConflictuado::de_tres(std::optional<TerminoConflicto> a,
                                             std::optional<TerminoConflicto> b,
                                             std::optional<TerminoConflicto> c) {
  // a becomes the single negative and b and c the positives, so 2 = 1 + 1 holds even when some are
  // empty. An absent term keeps its slot, which is why nothing is filtered out here.
  ValorConflictuado v;
  v.positivos = {b, c};
  v.negativos = {a};
  return v;
}

void ValorConflictuado::codificar(Escritor& w) const {
  w.u32(version);
  compacto::escribir(w, positivos);
  compacto::escribir(w, negativos);
}

std::expected<ValorConflictuado, Error> ValorConflictuado::decodificar(Lector& r) {
  using Terminos = std::vector<std::optional<TerminoConflicto>>;
  FORMAT_LEER(v, r.u32());
  FORMAT_LEER(p, compacto::leer<Terminos>(r));
  FORMAT_LEER(n, compacto::leer<Terminos>(r));
  return ValorConflictuado{*v, std::move(*p), std::move(*n)};
}

std::expected<std::vector<uint8_t>, std::string> ValorConflictuado::serializar() const {
  return compacto::codificar(*this);
}

// Decoding comes first, then the version, then the invariant, so a value of another version
// reports that and not a broken invariant. decodificar() on its own skips the last two.
std::expected<ValorConflictuado, std::string> ValorConflictuado::deserializar(
    std::span<const uint8_t> datos) {
  auto v = detalle::decodificar_con_nombre<ValorConflictuado>(datos, "conflicto");
  if (!v) return v;
  if (v->version != VERSION) return std::unexpected(compacto::version_desconocida("conflicto"));
  if (!cumple_invariante(*v)) return std::unexpected(std::string(INVARIANTE_IMPAR));
  return v;
}

// ---- EntradaArbol and Arbol ----

void EntradaArbol::codificar(Escritor& w) const {
  w.texto(nombre);
  w.variante(static_cast<uint32_t>(modo));
  w.fijo(hash);
}

std::expected<EntradaArbol, Error> EntradaArbol::decodificar(Lector& r) {
  FORMAT_LEER(n, r.texto());
  FORMAT_LEER(m, leer_modo(r));
  FORMAT_LEER(h, r.fijo<32>());
  return EntradaArbol{std::move(*n), *m, *h};
}

void Arbol::codificar(Escritor& w) const {
  w.u32(version);
  compacto::escribir(w, entradas);
}

std::expected<Arbol, Error> Arbol::decodificar(Lector& r) {
  FORMAT_LEER(v, r.u32());
  FORMAT_LEER(e, compacto::leer<std::vector<EntradaArbol>>(r));
  return Arbol{*v, std::move(*e)};
}

std::expected<std::vector<uint8_t>, std::string> Arbol::serializar() const {
  return compacto::codificar(*this);
}

// Entries are returned as they were encoded; their order and the uniqueness of names are not
// checked here.
std::expected<Arbol, std::string> Arbol::deserializar(std::span<const uint8_t> datos) {
  auto a = detalle::decodificar_con_nombre<Arbol>(datos, "arbol");
  if (a && a->version != VERSION) return std::unexpected(compacto::version_desconocida("arbol"));
  return a;
}

// ---- CeldaMavu ----

void CeldaMavu::codificar(Escritor& w) const {
  w.u32(numero);
  w.fijo(hash);
  compacto::escribir(w, hash_opcional);
  compacto::escribir(w, entero);
  w.boolean(bandera);
}

std::expected<CeldaMavu, Error> CeldaMavu::decodificar(Lector& r) {
  FORMAT_LEER(n, r.u32());
  FORMAT_LEER(h, r.fijo<32>());
  FORMAT_LEER(ho, compacto::leer<std::optional<Hash32>>(r));
  // The optional integer is read by hand: g++ 12 takes the generic reader's
  // empty optional for an uninitialised int.
  FORMAT_LEER(tag, r.opcion());
  std::optional<int32_t> entero;
  if (*tag) {
    FORMAT_LEER(e, r.i32());
    entero = *e;
  }
  FORMAT_LEER(b, r.boolean());
  return CeldaMavu{*n, *h, *ho, entero, *b};
}

// Writes a count and then the cells, the same form deserializar_celdas() reads as a vector. The
// list has no version field, so a change to the cell layout cannot be detected from it.
std::expected<std::vector<uint8_t>, std::string> serializar_celdas(std::span<const CeldaMavu> celdas) {
  Escritor w;
  w.longitud(celdas.size());
  for (const auto& c : celdas) c.codificar(w);
  return w.tomar();
}

std::expected<std::vector<CeldaMavu>, std::string> deserializar_celdas(std::span<const uint8_t> datos) {
  auto v = compacto::decodificar<std::vector<CeldaMavu>>(datos);
  if (!v) return std::unexpected(compacto::deserializacion_fallida("celdas"));
  return std::move(*v);
}

// ---- content objects ----

std::expected<tipos::Objeto, std::string> objeto_arbol(std::vector<EntradaArbol> entradas) {
  // std::string compares as unsigned bytes, so this is byte order; stable
  // so equal names keep their input order.
  std::stable_sort(entradas.begin(), entradas.end(),
                   [](const EntradaArbol& a, const EntradaArbol& b) { return a.nombre < b.nombre; });
  tipos::Objeto o;
  o.referencias.reserve(entradas.size());
  // Collected after the sort, so references follow the entry order, and before the move below
  // empties entradas. A hash shared by two entries appears twice.
  for (const auto& e : entradas) o.referencias.push_back(e.hash);
  // With distinct names, the same entries given in any order produce the same bytes.
  o.datos = compacto::codificar(Arbol{Arbol::VERSION, std::move(entradas)});
  return o;
}

std::expected<tipos::Objeto, std::string> objeto_conflicto(const ValorConflictuado& valor) {
  // Applies the same rule as deserializar(), so an object that could not be read back is not
  // built.
  if (!cumple_invariante(valor)) return std::unexpected(std::string(INVARIANTE_IMPAR));
  tipos::Objeto o;
  // Positives come first, then negatives. Empty terms add no reference, though they stay in the
  // encoded value, so the list can be shorter than the number of terms.
  for (const auto* lista : {&valor.positivos, &valor.negativos})
    for (const auto& t : *lista)
      if (t) o.referencias.push_back(t->hash);
  o.datos = compacto::codificar(valor);
  return o;
}

}  // namespace format::grafo
