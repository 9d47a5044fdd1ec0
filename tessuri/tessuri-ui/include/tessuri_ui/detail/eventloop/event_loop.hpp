#pragma once
// The event loop the runtime runs on (EventLoop): one per process, calling
// one handler (Manejador) for everything that happens. While handling, a
// handler may ask the loop to create windows and their accessibility
// adapters, request redraws, choose how it waits next, exit, and read its
// clock.
//
//   EventLoop& bucle = ...;                    // SdlEventLoop or EventLoopGuionado
//   auto r = correr_bucle(bucle, manejador);   // one resume first, then turns until exit
//
// A turn: wait as the last turn asked (poll, wait, wait until an instant),
// hand over every event that is there, then each window's coalesced redraw
// request once, then "about to wait". A redraw still outstanding makes the
// next turn poll.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tessuri_compositor/gesture_phase.hpp"
#include "tessuri_entrada/entrada.hpp"
#include "tessuri_hal/window.hpp"
#include "tessuri_ui/evento_accesible.hpp"

namespace tessuri_ui::eventloop {

using Reloj = std::chrono::steady_clock;
using Instante = Reloj::time_point;

struct Espera {
  enum class Modo : uint8_t { Poll, Wait, WaitUntil };
  Modo modo = Modo::Wait;
  Instante hasta{};  // for WaitUntil
  bool operator==(const Espera&) const = default;
  static Espera poll() { return {Modo::Poll, {}}; }
  static Espera wait() { return {Modo::Wait, {}}; }
  static Espera wait_until(Instante t) { return {Modo::WaitUntil, t}; }
};

// The window events the runtime reads; positions in physical pixels.
namespace ev {
struct Resized {
  uint32_t width = 0, height = 0;
  bool operator==(const Resized&) const = default;
};
struct CloseRequested {
  bool operator==(const CloseRequested&) const = default;
};
struct DroppedFile {
  std::filesystem::path path;
  bool operator==(const DroppedFile&) const = default;
};
struct Focused {
  bool focused = false;
  bool operator==(const Focused&) const = default;
};
// The window system's logical key of a key event.
struct TeclaLogica {
  // A key with a W3C UI Events key value ("Enter", "ArrowRight", "F5";
  // "Space" for the space bar, "Super" for the logo key).
  struct Named {
    std::string nombre;
    bool operator==(const Named&) const = default;
  };
  // A key that stands for characters: its unmodified text.
  struct Character {
    std::string texto;
    bool operator==(const Character&) const = default;
  };
  struct Unidentified {
    uint32_t codigo = 0;  // the native scan code
    bool operator==(const Unidentified&) const = default;
  };
  struct Dead {
    std::optional<char32_t> caracter;
    bool operator==(const Dead&) const = default;
  };
  std::variant<Named, Character, Unidentified, Dead> v = Unidentified{};
  bool operator==(const TeclaLogica&) const = default;

  static TeclaLogica named(std::string n) { return {Named{std::move(n)}}; }
  static TeclaLogica character(std::string t) { return {Character{std::move(t)}}; }
};
struct KeyboardInput {
  uint64_t device = 0;
  int32_t keycode = 0;   // the window system's key code
  uint32_t scancode = 0;
  bool pressed = false;
  bool repeat = false;   // delivered by the platform's own key repeat
  TeclaLogica logical{};
  std::optional<std::string> text{};  // what the press types, if anything
  bool operator==(const KeyboardInput&) const = default;
};
// Text the keyboard produced (the platform sends it apart from the key).
struct TextInput {
  std::string text;
  bool operator==(const TextInput&) const = default;
};
struct ModifiersChanged {
  tessuri_entrada::Modifiers modifiers;
  bool operator==(const ModifiersChanged&) const = default;
};
struct CursorMoved {
  uint64_t device = 0;
  double x = 0, y = 0;
  bool operator==(const CursorMoved&) const = default;
};
struct CursorLeft {
  bool operator==(const CursorLeft&) const = default;
};
struct MouseWheel {
  uint64_t device = 0;
  float dx = 0, dy = 0;
  bool pixels = false;  // pixel deltas (touchpad) rather than lines
  bool operator==(const MouseWheel&) const = default;
};
enum class Boton : uint8_t { Left, Right, Middle, Back, Forward, Other };
struct MouseInput {
  uint64_t device = 0;
  bool pressed = false;
  Boton boton = Boton::Left;
  bool operator==(const MouseInput&) const = default;
};
struct PinchGesture {
  double delta = 0;
  tessuri_compositor::GesturePhase fase = tessuri_compositor::GesturePhase::Moved;
  bool operator==(const PinchGesture&) const = default;
};
// Radians, positive counter-clockwise, as SDL gives them.
struct RotationGesture {
  float delta = 0;
  tessuri_compositor::GesturePhase fase = tessuri_compositor::GesturePhase::Moved;
  bool operator==(const RotationGesture&) const = default;
};
struct ScaleFactorChanged {
  double scale = 1;
  bool operator==(const ScaleFactorChanged&) const = default;
};
struct RedrawRequested {
  bool operator==(const RedrawRequested&) const = default;
};
struct Touch {
  uint64_t device = 0;
  uint64_t id = 0;
  tessuri_compositor::GesturePhase fase = tessuri_compositor::GesturePhase::Started;
  double x = 0, y = 0;
  bool operator==(const Touch&) const = default;
};
}  // namespace ev

using EventoVentana =
    std::variant<ev::Resized, ev::CloseRequested, ev::DroppedFile, ev::Focused, ev::KeyboardInput, ev::TextInput,
                 ev::ModifiersChanged, ev::CursorMoved, ev::CursorLeft, ev::MouseWheel, ev::MouseInput,
                 ev::PinchGesture, ev::RotationGesture, ev::ScaleFactorChanged, ev::RedrawRequested, ev::Touch>;

struct AtributosVentana {
  std::string titulo;
  uint32_t ancho = 0;  // logical pixels
  uint32_t alto = 0;
  bool visible = true;
  // 0xRRGGBB the window system fills the window with until the first frame.
  std::optional<uint32_t> fondo;
  bool operator==(const AtributosVentana&) const = default;
};

struct VentanaCreada {
  uint64_t id = 0;  // the window system's id, as window events carry it
  std::shared_ptr<tessuri_hal::Window> ventana;
};

class EventLoop;
// The window's platform accessibility adapter (src/eventloop/a11y_rt.hpp):
// the loop makes it, the engine keeps and calls it.
class AdaptadorAccesible;

class Manejador {
 public:
  virtual ~Manejador() = default;
  virtual void resumed(EventLoop& bucle) = 0;
  virtual void suspended(EventLoop& bucle) = 0;
  virtual void window_event(EventLoop& bucle, uint64_t ventana, EventoVentana e) = 0;
  // The proxy's queue has events (take them all).
  virtual void user_events(EventLoop& bucle) = 0;
  virtual void about_to_wait(EventLoop& bucle) = 0;
};

struct EvVentana {
  uint64_t ventana = 0;
  EventoVentana evento;
};
struct EvUsuario {};
struct EvSuspender {};
struct EvReanudar {};
// A scripted step (tests): run with the handler and the loop.
struct EvAccion {
  std::function<void(Manejador&, EventLoop&)> f;
};
using EventoBucle = std::variant<EvVentana, EvUsuario, EvSuspender, EvReanudar, EvAccion>;

// The event loop: where its events come from (esperar, sacar, error; the
// loop's own side) and what a handler may ask of it while it handles one
// (the rest; UI thread).
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual std::expected<VentanaCreada, std::string> crear_ventana(const AtributosVentana& a) = 0;
  virtual std::unique_ptr<AdaptadorAccesible> crear_adaptador(uint64_t ventana, PublicarAccesible publicar) = 0;
  // Coalesced per window; delivered before "about to wait".
  void pedir_redibujo(uint64_t ventana);
  // The next turn's wait.
  void fijar_espera(Espera e) { espera_ = e; }
  Espera espera() const { return espera_; }
  void salir() { saliendo_ = true; }
  bool saliendo() const { return saliendo_; }
  // The loop's clock.
  virtual Instante ahora() const = 0;
  // Wakes the loop from any thread (the proxy's queue calls it).
  virtual void despertar() = 0;
  // The refresh rate (Hz) of the display the window is on; none when the
  // platform does not tell it.
  virtual std::optional<double> frecuencia_refresco(uint64_t ventana) const {
    (void)ventana;
    return std::nullopt;
  }

  // Blocks as the wait says until an event may be there (or the deadline).
  virtual void esperar(Espera e) = 0;
  // The next event that is there, without blocking.
  virtual std::optional<EventoBucle> sacar() = 0;
  // A loop that cannot go on (its error text); checked every turn.
  virtual std::optional<std::string> error() const { return std::nullopt; }

  // Taken by the loop: the windows with a redraw outstanding, in request order.
  std::vector<uint64_t> tomar_redibujos();
  bool hay_redibujos() const { return !redibujos_.empty(); }

 private:
  std::vector<uint64_t> redibujos_;
  Espera espera_ = Espera::wait();
  bool saliendo_ = false;
};

// Runs the loop until a handler asks it to exit; the source's error, if it
// ended with one.
std::expected<void, std::string> correr_bucle(EventLoop& bucle, Manejador& m);

}  // namespace tessuri_ui::eventloop
