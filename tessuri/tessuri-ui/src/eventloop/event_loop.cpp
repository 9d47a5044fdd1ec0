/*
 * Runs the event loop and merges redraw requests. Each turn waits, drains the queued events into
 * the handler, delivers the redraws collected so far and ends with about_to_wait, where the next
 * wait can be set. Requests from the application and from the platform share one queue that holds
 * a window at most once, so several changes in a turn cost one redraw.
 */
#include "tessuri_ui/detail/eventloop/event_loop.hpp"

#include <algorithm>

namespace tessuri_ui::eventloop {

void EventLoop::pedir_redibujo(uint64_t ventana) {
  if (std::find(redibujos_.begin(), redibujos_.end(), ventana) == redibujos_.end()) redibujos_.push_back(ventana);
}

std::vector<uint64_t> EventLoop::tomar_redibujos() {
  std::vector<uint64_t> r;
  // The swap empties the queue before any redraw is handled, so a request made during one is kept
  // and not lost or looped over.
  r.swap(redibujos_);
  return r;
}

namespace {

void entregar(EventLoop& bucle, Manejador& m, EventoBucle&& e) {
  std::visit(
      [&](auto&& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, EvVentana>) {
          if (std::holds_alternative<ev::RedrawRequested>(x.evento))
            bucle.pedir_redibujo(x.ventana);  // the platform's own requests join the coalesced ones
          else
            m.window_event(bucle, x.ventana, std::move(x.evento));
        } else if constexpr (std::is_same_v<T, EvUsuario>) {
          m.user_events(bucle);
        } else if constexpr (std::is_same_v<T, EvSuspender>) {
          m.suspended(bucle);
        } else if constexpr (std::is_same_v<T, EvReanudar>) {
          m.resumed(bucle);
        } else {
          // The remaining kind of event carries a function, run here on the loop's thread with the
          // handler and the loop.
          x.f(m, bucle);
        }
      },
      std::move(e));
}

}  // namespace

std::expected<void, std::string> correr_bucle(EventLoop& bucle, Manejador& m) {
  m.resumed(bucle);
  while (!bucle.saliendo()) {
    if (auto e = bucle.error()) return std::unexpected(*e);
    // A pending redraw turns the wait into a poll; otherwise the loop could sleep on a frame
    // already asked for.
    bucle.esperar(bucle.hay_redibujos() ? Espera::poll() : bucle.espera());
    // Exit is tested before each event, so nothing more is delivered once a handler has asked to
    // leave.
    while (!bucle.saliendo()) {
      auto e = bucle.sacar();
      if (!e) break;
      entregar(bucle, m, std::move(*e));
    }
    // Redraws asked for while these are handled wait for the next turn.
    for (uint64_t id : bucle.tomar_redibujos()) {
      if (bucle.saliendo()) break;
      m.window_event(bucle, id, ev::RedrawRequested{});
    }
    if (bucle.saliendo()) break;
    m.about_to_wait(bucle);
  }
  // An error that arose in the same turn as the exit is still reported.
  if (auto e = bucle.error()) return std::unexpected(*e);
  return {};
}

}  // namespace tessuri_ui::eventloop
