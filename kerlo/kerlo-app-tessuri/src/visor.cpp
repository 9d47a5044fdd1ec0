/*
 * Makes the viewer's first Model and turns each message into the next one. init takes the analysis
 * handed over through entregar_adelanto when there is one and otherwise runs its own, so the
 * handover has to come before init to be used. A failed analysis becomes a Model with just the
 * error set. The KerloVisor methods add the surface size and forward to free functions that take
 * it as an argument.
 */
#include "kerlo_app_tessuri/visor.hpp"

#include <algorithm>

#include "kerlo_app_tessuri/pantalla.hpp"

namespace kerlo_app_tessuri {

namespace ng = tessuri_widget_nodegraph;

namespace {
// The analysis the process started, handed over by the program's entry.
AnalisisAdelantado& analisis_adelantado() {
  // Built on the first call. A default-made value is not valid(), which init reads as nothing
  // handed over.
  static AnalisisAdelantado f;
  return f;
}
Model modelo_de_grafo(GrafoVista g, std::optional<std::pair<uint32_t, uint32_t>> superficie) {
  Model m;
  // The graph goes in first because the fit below reads it from the model.
  m.grafo = std::move(g);
  // Fitted once, into the canvas the window really has.
  m.vista = ajuste(m.grafo, superficie);
  return m;
}
}  // namespace

void entregar_adelanto(AnalisisAdelantado adelanto) { analisis_adelantado() = std::move(adelanto); }

Model modelo_de_error(std::string error) {
  Model m;
  m.error = std::move(error);
  return m;
}

Model modelo_de_analisis(const Analisis& a, std::optional<std::pair<uint32_t, uint32_t>> superficie) {
  return modelo_de_grafo(construir_grafo(a.first, a.second), superficie);
}

Model iniciar(std::string_view revision, std::optional<std::pair<uint32_t, uint32_t>> superficie) {
  auto a = analizar(revision);
  if (!a) return modelo_de_error(std::move(a.error()));
  return modelo_de_analisis(*a, superficie);
}

Model actualizar(Model m, Msg msg, std::optional<std::pair<uint32_t, uint32_t>> superficie) {
  std::visit(
      [&](auto&& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Msg::Seleccionar>) {
          m.seleccion = x.id;
        } else if constexpr (std::is_same_v<T, Msg::Deseleccionar>) {
          m.seleccion.reset();
        } else if constexpr (std::is_same_v<T, Msg::MoverNodo>) {
          // Moved positions are kept beside the graph, one entry per node. The first move stores
          // the graph's position plus the delta, later ones add to that entry: a node at (100, 50)
          // moved by (5, 0) and then (3, 2) ends at (108, 52). An id the graph does not have adds
          // nothing.
          for (Posicion& p : m.posiciones)
            if (p.id == x.id) {
              p.x += x.dx;
              p.y += x.dy;
              // Leaves the visitor, not actualizar, and skips the push_back that would add a
              // second entry.
              return;
            }
          if (const NodoVista* n = nodo_por_id(m.grafo, x.id)) m.posiciones.push_back({x.id, n->x + x.dx, n->y + x.dy});
        } else if constexpr (std::is_same_v<T, Msg::Pan>) {
          m.vista.pan.x += x.dx;
          m.vista.pan.y += x.dy;
        } else if constexpr (std::is_same_v<T, Msg::Zoom>) {
          // The canvas's centre stays put; its size is read again, so it
          // follows a resize.
          const float z = ng::zoom_step(m.vista.zoom, x.delta);
          const auto [w, h] = lienzo(superficie, m.error.has_value());
          m.vista = ng::zoom_at_center(m.vista.pan, m.vista.zoom, z, w, h);
        } else if constexpr (std::is_same_v<T, Msg::DesplazarPanel>) {
          // Scrolling above the top stops at 0 (-12 becomes 0); no upper limit is applied here.
          m.desplazamiento_panel = std::max(0.0f, x.y);
        }
      },
      std::move(msg.v));
  return m;
}

Model KerloVisor::init(tessuri_ui::Handle<Msg>& h) {
  // get() leaves the future empty: a second init analyses afresh.
  if (auto& adelanto = analisis_adelantado(); adelanto.valid()) {
    // Waits here if the result is not ready yet.
    auto a = adelanto.get();
    if (!a) return modelo_de_error(std::move(a.error()));
    // Fitted again only into a canvas of another size.
    const auto superficie = h.tamano_superficie();
    if (lienzo(superficie, false) != lienzo(std::nullopt, false)) return modelo_de_grafo(std::move(a->grafo), superficie);
    // Both canvases are equal, so the view that came with the analysis is kept without a new fit.
    Model m;
    m.grafo = std::move(a->grafo);
    m.vista = a->vista;
    return m;
  }
  return iniciar(revision_de(argumentos()), h.tamano_superficie());
}

Model KerloVisor::update(Model m, Msg msg, tessuri_ui::Handle<Msg>& h) {
  return actualizar(std::move(m), std::move(msg), h.tamano_superficie());
}

tessuri_compositor::Color KerloVisor::fondo() { return paleta_dark().bg_app; }

tessuri_compositor::View<Msg> KerloVisor::view(const Model& m) { return pantalla(m); }

}  // namespace kerlo_app_tessuri
