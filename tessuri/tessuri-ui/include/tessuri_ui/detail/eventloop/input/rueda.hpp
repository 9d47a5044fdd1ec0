#pragma once
// The wheel: the row of the primary window's events, and the replay at the
// end of a full frame of a delta that came while there was no mounted tree.
#include <cmath>
#include <source_location>

#include "panico/panico.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_entrada/rueda.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache.hpp"
#include "tessuri_ui/detail/eventloop/rueda_delta.hpp"
#include "tessuri_ui/detail/eventloop/vigia.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui {

namespace eventloop::input {

// Ctrl over a scale handler zooms by 1.1 a line; anything else scrolls the
// chain under the pointer, whose messages go out in order with one redraw.
template <App A>
void process_wheel(RuntimeState<A>& st, Handle<typename A::Msg>& handle, EventLoop& bucle, DeltaRueda d) {
  const auto [dx, dy] = d;
  namespace hit = tessuri_compositor::render::hit;
  const float x = float(st.cursor_position[0]), y = float(st.cursor_position[1]);
  if (st.modifiers.ctrl && st.render_cache) {
    if (auto g = helpers::scale_hit_from_cache(*st.render_cache, x, y)) {
      const float factor = std::pow(1.1f, -dy);
      auto m = (*g->handler)(tessuri_compositor::GesturePhase::Moved, factor, g->x, g->y);
      if (m && m->has_value()) {
        actualizar(st, handle, std::move(*m).template unbox<typename A::Msg>(), std::source_location::current());
        st.invalidar_render();
        bucle.pedir_redibujo(st.id_ventana);
      }
      return;
    }
  }
  std::vector<tessuri_compositor::AnyMsg> mensajes;
  if (st.render_cache) {
    auto arbol = helpers::arbol_de_prueba(*st.render_cache);
    auto cadena = hit::hit_test_scroll_chain(arbol.mounted.nodes, arbol.layout, x, y);
    mensajes = hit::consume_scroll_chain(arbol.mounted.nodes, cadena, dx, dy);
  }
  if (!st.model) panico::panic("model");
  if (mensajes.empty()) return;
  for (auto& m : mensajes)
    actualizar(st, handle, std::move(m).template unbox<typename A::Msg>(), std::source_location::current());
  st.invalidar_render();
  bucle.pedir_redibujo(st.id_ventana);
}

}  // namespace eventloop::input

template <App A>
void Runtime<A>::atender_rueda(eventloop::EventLoop& bucle, const eventloop::ev::MouseWheel& e) {
  if (!state) return;
  RuntimeState<A>& st = *state;
  const eventloop::DeltaRueda d = eventloop::delta_de_rueda(e, tessuri_entrada::politica_rueda());
  if (st.render_cache) {
    eventloop::input::process_wheel(st, handle, bucle, d);
    return;
  }
  // No tree to hit-test yet: the next full frame replays the sum.
  const eventloop::DeltaRueda suma = st.early_wheel.value_or(eventloop::DeltaRueda{0, 0});
  st.early_wheel = eventloop::DeltaRueda{suma[0] + d[0], suma[1] + d[1]};
  bucle.pedir_redibujo(st.id_ventana);
}

namespace eventloop::redraw {

// Frame step 35: called when early_wheel held a delta (already cleared).
template <App A>
void replay_early_wheel(RuntimeState<A>& st, Handle<typename A::Msg>& handle, EventLoop& bucle, DeltaRueda d) {
  input::process_wheel(st, handle, bucle, d);
}

}  // namespace eventloop::redraw

}  // namespace tessuri_ui
