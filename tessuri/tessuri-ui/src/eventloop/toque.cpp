/*
 * Turns touches into left-button mouse events, with active_touch, owned by the caller, remembering
 * which finger holds the button between calls.
 */
#include "eventloop/toque.hpp"

namespace tessuri_ui::eventloop {

std::vector<EventoVentana> emular_toque(std::optional<uint64_t>& active_touch, const ev::Touch& t) {
  const ev::CursorMoved mover{t.device, t.x, t.y};
  const bool es_activo = active_touch && *active_touch == t.id;
  // A repeated start of the active finger presses again; another finger's start falls through and
  // yields nothing.
  if (t.fase == tessuri_compositor::GesturePhase::Started && (!active_touch || es_activo)) {
    active_touch = t.id;
    return {mover, ev::MouseInput{t.device, true, ev::Boton::Left}};
  }
  if (!es_activo) return {};
  if (t.fase == tessuri_compositor::GesturePhase::Moved) return {mover};
  active_touch.reset();  // Ended
  return {mover, ev::MouseInput{t.device, false, ev::Boton::Left}};
}

}  // namespace tessuri_ui::eventloop
