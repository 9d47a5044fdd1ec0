/*
 * Extends the selection to the cursor using the render cache, and requests a redraw only if
 * extender_seleccion returns true.
 */
#include "tessuri_ui/detail/motor_cuadro.hpp"

#include "eventloop/seleccion.hpp"
#include "eventloop/hit_cache.hpp"
#include "estado_ventana.hpp"

namespace tessuri_ui::eventloop::redraw {

void seguir_seleccion(EstadoVentana& st, EventLoop& bucle) {
  const float x = float(st.cursor_position[0]), y = float(st.cursor_position[1]);
  if (!helpers::extender_seleccion(st.selection, st.render_cache, *st.typesetter, x, y)) return;
  // The selection is painted into the scene, which the fast path would show unchanged.
  st.redibujar_completo();
  bucle.pedir_redibujo(st.id_ventana);
}

}  // namespace tessuri_ui::eventloop::redraw
