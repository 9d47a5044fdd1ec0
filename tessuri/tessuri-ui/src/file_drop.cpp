/*
 * Empties its own copy of the paths and passes nothing on.
 */
#include "file_drop.hpp"

namespace tessuri_ui::file_drop {

void Puente::arrastrar(std::vector<std::string> rutas) { rutas.clear(); }

}  // namespace tessuri_ui::file_drop
