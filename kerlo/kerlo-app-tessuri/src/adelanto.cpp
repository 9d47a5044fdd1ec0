/*
 * Runs the analysis on another thread and works out the canvas size and fit used to frame the
 * graph. The asynchronous result carries either the graph with its view or the engine's error
 * text. The command line sits in one function-local static, so guardar_argumentos must run before
 * argumentos() is read.
 */
#include "kerlo_app_tessuri/adelanto.hpp"

#include <algorithm>

#include "kerlo_app_tessuri/motor.hpp"
#include "kerlo_app_tessuri/visor.hpp"

namespace kerlo_app_tessuri {

namespace ng = tessuri_widget_nodegraph;

namespace {
std::vector<std::string>& argumentos_guardados() {
  static std::vector<std::string> a;
  return a;
}
}  // namespace

// The widget's defaults are this viewer's values.
ng::NodegraphMetrics metricas() { return {}; }

std::pair<float, float> lienzo(std::optional<std::pair<uint32_t, uint32_t>> superficie, bool con_error) {
  const auto [w, h] = superficie.value_or(VENTANA_INICIAL);
  const float barra = con_error ? ALTO_BARRA_ERROR : ALTO_BARRA;
  // Subtracted in float, so a surface narrower than the panel goes negative and is clamped to 0.
  // 1280 × 800 gives 920 × 742, or 920 × 770 with an error.
  return {std::max(0.0f, static_cast<float>(w) - ANCHO_PANEL), std::max(0.0f, static_cast<float>(h) - barra)};
}

ng::PanZoom ajuste(const GrafoVista& g, std::optional<std::pair<uint32_t, uint32_t>> superficie) {
  const auto [w, h] = lienzo(superficie, false);
  return ng::fit_to_view(g.nodos_a_specs(), metricas(), w, h);
}

std::string revision_de(const std::vector<std::string>& argumentos) {
  if (argumentos.size() < 2) return "HEAD";
  return argumentos[1];
}

void guardar_argumentos(std::vector<std::string> argumentos) { argumentos_guardados() = std::move(argumentos); }
const std::vector<std::string>& argumentos() { return argumentos_guardados(); }

AnalisisAdelantado adelantar_analisis(std::string revision) {
  return std::async(std::launch::async, [revision = std::move(revision)]() -> std::expected<Adelanto, std::string> {
    auto a = analizar(revision);
    if (!a) return std::unexpected(std::move(a.error()));
    Adelanto r{construir_grafo(a->first, a->second), {}};
    // Without a surface the fit is for VENTANA_INICIAL.
    r.vista = ajuste(r.grafo, std::nullopt);
    return r;
  });
}

}  // namespace kerlo_app_tessuri
