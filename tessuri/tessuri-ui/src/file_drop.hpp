#pragma once
// The hand-over point for files dragged out of the window to the desktop.
// This platform has no way to start a desktop drag from here, so the runtime
// keeps no bridge and a drag-out only reports itself; the type stays so the
// hand-over reads the same where a bridge exists.
#include <string>
#include <vector>

namespace tessuri_ui::file_drop {

class Puente {
 public:
  // Takes the paths of a drag that left the window; nothing is handed over
  // here, the list is released.
  void arrastrar(std::vector<std::string> rutas);
};

}  // namespace tessuri_ui::file_drop
