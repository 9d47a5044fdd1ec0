#include "tessuri_ui/detail/motor_cuadro.hpp"

#include "tessuri_ui/detail/eventloop/seleccion.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache.hpp"
#include "tessuri_ui/detail/estado_ventana.hpp"

namespace tessuri_ui::eventloop::redraw {

void seguir_seleccion(EstadoVentana& st, EventLoop& bucle) {
  const float x = float(st.cursor_position[0]), y = float(st.cursor_position[1]);
  if (!helpers::extender_seleccion(st.selection, st.render_cache, *st.typesetter, x, y)) return;
  st.redibujar_completo();
  bucle.pedir_redibujo(st.id_ventana);
}

}  // namespace tessuri_ui::eventloop::redraw
