// The keyboard over the window's state: the software key repeat, focus
// traversal with Tab and the copy of a text selection; what is left goes
// to the application's key hook.
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"

#include "estado_ventana.hpp"
#include "eventloop/hit_cache.hpp"
#include "eventloop/seleccion.hpp"
#include "eventloop/teclas.hpp"

namespace tessuri_ui::eventloop::input {

std::optional<tessuri_entrada::KeyEvent> atender_tecla(EstadoVentana& st, EventLoop& bucle, const ev::KeyboardInput& e) {
  namespace h = helpers;
  if (h::sonda_teclas_activa()) h::depurar_tecla(e, st.modifiers);

  // Software repeat: only while the platform has not shown it repeats keys
  // itself; releasing another key than the held one leaves it running.
  if (e.repeat) {
    st.os_repeats = true;
    st.held_key.reset();
  } else if (e.pressed) {
    if (!st.os_repeats) {
      if (h::repite_en_software(e, st.modifiers)) {
        st.held_key = std::pair{bucle.ahora() + PRIMERA_REPETICION, e};
        st.repeat_primed = false;
      } else {
        st.held_key.reset();
      }
    }
  } else if (st.held_key && st.held_key->second.logical == e.logical) {
    st.held_key.reset();
  }

  const tessuri_entrada::Key tecla = h::tecla_de_ventana(e);
  if (e.pressed) {
    if (tecla == tessuri_entrada::Key::named(tessuri_entrada::NamedKey::Tab) && st.render_cache) {
      auto orden = tessuri_compositor::render::hit::focus_order(st.render_cache->mounted.nodes, st.render_cache->layout);
      if (!orden.empty()) {
        st.focus = tessuri_compositor::render::hit::next_focus(orden, st.focus, st.modifiers.shift);
        st.invalidar_render();
        bucle.pedir_redibujo(st.id_ventana);
        return std::nullopt;
      }
    }
    if ((st.modifiers.ctrl || st.modifiers.meta) && h::key_is_char(tecla, 'c') && st.selection && st.render_cache) {
      auto texto = h::texto_de_seleccion(*st.render_cache, *st.selection);
      if (texto && !texto->empty()) {
        h::copy_to_clipboard(*texto);
        return std::nullopt;
      }
    }
  }
  return h::evento_de_tecla(e, st.modifiers);
}

}  // namespace tessuri_ui::eventloop::input
