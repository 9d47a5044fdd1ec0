#include "eventloop/sdl_x11.hpp"

#include <SDL_syswm.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace tessuri_ui::eventloop::x11 {

namespace {

// Written on the UI thread; the error handler may run on any thread that
// uses Xlib (it reads the map for every error).
std::mutex M;
std::map<unsigned long, uint32_t> VIGILADAS;  // X window → SDL id
std::set<uint32_t> PERDIDAS;                  // told to the loop already
std::vector<uint32_t> FALLIDAS;               // not yet told
XErrorHandler PREVIO = nullptr;

void marcar(uint32_t id) {
  if (PERDIDAS.insert(id).second) FALLIDAS.push_back(id);
}

int al_error(Display* d, XErrorEvent* e) {
  {
    std::lock_guard l(M);
    auto it = VIGILADAS.find(e->resourceid);
    if (it != VIGILADAS.end() && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
      marcar(it->second);
      return 0;
    }
  }
  return PREVIO ? PREVIO(d, e) : 0;
}

}  // namespace

void vigilar(SDL_Window* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(w, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  std::lock_guard l(M);
  if (VIGILADAS.empty()) {
    PREVIO = XSetErrorHandler(al_error);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  VIGILADAS[info.info.x11.window] = SDL_GetWindowID(w);
}

std::optional<uint32_t> destruida_por(const SDL_SysWMmsg& m) {
  if (m.subsystem != SDL_SYSWM_X11 || m.msg.x11.event.type != DestroyNotify) return std::nullopt;
  std::lock_guard l(M);
  auto it = VIGILADAS.find(m.msg.x11.event.xdestroywindow.window);
  if (it == VIGILADAS.end() || !PERDIDAS.insert(it->second).second) return std::nullopt;
  return it->second;
}

std::vector<uint32_t> tomar_fallidas() {
  std::lock_guard l(M);
  std::vector<uint32_t> r;
  r.swap(FALLIDAS);
  return r;
}

}  // namespace tessuri_ui::eventloop::x11
