#include "kerlo_app_tessuri/visor.hpp"

#include <algorithm>
#include <future>

#include "kerlo_app_tessuri/pantalla.hpp"

namespace kerlo_app_tessuri {

namespace ng = tessuri_widget_nodegraph;

namespace {
std::vector<std::string>& argumentos_guardados() {
  static std::vector<std::string> a;
  return a;
}
// The graph fitted into the canvas of a surface.
Vista ajuste(const GrafoVista& g, std::optional<std::pair<uint32_t, uint32_t>> superficie) {
  const auto [w, h] = lienzo(superficie, false);
  return ng::fit_to_view(g.nodos_a_specs(), metricas(), w, h);
}
// The graph of the analysis started with the process, already fitted into
// the canvas of the window the runtime opens first; or its error.
struct Adelanto {
  GrafoVista grafo;
  Vista vista;
};
std::future<std::expected<Adelanto, std::string>>& analisis_adelantado() {
  static std::future<std::expected<Adelanto, std::string>> f;
  return f;
}
Model modelo_de_grafo(GrafoVista g, std::optional<std::pair<uint32_t, uint32_t>> superficie) {
  Model m;
  m.grafo = std::move(g);
  // Fitted once, into the canvas the window really has.
  m.vista = ajuste(m.grafo, superficie);
  return m;
}
}  // namespace

// The widget's defaults are this viewer's values.
ng::NodegraphMetrics metricas() { return {}; }

std::pair<float, float> lienzo(std::optional<std::pair<uint32_t, uint32_t>> superficie, bool con_error) {
  const auto [w, h] = superficie.value_or(VENTANA_INICIAL);
  const float barra = con_error ? ALTO_BARRA_ERROR : ALTO_BARRA;
  return {std::max(0.0f, static_cast<float>(w) - ANCHO_PANEL), std::max(0.0f, static_cast<float>(h) - barra)};
}

std::string revision_de(const std::vector<std::string>& argumentos) {
  if (argumentos.size() < 2) return "HEAD";
  return argumentos[1];
}

void guardar_argumentos(std::vector<std::string> argumentos) { argumentos_guardados() = std::move(argumentos); }
const std::vector<std::string>& argumentos() { return argumentos_guardados(); }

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

void adelantar_analisis() {
  // The graph is built and fitted on the analysis's thread too: on a small
  // workspace the analysis ends while the window is still being made, and
  // on a large one what follows it is the first frame's wait.
  analisis_adelantado() = std::async(std::launch::async, [revision = revision_de(argumentos())]()
                                                             -> std::expected<Adelanto, std::string> {
    auto a = analizar(revision);
    if (!a) return std::unexpected(std::move(a.error()));
    Adelanto r{construir_grafo(a->first, a->second), {}};
    r.vista = ajuste(r.grafo, std::nullopt);
    return r;
  });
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
          for (Posicion& p : m.posiciones)
            if (p.id == x.id) {
              p.x += x.dx;
              p.y += x.dy;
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
          m.desplazamiento_panel = std::max(0.0f, x.y);
        }
      },
      std::move(msg.v));
  return m;
}

Model KerloVisor::init(tessuri_ui::Handle<Msg>& h) {
  // get() leaves the future empty: a second init analyses afresh.
  if (auto& adelanto = analisis_adelantado(); adelanto.valid()) {
    auto a = adelanto.get();
    if (!a) return modelo_de_error(std::move(a.error()));
    // Fitted again only into a canvas of another size.
    const auto superficie = h.tamano_superficie();
    if (lienzo(superficie, false) != lienzo(std::nullopt, false)) return modelo_de_grafo(std::move(a->grafo), superficie);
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
