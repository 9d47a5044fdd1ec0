// The primary window's rows over the window's state: resize, focus loss,
// modifiers, cursor moves (the disarming of presses that moved too far,
// the hover, the pointer-move handler) and the pinch and rotation gestures.
#include <cmath>

#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"

#include "estado_ventana.hpp"
#include "eventloop/input/arrastre.hpp"
#include "eventloop/cursor.hpp"
#include "eventloop/hit_cache.hpp"

namespace tessuri_ui::eventloop::input {

namespace {

namespace hit = tessuri_compositor::render::hit;
using tessuri_compositor::AnyMsg;

// Beyond this distance from its press a long press is disarmed.
constexpr double LONG_PRESS_TOLERANCIA = 8;
// Beyond this distance from its press a pending click is discarded.
constexpr double CLICK_TOLERANCIA = 6;

double distancia(const Punto& a, const Punto& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// The pinch's scale factor: 1 + delta while it moves.
float factor_pinch(const ev::PinchGesture& e) {
  if (e.fase != tessuri_compositor::GesturePhase::Moved || !std::isfinite(e.delta)) return 1.0f;
  return float(1.0 + e.delta);
}

// The rotation's angle in radians while it moves; the window's event is in
// radians already.
float angulo_rotacion(const ev::RotationGesture& e) {
  if (e.fase != tessuri_compositor::GesturePhase::Moved || !std::isfinite(e.delta)) return 0.0f;
  return e.delta;
}

std::optional<AnyMsg> con_valor(std::optional<AnyMsg> m) {
  if (!m || !m->has_value()) return std::nullopt;
  return m;
}

}  // namespace

void redimensionar(EstadoVentana& st, EventLoop& bucle, const ev::Resized& e) {
  // The render cache stays: the next frame sees the size differ and runs
  // in full.
  st.surface->resize(e.width, e.height);
  const bool fs = st.window->fullscreen();
  if (fs != st.fullscreen) st.fullscreen = fs;
  bucle.pedir_redibujo(st.id_ventana);
}

std::optional<AnyMsg> soltar_por_foco(EstadoVentana& st) {
  DragState d = std::move(*st.drag);
  st.drag.reset();
  return con_valor(llamar_arrastre(d.handler, tessuri_compositor::DragPhase::End, 0, 0, {0, 0}));
}

void desarmar_lejanos(EstadoVentana& st) {
  const Punto p = st.cursor_position;
  if (st.long_press && distancia(st.long_press->press_position, p) > LONG_PRESS_TOLERANCIA) st.long_press.reset();
  if (st.pending_click && distancia(st.pending_click->press_position, p) > CLICK_TOLERANCIA) st.pending_click.reset();
  if (st.pending_right_click && distancia(st.pending_right_click->press_position, p) > CLICK_TOLERANCIA)
    st.pending_right_click.reset();
}

CambioHover cambiar_hover(EstadoVentana& st, EventLoop& bucle) {
  CambioHover c;
  const float x = float(st.cursor_position[0]), y = float(st.cursor_position[1]);
  helpers::ArbolDePrueba a = helpers::arbol_de_prueba(*st.render_cache);
  const std::optional<size_t> nuevo = hit::hit_test_hover(a.mounted.nodes, a.layout, x, y);
  if (nuevo == st.hover) return c;
  c.salida = std::move(st.salida_hover);
  st.salida_hover.reset();
  if (nuevo) {
    c.entrada = a.mounted.nodes[*nuevo].raros().on_hover_enter;
    st.salida_hover = a.mounted.nodes[*nuevo].raros().on_hover_leave;
  }
  st.window->set_cursor(cursor_css(hit::hit_test_cursor(a.mounted.nodes, a.layout, x, y)));
  st.hover = nuevo;
  st.invalidar_render();
  bucle.pedir_redibujo(st.id_ventana);
  c.salida = con_valor(std::move(c.salida));
  c.entrada = con_valor(std::move(c.entrada));
  return c;
}

std::optional<AnyMsg> mensaje_de_puntero(const EstadoVentana& st) {
  const float x = float(st.cursor_position[0]), y = float(st.cursor_position[1]);
  helpers::ArbolDePrueba a = helpers::arbol_de_prueba(*st.render_cache);
  const std::optional<size_t> i = hit::hit_test_pointer_move(a.mounted.nodes, a.layout, x, y);
  if (!i) return std::nullopt;
  const auto& nodo = a.mounted.nodes[*i];
  const auto r = helpers::rect_de(nodo, a.layout);
  if (!r || !nodo.raros().on_pointer_move) return std::nullopt;
  tessuri_compositor::PointHandler h = nodo.raros().on_pointer_move;
  return con_valor((*h)(x - r->x, y - r->y, r->width, r->height));
}

std::optional<AnyMsg> mensaje_de_pellizco(const EstadoVentana& st, const ev::PinchGesture& e) {
  if (!st.render_cache) return std::nullopt;
  auto g = helpers::scale_hit_from_cache(*st.render_cache, float(st.cursor_position[0]), float(st.cursor_position[1]));
  if (!g || !g->handler) return std::nullopt;
  return con_valor((*g->handler)(e.fase, factor_pinch(e), g->x, g->y));
}

std::optional<AnyMsg> mensaje_de_rotacion(const EstadoVentana& st, const ev::RotationGesture& e) {
  if (!st.render_cache) return std::nullopt;
  auto g = helpers::rotate_hit_from_cache(*st.render_cache, float(st.cursor_position[0]), float(st.cursor_position[1]));
  if (!g || !g->handler) return std::nullopt;
  return con_valor((*g->handler)(e.fase, angulo_rotacion(e), g->x, g->y));
}

}  // namespace tessuri_ui::eventloop::input
