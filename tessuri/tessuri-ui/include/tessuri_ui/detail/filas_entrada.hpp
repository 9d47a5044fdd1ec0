#pragma once
// The input rows of Runtime<A>: the primary window's events, one row per
// kind of event, each handing its event to the part of the runtime that
// handles it; the rows of the keyboard, the buttons, the wheel, the drags
// and the text selection's extension. Each calls the steps of
// eventloop/input/*.cpp (detail/motor_entrada.hpp) and, between them, the
// application: a fresh tree's view, the key hook, the messages the steps
// hand back. With no runtime state (before the first resume, while
// suspended) every event is dropped.
//
//   rt.handle_primary_window_event(bucle, ev::CursorMoved{0, 120, 48});
//
// Cursor moves run in order: store the position, extend a selection being
// made, disarm a long press past 8 pixels, discard pending clicks past 6,
// move an active drag or else update the hover, then the pointer-move
// handler under the pointer. A drag's messages keep the render cache: the
// drag goes on hit-testing the frame it started on. The key press already
// carries the text the keyboard produced: the text row has nothing left to
// do.
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>
#include <variant>

#include "panico/panico.hpp"
#include "tessuri_ui/detail/filas_cuadro.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui {

namespace eventloop::input {

// Applies a message of a drag, keeping the render cache: the drag goes on
// hit-testing the frame it started on.
template <App A>
void actualizar_modelo(Runtime<A>& rt, tessuri_compositor::AnyMsg m,
                       const std::source_location sitio = std::source_location::current()) {
  actualizar(*rt.state, rt.handle, std::move(m).template unbox<typename A::Msg>(), sitio);
}

// The drag ends at the left release: the drop, then the drag's end call.
template <App A>
void terminar_arrastre(Runtime<A>& rt, EventLoop& bucle) {
  RuntimeState<A>& st = *rt.state;
  EstadoVentana& v = *st.ventana;
  Opaco<DragState> d = tomar_arrastre(v);
  if (!d) return;
  if (con_carga(*d) && !hay_render_cache(v)) build_hit_cache(st);
  if (auto m = mensaje_de_soltar(v, *d)) actualizar_modelo(rt, std::move(*m));
  if (auto m = fin_de_arrastre(*d, bucle.ahora())) actualizar_modelo(rt, std::move(*m));
  invalidar_y_redibujar(v, bucle);
}

}  // namespace eventloop::input

template <App A>
void Runtime<A>::mover_arrastre(eventloop::EventLoop& bucle) {
  namespace input = eventloop::input;
  if (!state || !input::hay_arrastre(*state->ventana)) return;
  EstadoVentana& v = *state->ventana;
  const Instante ahora = bucle.ahora();
  bool aplicado = false;
  if (auto m = input::paso_de_arrastre(v, ahora)) {
    input::actualizar_modelo(*this, std::move(*m));
    aplicado = true;
  }
  input::SeguimientoArrastre s = input::seguir_arrastre(v, ahora);
  if (s.sostenido) {
    input::actualizar_modelo(*this, std::move(*s.sostenido));
    aplicado = true;
  }
  input::redibujar_arrastre(v, bucle, aplicado || s.cambio);
}

}  // namespace tessuri_ui

namespace tessuri_ui {

namespace eventloop::input {

// The text selection's step of the left release: stop extending it and
// publish its text. A message applied during the drag may have dropped the
// cache: the node is found again in a fresh one.
template <App A>
void seleccion_al_soltar(Runtime<A>& rt, EventLoop&) {
  RuntimeState<A>& st = *rt.state;
  if (hay_seleccion(*st.ventana) && !hay_render_cache(*st.ventana)) build_hit_cache(st);
  terminar_seleccion_al_soltar(*st.ventana);
}

// The click of a press when its earlier steps dropped the render cache: a
// tree of the current model for this lookup only, its overlay part first as
// in the cache, so a press cannot fall through an overlay.
template <App A>
std::optional<ClickResuelto> click_en_arbol_fresco(RuntimeState<A>& st, const PulsacionIzquierda& p, float x,
                                                   float y) {
  helpers::VistasDelModelo<A> t = helpers::vistas_a_tamano_de_superficie(st);
  // The overlay, when there is one, is the tree hit first and here the only
  // one: a click that misses it is not sent to the main tree.
  return resolver_click_en_vista(*st.ventana, p,
                                 t.overlay ? std::move(*t.overlay).into_any() : std::move(t.vista).into_any(), x, y);
}

}  // namespace eventloop::input

template <App A>
void Runtime<A>::handle_left_press(eventloop::EventLoop& bucle) {
  namespace input = eventloop::input;
  if (!state) return;
  RuntimeState<A>& st = *state;
  EstadoVentana& v = *st.ventana;
  const bool reconstruida = !eventloop::hay_render_cache(v);
  if (reconstruida) input::build_hit_cache(st);
  std::optional<input::PulsacionIzquierda> p = input::empezar_pulsacion_izquierda(v, bucle, reconstruida);
  if (!p) return;
  if (p->doble_toque) aplicar_caja(bucle, std::move(*p->doble_toque), std::source_location::current());
  input::armar_pulsacion_izquierda(v, bucle, *p);

  // Drag data comes only with a cached frame's node: a fresh tree's is not
  // what the user sees.
  const float x = float(p->pos[0]), y = float(p->pos[1]);
  std::optional<input::ClickResuelto> r;
  if (eventloop::hay_render_cache(v)) r = input::resolver_click_en_cache(v, *p, x, y);
  else r = input::click_en_arbol_fresco(st, *p, x, y);
  if (!r) return;
  if (r->mensaje) aplicar_caja(bucle, std::move(*r->mensaje), std::source_location::current());
  if (r->arrastre) input::empezar_arrastre(v, bucle, std::move(r->arrastre));
}

template <App A>
void Runtime<A>::handle_left_release(eventloop::EventLoop& bucle) {
  if (!state) return;
  if (auto m = eventloop::input::soltar_izquierdo(*state->ventana, bucle))
    aplicar_caja(bucle, std::move(*m), std::source_location::current());
  eventloop::input::seleccion_al_soltar(*this, bucle);
  eventloop::input::terminar_arrastre(*this, bucle);
}

template <App A>
void Runtime<A>::handle_right_press(eventloop::EventLoop&) {
  if (!state) return;
  RuntimeState<A>& st = *state;
  if (!eventloop::hay_render_cache(*st.ventana)) eventloop::input::build_hit_cache(st);
  eventloop::input::pulsar_derecho(*st.ventana);
}

template <App A>
void Runtime<A>::handle_right_release(eventloop::EventLoop& bucle) {
  if (!state) return;
  if (auto m = eventloop::input::soltar_derecho(*state->ventana))
    aplicar_caja(bucle, std::move(*m), std::source_location::current());
}

template <App A>
void Runtime<A>::handle_middle_press(eventloop::EventLoop& bucle) {
  if (!state) return;
  RuntimeState<A>& st = *state;
  if (!eventloop::hay_render_cache(*st.ventana)) eventloop::input::build_hit_cache(st);
  if (auto m = eventloop::input::pulsar_medio(*st.ventana))
    aplicar_caja(bucle, std::move(*m), std::source_location::current());
}

}  // namespace tessuri_ui

namespace tessuri_ui {

template <App A>
void Runtime<A>::atender_rueda(eventloop::EventLoop& bucle, const eventloop::ev::MouseWheel& e) {
  if (!state) return;
  RuntimeState<A>& st = *state;
  if (auto d = eventloop::input::delta_a_desplazar(*st.ventana, bucle, e))
    eventloop::input::process_wheel(st, handle, bucle, *d);
}

}  // namespace tessuri_ui

namespace tessuri_ui {

template <App A>
void Runtime<A>::handle_keyboard_input(eventloop::EventLoop& bucle, const eventloop::ev::KeyboardInput& e) {
  RuntimeState<A>& st = *state;
  const std::optional<tessuri_entrada::KeyEvent> evento = eventloop::input::atender_tecla(*st.ventana, bucle, e);
  if (!evento) return;
  if (!st.model) panico::panic("model");
  hooks::on_key<A>(*st.model, *evento);
}

template <App A>
void Runtime<A>::atender_texto(eventloop::EventLoop&, const eventloop::ev::TextInput&) {}

}  // namespace tessuri_ui

namespace tessuri_ui {

// The text selection's part of a cursor move (al_mover_cursor), with
// cursor_position already stored, before the drag and the hover. A message
// applied since the press (a hover's) may have dropped the render cache:
// the node is found again in a fresh one. The selection's change leaves the
// cache to the next moves and the release.
template <App A>
void Runtime<A>::extender_seleccion(eventloop::EventLoop& bucle) {
  RuntimeState<A>& st = *state;
  if (eventloop::input::seleccionando(*st.ventana) && !eventloop::hay_render_cache(*st.ventana))
    eventloop::input::build_hit_cache(st);
  eventloop::redraw::seguir_seleccion(*st.ventana, bucle);
}

}  // namespace tessuri_ui

namespace tessuri_ui {

template <App A>
void Runtime<A>::handle_primary_window_event(eventloop::EventLoop& bucle, eventloop::EventoVentana e) {
  namespace ev = eventloop::ev;
  if (!state) return;
  std::visit(
      [&](auto&& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, ev::Resized>) {
          al_redimensionar(bucle, x);
        } else if constexpr (std::is_same_v<T, ev::CloseRequested>) {
          bucle.salir();
        } else if constexpr (std::is_same_v<T, ev::DroppedFile>) {
          aplicar_file_drop(bucle, std::move(x.path));
        } else if constexpr (std::is_same_v<T, ev::Focused>) {
          al_enfocar(bucle, x);
        } else if constexpr (std::is_same_v<T, ev::KeyboardInput>) {
          handle_keyboard_input(bucle, x);
        } else if constexpr (std::is_same_v<T, ev::TextInput>) {
          atender_texto(bucle, x);
        } else if constexpr (std::is_same_v<T, ev::ModifiersChanged>) {
          al_cambiar_modificadores(bucle, x);
        } else if constexpr (std::is_same_v<T, ev::CursorMoved>) {
          al_mover_cursor(bucle, x);
        } else if constexpr (std::is_same_v<T, ev::MouseWheel>) {
          atender_rueda(bucle, x);
        } else if constexpr (std::is_same_v<T, ev::MouseInput>) {
          if (x.pressed && x.boton == ev::Boton::Left) handle_left_press(bucle);
          else if (x.pressed && x.boton == ev::Boton::Right) handle_right_press(bucle);
          else if (x.pressed && x.boton == ev::Boton::Middle) handle_middle_press(bucle);
          else if (!x.pressed && x.boton == ev::Boton::Left) handle_left_release(bucle);
          else if (!x.pressed && x.boton == ev::Boton::Right) handle_right_release(bucle);
          // A middle release and the other buttons do nothing.
        } else if constexpr (std::is_same_v<T, ev::PinchGesture>) {
          al_pellizcar(bucle, x);
        } else if constexpr (std::is_same_v<T, ev::RotationGesture>) {
          al_rotar(bucle, x);
        } else if constexpr (std::is_same_v<T, ev::ScaleFactorChanged>) {
          al_cambiar_escala(bucle);
        } else if constexpr (std::is_same_v<T, ev::RedrawRequested>) {
          al_redibujar(bucle);
        }
        // Cursor left changes nothing (the hover stays until the next move);
        // touch arrives here already turned into pointer events.
      },
      std::move(e));
}

template <App A>
void Runtime<A>::aplicar_file_drop(eventloop::EventLoop& bucle, std::filesystem::path ruta) {
  if (!state) return;
  if (!state->model) panico::panic("model");
  std::optional<Msg> msg = hooks::on_file_drop<A>(std::move(ruta));
  if (msg) aplicar(bucle, std::move(*msg), std::source_location::current());
}

template <App A>
void Runtime<A>::al_redimensionar(eventloop::EventLoop& bucle, const eventloop::ev::Resized& e) {
  RuntimeState<A>& st = *state;
  if (!st.model) panico::panic("model");
  eventloop::input::redimensionar(*st.ventana, bucle, e);
}

template <App A>
void Runtime<A>::al_enfocar(eventloop::EventLoop& bucle, const eventloop::ev::Focused& e) {
  if (e.focused || !eventloop::input::hay_arrastre(*state->ventana)) return;
  if (auto msg = eventloop::input::soltar_por_foco(*state->ventana))
    aplicar_caja(bucle, std::move(*msg), std::source_location::current());
  if (!state) return;
  eventloop::invalidar_y_redibujar(*state->ventana, bucle);
}

template <App A>
void Runtime<A>::al_cambiar_modificadores(eventloop::EventLoop&, const eventloop::ev::ModifiersChanged& e) {
  RuntimeState<A>& st = *state;
  eventloop::input::fijar_modificadores(*st.ventana, e.modifiers);
  if (!st.model) panico::panic("model");
}

template <App A>
void Runtime<A>::al_mover_cursor(eventloop::EventLoop& bucle, const eventloop::ev::CursorMoved& e) {
  RuntimeState<A>& st = *state;
  eventloop::input::fijar_cursor(*st.ventana, e.x, e.y);
  if (!st.model) panico::panic("model");
  extender_seleccion(bucle);
  eventloop::input::desarmar_lejanos(*st.ventana);
  if (eventloop::input::hay_arrastre(*st.ventana)) mover_arrastre(bucle);
  else if (eventloop::hay_render_cache(*st.ventana)) actualizar_hover(bucle);
  if (state && eventloop::hay_render_cache(*state->ventana)) mover_puntero(bucle);
}

template <App A>
void Runtime<A>::actualizar_hover(eventloop::EventLoop& bucle) {
  eventloop::input::CambioHover c = eventloop::input::cambiar_hover(*state->ventana, bucle);
  if (c.salida) aplicar_caja(bucle, std::move(*c.salida), std::source_location::current());
  if (c.entrada && state) aplicar_caja(bucle, std::move(*c.entrada), std::source_location::current());
}

template <App A>
void Runtime<A>::mover_puntero(eventloop::EventLoop& bucle) {
  if (auto msg = eventloop::input::mensaje_de_puntero(*state->ventana))
    aplicar_caja(bucle, std::move(*msg), std::source_location::current());
}

template <App A>
void Runtime<A>::al_pellizcar(eventloop::EventLoop& bucle, const eventloop::ev::PinchGesture& e) {
  if (auto msg = eventloop::input::mensaje_de_pellizco(*state->ventana, e))
    aplicar_caja(bucle, std::move(*msg), std::source_location::current());
}

template <App A>
void Runtime<A>::al_rotar(eventloop::EventLoop& bucle, const eventloop::ev::RotationGesture& e) {
  if (auto msg = eventloop::input::mensaje_de_rotacion(*state->ventana, e))
    aplicar_caja(bucle, std::move(*msg), std::source_location::current());
}

template <App A>
void Runtime<A>::al_cambiar_escala(eventloop::EventLoop& bucle) {
  RuntimeState<A>& st = *state;
  if (!st.model) panico::panic("model");
  bucle.pedir_redibujo(eventloop::id_de_ventana(*st.ventana));
}

template <App A>
void Runtime<A>::al_redibujar(eventloop::EventLoop& bucle) {
  eventloop::redraw::handle_redraw(*state, handle, bucle);
  if (state && eventloop::rebuild_due(*state->ventana, bucle)) rebuild_gpu_after_device_loss(bucle);
}

}  // namespace tessuri_ui
