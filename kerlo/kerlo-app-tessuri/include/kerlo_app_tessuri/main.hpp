#pragma once
// The program's entry: keeps the command line, starts the analysis, then
// loads the window's module (the UI stack and its libraries, which take
// tens of milliseconds to load and relocate) while the analysis runs, and
// hands it the viewer's start: the runtime returns only when the window is
// closed (exit code 0; 3 without a display; 101 after a panic, or when the
// module cannot be loaded).
//
//   int main(int argc, char** argv) { return kerlo_app_tessuri::main(argc, argv); }
#include "kerlo_app_tessuri/adelanto.hpp"

namespace kerlo_app_tessuri {

int main(int argc, char** argv);

// The window's module, in the program's folder, and its entry.
inline constexpr const char* MODULO_VENTANA = "libkerlo_ventana.so";
inline constexpr const char* ENTRADA_VENTANA = "kerlo_ventana";
// The module's entry: the command line and the analysis already running.
using EntradaVentana = int (*)(int argc, char** argv, AnalisisAdelantado* adelanto);

}  // namespace kerlo_app_tessuri
