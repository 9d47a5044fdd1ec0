/*
 * Plays a script of timed events to an event loop under test, on a clock that moves only inside
 * esperar. Each esperar records the wait and moves the clock to the next scripted instant or to
 * the wait's own deadline; sacar then hands over pending wake-ups and, after them, the events that
 * are due. The log and the wake-up counters are accessed here under m_, while the script, the
 * clock and the window list are used without it.
 */
#include "eventloop/falsa.hpp"

#include <fmt/format.h>

namespace tessuri_ui::eventloop {

namespace {
// A loop that never waits again is a broken test, not a hang.
constexpr std::size_t VUELTAS_MAXIMAS = 100000;
}  // namespace

EventLoopGuionado::EventLoopGuionado()
    : inicio_(Instante{} + std::chrono::hours(1)), reloj_(inicio_), registro_(std::make_shared<std::vector<std::string>>()) {}

// Steps are appended, not sorted, and only the front is ever examined. With en(20 ms) followed by
// en(10 ms), the second event waits behind the first and both come out at 20 ms.
void EventLoopGuionado::en(Reloj::duration desde, EventoBucle e) { guion_.push_back({inicio_ + desde, std::move(e)}); }

std::vector<std::string> EventLoopGuionado::registro() const {
  std::lock_guard l(m_);
  return *registro_;
}

std::vector<std::shared_ptr<tessuri_hal::FakeWindow>> EventLoopGuionado::ventanas() const {
  std::vector<std::shared_ptr<tessuri_hal::FakeWindow>> r;
  for (const auto& w : ventanas_) r.push_back(w.lock());
  return r;
}

std::size_t EventLoopGuionado::despertares() const {
  std::lock_guard l(m_);
  return despertares_;
}

std::expected<VentanaCreada, std::string> EventLoopGuionado::crear_ventana(const AtributosVentana& a) {
  {
    std::lock_guard l(m_);
    registro_->push_back(fmt::format("ventana \"{}\" {}x{} {}{}", a.titulo, a.ancho, a.alto,
                                     a.visible ? "visible" : "oculta",
                                     a.fondo ? fmt::format(" fondo #{:06x}", *a.fondo) : std::string()));
  }
  // The request is already in the log, so a scripted failure still shows there. Resetting the text
  // makes it hit a single call.
  if (fallo_ventana_) {
    std::string t = std::move(*fallo_ventana_);
    fallo_ventana_.reset();
    return std::unexpected(std::move(t));
  }
  auto w = tessuri_hal::FakeWindow::create({a.ancho, a.alto}, 1.0);
  // The callback shares ownership of the log but locks m_ through this, so the loop must outlive
  // any request made on its windows.
  w->al_pedir([r = registro_, this](const std::string& linea) {
    std::lock_guard l(m_);
    r->push_back(linea);
  });
  ventanas_.push_back(w);
  // The id is the list's size after the push, so the first window gets 1. Expired entries stay in
  // the list, which keeps later ids from repeating.
  return VentanaCreada{ventanas_.size(), w};
}

std::unique_ptr<AdaptadorAccesible> EventLoopGuionado::crear_adaptador(uint64_t ventana, PublicarAccesible publicar) {
  auto a = std::make_unique<AdaptadorGrabado>(ventana, std::move(publicar), registro_);
  adaptadores_.push_back(a.get());
  return a;
}

void EventLoopGuionado::despertar() {
  std::lock_guard l(m_);
  ++despiertos_;
  ++despertares_;
}

void EventLoopGuionado::esperar(Espera e) {
  esperas_.push_back(e);
  if (++vueltas_ > VUELTAS_MAXIMAS) {
    error_ = "guion: el bucle no dejó de sondear";
    salir();
    return;
  }
  {
    std::lock_guard l(m_);
    // A pending wake-up ends the wait without moving the clock, so sacar delivers EvUsuario at the
    // current instant.
    if (despiertos_ > 0) return;
  }
  if (e.modo == Espera::Modo::Poll) return;
  if (guion_.empty()) {
    if (e.modo == Espera::Modo::Wait) salir();  // nothing will ever come
    else if (e.hasta > reloj_) reloj_ = e.hasta;
    return;
  }
  const Instante proximo = guion_.front().cuando;
  // With the next event at 10 ms, a deadline of 5 ms moves the clock to 5 and leaves the event
  // queued; a deadline of 15 ms falls through and stops at 10.
  if (e.modo == Espera::Modo::WaitUntil && e.hasta < proximo) {
    if (e.hasta > reloj_) reloj_ = e.hasta;
    return;
  }
  if (proximo > reloj_) reloj_ = proximo;
}

std::optional<EventoBucle> EventLoopGuionado::sacar() {
  {
    std::lock_guard l(m_);
    if (despiertos_ > 0) {
      --despiertos_;
      return EvUsuario{};
    }
  }
  if (guion_.empty() || guion_.front().cuando > reloj_) return std::nullopt;
  EventoBucle e = std::move(guion_.front().evento);
  guion_.pop_front();
  return e;
}

}  // namespace tessuri_ui::eventloop
