/*
 * Starts the analysis before loading the window module, so both proceed at the same time, then
 * hands the module the arguments and the pending result. A module that cannot be loaded, or lacks
 * its entry point, ends in a panic.
 */
#include "kerlo_app_tessuri/main.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kerlo_app_tessuri/visor.hpp"
#include "panico/panico.hpp"

namespace kerlo_app_tessuri {

namespace {

// The module beside the program's own file.
std::filesystem::path ruta_del_modulo() {
  std::error_code e;
  const std::filesystem::path yo = std::filesystem::read_symlink("/proc/self/exe", e);
  return (e ? std::filesystem::path() : yo.parent_path()) / MODULO_VENTANA;
}

}  // namespace

int main(int argc, char** argv) {
  guardar_argumentos(std::vector<std::string>(argv, argv + argc));
  AnalisisAdelantado adelanto = adelantar_analisis(revision_de(argumentos()));
  const std::filesystem::path ruta = ruta_del_modulo();
  // RTLD_NOW resolves the module's functions here, so a missing one fails at once with dlerror's
  // text.
  void* modulo = dlopen(ruta.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (modulo == nullptr) panico::panic("kerlo: no pude cargar la ventana (" + ruta.string() + "): " + dlerror());
  auto entrada = reinterpret_cast<EntradaVentana>(dlsym(modulo, ENTRADA_VENTANA));
  if (entrada == nullptr) panico::panic("kerlo: " + ruta.string() + " no tiene " + ENTRADA_VENTANA);
  // The result stays owned by this frame, and the module moves out of it through the pointer.
  return entrada(argc, argv, &adelanto);
}

}  // namespace kerlo_app_tessuri
