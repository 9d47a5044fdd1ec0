#pragma once
// The keyboard rows of the primary window's events: key presses and
// releases, and the text the keyboard produced (which the key press
// already carries: the text row has nothing left to do).
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_ui/detail/eventloop/seleccion.hpp"
#include "tessuri_ui/detail/eventloop/teclas.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui {

template <App A>
void Runtime<A>::handle_keyboard_input(eventloop::EventLoop& bucle, const eventloop::ev::KeyboardInput& e) {
  namespace h = eventloop::helpers;
  RuntimeState<A>& st = *state;
  if (h::sonda_teclas_activa()) h::depurar_tecla(e, st.modifiers);

  // Software repeat: only while the platform has not shown it repeats keys
  // itself; releasing another key than the held one leaves it running.
  if (e.repeat) {
    st.os_repeats = true;
    st.held_key.reset();
  } else if (e.pressed) {
    if (!st.os_repeats) {
      if (h::repite_en_software(e, st.modifiers)) {
        st.held_key = std::pair{bucle.ahora() + eventloop::PRIMERA_REPETICION, e};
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
        if (!st.model) panico::panic("model");
        st.invalidar_render();
        bucle.pedir_redibujo(st.id_ventana);
        return;
      }
    }
    if ((st.modifiers.ctrl || st.modifiers.meta) && h::key_is_char(tecla, 'c') && st.selection && st.render_cache) {
      auto texto = h::texto_de_seleccion(*st.render_cache, *st.selection);
      if (texto && !texto->empty()) {
        h::copy_to_clipboard(*texto);
        return;
      }
    }
  }

  const tessuri_entrada::KeyEvent evento = h::evento_de_tecla(e, st.modifiers);
  if (!st.model) panico::panic("model");
  hooks::on_key<A>(*st.model, evento);
}

template <App A>
void Runtime<A>::atender_texto(eventloop::EventLoop&, const eventloop::ev::TextInput&) {}

}  // namespace tessuri_ui
