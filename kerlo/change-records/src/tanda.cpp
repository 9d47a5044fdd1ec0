#include "kerlo_core/tanda.hpp"

#include <format/cable.hpp>
#include <texto/espacio.hpp>

#include "kerlo_core/supresion.hpp"

namespace kerlo_core {

using format::compacto::Error;
using format::compacto::Escritor;
using format::compacto::Lector;
using format::compacto::leer;

// ---- SimboloTocado ------------------------------------------------------------

void SimboloTocado::codificar(Escritor& w) const {
  w.texto(archivo);
  w.texto(simbolo);
  w.texto(marca);
}

std::expected<SimboloTocado, Error> SimboloTocado::decodificar(Lector& r) {
  SimboloTocado s;
  for (std::string* campo : {&s.archivo, &s.simbolo, &s.marca}) {
    auto t = r.texto();
    if (!t) return std::unexpected(t.error());
    *campo = std::move(*t);
  }
  return s;
}

// ---- Tanda --------------------------------------------------------------------

void Tanda::codificar(Escritor& w) const {
  w.texto(etiqueta);
  w.texto(autor);
  w.u64(ts);
  w.texto(mensaje);
  format::compacto::escribir(w, simbolos_tocados);
  format::compacto::escribir(w, delta_evidencia);
  format::compacto::escribir(w, trailers);
}

std::expected<std::vector<uint8_t>, Error> Tanda::codificar() const {
  Escritor w;
  codificar(w);
  return w.tomar();
}

std::expected<Tanda, Error> Tanda::decodificar(Lector& r) {
  Tanda t;
  auto etiqueta = r.texto();
  if (!etiqueta) return std::unexpected(etiqueta.error());
  t.etiqueta = std::move(*etiqueta);
  auto autor = r.texto();
  if (!autor) return std::unexpected(autor.error());
  t.autor = std::move(*autor);
  auto ts = r.u64();
  if (!ts) return std::unexpected(ts.error());
  t.ts = *ts;
  auto mensaje = r.texto();
  if (!mensaje) return std::unexpected(mensaje.error());
  t.mensaje = std::move(*mensaje);
  auto simbolos = leer<std::vector<SimboloTocado>>(r);
  if (!simbolos) return std::unexpected(simbolos.error());
  t.simbolos_tocados = std::move(*simbolos);
  auto evidencia = leer<std::vector<std::string>>(r);
  if (!evidencia) return std::unexpected(evidencia.error());
  t.delta_evidencia = std::move(*evidencia);
  auto trailers = leer<std::vector<std::string>>(r);
  if (!trailers) return std::unexpected(trailers.error());
  t.trailers = std::move(*trailers);
  return t;
}

std::expected<Tanda, Error> Tanda::decodificar(std::span<const uint8_t> bytes) {
  Lector r(bytes);
  return decodificar(r);
}

std::expected<Tanda, std::string> Tanda::parse(std::span<const uint8_t> bytes) {
  auto t = decodificar(bytes);
  if (!t) return std::unexpected(std::string("tanda no parsea (bytes)"));
  if (auto v = t->validar(); !v) return std::unexpected(v.error());
  return std::move(*t);
}

std::expected<void, std::string> Tanda::validar() const {
  if (texto::es_blanco(autor)) return std::unexpected(std::string("tanda sin autor (IF-10/R11)"));
  return {};
}

std::vector<uint8_t> Tanda::canonizar() const {
  auto b = codificar();
  if (!b) return {};
  return std::move(*b);
}

std::array<uint8_t, 32> Tanda::raiz() const { return format::cable::hash(canonizar()); }

std::string Tanda::linea_humana() const {
  std::string_view primera = mensaje;
  if (auto lf = primera.find('\n'); lf != std::string_view::npos) {
    primera = primera.substr(0, lf);
    if (!primera.empty() && primera.back() == '\r') primera.remove_suffix(1);
  }
  std::string_view recortada = texto::recortar(primera);
  if (!recortada.empty()) return std::string(recortada);
  return etiqueta;
}

// ---- Supresion ----------------------------------------------------------------

void Supresion::codificar(Escritor& w) const {
  w.texto(texto_a);
  w.texto(texto_b);
  w.texto(causa);
  w.u64(valor);
}

std::expected<std::vector<uint8_t>, Error> Supresion::codificar() const {
  Escritor w;
  codificar(w);
  return w.tomar();
}

std::expected<Supresion, Error> Supresion::decodificar(Lector& r) {
  Supresion s;
  for (std::string* campo : {&s.texto_a, &s.texto_b, &s.causa}) {
    auto t = r.texto();
    if (!t) return std::unexpected(t.error());
    *campo = std::move(*t);
  }
  auto v = r.u64();
  if (!v) return std::unexpected(v.error());
  s.valor = *v;
  return s;
}

std::expected<Supresion, Error> Supresion::decodificar(std::span<const uint8_t> bytes) {
  Lector r(bytes);
  return decodificar(r);
}

std::expected<Supresion, std::string> Supresion::parse(std::span<const uint8_t> bytes) {
  auto s = decodificar(bytes);
  if (!s) return std::unexpected(std::string("supresion no parsea (bytes)"));
  if (auto v = s->validar(); !v) return std::unexpected(v.error());
  return std::move(*s);
}

std::expected<void, std::string> Supresion::validar() const {
  if (texto::es_blanco(causa)) return std::unexpected(std::string("supresion sin causa (R5/IF-9)"));
  return {};
}

std::vector<uint8_t> Supresion::canonizar() const {
  auto b = codificar();
  if (!b) return {};
  return std::move(*b);
}

}  // namespace kerlo_core
