/*
 * Turns SDL's phaseless multigesture reports into started, moved and ended events. Both methods
 * share the set of devices with a gesture going: al_gesto enters a device, al_dedo takes it out,
 * so finger ups have to reach al_dedo or the next gesture gets no Started.
 */
#include "eventloop/sdl_gestos.hpp"

namespace tessuri_ui::eventloop {

std::vector<EventoVentana> GestosSdl::al_gesto(const SDL_MultiGestureEvent& g) {
  std::vector<EventoVentana> r;
  if (en_curso_.insert(g.touchId).second) {
    r.push_back(ev::PinchGesture{0, tessuri_compositor::GesturePhase::Started});
    r.push_back(ev::RotationGesture{0, tessuri_compositor::GesturePhase::Started});
  }
  if (g.dDist != 0) r.push_back(ev::PinchGesture{g.dDist, tessuri_compositor::GesturePhase::Moved});
  if (g.dTheta != 0) r.push_back(ev::RotationGesture{g.dTheta, tessuri_compositor::GesturePhase::Moved});
  return r;
}

std::vector<EventoVentana> GestosSdl::al_dedo(SDL_TouchID dispositivo, SDL_FingerID dedo, bool abajo) {
  std::set<SDL_FingerID>& dedos = abajo_[dispositivo];
  if (abajo) {
    dedos.insert(dedo);
    return {};
  }
  dedos.erase(dedo);
  // The erase is reached only with fewer than two fingers left: going from three to two keeps the
  // gesture, and lifting the last one finds the device already out and sends no second Ended.
  if (dedos.size() >= 2 || en_curso_.erase(dispositivo) == 0) return {};
  return {ev::PinchGesture{0, tessuri_compositor::GesturePhase::Ended},
          ev::RotationGesture{0, tessuri_compositor::GesturePhase::Ended}};
}

}  // namespace tessuri_ui::eventloop
