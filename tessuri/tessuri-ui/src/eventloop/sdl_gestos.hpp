#pragma once
// SDL's two-finger gestures as the window's pinch and rotation events.
// SDL sends an SDL_MULTIGESTURE for every move while two or more fingers of
// a touch device are down, with no phase and nothing when the gesture ends:
// the first one of a device starts both gestures, the next ones move them,
// and lifting a finger so that fewer than two stay down ends them. SDL's
// angle is already in radians and goes on as it is.
//
//   GestosSdl g;
//   for (auto& e : g.al_gesto(ev.mgesture)) entregar(ventana, e);
//   for (auto& e : g.al_dedo(ev.tfinger.touchId, ev.tfinger.fingerId, false)) entregar(ventana, e);
#include <SDL.h>

#include <map>
#include <set>
#include <vector>

#include "tessuri_ui/detail/eventloop/event_loop.hpp"

namespace tessuri_ui::eventloop {

class GestosSdl {
 public:
  // The events of one SDL_MULTIGESTURE: Started for both gestures when the
  // device had none going, then Moved for each of distance and angle that
  // changed.
  std::vector<EventoVentana> al_gesto(const SDL_MultiGestureEvent& g);
  // A finger down (true) or up (false): Ended for both gestures when the
  // device's gesture was going and fewer than two fingers stay down.
  std::vector<EventoVentana> al_dedo(SDL_TouchID dispositivo, SDL_FingerID dedo, bool abajo);

 private:
  std::map<SDL_TouchID, std::set<SDL_FingerID>> abajo_;
  std::set<SDL_TouchID> en_curso_;
};

}  // namespace tessuri_ui::eventloop
