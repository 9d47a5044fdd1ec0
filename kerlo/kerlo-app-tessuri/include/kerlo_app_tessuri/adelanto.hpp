#pragma once
// The analysis the program starts with the process, on a thread of its own,
// before the window's libraries are even loaded: git and the engine work
// while the runtime opens the window and its renderer. The graph is built
// and fitted there too, into the canvas of the window the runtime opens
// first; init then waits for that graph instead of analysing.
//
// Nothing here reaches the UI stack, so the program's first part links the
// engine alone (the window is a module it loads afterwards).
//
//   AnalisisAdelantado a = adelantar_analisis(revision_de(argumentos()));
//   ... a.get() → the fitted graph, or the engine's error
#include <expected>
#include <future>
#include <string>

#include "kerlo_app_tessuri/grafo.hpp"
#include "tessuri_widget_nodegraph/viewport.hpp"

namespace kerlo_app_tessuri {

struct Adelanto {
  GrafoVista grafo;
  tessuri_widget_nodegraph::PanZoom vista;  // fitted into the first window's canvas
};
using AnalisisAdelantado = std::future<std::expected<Adelanto, std::string>>;

// A process that never reaches init (no display) exits without waiting for
// it: the runtime's early exits run no destructors.
AnalisisAdelantado adelantar_analisis(std::string revision);

}  // namespace kerlo_app_tessuri
