/*
 * Sorts the primary window's events by type and carries each one through to the model. A typical
 * row calls an engine step on the window state, gets back an optional boxed message, and hands
 * that to aplicar_caja with the source location of the call. The dispatcher tests the runtime
 * state once, so most rows dereference it directly; they test it again once a message or a frame
 * has run. Cursor moves are the longest path, since each step relies on the position stored by the
 * first and on a render cache that earlier steps may have dropped.
 */
#pragma once
// The primary window's events: one row per kind of event, each handing its
// event to the part of the runtime that handles it. With no runtime state
// (before the first resume, while suspended) every event is dropped.
//
//   rt.handle_primary_window_event(bucle, ev::CursorMoved{0, 120, 48});
//
// Cursor moves run in order: store the position, extend a selection being
// made, disarm a long press past 8 pixels, discard pending clicks past 6,
// move an active drag or else update the hover, then the pointer-move
// handler under the pointer.
#include <source_location>
#include <type_traits>
#include <utility>
#include <variant>

#include "panico/panico.hpp"
#include "tessuri_ui/detail/eventloop/rebuild.hpp"
#include "tessuri_ui/detail/eventloop/redraw/redraw.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui {

// Takes the event by value so that its contents can be moved into the row that handles it.
template <App A>
void Runtime<A>::handle_primary_window_event(eventloop::EventLoop& bucle, eventloop::EventoVentana e) {
  namespace ev = eventloop::ev;
  if (!state) return;
  std::visit(
      [&](auto&& x) {
        using T = std::decay_t<decltype(x)>;
        // The branches must be constexpr: the lambda is instantiated once per event type, and a
        // plain if would not compile where x lacks the fields a branch reads. The chain has no
        // final else, so a type without a row compiles to nothing.
        if constexpr (std::is_same_v<T, ev::Resized>) {
          al_redimensionar(bucle, x);
        } else if constexpr (std::is_same_v<T, ev::CloseRequested>) {
          bucle.salir();
        } else if constexpr (std::is_same_v<T, ev::DroppedFile>) {
          // The visit receives the event as an rvalue that this call owns, so the path can be
          // moved out instead of copied.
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
          // Button and direction together choose the handler: pressed = false with Right, for
          // instance, fails the first four tests and reaches handle_right_release.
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

// The application's hook sees only the path, not the model; if it returns no message, nothing is
// applied and no redraw is asked for here.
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
  // Only a focus loss in the middle of a drag goes further; gaining focus, or losing it with
  // nothing dragged, ends here.
  if (e.focused || !eventloop::input::hay_arrastre(*state->ventana)) return;
  if (auto msg = eventloop::input::soltar_por_foco(*state->ventana))
    aplicar_caja(bucle, std::move(*msg), std::source_location::current());
  // Applying the message runs application code, so the state is tested again before use. The
  // redraw follows even when the drag's end produced no message.
  if (!state) return;
  eventloop::invalidar_y_redibujar(*state->ventana, bucle);
}

template <App A>
void Runtime<A>::al_cambiar_modificadores(eventloop::EventLoop&, const eventloop::ev::ModifiersChanged& e) {
  RuntimeState<A>& st = *state;
  // Modifiers are stored without a redraw or a message; they serve the input steps that come
  // later.
  eventloop::input::fijar_modificadores(*st.ventana, e.modifiers);
  if (!st.model) panico::panic("model");
}

template <App A>
void Runtime<A>::al_mover_cursor(eventloop::EventLoop& bucle, const eventloop::ev::CursorMoved& e) {
  RuntimeState<A>& st = *state;
  // The position goes in first because the steps below take no coordinates of their own.
  eventloop::input::fijar_cursor(*st.ventana, e.x, e.y);
  if (!st.model) panico::panic("model");
  extender_seleccion(bucle);
  eventloop::input::desarmar_lejanos(*st.ventana);
  // A drag excludes hover changes: while one is active the hover is left as it was, even if there
  // is no render cache.
  if (eventloop::input::hay_arrastre(*st.ventana)) mover_arrastre(bucle);
  else if (eventloop::hay_render_cache(*st.ventana)) actualizar_hover(bucle);
  // State and cache are read afresh, not through st, because a message applied by the drag or
  // hover step may have dropped the cache the pointer handler is looked up in.
  if (state && eventloop::hay_render_cache(*state->ventana)) mover_puntero(bucle);
}

template <App A>
void Runtime<A>::actualizar_hover(eventloop::EventLoop& bucle) {
  // Both messages are worked out before either is applied, so the enter message does not reflect
  // what the leave message does to the model.
  eventloop::input::CambioHover c = eventloop::input::cambiar_hover(*state->ventana, bucle);
  if (c.salida) aplicar_caja(bucle, std::move(*c.salida), std::source_location::current());
  // Leave goes before enter, and the state is tested in between because the first message has
  // already run.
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
  // The event's own values are not used: a scale change only asks for a redraw.
  bucle.pedir_redibujo(eventloop::id_de_ventana(*st.ventana));
}

template <App A>
void Runtime<A>::al_redibujar(eventloop::EventLoop& bucle) {
  eventloop::redraw::handle_redraw(*state, handle, bucle);
  // The rebuild waits until the frame has returned, so the GPU stack is not replaced while
  // handle_redraw is still using it.
  if (state && eventloop::rebuild_due(*state->ventana, bucle)) rebuild_gpu_after_device_loss(bucle);
}

}  // namespace tessuri_ui
