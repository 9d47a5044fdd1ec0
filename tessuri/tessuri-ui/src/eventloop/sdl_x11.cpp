#include "eventloop/sdl_x11.hpp"

#include <SDL_syswm.h>

#include <algorithm>
#include <bit>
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

// The 8-bit channel scaled into the bits of a visual's mask.
unsigned long en_mascara(uint32_t canal, unsigned long mascara) {
  if (mascara == 0) return 0;
  const int desde = std::countr_zero(mascara);
  const unsigned long max = mascara >> desde;
  return ((canal * max + 127) / 255) << desde;
}

}  // namespace

void poner_fondo(SDL_Window* w, uint32_t rgb) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(w, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  Display* d = info.info.x11.display;
  const ::Window x = info.info.x11.window;
  XWindowAttributes at;
  if (!XGetWindowAttributes(d, x, &at) || at.visual == nullptr) return;
  const Visual& v = *at.visual;
  unsigned long pixel = en_mascara(rgb >> 16 & 0xff, v.red_mask) | en_mascara(rgb >> 8 & 0xff, v.green_mask) |
                        en_mascara(rgb & 0xff, v.blue_mask);
  // A visual with an alpha channel: opaque.
  if (at.depth == 32) pixel |= 0xffffffffUL & ~(v.red_mask | v.green_mask | v.blue_mask);
  XSetWindowBackground(d, x, pixel);
  // A window already mapped is filled now; an unmapped one when it maps.
  XClearWindow(d, x);
  XFlush(d);
}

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
