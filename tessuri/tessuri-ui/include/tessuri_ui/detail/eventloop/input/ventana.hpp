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
#include <cmath>
#include <source_location>
#include <type_traits>
#include <utility>
#include <variant>

#include "panico/panico.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_ui/detail/eventloop/cursor.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache.hpp"
#include "tessuri_ui/detail/eventloop/rebuild.hpp"
#include "tessuri_ui/detail/eventloop/redraw/redraw.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui {

namespace eventloop {

// Beyond this distance from its press a long press is disarmed.
inline constexpr double LONG_PRESS_TOLERANCIA = 8;
// Beyond this distance from its press a pending click is discarded.
inline constexpr double CLICK_TOLERANCIA = 6;

inline double distancia(const Punto& a, const Punto& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// The pinch's scale factor: 1 + delta while it moves.
inline float factor_pinch(const ev::PinchGesture& e) {
  if (e.fase != tessuri_compositor::GesturePhase::Moved || !std::isfinite(e.delta)) return 1.0f;
  return float(1.0 + e.delta);
}

// The rotation's angle in radians while it moves; the window's event is in
// radians already.
inline float angulo_rotacion(const ev::RotationGesture& e) {
  if (e.fase != tessuri_compositor::GesturePhase::Moved || !std::isfinite(e.delta)) return 0.0f;
  return e.delta;
}

}  // namespace eventloop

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
  // The render cache stays: the next frame sees the size differ and runs
  // in full.
  st.surface->resize(e.width, e.height);
  if (!st.model) panico::panic("model");
  const bool fs = st.window->fullscreen();
  if (fs != st.fullscreen) st.fullscreen = fs;
  bucle.pedir_redibujo(st.id_ventana);
}

template <App A>
void Runtime<A>::al_enfocar(eventloop::EventLoop& bucle, const eventloop::ev::Focused& e) {
  RuntimeState<A>& st = *state;
  if (e.focused || !st.drag) return;
  // Losing focus mid-drag ends the drag, with no drop.
  DragState d = std::move(*st.drag);
  st.drag.reset();
  std::optional<tessuri_compositor::AnyMsg> msg;
  const auto fin = tessuri_compositor::DragPhase::End;
  std::visit(
      [&](const auto& h) {
        using H = std::decay_t<decltype(h)>;
        if (!h.f) return;
        if constexpr (std::is_same_v<H, DragHandlerKind::Simple>) msg = (*h.f)(fin, 0, 0);
        else if constexpr (std::is_same_v<H, DragHandlerKind::Grab>) msg = (*h.f)(fin, 0, 0, h.grab[0], h.grab[1]);
        else msg = (*h.f)(fin, 0, 0, 0, 0);
      },
      d.handler.v);
  if (msg && msg->has_value()) aplicar_caja(bucle, std::move(*msg), std::source_location::current());
  if (!state) return;
  state->invalidar_render();
  bucle.pedir_redibujo(state->id_ventana);
}

template <App A>
void Runtime<A>::al_cambiar_modificadores(eventloop::EventLoop&, const eventloop::ev::ModifiersChanged& e) {
  RuntimeState<A>& st = *state;
  st.modifiers = e.modifiers;
  if (!st.model) panico::panic("model");
}

template <App A>
void Runtime<A>::al_mover_cursor(eventloop::EventLoop& bucle, const eventloop::ev::CursorMoved& e) {
  RuntimeState<A>& st = *state;
  st.cursor_position = {e.x, e.y};
  if (!st.model) panico::panic("model");
  extender_seleccion(bucle);
  const Punto p = st.cursor_position;
  if (st.long_press && eventloop::distancia(st.long_press->press_position, p) > eventloop::LONG_PRESS_TOLERANCIA)
    st.long_press.reset();
  if (st.pending_click && eventloop::distancia(st.pending_click->press_position, p) > eventloop::CLICK_TOLERANCIA)
    st.pending_click.reset();
  if (st.pending_right_click &&
      eventloop::distancia(st.pending_right_click->press_position, p) > eventloop::CLICK_TOLERANCIA)
    st.pending_right_click.reset();
  if (st.drag) mover_arrastre(bucle);
  else if (st.render_cache) actualizar_hover(bucle);
  if (state && state->render_cache) mover_puntero(bucle);
}

template <App A>
void Runtime<A>::actualizar_hover(eventloop::EventLoop& bucle) {
  namespace hit = tessuri_compositor::render::hit;
  RuntimeState<A>& st = *state;
  const float x = float(st.cursor_position[0]), y = float(st.cursor_position[1]);
  eventloop::helpers::ArbolDePrueba a = eventloop::helpers::arbol_de_prueba(*st.render_cache);
  const std::optional<size_t> nuevo = hit::hit_test_hover(a.mounted.nodes, a.layout, x, y);
  if (nuevo == st.hover) return;
  std::optional<tessuri_compositor::AnyMsg> leave = std::move(st.salida_hover);
  std::optional<tessuri_compositor::AnyMsg> enter;
  st.salida_hover.reset();
  if (nuevo) {
    enter = a.mounted.nodes[*nuevo].on_hover_enter;
    st.salida_hover = a.mounted.nodes[*nuevo].on_hover_leave;
  }
  st.window->set_cursor(eventloop::cursor_css(hit::hit_test_cursor(a.mounted.nodes, a.layout, x, y)));
  st.hover = nuevo;
  st.invalidar_render();
  bucle.pedir_redibujo(st.id_ventana);
  if (leave && leave->has_value()) aplicar_caja(bucle, std::move(*leave), std::source_location::current());
  if (enter && enter->has_value() && state) aplicar_caja(bucle, std::move(*enter), std::source_location::current());
}

template <App A>
void Runtime<A>::mover_puntero(eventloop::EventLoop& bucle) {
  namespace hit = tessuri_compositor::render::hit;
  RuntimeState<A>& st = *state;
  const float x = float(st.cursor_position[0]), y = float(st.cursor_position[1]);
  eventloop::helpers::ArbolDePrueba a = eventloop::helpers::arbol_de_prueba(*st.render_cache);
  const std::optional<size_t> i = hit::hit_test_pointer_move(a.mounted.nodes, a.layout, x, y);
  if (!i) return;
  const auto& nodo = a.mounted.nodes[*i];
  const auto r = eventloop::helpers::rect_de(nodo, a.layout);
  if (!r || !nodo.on_pointer_move) return;
  tessuri_compositor::PointHandler h = nodo.on_pointer_move;
  std::optional<tessuri_compositor::AnyMsg> msg = (*h)(x - r->x, y - r->y, r->width, r->height);
  if (msg && msg->has_value()) aplicar_caja(bucle, std::move(*msg), std::source_location::current());
}

template <App A>
void Runtime<A>::al_pellizcar(eventloop::EventLoop& bucle, const eventloop::ev::PinchGesture& e) {
  RuntimeState<A>& st = *state;
  if (!st.render_cache) return;
  auto g = eventloop::helpers::scale_hit_from_cache(*st.render_cache, float(st.cursor_position[0]),
                                                    float(st.cursor_position[1]));
  if (!g || !g->handler) return;
  auto msg = (*g->handler)(e.fase, eventloop::factor_pinch(e), g->x, g->y);
  if (msg && msg->has_value()) aplicar_caja(bucle, std::move(*msg), std::source_location::current());
}

template <App A>
void Runtime<A>::al_rotar(eventloop::EventLoop& bucle, const eventloop::ev::RotationGesture& e) {
  RuntimeState<A>& st = *state;
  if (!st.render_cache) return;
  auto g = eventloop::helpers::rotate_hit_from_cache(*st.render_cache, float(st.cursor_position[0]),
                                                     float(st.cursor_position[1]));
  if (!g || !g->handler) return;
  auto msg = (*g->handler)(e.fase, eventloop::angulo_rotacion(e), g->x, g->y);
  if (msg && msg->has_value()) aplicar_caja(bucle, std::move(*msg), std::source_location::current());
}

template <App A>
void Runtime<A>::al_cambiar_escala(eventloop::EventLoop& bucle) {
  RuntimeState<A>& st = *state;
  if (!st.model) panico::panic("model");
  bucle.pedir_redibujo(st.id_ventana);
}

template <App A>
void Runtime<A>::al_redibujar(eventloop::EventLoop& bucle) {
  eventloop::redraw::handle_redraw(*state, handle, bucle);
  if (state && eventloop::rebuild_due(*state, bucle)) rebuild_gpu_after_device_loss(bucle);
}

}  // namespace tessuri_ui
