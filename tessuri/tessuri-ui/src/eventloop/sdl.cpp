#include "eventloop/sdl.hpp"

#include <SDL.h>
#include <atomic>
#include <cstdlib>
#include <fmt/format.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <texto/utf8.hpp>

#include "a11y/atk/adaptador.hpp"
#include "eventloop/sdl_rueda.hpp"
#include "eventloop/sdl_x11.hpp"
#include "panico/panico.hpp"

namespace tessuri_ui::eventloop {

namespace {

std::atomic<bool> CREADO{false};
// How long the loop may sleep while the accessibility bus waits on it, and
// while a client is asking one thing after another: a reader walking a
// tree waits for each answer before its next request.
constexpr int A11Y_MS = 15;
constexpr int A11Y_CONVERSA_MS = 1;

bool en_hilo_principal() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

tessuri_entrada::Modifiers mods_de(Uint16 m) {
  return {(m & KMOD_SHIFT) != 0, (m & KMOD_CTRL) != 0, (m & KMOD_ALT) != 0, (m & KMOD_GUI) != 0};
}

ev::Boton boton_de(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return ev::Boton::Left;
    case SDL_BUTTON_RIGHT: return ev::Boton::Right;
    case SDL_BUTTON_MIDDLE: return ev::Boton::Middle;
    case SDL_BUTTON_X1: return ev::Boton::Back;
    case SDL_BUTTON_X2: return ev::Boton::Forward;
    default: return ev::Boton::Other;
  }
}

// SDL's key codes by their W3C UI Events key values.
std::optional<std::string_view> nombre_w3c(SDL_Keycode k) {
  switch (k) {
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return "Enter";
    case SDLK_ESCAPE: return "Escape";
    case SDLK_BACKSPACE: return "Backspace";
    case SDLK_TAB: return "Tab";
    case SDLK_SPACE: return "Space";
    case SDLK_DELETE: return "Delete";
    case SDLK_INSERT: return "Insert";
    case SDLK_HOME: return "Home";
    case SDLK_END: return "End";
    case SDLK_PAGEUP: return "PageUp";
    case SDLK_PAGEDOWN: return "PageDown";
    case SDLK_UP: return "ArrowUp";
    case SDLK_DOWN: return "ArrowDown";
    case SDLK_LEFT: return "ArrowLeft";
    case SDLK_RIGHT: return "ArrowRight";
    case SDLK_LSHIFT: case SDLK_RSHIFT: return "Shift";
    case SDLK_LCTRL: case SDLK_RCTRL: return "Control";
    case SDLK_LALT: case SDLK_RALT: return "Alt";
    case SDLK_LGUI: case SDLK_RGUI: return "Super";
    case SDLK_MODE: return "AltGraph";
    case SDLK_CAPSLOCK: return "CapsLock";
    case SDLK_NUMLOCKCLEAR: return "NumLock";
    case SDLK_SCROLLLOCK: return "ScrollLock";
    case SDLK_PRINTSCREEN: return "PrintScreen";
    case SDLK_PAUSE: return "Pause";
    case SDLK_APPLICATION: return "ContextMenu";
    case SDLK_F1: return "F1";
    case SDLK_F2: return "F2";
    case SDLK_F3: return "F3";
    case SDLK_F4: return "F4";
    case SDLK_F5: return "F5";
    case SDLK_F6: return "F6";
    case SDLK_F7: return "F7";
    case SDLK_F8: return "F8";
    case SDLK_F9: return "F9";
    case SDLK_F10: return "F10";
    case SDLK_F11: return "F11";
    case SDLK_F12: return "F12";
    case SDLK_F13: return "F13";
    case SDLK_F14: return "F14";
    case SDLK_F15: return "F15";
    case SDLK_F16: return "F16";
    case SDLK_F17: return "F17";
    case SDLK_F18: return "F18";
    case SDLK_F19: return "F19";
    case SDLK_F20: return "F20";
    case SDLK_F21: return "F21";
    case SDLK_F22: return "F22";
    case SDLK_F23: return "F23";
    case SDLK_F24: return "F24";
    default: return std::nullopt;
  }
}

// A named key; else the unmodified character of the key (the same at the
// press and the release, so a release finds its held key); else the scan
// code.
ev::TeclaLogica logica_de(const SDL_Keysym& k) {
  if (auto n = nombre_w3c(k.sym)) return ev::TeclaLogica::named(std::string(*n));
  if (k.sym >= 0x20 && k.sym != 0x7f && (k.sym & SDLK_SCANCODE_MASK) == 0) {
    std::string t;
    texto::anadir_utf8(t, static_cast<char32_t>(k.sym));
    return ev::TeclaLogica::character(std::move(t));
  }
  return {ev::TeclaLogica::Unidentified{static_cast<uint32_t>(k.scancode)}};
}

// SDL with a real display server. Left to itself SDL falls back to its
// offscreen driver when no server is there, and the program would run with
// nobody to see it: unless the user names a driver, only the drivers of a
// real server are asked for, so a missing one fails the start.
std::expected<void, std::string> iniciar_sdl() {
  const char* nombrado = std::getenv("SDL_VIDEODRIVER");
  if (nombrado != nullptr && *nombrado != '\0') {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::unexpected(std::string(SDL_GetError()));
    return {};
  }
  std::string errores;
  for (const char* driver : CONTROLADORES_REALES) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return {};
    if (!errores.empty()) errores += "; ";
    errores += fmt::format("{}: {}", driver, SDL_GetError());
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  return std::unexpected(errores);
}

}  // namespace

std::expected<std::unique_ptr<SdlEventLoop>, std::string> SdlEventLoop::crear() {
  if (!en_hilo_principal()) panico::panic("el event loop solo se crea en el hilo principal del proceso");
  if (CREADO.load()) return std::unexpected(std::string(BUCLE_RECREADO));
  // Touches stay touches and the mouse stays a mouse: the runtime emulates
  // the left button from one finger itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Ctrl-C ends the process as it would without SDL; closing the last
  // window is a close request, not a quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (auto r = iniciar_sdl(); !r) return std::unexpected(r.error());
  const Uint32 tipo = SDL_RegisterEvents(1);
  if (tipo == static_cast<Uint32>(-1)) return std::unexpected(std::string(SDL_GetError()));
  CREADO.store(true);
  return std::unique_ptr<SdlEventLoop>(new SdlEventLoop(tipo));
}

// SDL stays initialised: the process has had its one loop.
SdlEventLoop::~SdlEventLoop() = default;

std::expected<VentanaCreada, std::string> SdlEventLoop::crear_ventana(const AtributosVentana& a) {
  auto w = tessuri_hal::SdlWindow::create(a.titulo, a.ancho, a.alto, a.visible);
  if (!w) return std::unexpected(w.error());
  ventanas_[(*w)->id()] = *w;
  x11::vigilar((*w)->sdl());
  if (a.fondo) x11::poner_fondo((*w)->sdl(), *a.fondo);
  return VentanaCreada{(*w)->id(), *w};
}

std::unique_ptr<AdaptadorAccesible> SdlEventLoop::crear_adaptador(uint64_t ventana, PublicarAccesible publicar) {
  return a11y::atk::crear_adaptador_atk(ventana, std::move(publicar), [ventana] {
    int x = 0, y = 0;
    if (SDL_Window* w = SDL_GetWindowFromID(static_cast<Uint32>(ventana))) SDL_GetWindowPosition(w, &x, &y);
    return std::pair{x, y};
  });
}

void SdlEventLoop::despertar() {
  SDL_Event e{};
  e.type = tipo_;
  SDL_PushEvent(&e);
}

std::optional<double> SdlEventLoop::frecuencia_refresco(uint64_t ventana) const {
  SDL_Window* w = SDL_GetWindowFromID(static_cast<uint32_t>(ventana));
  if (w == nullptr) return std::nullopt;
  SDL_DisplayMode m{};
  if (SDL_GetWindowDisplayMode(w, &m) == 0 && m.refresh_rate > 0) return m.refresh_rate;
  const int pantalla = SDL_GetWindowDisplayIndex(w);
  if (pantalla >= 0 && SDL_GetCurrentDisplayMode(pantalla, &m) == 0 && m.refresh_rate > 0) return m.refresh_rate;
  return std::nullopt;
}

void SdlEventLoop::esperar(Espera e) {
  perdidas_a_cierres();
  if (!listos_.empty() || tecla_pendiente_) return;
  // The accessibility bus is answered from GLib's context, which SDL's wait
  // does not watch: while an adapter lives the wait comes back within
  // A11Y_MS to serve it, or at once while its client keeps asking.
  if (const auto a = a11y::atk::atender(); a != a11y::atk::Atencion::Nadie) {
    const int ms = a == a11y::atk::Atencion::Conversa ? A11Y_CONVERSA_MS : A11Y_MS;
    const Instante tope = Reloj::now() + std::chrono::milliseconds(ms);
    if (e.modo == Espera::Modo::Wait || (e.modo == Espera::Modo::WaitUntil && e.hasta > tope))
      e = Espera::wait_until(tope);
  }
  SDL_Event ev;
  int hay = 0;
  switch (e.modo) {
    case Espera::Modo::Poll: hay = SDL_PollEvent(&ev); break;
    case Espera::Modo::Wait:
      hay = SDL_WaitEvent(&ev);
      if (!hay) error_ = SDL_GetError();
      break;
    case Espera::Modo::WaitUntil: {
      const auto falta = e.hasta - Reloj::now();
      // Round up: waking a little late is harmless, early means a spare turn.
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(falta).count();
      hay = ms <= 0 ? SDL_PollEvent(&ev) : SDL_WaitEventTimeout(&ev, static_cast<int>(std::min<int64_t>(ms, 1 << 30)));
      break;
    }
  }
  if (hay) traducir(ev);
}

std::optional<EventoBucle> SdlEventLoop::sacar() {
  perdidas_a_cierres();
  SDL_Event ev;
  while (listos_.empty() && SDL_PollEvent(&ev)) traducir(ev);
  // The text of a press comes in the same pump as the press: with the
  // queue empty none is coming.
  if (listos_.empty() && tecla_pendiente_) soltar_pendiente();
  if (listos_.empty()) return std::nullopt;
  EventoBucle r = std::move(listos_.front());
  listos_.pop_front();
  return r;
}

// A window that a request found destroyed ends like a closed one.
void SdlEventLoop::perdidas_a_cierres() {
  for (uint32_t id : x11::tomar_fallidas()) listos_.push_back(EvVentana{id, ev::CloseRequested{}});
}

void SdlEventLoop::soltar_pendiente() {
  listos_.push_back(std::move(*tecla_pendiente_));
  tecla_pendiente_.reset();
}

uint64_t SdlEventLoop::por_ventana_de_raton() const {
  SDL_Window* w = SDL_GetMouseFocus();
  if (w == nullptr) w = SDL_GetKeyboardFocus();
  return w ? SDL_GetWindowID(w) : 0;
}

void SdlEventLoop::traducir(const SDL_Event& e) {
  auto escala = [&](uint32_t id) {
    auto it = ventanas_.find(id);
    if (it == ventanas_.end()) return 1.0;
    auto w = it->second.lock();
    return w ? w->scale_factor() : 1.0;
  };
  auto a_ventana = [&](uint32_t id, EventoVentana v) { listos_.push_back(EvVentana{id, std::move(v)}); };

  if (tecla_pendiente_) {
    // The text that a press types follows it as its own event: it goes
    // with the press (and on as text input too).
    if (e.type == SDL_TEXTINPUT && e.text.windowID == tecla_pendiente_->ventana)
      std::get<ev::KeyboardInput>(tecla_pendiente_->evento).text = std::string(e.text.text);
    soltar_pendiente();
  }
  if (e.type == tipo_) {
    listos_.push_back(EvUsuario{});
    return;
  }
  switch (e.type) {
    case SDL_APP_DIDENTERBACKGROUND: listos_.push_back(EvSuspender{}); return;
    case SDL_APP_WILLENTERFOREGROUND: listos_.push_back(EvReanudar{}); return;
    case SDL_WINDOWEVENT: {
      const uint32_t id = e.window.windowID;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          if (SDL_Window* w = SDL_GetWindowFromID(id)) {
            int pw = 0, ph = 0;
            SDL_GetWindowSizeInPixels(w, &pw, &ph);
            a_ventana(id, ev::Resized{static_cast<uint32_t>(std::max(pw, 0)), static_cast<uint32_t>(std::max(ph, 0))});
          }
          return;
        }
        case SDL_WINDOWEVENT_CLOSE: a_ventana(id, ev::CloseRequested{}); return;
        case SDL_WINDOWEVENT_FOCUS_GAINED: a_ventana(id, ev::Focused{true}); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: a_ventana(id, ev::Focused{false}); return;
        case SDL_WINDOWEVENT_EXPOSED: a_ventana(id, ev::RedrawRequested{}); return;
        case SDL_WINDOWEVENT_LEAVE: a_ventana(id, ev::CursorLeft{}); return;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: a_ventana(id, ev::ScaleFactorChanged{escala(id)}); return;
        default: return;
      }
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const auto mods = mods_de(e.key.keysym.mod);
      if (!(mods == mods_)) {
        mods_ = mods;
        a_ventana(e.key.windowID, ev::ModifiersChanged{mods});
      }
      ev::KeyboardInput k{0, e.key.keysym.sym, static_cast<uint32_t>(e.key.keysym.scancode), e.type == SDL_KEYDOWN,
                          e.key.repeat != 0, logica_de(e.key.keysym), std::nullopt};
      if (e.type == SDL_KEYDOWN) tecla_pendiente_ = EvVentana{e.key.windowID, std::move(k)};
      else a_ventana(e.key.windowID, std::move(k));
      return;
    }
    case SDL_TEXTINPUT: a_ventana(e.text.windowID, ev::TextInput{e.text.text}); return;
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      const double s = escala(e.motion.windowID);
      a_ventana(e.motion.windowID, ev::CursorMoved{e.motion.which, e.motion.x * s, e.motion.y * s});
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      a_ventana(e.button.windowID,
                ev::MouseInput{e.button.which, e.type == SDL_MOUSEBUTTONDOWN, boton_de(e.button.button)});
      return;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      a_ventana(e.wheel.windowID, rueda_de(e.wheel));
      return;
    }
    case SDL_MULTIGESTURE: {
      // Gestures carry no window: the one under the pointer gets them.
      const uint64_t id = por_ventana_de_raton();
      auto gestos = gestos_.al_gesto(e.mgesture);
      if (id == 0) return;
      for (auto& g : gestos) a_ventana(static_cast<uint32_t>(id), std::move(g));
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const uint32_t id = e.tfinger.windowID;
      if (e.type != SDL_FINGERMOTION) {
        const uint64_t destino = id != 0 ? id : por_ventana_de_raton();
        for (auto& g : gestos_.al_dedo(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN))
          if (destino != 0) a_ventana(static_cast<uint32_t>(destino), std::move(g));
      }
      SDL_Window* w = SDL_GetWindowFromID(id);
      if (w == nullptr) return;
      int pw = 0, ph = 0;
      SDL_GetWindowSizeInPixels(w, &pw, &ph);
      const auto fase = e.type == SDL_FINGERDOWN ? tessuri_compositor::GesturePhase::Started
                        : e.type == SDL_FINGERUP ? tessuri_compositor::GesturePhase::Ended
                                                 : tessuri_compositor::GesturePhase::Moved;
      a_ventana(id, ev::Touch{static_cast<uint64_t>(e.tfinger.touchId), static_cast<uint64_t>(e.tfinger.fingerId),
                              fase, e.tfinger.x * pw, e.tfinger.y * ph});
      return;
    }
    case SDL_SYSWMEVENT:
      if (auto id = x11::destruida_por(*e.syswm.msg)) a_ventana(*id, ev::CloseRequested{});
      return;
    case SDL_DROPFILE: {
      std::string ruta = e.drop.file ? e.drop.file : "";
      SDL_free(e.drop.file);
      a_ventana(e.drop.windowID, ev::DroppedFile{ruta});
      return;
    }
    default: return;
  }
}

}  // namespace tessuri_ui::eventloop
