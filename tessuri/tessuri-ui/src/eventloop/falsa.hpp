#pragma once
// A scripted event source for tests: events at given instants, which drive
// the loop's clock, so timers and suspend/resume run without sleeping. It
// records every turn's wait, every window it was asked for, and the
// adapters it made (AdaptadorGrabado), in one log shared with the windows'
// requests.
//
//   EventLoopGuionado bucle;
//   bucle.en(ms(10), EvVentana{1, ev::Touch{...}});     // 10 ms after the start
//   bucle.en(ms(20), EvAccion{[](Manejador& m, EventLoop&) { ... }});
//   correr_bucle(bucle, manejador);                      // ends once the script is spent and the loop would wait
//   bucle.esperas();   bucle.registro();
//
// Windows are FakeWindows numbered 1, 2, ... in creation order; a wait
// with nothing scripted ahead ends the loop (as if closed).
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "eventloop/a11y_rt.hpp"
#include "tessuri_hal/window.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"

namespace tessuri_ui::eventloop {

class EventLoopGuionado final : public EventLoop {
 public:
  EventLoopGuionado();

  // The clock's start.
  Instante inicio() const { return inicio_; }
  // Scripts an event at inicio() + desde; events keep their order.
  void en(Reloj::duration desde, EventoBucle e);

  // The loop ends with this error at its next turn.
  void fallar(std::string texto) { error_ = std::move(texto); }
  // The next crear_ventana fails with this text.
  void fallar_ventana(std::string texto) { fallo_ventana_ = std::move(texto); }

  std::vector<Espera> esperas() const { return esperas_; }
  // "ventana \"titulo\" 1280x800 oculta" (then " fondo #0e1016" when one is
  // asked for), the windows' requests ("show", ...),
  // "adaptador", "adaptador soltado", ...
  std::vector<std::string> registro() const;
  std::shared_ptr<std::vector<std::string>> registro_compartido() { return registro_; }
  // Every window made, in order (null once released: the source does not
  // keep them alive).
  std::vector<std::shared_ptr<tessuri_hal::FakeWindow>> ventanas() const;
  std::vector<AdaptadorGrabado*> adaptadores() const { return adaptadores_; }
  // How often the proxy woke the loop.
  std::size_t despertares() const;
  // Turns run so far.
  std::size_t vueltas() const { return vueltas_; }

  std::expected<VentanaCreada, std::string> crear_ventana(const AtributosVentana& a) override;
  std::unique_ptr<AdaptadorAccesible> crear_adaptador(uint64_t ventana, PublicarAccesible publicar) override;
  Instante ahora() const override { return reloj_; }
  void despertar() override;
  void esperar(Espera e) override;
  std::optional<EventoBucle> sacar() override;
  std::optional<std::string> error() const override { return error_; }

 private:
  struct Paso {
    Instante cuando;
    EventoBucle evento;
  };
  Instante inicio_;
  Instante reloj_;
  std::deque<Paso> guion_;
  mutable std::mutex m_;
  std::size_t despiertos_ = 0;   // wake-ups not yet handed over
  std::size_t despertares_ = 0;  // all wake-ups
  std::vector<Espera> esperas_;
  std::shared_ptr<std::vector<std::string>> registro_;
  std::vector<std::weak_ptr<tessuri_hal::FakeWindow>> ventanas_;
  std::vector<AdaptadorGrabado*> adaptadores_;
  std::optional<std::string> fallo_ventana_;
  std::optional<std::string> error_;
  std::size_t vueltas_ = 0;
};

}  // namespace tessuri_ui::eventloop
