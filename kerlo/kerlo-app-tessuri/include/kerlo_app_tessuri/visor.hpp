#pragma once
// The viewer application: its model, its six messages, and the App type
// the runtime hosts. The whole analysis runs once, inside init; afterwards
// only the messages change the model (selection, node moves, pan, zoom,
// the findings list's scroll).
//
//   tessuri_ui::run<KerloVisor>();            // what main does
//   Model m = iniciar("HEAD", {{1280, 800}});  // init without a runtime
//   m = actualizar(std::move(m), Msg{Msg::Pan{40, 25}}, {{1280, 800}});
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kerlo_app_tessuri/adelanto.hpp"
#include "kerlo_app_tessuri/grafo.hpp"
#include "kerlo_app_tessuri/motor.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_ui/app.hpp"
#include "tessuri_widget_nodegraph/tipos.hpp"
#include "tessuri_widget_nodegraph/viewport.hpp"

namespace kerlo_app_tessuri {

inline constexpr std::string_view TITULO = "kerlo — el veredicto del cono";

// The screen's fixed parts, layout pixels: the findings panel's width and
// the top bar's height (the error bar is lower).
inline constexpr float ANCHO_PANEL = 360;
inline constexpr float ALTO_BARRA = 58;
inline constexpr float ALTO_BARRA_ERROR = 30;
// The window the runtime opens, for when no surface size is known.
inline constexpr std::pair<uint32_t, uint32_t> VENTANA_INICIAL{1280, 800};

// A node moved by the user: its top-left corner, graph units.
using Posicion = PosicionNodo;

// The canvas transform: a graph point p is drawn at pan + zoom × p.
using Vista = tessuri_widget_nodegraph::PanZoom;

struct Model {
  GrafoVista grafo;                      // empty when start-up failed
  std::vector<Posicion> posiciones;      // at most one entry per node id
  std::optional<std::string> error;      // the start-up error, as the engine gave it
  std::optional<uint32_t> seleccion;
  Vista vista;
  // How far the findings list is scrolled from its first line, layout
  // pixels (never negative).
  float desplazamiento_panel = 0;
  bool operator==(const Model&) const = default;
};

struct Msg {
  struct Seleccionar {  // a node box clicked
    uint32_t id = 0;
    bool operator==(const Seleccionar&) const = default;
  };
  struct Deseleccionar {  // the empty canvas clicked
    bool operator==(const Deseleccionar&) const = default;
  };
  struct MoverNodo {  // a header dragged; graph units
    uint32_t id = 0;
    float dx = 0;
    float dy = 0;
    bool operator==(const MoverNodo&) const = default;
  };
  struct Pan {  // the empty canvas dragged; screen units
    float dx = 0;
    float dy = 0;
    bool operator==(const Pan&) const = default;
  };
  struct Zoom {  // the wheel's vertical delta
    float delta = 0;
    bool operator==(const Zoom&) const = default;
  };
  struct DesplazarPanel {  // the wheel over the findings list: where it goes
    float y = 0;
    bool operator==(const DesplazarPanel&) const = default;
  };
  // The tags are the indices: 0 Seleccionar … 4 Zoom, 5 DesplazarPanel.
  std::variant<Seleccionar, Deseleccionar, MoverNodo, Pan, Zoom, DesplazarPanel> v;
  uint8_t tag() const { return static_cast<uint8_t>(v.index()); }
  bool operator==(const Msg&) const = default;
};

// The widget metrics of init and of the screen, always these.
tessuri_widget_nodegraph::NodegraphMetrics metricas();

// The canvas rectangle's size for a surface: the surface less the panel's
// width and the top bar's height (the error bar's with an error); the
// runtime's first window without a surface. Never negative.
std::pair<float, float> lienzo(std::optional<std::pair<uint32_t, uint32_t>> superficie, bool con_error);

// The revision to judge: the first argument after the program name, else
// "HEAD".
std::string revision_de(const std::vector<std::string>& argumentos);
// The process's command line, kept by main for init.
void guardar_argumentos(std::vector<std::string> argumentos);
const std::vector<std::string>& argumentos();
// The graph fitted into the canvas of a surface.
tessuri_widget_nodegraph::PanZoom ajuste(const GrafoVista& g, std::optional<std::pair<uint32_t, uint32_t>> superficie);
// Hands init the analysis the program started (adelanto.hpp): the first
// init waits for it instead of analysing. Called by the program's entry
// only.
void entregar_adelanto(AnalisisAdelantado adelanto);

// init without a runtime: the analysis of the revision, the graph, and the
// fit into the canvas of that surface; the error model when the engine
// fails.
Model iniciar(std::string_view revision, std::optional<std::pair<uint32_t, uint32_t>> superficie);
// The error model: empty graph, the error kept exactly, pan (0, 0), zoom 1.
Model modelo_de_error(std::string error);
// The graph model for an analysis, fitted into the canvas.
Model modelo_de_analisis(const Analisis& a, std::optional<std::pair<uint32_t, uint32_t>> superficie);
// update without a runtime; the surface size places the zoom's centre.
Model actualizar(Model m, Msg msg, std::optional<std::pair<uint32_t, uint32_t>> superficie);

struct KerloVisor {
  using Model = kerlo_app_tessuri::Model;
  using Msg = kerlo_app_tessuri::Msg;
  static std::string titulo() { return std::string(TITULO); }
  // The screen's background: what the window shows while init analyses.
  static tessuri_compositor::Color fondo();
  static Model init(tessuri_ui::Handle<Msg>& h);
  static Model update(Model m, Msg msg, tessuri_ui::Handle<Msg>& h);
  static tessuri_compositor::View<Msg> view(const Model& m);
};

}  // namespace kerlo_app_tessuri
