#include "tessuri_ui/detail/eventloop/event_loop.hpp"

#include <algorithm>

namespace tessuri_ui::eventloop {

void Shell::pedir_redibujo(uint64_t ventana) {
  if (std::find(redibujos_.begin(), redibujos_.end(), ventana) == redibujos_.end()) redibujos_.push_back(ventana);
}

std::vector<uint64_t> Shell::tomar_redibujos() {
  std::vector<uint64_t> r;
  r.swap(redibujos_);
  return r;
}

namespace {

void entregar(Fuente& f, Manejador& m, EventoShell&& e) {
  std::visit(
      [&](auto&& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, EvVentana>) {
          if (std::holds_alternative<ev::RedrawRequested>(x.evento))
            f.pedir_redibujo(x.ventana);  // the platform's own requests join the coalesced ones
          else
            m.window_event(f, x.ventana, std::move(x.evento));
        } else if constexpr (std::is_same_v<T, EvUsuario>) {
          m.user_events(f);
        } else if constexpr (std::is_same_v<T, EvSuspender>) {
          m.suspended(f);
        } else if constexpr (std::is_same_v<T, EvReanudar>) {
          m.resumed(f);
        } else {
          x.f(m, f);
        }
      },
      std::move(e));
}

}  // namespace

std::expected<void, std::string> correr_bucle(Fuente& f, Manejador& m) {
  m.resumed(f);
  while (!f.saliendo()) {
    if (auto e = f.error()) return std::unexpected(*e);
    f.esperar(f.hay_redibujos() ? Espera::poll() : f.espera());
    while (!f.saliendo()) {
      auto e = f.sacar();
      if (!e) break;
      entregar(f, m, std::move(*e));
    }
    // Redraws asked for while these are handled wait for the next turn.
    for (uint64_t id : f.tomar_redibujos()) {
      if (f.saliendo()) break;
      m.window_event(f, id, ev::RedrawRequested{});
    }
    if (f.saliendo()) break;
    m.about_to_wait(f);
  }
  if (auto e = f.error()) return std::unexpected(*e);
  return {};
}

}  // namespace tessuri_ui::eventloop
