// The window's module: the viewer hosted by the UI runtime. The program
// loads it once its analysis is running (see main.hpp).
#include <string>
#include <vector>

#include "kerlo_app_tessuri/main.hpp"
#include "kerlo_app_tessuri/visor.hpp"
#include "tessuri_ui/run.hpp"

extern "C" int kerlo_ventana(int argc, char** argv, kerlo_app_tessuri::AnalisisAdelantado* adelanto) {
  // The module keeps its own copy of what init reads.
  kerlo_app_tessuri::guardar_argumentos(std::vector<std::string>(argv, argv + argc));
  kerlo_app_tessuri::entregar_adelanto(std::move(*adelanto));
  tessuri_ui::run<kerlo_app_tessuri::KerloVisor>();
  return 0;
}
