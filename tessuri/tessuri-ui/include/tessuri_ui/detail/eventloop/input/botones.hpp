#pragma once
// The mouse-button rows of the primary window's events: presses, clicks,
// double taps and long presses, and the start and end of drags.
//
// A left click goes out at the release, or, on a target that holds clicks
// for a double tap, once 400 ms have passed since its press (the timer of
// about_to_wait); a right click at the right release; a middle click at
// the press.
#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "panico/panico.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/detail/doble_toque.hpp"
#include "tessuri_ui/detail/eventloop/cursor.hpp"
#include "tessuri_ui/detail/eventloop/input/arrastre.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache_app.hpp"
#include "tessuri_ui/detail/eventloop/seleccion.hpp"
#include "tessuri_ui/detail/runtime.hpp"
#include "tessuri_ui/detail/seleccion.hpp"

namespace tessuri_ui {

namespace eventloop::input {

// MEDIA_CLICK_DIAG set to valid UTF-8 (the empty value included), read once.
bool click_diag_enabled();

// The "[click-diag] " lines of a left press at (x, y).
void diagnosticar_click(const std::optional<RenderCache>& cache, float x, float y, bool reconstruida);

// The text selection's steps of the left press (start or clear a selection
// under the pointer) and of the left release (stop extending it and publish
// its text). Without a render cache no node can be found under the press,
// so a selection there is cleared. The model did not change: the render
// cache stays for the moves and the release that follow.
template <App A>
void seleccion_al_pulsar(Runtime<A>& rt, EventLoop& bucle) {
  RuntimeState<A>& st = *rt.state;
  bool cambio = false;
  if (st.render_cache) {
    cambio = helpers::iniciar_seleccion(st.selection, *st.render_cache, *st.typesetter,
                                        float(st.cursor_position[0]), float(st.cursor_position[1]));
  } else if (st.selection) {
    st.selection.reset();
    publicar_seleccion(std::nullopt);
    cambio = true;
  }
  if (!cambio) return;
  st.redibujar_completo();
  bucle.pedir_redibujo(st.id_ventana);
}
// A message applied during the drag may have dropped the cache: the node is
// found again in a fresh one.
template <App A>
void seleccion_al_soltar(Runtime<A>& rt, EventLoop&) {
  RuntimeState<A>& st = *rt.state;
  if (st.selection && !st.render_cache) build_hit_cache(st);
  helpers::terminar_seleccion(st.selection, st.render_cache);
}

// The click record of a press when its earlier steps dropped the render
// cache: a tree of the current model for this lookup only, its overlay part
// first as in the cache, so a press cannot fall through an overlay.
template <App A>
std::optional<ClickHit> click_en_arbol_fresco(RuntimeState<A>& st, float x, float y) {
  if (!st.model) panico::panic("model");
  const float w = float(st.surface->width());
  const float h = float(st.surface->height());
  auto vista = helpers::resolve_layout_builders<A>(*st.model, w, h, *st.typesetter);
  auto overlay = vigia::aplicar_view_overlay<A>(*st.model);
  // The overlay, when there is one, is the tree hit first and here the only
  // one: a click that misses it is not sent to the main tree.
  OverlayCache t = helpers::montar_overlay(overlay ? std::move(*overlay).into_any() : std::move(vista).into_any(), w,
                                           h, *st.typesetter);
  return lookup_click_hit(t.mounted, t.layout, x, y);
}

}  // namespace eventloop::input

template <App A>
void Runtime<A>::handle_left_press(eventloop::EventLoop& bucle) {
  namespace hit = tessuri_compositor::render::hit;
  namespace helpers = eventloop::helpers;
  namespace input = eventloop::input;
  if (!state) return;
  RuntimeState<A>& st = *state;
  const bool reconstruida = !st.render_cache;
  if (reconstruida) input::build_hit_cache(st);
  const Punto pos = st.cursor_position;
  const float x = float(pos[0]), y = float(pos[1]);
  if (input::click_diag_enabled()) input::diagnosticar_click(st.render_cache, x, y, reconstruida);

  // A screen-rectangle click ends the press here.
  if (st.render_cache) {
    auto arbol = helpers::arbol_de_prueba(*st.render_cache);
    if (auto i = hit::hit_test_click(arbol.mounted.nodes, arbol.layout, x, y)) {
      const auto& nodo = arbol.mounted.nodes[*i];
      if (nodo.on_click_screen) {
        auto r = helpers::rect_de(nodo, arbol.layout);
        auto m = r && r->width > 0.5f ? (*nodo.on_click_screen)(r->x, r->y, r->width, r->height)
                                      : (*nodo.on_click_screen)(x, y, 0, 0);
        if (m && m->has_value())
          st.pending_click = PendingClick{std::move(*m), std::nullopt, pos, false};
        return;
      }
    }
  }

  // Focus moves without a redraw: nothing shows it until the next frame.
  // The tree under the pointer is the same, so the press goes on with it.
  if (st.render_cache) {
    auto arbol = helpers::arbol_de_prueba(*st.render_cache);
    auto clave = hit::hit_test_focusable(arbol.mounted.nodes, arbol.layout, x, y);
    if (clave && clave != st.focus) {
      if (!st.model) panico::panic("model");
      st.focus = clave;
      st.redibujar_completo();
    }
  }

  input::seleccion_al_pulsar(*this, bucle);

  const Instante ahora = bucle.ahora();
  bool consumida = false;
  std::optional<Instante> plazo;

  if (st.render_cache) {
    if (auto d = helpers::double_tap_hit_from_cache(*st.render_cache, x, y)) {
      if (double_tap_qualifies(st.last_tap, ahora, pos[0], pos[1])) {
        st.last_tap.reset();
        if (d->holds_click) {
          st.pending_click.reset();
          consumida = true;
        }
        std::optional<tessuri_compositor::AnyMsg> m;
        if (auto* f = std::get_if<tessuri_compositor::PointHandler>(&d->action)) {
          if (*f) m = (**f)(d->x, d->y, d->width, d->height);
        } else {
          m = std::get<tessuri_compositor::AnyMsg>(std::move(d->action));
        }
        if (m && m->has_value()) aplicar_caja(bucle, std::move(*m), std::source_location::current());
      } else {
        st.last_tap = std::pair{ahora, pos};
        if (d->holds_click) plazo = ahora + DOBLE_TOQUE_VENTANA;
      }
    }
  }
  if (st.render_cache) {
    if (auto l = helpers::long_press_hit_from_cache(*st.render_cache, x, y))
      st.long_press = PendingLongPress{std::move(l->action), {l->x, l->y}, l->width, l->height, pos,
                                       ahora + LONG_PRESS_ESPERA};
  }
  if (st.render_cache) {
    if (auto r = helpers::ripple_hit_from_cache(*st.render_cache, x, y)) {
      if (st.ripples && r->ripple.duration) {
        st.ripples->trigger(r->ripple.key, r->x, r->y, r->ripple.color, *r->ripple.duration, ahora);
        st.redibujar_completo();
        bucle.pedir_redibujo(st.id_ventana);
      }
    }
  }

  // Drag data comes only with a cached frame's node: a fresh tree's is not
  // what the user sees.
  std::optional<input::ClickHit> click;
  std::shared_ptr<const tessuri_compositor::CargaArrastre> datos;
  if (st.render_cache) {
    auto arbol = helpers::arbol_de_prueba(*st.render_cache);
    click = input::lookup_click_hit(arbol.mounted, arbol.layout, x, y);
    if (click) datos = click->drag_data;
  } else {
    click = input::click_en_arbol_fresco(st, x, y);
  }

  if (!click) return;
  auto pendiente = [&](std::optional<tessuri_compositor::AnyMsg> m) {
    if (!m || !m->has_value() || consumida) return;
    st.pending_click = PendingClick{std::move(*m), plazo, pos, false};
  };
  if (click->draggable_fling) {
    input::empezar_arrastre(*this, bucle, DragHandlerKind{DragHandlerKind::Fling{click->draggable_fling}},
                            click->drag_payload, std::move(datos), pos);
  } else if (click->draggable_grab && click->rect) {
    const std::array<float, 2> agarre{x - click->rect->x, y - click->rect->y};
    if (click->on_click_at) {
      auto m = (*click->on_click_at)(agarre[0], agarre[1], click->rect->width, click->rect->height);
      if (click->drag_payload || plazo) {
        pendiente(std::move(m));
      } else if (m && m->has_value() && !consumida) {
        aplicar_caja(bucle, std::move(*m), std::source_location::current());
      }
    }
    input::empezar_arrastre(*this, bucle, DragHandlerKind{DragHandlerKind::Grab{click->draggable_grab, agarre}},
                            click->drag_payload, std::move(datos), pos);
  } else if (click->draggable) {
    input::empezar_arrastre(*this, bucle, DragHandlerKind{DragHandlerKind::Simple{click->draggable}},
                            click->drag_payload, std::move(datos), pos);
  } else if (click->on_click_at && click->rect) {
    pendiente((*click->on_click_at)(x - click->rect->x, y - click->rect->y, click->rect->width,
                                    click->rect->height));
  } else if (click->on_click) {
    pendiente(std::move(click->on_click));
  }
}

template <App A>
void Runtime<A>::handle_left_release(eventloop::EventLoop& bucle) {
  namespace hit = tessuri_compositor::render::hit;
  if (!state) return;
  RuntimeState<A>& st = *state;
  const float x = float(st.cursor_position[0]), y = float(st.cursor_position[1]);

  // The drag's cursor gives way to the one of the node under the pointer.
  const uint8_t forzado = st.cursor_override;
  st.cursor_override = CURSOR_NONE;
  if (forzado != CURSOR_NONE) {
    uint8_t c = CURSOR_NONE;
    if (st.render_cache) {
      auto arbol = eventloop::helpers::arbol_de_prueba(*st.render_cache);
      c = hit::hit_test_cursor(arbol.mounted.nodes, arbol.layout, x, y);
    }
    st.window->set_cursor(eventloop::cursor_css(c));
  }

  st.long_press.reset();
  st.dragged_out = false;

  if (st.pending_click) {
    PendingClick p = std::move(*st.pending_click);
    st.pending_click.reset();
    if (p.deadline && *p.deadline > bucle.ahora()) {
      p.released = true;
      st.pending_click = std::move(p);
    } else if (p.message) {
      aplicar_caja(bucle, std::move(*p.message), std::source_location::current());
    }
  }

  eventloop::input::seleccion_al_soltar(*this, bucle);
  eventloop::input::terminar_arrastre(*this, bucle);
}

namespace eventloop::input {

// The node a hit test finds under the cursor, in the render cache (built
// when absent); none when there is no cache or no such node.
struct NodoBajoCursor {
  helpers::ArbolDePrueba arbol;
  std::size_t indice = 0;
};

template <App A, typename Prueba>
std::optional<NodoBajoCursor> nodo_bajo_cursor(RuntimeState<A>& st, Prueba prueba) {
  if (!st.render_cache) build_hit_cache(st);
  if (!st.render_cache) return std::nullopt;
  auto arbol = helpers::arbol_de_prueba(*st.render_cache);
  auto i = prueba(arbol.mounted.nodes, arbol.layout, float(st.cursor_position[0]), float(st.cursor_position[1]));
  if (!i) return std::nullopt;
  return NodoBajoCursor{arbol, *i};
}

}  // namespace eventloop::input

template <App A>
void Runtime<A>::handle_right_press(eventloop::EventLoop&) {
  if (!state) return;
  RuntimeState<A>& st = *state;
  auto bajo = eventloop::input::nodo_bajo_cursor(st, tessuri_compositor::render::hit::hit_test_right_click);
  if (!bajo) return;
  const float x = float(st.cursor_position[0]), y = float(st.cursor_position[1]);
  const auto& nodo = bajo->arbol.mounted.nodes[bajo->indice];
  const auto r = eventloop::helpers::rect_de(nodo, bajo->arbol.layout).value_or(tessuri_layout::Rect{});
  std::optional<tessuri_compositor::AnyMsg> m;
  if (nodo.on_right_click_screen) m = (*nodo.on_right_click_screen)(x, y, r.width, r.height);
  else if (nodo.on_right_click_at) m = (*nodo.on_right_click_at)(x - r.x, y - r.y, r.width, r.height);
  else m = nodo.on_right_click;
  if (m && m->has_value())
    st.pending_right_click =
        PendingClick{std::move(*m), std::nullopt, st.cursor_position, false};
}

template <App A>
void Runtime<A>::handle_right_release(eventloop::EventLoop& bucle) {
  if (!state || !state->pending_right_click) return;
  PendingClick p = std::move(*state->pending_right_click);
  state->pending_right_click.reset();
  if (p.message) aplicar_caja(bucle, std::move(*p.message), std::source_location::current());
}

template <App A>
void Runtime<A>::handle_middle_press(eventloop::EventLoop& bucle) {
  if (!state) return;
  RuntimeState<A>& st = *state;
  auto bajo = eventloop::input::nodo_bajo_cursor(st, tessuri_compositor::render::hit::hit_test_middle_click);
  if (!bajo) return;
  std::optional<tessuri_compositor::AnyMsg> m = bajo->arbol.mounted.nodes[bajo->indice].on_middle_click;
  if (m && m->has_value()) aplicar_caja(bucle, std::move(*m), std::source_location::current());
}

}  // namespace tessuri_ui
