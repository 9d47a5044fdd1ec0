#include "kerlo_app_tessuri/panel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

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

// One line with its text, as the list shows it.
V linea_con_texto(std::string_view l, const Palette& p) {
  return V().text_aligned(texto_de_una_linea(l), TAMANO_HALLAZGO, p.fg_muted, ALINEAR_INICIO);
}

// One line out of sight: an empty box of its height, named as the line.
V linea_sin_texto(const LineaMedida& l) {
  lm::Estilo e;
  e.size = {lm::automatica(), lm::length(l.alto)};
  tessuri_compositor::SemanticsSpec s;
  s.label = l.nombre;
  return V().style(e).semantics(std::move(s));
}

// The lines measured last, with what they were measured for.
struct Medicion {
  std::vector<std::string> lineas;
  float ancho = -1;
  std::vector<LineaMedida> medidas;
};

bool mismas_lineas(const Medicion& m, const GrafoVista& g) {
  if (m.lineas.size() != cuantas_lineas(g)) return false;
  for (size_t k = 0; k < m.lineas.size(); ++k)
    if (m.lineas[k] != linea_del_panel(g, k)) return false;
  return true;
}

// The column of every line with its text, laid out on a typesetter of this
// thread's own (the frame's belongs to the runtime): the same fonts give
// the same sizes.
std::optional<std::vector<LineaMedida>> medir(const GrafoVista& g, float ancho) {
  namespace montaje = tessuri_compositor::render::montaje;
  thread_local std::optional<tessuri_text::Typesetter> ts;
  if (!ts) ts.emplace();
  const size_t n = cuantas_lineas(g);
  std::vector<V> hijos;
  hijos.reserve(n);
  const Palette p = paleta_dark();
  for (size_t k = 0; k < n; ++k) hijos.push_back(linea_con_texto(linea_del_panel(g, k), p));
  lm::Estilo e;
  e.flex_direction = lm::FlexDirection::Column;
  e.size = {lm::length(ancho), lm::automatica()};
  tessuri_layout::LayoutTree arbol;
  montaje::Mounted montado = montaje::mount(arbol, V().style(e).children(std::move(hijos)));
  tessuri_compositor::render::medicion::MedidaTexto medida{*ts, montado.text_measures};
  auto r = arbol.compute_with_measure_reciclando(montado.root, ancho, std::numeric_limits<float>::infinity(), medida,
                                                 std::nullopt);
  if (!r || montado.nodes.size() != n + 1) return std::nullopt;
  std::vector<LineaMedida> medidas;
  medidas.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    const montaje::MountedNode& nodo = montado.nodes[k + 1];
    // Unrounded: the frame rounds each line where it lands.
    const lm::Layout& l = arbol.arbol().layout_sin_redondear(nodo.layout_node);
    medidas.push_back({l.location.y, l.size.height, std::make_shared<const std::string>(nodo.text->text)});
  }
  return medidas;
}

// The list's content at the list's size: the lines at their full height,
// moved up by the scroll.
V contenido_de_lista(const Model& m, const Palette& p, float alto_lista, const std::vector<LineaMedida>* medidas) {
  const GrafoVista& g = m.grafo;
  const size_t n = cuantas_lineas(g);
  const float desde = m.desplazamiento_panel - MARGEN_LINEAS;
  const float hasta = m.desplazamiento_panel + alto_lista + MARGEN_LINEAS;
  std::vector<V> lineas;
  lineas.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    const bool a_la_vista = !medidas || ((*medidas)[k].y + (*medidas)[k].alto > desde && (*medidas)[k].y < hasta);
    lineas.push_back(a_la_vista ? linea_con_texto(linea_del_panel(g, k), p) : linea_sin_texto((*medidas)[k]));
  }
  lm::Estilo e;
  e.flex_direction = lm::FlexDirection::Column;
  e.size = {lm::percent(1), lm::automatica()};
  e.flex_shrink = 0;
  e.margin.top = lm::length(-m.desplazamiento_panel);
  return V().style(e).measure_key(CLAVE_CONTENIDO).children(std::move(lineas));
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

size_t cuantas_lineas(const GrafoVista& g) { return g.hallazgos.size() + g.agujeros.size(); }

std::string_view linea_del_panel(const GrafoVista& g, size_t k) {
  return k < g.hallazgos.size() ? g.hallazgos[k] : g.agujeros[k - g.hallazgos.size()];
}

const std::vector<LineaMedida>* medir_lineas(const GrafoVista& g, float ancho) {
  thread_local Medicion ultima;
  thread_local bool valida = false;
  if (valida && ultima.ancho == ancho && mismas_lineas(ultima, g)) return &ultima.medidas;
  valida = false;
  auto medidas = medir(g, ancho);
  if (!medidas) return nullptr;
  ultima.lineas.clear();
  for (size_t k = 0; k < cuantas_lineas(g); ++k) ultima.lineas.emplace_back(linea_del_panel(g, k));
  ultima.ancho = ancho;
  ultima.medidas = std::move(*medidas);
  valida = true;
  return &ultima.medidas;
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
      .layout_builder([&m, p](float ancho, float alto) {
        const bool recortar = recorte_de_lineas && cuantas_lineas(m.grafo) > LINEAS_ENTERAS;
        return contenido_de_lista(m, p, alto, recortar ? medir_lineas(m.grafo, ancho) : nullptr);
      });
}

}  // namespace kerlo_app_tessuri
