#pragma once
// The mouse-button rows of the primary window's events: the steps of
// eventloop/input/botones.cpp, with the application's calls between them
// (the render cache rebuilt from the model, a fresh tree's view, the
// messages the steps hand back).
#include <optional>
#include <source_location>

#include "panico/panico.hpp"
#include "tessuri_ui/detail/eventloop/input/arrastre.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache_app.hpp"
#include "tessuri_ui/detail/eventloop/seleccion.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui {

namespace eventloop::input {

// The text selection's step of the left release: stop extending it and
// publish its text. A message applied during the drag may have dropped the
// cache: the node is found again in a fresh one.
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
  return click_en_vista(st, overlay ? std::move(*overlay).into_any() : std::move(vista).into_any(), x, y);
}

}  // namespace eventloop::input

template <App A>
void Runtime<A>::handle_left_press(eventloop::EventLoop& bucle) {
  namespace input = eventloop::input;
  if (!state) return;
  RuntimeState<A>& st = *state;
  const bool reconstruida = !st.render_cache;
  if (reconstruida) input::build_hit_cache(st);
  std::optional<input::PulsacionIzquierda> p = input::empezar_pulsacion_izquierda(st, bucle, reconstruida);
  if (!p) return;
  if (p->doble_toque) aplicar_caja(bucle, std::move(*p->doble_toque), std::source_location::current());
  input::armar_pulsacion_izquierda(st, bucle, *p);

  // Drag data comes only with a cached frame's node: a fresh tree's is not
  // what the user sees.
  const float x = float(p->pos[0]), y = float(p->pos[1]);
  std::optional<input::ClickHit> click;
  std::shared_ptr<const tessuri_compositor::CargaArrastre> datos;
  if (st.render_cache) {
    click = input::click_en_cache(*st.render_cache, x, y);
    if (click) datos = click->drag_data;
  } else {
    click = input::click_en_arbol_fresco(st, x, y);
  }
  if (!click) return;
  input::ClickResuelto r = input::resolver_click(st, *p, std::move(*click), std::move(datos));
  if (r.mensaje) aplicar_caja(bucle, std::move(*r.mensaje), std::source_location::current());
  if (r.arrastre) input::empezar_arrastre(st, bucle, std::move(*r.arrastre));
}

template <App A>
void Runtime<A>::handle_left_release(eventloop::EventLoop& bucle) {
  if (!state) return;
  RuntimeState<A>& st = *state;
  if (auto m = eventloop::input::soltar_izquierdo(st, bucle))
    aplicar_caja(bucle, std::move(*m), std::source_location::current());
  eventloop::input::seleccion_al_soltar(*this, bucle);
  eventloop::input::terminar_arrastre(*this, bucle);
}

template <App A>
void Runtime<A>::handle_right_press(eventloop::EventLoop&) {
  if (!state) return;
  RuntimeState<A>& st = *state;
  if (!st.render_cache) eventloop::input::build_hit_cache(st);
  eventloop::input::pulsar_derecho(st);
}

template <App A>
void Runtime<A>::handle_right_release(eventloop::EventLoop& bucle) {
  if (!state) return;
  if (auto m = eventloop::input::soltar_derecho(*state))
    aplicar_caja(bucle, std::move(*m), std::source_location::current());
}

template <App A>
void Runtime<A>::handle_middle_press(eventloop::EventLoop& bucle) {
  if (!state) return;
  RuntimeState<A>& st = *state;
  if (!st.render_cache) eventloop::input::build_hit_cache(st);
  if (auto m = eventloop::input::pulsar_medio(st)) aplicar_caja(bucle, std::move(*m), std::source_location::current());
}

}  // namespace tessuri_ui
