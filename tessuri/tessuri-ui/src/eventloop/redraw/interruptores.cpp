#include "eventloop/redraw/interruptores.hpp"

#include "tessuri_hal/entorno.hpp"

namespace tessuri_ui::eventloop::redraw {

// A switch is on when its variable is set to valid UTF-8, empty included:
// the UI stack's one reading of the environment decides.
bool interruptor_presente(const char* valor) { return tessuri_hal::entorno::interpretar(valor).has_value(); }

namespace {
bool leer(const char* nombre) { return tessuri_hal::entorno::leer(nombre).has_value(); }
}  // namespace

bool over_debug() {
  static const bool v = leer("TESSURI_DEBUG_OVER");
  return v;
}
bool over_nocache() {
  static const bool v = leer("TESSURI_OVER_NOCACHE");
  return v;
}
bool over_fullframe() {
  static const bool v = leer("TESSURI_OVER_FULLFRAME");
  return v;
}
bool skip_habilitado() {
  static const bool v = leer("TESSURI_SKIP");
  return v;
}
bool over_off() {
  static const bool v = leer("TESSURI_OVER_OFF");
  return v;
}

}  // namespace tessuri_ui::eventloop::redraw
