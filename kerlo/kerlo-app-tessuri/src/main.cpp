#include "kerlo_app_tessuri/main.hpp"

#include <string>
#include <vector>

#include "kerlo_app_tessuri/visor.hpp"
#include "tessuri_ui/run.hpp"

namespace kerlo_app_tessuri {

int main(int argc, char** argv) {
  guardar_argumentos(std::vector<std::string>(argv, argv + argc));
  adelantar_analisis();
  tessuri_ui::run<KerloVisor>();
  return 0;
}

}  // namespace kerlo_app_tessuri
