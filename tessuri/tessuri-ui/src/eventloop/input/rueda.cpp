// The wheel over the window's state: a zoom step of a scale handler under
// ctrl, else the scroll chain under the pointer; a delta that comes while
// there is no mounted tree waits for the next full frame.
#include <cmath>

#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_entrada/rueda.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"

#include "estado_ventana.hpp"
#include "eventloop/hit_cache.hpp"

namespace tessuri_ui::eventloop::input {

std::optional<DeltaRueda> delta_a_desplazar(EstadoVentana& st, EventLoop& bucle, const ev::MouseWheel& e) {
  const DeltaRueda d = delta_de_rueda(e, tessuri_entrada::politica_rueda());
  if (st.render_cache) return d;
  // No tree to hit-test yet: the next full frame replays the sum.
  const DeltaRueda suma = st.early_wheel.value_or(DeltaRueda{0, 0});
  st.early_wheel = DeltaRueda{suma[0] + d[0], suma[1] + d[1]};
  bucle.pedir_redibujo(st.id_ventana);
  return std::nullopt;
}

std::vector<tessuri_compositor::AnyMsg> mensajes_de_rueda(const EstadoVentana& st, DeltaRueda d) {
  namespace hit = tessuri_compositor::render::hit;
  const auto [dx, dy] = d;
  const float x = float(st.cursor_position[0]), y = float(st.cursor_position[1]);
  std::vector<tessuri_compositor::AnyMsg> mensajes;
  if (st.modifiers.ctrl && st.render_cache) {
    if (auto g = helpers::scale_hit_from_cache(*st.render_cache, x, y)) {
      const float factor = std::pow(1.1f, -dy);
      auto m = (*g->handler)(tessuri_compositor::GesturePhase::Moved, factor, g->x, g->y);
      if (m && m->has_value()) mensajes.push_back(std::move(*m));
      return mensajes;
    }
  }
  if (st.render_cache) {
    auto arbol = helpers::arbol_de_prueba(*st.render_cache);
    auto cadena = hit::hit_test_scroll_chain(arbol.mounted.nodes, arbol.layout, x, y);
    mensajes = hit::consume_scroll_chain(arbol.mounted.nodes, cadena, dx, dy);
  }
  return mensajes;
}

}  // namespace tessuri_ui::eventloop::input
