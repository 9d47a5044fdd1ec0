#include "kerlo_app_tessuri/panel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_text/typesetter.hpp"
#include "tessuri_ui/geometria.hpp"

namespace kerlo_app_tessuri {

namespace lm = tessuri_layout::motor;
using V = tessuri_compositor::View<Msg>;

namespace {

constexpr uint8_t ALINEAR_INICIO = 0;

bool recorte_de_lineas = true;

// The list's width and each line's height, once measured: a line built at
// its size is laid out without measuring its text again.
struct Medidas {
  float ancho = 0;
  const std::vector<float>& altos;
};

// One line with its text, as the list shows it; at its measured size when
// given.
V linea_con_texto(const LineaDelPanel& l, const Palette& p,
                  std::optional<std::pair<float, float>> tam = std::nullopt) {
  V v = V().text_aligned(texto_de_una_linea(l.texto), tamano_de_linea(l.clase), color_de_linea(l.clase, p),
                         ALINEAR_INICIO);
  if (!tam) return v;
  lm::Estilo e;
  e.size = {lm::length(tam->first), lm::length(tam->second)};
  // No minimum from its content, which would have the text measured.
  e.min_size = {lm::length(0), lm::length(0)};
  e.flex_shrink = 0;
  return std::move(v).style(e);
}

// The lines from `desde` up to `hasta`, each with its text, at their
// measured sizes when given.
std::vector<V> lineas_de(const GrafoVista& g, const Palette& p, size_t desde, size_t hasta,
                         const Medidas* medidas = nullptr) {
  std::vector<V> lineas;
  lineas.reserve(hasta - desde);
  for (size_t k = desde; k < hasta; ++k)
    lineas.push_back(linea_con_texto(linea_del_panel(g, k), p,
                                     medidas ? std::optional(std::pair{medidas->ancho, medidas->altos[k]})
                                             : std::nullopt));
  return lineas;
}

// Up to LINEAS_POR_BLOQUE lines from `desde`. The block clips to its lines
// grown by MARGEN_LINEAS at top and bottom (its padding, given back by its
// margins), so its lines land where they would without it and a glyph
// reaching out of its line still shows.
V bloque_de_lineas(const GrafoVista& g, const Palette& p, size_t desde, const Medidas* medidas) {
  lm::Estilo e;
  e.flex_direction = lm::FlexDirection::Column;
  e.size = {lm::percent(1), lm::automatica()};
  e.flex_shrink = 0;
  e.padding.top = e.padding.bottom = lm::length(MARGEN_LINEAS);
  e.margin.top = e.margin.bottom = lm::length(-MARGEN_LINEAS);
  const size_t hasta = std::min(cuantas_lineas(g), desde + LINEAS_POR_BLOQUE);
  return V().style(e).clip_children().children(lineas_de(g, p, desde, hasta, medidas));
}

// The list's every line in blocks, in a column as wide as the list.
V columna_de_lineas(const GrafoVista& g, const Palette& p, const Medidas* medidas = nullptr) {
  const size_t n = cuantas_lineas(g);
  std::vector<V> bloques;
  bloques.reserve((n + LINEAS_POR_BLOQUE - 1) / LINEAS_POR_BLOQUE);
  for (size_t k = 0; k < n; k += LINEAS_POR_BLOQUE) bloques.push_back(bloque_de_lineas(g, p, k, medidas));
  lm::Estilo e;
  e.flex_direction = lm::FlexDirection::Column;
  e.size = {lm::percent(1), lm::automatica()};
  e.flex_shrink = 0;
  return V().style(e).children(std::move(bloques));
}

// The lines measured last, with what they were measured for: the findings
// and the holes give every line of the list.
struct Medicion {
  std::vector<std::string> hallazgos, agujeros;
  float ancho = -1;
  ColumnaMedida columna;
};

bool mismas_lineas(const Medicion& m, const GrafoVista& g) {
  return m.hallazgos == g.hallazgos && m.agujeros == g.agujeros;
}

// The lines laid out one under another `ancho` wide on a typesetter of this
// thread's own (the frame's belongs to the runtime): the same fonts give
// the same sizes. Each line's height and the column's, unrounded (the frame
// rounds where they land).
std::optional<ColumnaMedida> medir(const GrafoVista& g, float ancho) {
  namespace montaje = tessuri_compositor::render::montaje;
  thread_local std::optional<tessuri_text::Typesetter> ts;
  if (!ts) ts.emplace();
  const size_t n = cuantas_lineas(g);
  lm::Estilo e;
  e.flex_direction = lm::FlexDirection::Column;
  e.size = {lm::length(ancho), lm::automatica()};
  tessuri_layout::LayoutTree arbol;
  montaje::Mounted montado = montaje::mount(arbol, V().style(e).children(lineas_de(g, paleta_dark(), 0, n)));
  tessuri_compositor::render::medicion::MedidaTexto medida{*ts, montado.text_measures};
  auto r = arbol.compute_with_measure_reciclando(montado.root, ancho, std::numeric_limits<float>::infinity(), medida,
                                                 std::nullopt);
  if (!r || montado.nodes.size() != n + 1) return std::nullopt;
  std::vector<float> altos;
  altos.reserve(n);
  for (size_t k = 0; k < n; ++k)
    altos.push_back(arbol.arbol().layout_sin_redondear(montado.nodes[k + 1].layout_node).size.height);
  ColumnaMedida c;
  c.altos = std::make_shared<const std::vector<float>>(std::move(altos));
  c.alto = arbol.arbol().layout_sin_redondear(montado.nodes[0].layout_node).size.height;
  return c;
}

// The list's content, moved up by the scroll.
lm::Estilo estilo_de_contenido(const Model& m) {
  lm::Estilo e;
  e.flex_direction = lm::FlexDirection::Column;
  e.size = {lm::percent(1), lm::automatica()};
  e.flex_shrink = 0;
  e.margin.top = lm::length(-m.desplazamiento_panel);
  return e;
}

// The kept column's key: its measure and the colours its lines take.
uint64_t generacion_de(const ColumnaMedida& c, const Palette& p) {
  auto canal = [](float v) { return uint64_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  auto rgb = [&](Color k) { return canal(k.r) | canal(k.g) << 8 | canal(k.b) << 16; };
  return c.generacion ^ (rgb(p.fg_muted) << 16) ^ (rgb(p.fg_placeholder) << 40);
}

// The list's content at the list's width. A long list's lines stand in
// blocks; while its lines are kept, the column is built and laid out once
// for the lines, the colour and the width, and kept while only the scroll
// moves, the content as tall as the measured column.
V contenido_de_lista(const Model& m, const Palette& p, float ancho) {
  const GrafoVista& g = m.grafo;
  lm::Estilo e = estilo_de_contenido(m);
  if (cuantas_lineas(g) <= LINEAS_ENTERAS)
    return V().style(e).measure_key(CLAVE_CONTENIDO).children(lineas_de(g, p, 0, cuantas_lineas(g)));
  const ColumnaMedida* columna = recorte_de_lineas ? medir_lineas(g, ancho) : nullptr;
  if (!columna)
    return V().style(e).measure_key(CLAVE_CONTENIDO).children(tessuri_compositor::vistas(columna_de_lineas(g, p)));
  e.size = {lm::percent(1), lm::length(columna->alto)};
  return V()
      .style(e)
      .measure_key(CLAVE_CONTENIDO)
      .memo(CLAVE_LINEAS, generacion_de(*columna, p),
            [&g, p, ancho, altos = columna->altos] {
              const Medidas medidas{ancho, *altos};
              return columna_de_lineas(g, p, &medidas);
            });
}

}  // namespace

std::optional<float> desplazamiento_tras_rueda(float actual, float dy, float alto_lista, float alto_contenido) {
  // Rounded up, so the last line is never cut by a fraction of a pixel.
  const float maximo = std::ceil(std::max(0.0f, alto_contenido - alto_lista));
  const float nuevo = std::clamp(std::round(actual + dy * PASO_RUEDA), 0.0f, maximo);
  if (nuevo == actual) return std::nullopt;
  return nuevo;
}

std::optional<Msg> rueda_del_panel(float actual, float dy) {
  const auto g = tessuri_ui::geometria::geometria();
  if (!g) return std::nullopt;
  const auto lista = g->rect(CLAVE_LISTA);
  const auto contenido = g->rect(CLAVE_CONTENIDO);
  if (!lista || !contenido) return std::nullopt;
  const auto y = desplazamiento_tras_rueda(actual, dy, lista->height, contenido->height);
  if (!y) return std::nullopt;
  return Msg{Msg::DesplazarPanel{*y}};
}

size_t cuantas_lineas(const GrafoVista& g) {
  return g.hallazgos.size() + (g.agujeros.empty() ? 0 : 1 + g.agujeros.size());
}

LineaDelPanel linea_del_panel(const GrafoVista& g, size_t k) {
  const size_t h = g.hallazgos.size();
  if (k < h) return {g.hallazgos[k], ClaseDeLinea::Hallazgo};
  if (k == h) return {fmt::format("agujeros · {}", g.agujeros.size()), ClaseDeLinea::TituloAgujeros};
  return {g.agujeros[k - h - 1], ClaseDeLinea::Agujero};
}

float tamano_de_linea(ClaseDeLinea c) {
  return c == ClaseDeLinea::TituloAgujeros ? TAMANO_TITULO_PANEL : TAMANO_HALLAZGO;
}

// The holes' heading as the findings' lines, below the title's brightness;
// their lines a step dimmer still.
Color color_de_linea(ClaseDeLinea c, const Palette& p) {
  return c == ClaseDeLinea::Agujero ? p.fg_placeholder : p.fg_muted;
}

const ColumnaMedida* medir_lineas(const GrafoVista& g, float ancho) {
  thread_local Medicion ultima;
  thread_local bool valida = false;
  thread_local uint64_t generaciones = 0;
  if (valida && ultima.ancho == ancho && mismas_lineas(ultima, g)) return &ultima.columna;
  valida = false;
  auto columna = medir(g, ancho);
  if (!columna) return nullptr;
  ultima.hallazgos = g.hallazgos;
  ultima.agujeros = g.agujeros;
  ultima.ancho = ancho;
  ultima.columna = std::move(*columna);
  ultima.columna.generacion = ++generaciones;
  valida = true;
  return &ultima.columna;
}

void set_recorte_de_lineas(bool on) { recorte_de_lineas = on; }

V lista_del_panel(const Model& m, const Palette& p) {
  // The space below the title; the wheel over it scrolls the lines, which
  // are cut at its edges.
  lm::Estilo e;
  e.flex_direction = lm::FlexDirection::Column;
  e.size = {lm::percent(1), lm::automatica()};
  e.flex_grow = 1;
  e.flex_basis = lm::length(0);
  e.min_size = {lm::length(0), lm::length(0)};
  return V()
      .style(e)
      .clip_children()
      .measure_key(CLAVE_LISTA)
      .on_scroll([y = m.desplazamiento_panel](float, float dy) { return rueda_del_panel(y, dy); })
      .layout_builder([&m, p](float ancho, float) { return contenido_de_lista(m, p, ancho); });
}

}  // namespace kerlo_app_tessuri
