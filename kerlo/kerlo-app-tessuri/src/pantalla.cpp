#include "kerlo_app_tessuri/pantalla.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <texto/espacio.hpp>
#include <texto/utf8.hpp>

#include "kerlo_app_tessuri/panel.hpp"
#include "tessuri_widget_nodegraph/nodegraph.hpp"

namespace kerlo_app_tessuri {

namespace ng = tessuri_widget_nodegraph;
namespace lm = tessuri_layout::motor;
using V = tessuri_compositor::View<Msg>;

namespace {

constexpr uint8_t ALINEAR_INICIO = 0;

uint64_t clave_arista(uint32_t desde, uint32_t hasta) { return uint64_t{desde} << 32 | hasta; }

V texto_al_inicio(std::string_view t, float tamano, Color color) {
  return V().text_aligned(texto_de_una_linea(t), tamano, color, ALINEAR_INICIO);
}

// A line of the top bar stays one line however narrow the window: what does
// not fit ends in "…", a long word cut between graphemes.
V en_una_linea(V v) {
  V r = std::move(v).ellipsis(1);
  r.datos.text->break_anywhere = true;
  return r;
}

V barra_superior(const Model& m, const Palette& p) {
  if (m.error) {
    lm::Estilo e;
    e.size = {lm::percent(1), lm::length(ALTO_BARRA_ERROR)};
    e.flex_shrink = 0;
    return en_una_linea(texto_al_inicio(texto_de_error(*m.error), TAMANO_ERROR, TINTA_ERROR)).style(e).fill(FONDO_ERROR);
  }
  lm::Estilo e;
  e.flex_direction = lm::FlexDirection::Column;
  e.size = {lm::percent(1), lm::length(ALTO_BARRA)};
  // Neither the bar nor the panel gives way to the canvas.
  e.flex_shrink = 0;
  return V().style(e).fill(p.bg_panel).children(
      tessuri_compositor::vistas(en_una_linea(texto_al_inicio(m.grafo.encabezado, TAMANO_ENCABEZADO, p.fg_muted)),
                                 en_una_linea(texto_al_inicio(m.grafo.sugerencia, TAMANO_SUGERENCIA, p.accent))));
}

V panel(const Model& m, const Palette& p) {
  V lista = lista_del_panel(m, p);

  lm::Estilo e;
  e.flex_direction = lm::FlexDirection::Column;
  e.size = {lm::length(ANCHO_PANEL), lm::percent(1)};
  e.flex_shrink = 0;
  V titulo = texto_al_inicio(fmt::format("hallazgos · {}", m.grafo.hallazgos.size()), TAMANO_TITULO_PANEL, p.fg_text);
  // The list clips its own lines; the one-line title fits the fixed width.
  return V().style(e).fill(p.bg_panel_alt).children(tessuri_compositor::vistas(std::move(titulo), std::move(lista)));
}

// The canvas at its laid-out size: the widget describes only what meets it.
V lienzo_del_grafo(const Model& m, const Palette& p, float ancho, float alto) {
  const GrafoVista& g = m.grafo;

  // Every edge's kind by its ends, sorted once per frame so each edge asks
  // in log time; an edge listed twice keeps its first kind. (A hash map of
  // the large graph's 4,290 edges cost a quarter of a millisecond a frame.)
  std::vector<std::pair<uint64_t, bool>> directa;
  directa.reserve(g.aristas.size());
  for (const AristaVista& a : g.aristas) directa.emplace_back(clave_arista(a.desde, a.hasta), a.directa);
  constexpr auto clave = &std::pair<uint64_t, bool>::first;
  std::ranges::stable_sort(directa, {}, clave);
  directa.erase(std::ranges::unique(directa, {}, clave).begin(), directa.end());

  const std::vector<ng::NodeSpec> nodos = g.nodos_a_specs(m.posiciones);
  std::vector<ng::Edge> aristas;
  aristas.reserve(g.aristas.size());
  for (const AristaVista& a : g.aristas) aristas.push_back({a.desde, a.hasta});

  ng::NodegraphSpec<Msg> s;
  s.on_background_click = Msg{Msg::Deseleccionar{}};
  s.nodes = nodos;
  s.edges = aristas;
  s.palette = paleta_widget(p);
  s.metrics = metricas();
  s.on_move = ng::compartir<std::optional<Msg>(uint32_t, tessuri_compositor::DragPhase, float, float)>(
      [](uint32_t id, tessuri_compositor::DragPhase, float dx, float dy) -> std::optional<Msg> {
        return Msg{Msg::MoverNodo{id, dx, dy}};
      });
  s.on_connect = ng::compartir<std::optional<Msg>(uint32_t, uint16_t, uint32_t, uint16_t)>(
      [](uint32_t, uint16_t, uint32_t, uint16_t) -> std::optional<Msg> { return std::nullopt; });
  s.tint = [&g](uint32_t id) -> std::optional<ng::NodeTint> {
    const NodoVista* n = nodo_por_id(g, id);
    if (n == nullptr) return std::nullopt;
    const auto d = tint_de_nodo(n->marcas);
    if (!d) return std::nullopt;
    return ng::NodeTint{std::nullopt, TINTES[static_cast<uint8_t>(*d) % TINTES.size()], TITULO_TINTADO};
  };
  s.edge_colour = [&directa, clave, acento = p.accent](const ng::Edge& e) -> std::optional<Color> {
    const uint64_t k = clave_arista(e.desde, e.hasta);
    auto it = std::ranges::lower_bound(directa, k, {}, clave);
    if (it == directa.end() || it->first != k) return std::nullopt;
    return it->second ? acento : ARISTA_INDIRECTA;
  };
  s.selected = [sel = m.seleccion](uint32_t id) { return sel == id; };
  s.on_select = ng::compartir<std::optional<Msg>(uint32_t)>(
      [](uint32_t id) -> std::optional<Msg> { return Msg{Msg::Seleccionar{id}}; });
  s.on_pan = ng::compartir<std::optional<Msg>(tessuri_compositor::DragPhase, float, float)>(
      [](tessuri_compositor::DragPhase fase, float dx, float dy) -> std::optional<Msg> {
        if (fase != tessuri_compositor::DragPhase::Move) return std::nullopt;
        return Msg{Msg::Pan{dx, dy}};
      });
  s.on_zoom = ng::compartir<std::optional<Msg>(float)>(
      [](float d) -> std::optional<Msg> { return Msg{Msg::Zoom{d}}; });
  s.pan = m.vista.pan;
  s.zoom = m.vista.zoom;
  s.visible = ng::Vec2{ancho, alto};
  // The callbacks that read the maps above run inside this call.
  return ng::nodegraph_view_spec_ext(s, ng::NodegraphExtras<Msg>{});
}

}  // namespace

Palette paleta_dark() { return Palette{}; }

ng::NodegraphPalette paleta_widget(const Palette& p) {
  ng::NodegraphPalette w;
  w.canvas_bg = p.bg_app;
  w.node_bg = p.bg_panel;
  w.header_bg = p.bg_panel_alt;
  w.title_fg = p.fg_text;
  w.pin_label_fg = p.fg_muted;
  w.pin_in = p.accent;
  w.pin_out = p.accent;
  w.drop_hover = p.bg_selected;
  w.wire = p.accent;
  w.border_color = p.border;
  return w;
}

const NodoVista* nodo_por_id(const GrafoVista& g, uint32_t id) {
  if (id < g.nodos.size() && g.nodos[id].id == id) return &g.nodos[id];
  for (const NodoVista& n : g.nodos)
    if (n.id == id) return &n;
  return nullptr;
}

std::pair<float, float> posicion_efectiva(const Model& m, const NodoVista& n) {
  for (const Posicion& p : m.posiciones)
    if (p.id == n.id) return {p.x, p.y};
  return {n.x, n.y};
}

std::optional<Detector> tint_de_nodo(std::span<const std::pair<Detector, Tono>> marcas) {
  std::optional<std::pair<bool, uint8_t>> mayor;
  std::optional<Detector> r;
  for (const auto& [d, t] : marcas) {
    const std::pair<bool, uint8_t> clave{t == Tono::Aviso, static_cast<uint8_t>(d)};
    if (!mayor || clave >= *mayor) {
      mayor = clave;
      r = d;
    }
  }
  return r;
}

std::string texto_de_una_linea(std::string_view t) {
  auto control = [](char32_t c) {
    return texto::es_espacio(c) && (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029);
  };
  std::string r;
  r.reserve(t.size());
  for (size_t i = 0; i < t.size();) {
    const auto [c, n] = texto::decodificar(t, i);
    if (control(c)) r += ' ';
    else r.append(t.substr(i, n));
    i += n;
  }
  return r;
}

std::string texto_de_error(std::string_view error) { return fmt::format("kerlo: {}", linea_de_error(error)); }

V pantalla(const Model& m) {
  const Palette p = paleta_dark();

  lm::Estilo caja;
  caja.size = {lm::percent(1), lm::percent(1)};
  // Grows from nothing into what the panel leaves, never pushed wider by
  // its content. The canvas inside fills it and clips its own nodes to
  // this very rectangle, so the box adds no clip of its own: every clip is
  // a layer the rasteriser composites.
  caja.flex_grow = 1;
  caja.flex_shrink = 1;
  caja.flex_basis = lm::length(0);
  caja.min_size = {lm::length(0), lm::length(0)};
  // The graph is made once its box is known, so a large graph costs what
  // lies on the canvas. The builder reads the model by reference: the
  // runtime expands it right after this call, while the model stands.
  V lienzo = V().style(caja).layout_builder([&m, p](float ancho, float alto) {
    return lienzo_del_grafo(m, p, ancho, alto);
  });

  lm::Estilo cuerpo;
  cuerpo.flex_direction = lm::FlexDirection::Row;
  cuerpo.size = {lm::percent(1), lm::automatica()};
  cuerpo.flex_grow = 1;
  cuerpo.flex_basis = lm::length(0);
  cuerpo.min_size = {lm::length(0), lm::length(0)};
  V fila = V().style(cuerpo).children(tessuri_compositor::vistas(std::move(lienzo), panel(m, p)));

  lm::Estilo raiz;
  raiz.flex_direction = lm::FlexDirection::Column;
  raiz.size = {lm::percent(1), lm::percent(1)};
  return V().style(raiz).fill(p.bg_app).children(tessuri_compositor::vistas(barra_superior(m, p), std::move(fila)));
}

}  // namespace kerlo_app_tessuri
