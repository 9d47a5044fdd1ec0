#include "tessuri_ui/detail/eventloop/redraw/interruptores.hpp"

#include <cstdlib>

#include "texto/utf8.hpp"

namespace tessuri_ui::eventloop::redraw {

bool interruptor_presente(const char* valor) { return valor != nullptr && texto::utf8_valido(valor); }

namespace {
bool leer(const char* nombre) { return interruptor_presente(std::getenv(nombre)); }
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
