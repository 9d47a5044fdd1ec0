#pragma once
// The event loop over SDL2: SDL is initialised once per process on the main
// thread (a second loop is refused with "EventLoop can't be recreated",
// another thread is a panic, no display server gives SDL's own text for
// each driver tried); the proxy's wake-up is an SDL_PushEvent of a type from
// SDL_RegisterEvents (safe from any thread); waits are SDL_PollEvent,
// SDL_WaitEvent and SDL_WaitEventTimeout; SDL's touch/mouse emulation is off
// both ways. A window that another client destroys ends like a closed one.
//
//   auto bucle = SdlEventLoop::crear();
//   if (!bucle) { ...bucle.error()... }
//   correr_bucle(**bucle, manejador);
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "eventloop/a11y_rt.hpp"
#include "eventloop/sdl_gestos.hpp"
#include "tessuri_hal/window_sdl.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"

union SDL_Event;

namespace tessuri_ui::eventloop {

inline constexpr const char* BUCLE_RECREADO = "EventLoop can't be recreated";
// The drivers tried in this order when SDL_VIDEODRIVER names none; SDL's
// "offscreen" and "dummy" only run when named.
inline constexpr const char* CONTROLADORES_REALES[] = {"x11", "wayland"};

class SdlEventLoop final : public EventLoop {
 public:
  static std::expected<std::unique_ptr<SdlEventLoop>, std::string> crear();
  ~SdlEventLoop() override;

  std::expected<VentanaCreada, std::string> crear_ventana(const AtributosVentana& a) override;
  // The ATK adapter when an assistive client listens, else the null one.
  std::unique_ptr<AdaptadorAccesible> crear_adaptador(uint64_t ventana, PublicarAccesible publicar) override;
  Instante ahora() const override { return Reloj::now(); }
  void despertar() override;
  // The window's display mode's rate, else its display's current mode's.
  std::optional<double> frecuencia_refresco(uint64_t ventana) const override;
  void esperar(Espera e) override;
  std::optional<EventoBucle> sacar() override;

  uint32_t tipo_despertar() const { return tipo_; }
  // SDL's text when waiting for events failed.
  std::optional<std::string> error() const override { return error_; }

 private:
  explicit SdlEventLoop(uint32_t tipo) : tipo_(tipo) {}
  void traducir(const SDL_Event& e);
  uint64_t por_ventana_de_raton() const;
  void soltar_pendiente();
  void perdidas_a_cierres();
  const uint32_t tipo_;
  std::optional<std::string> error_;
  std::deque<EventoBucle> listos_;
  tessuri_entrada::Modifiers mods_;
  // A key press held back until the text it types (if any) has arrived.
  std::optional<EvVentana> tecla_pendiente_;
  // The phases SDL's gestures do not carry.
  GestosSdl gestos_;
  // Created windows by id, to turn SDL's logical positions into pixels.
  std::map<uint32_t, std::weak_ptr<tessuri_hal::SdlWindow>> ventanas_;
};

}  // namespace tessuri_ui::eventloop
