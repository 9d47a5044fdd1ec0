#pragma once
// The mouse-button rows of the primary window's events: the steps of
// eventloop/input/botones.cpp, with the application's calls between them
// (the render cache rebuilt from the model, a fresh tree's view, the
// messages the steps hand back).
#include <optional>
#include <source_location>

#include "panico/panico.hpp"
#include "tessuri_ui/detail/eventloop/input/arrastre.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache_app.hpp"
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
  if (hay_seleccion(*st.ventana) && !hay_render_cache(*st.ventana)) build_hit_cache(st);
  terminar_seleccion_al_soltar(*st.ventana);
}

// The click of a press when its earlier steps dropped the render cache: a
// tree of the current model for this lookup only, its overlay part first as
// in the cache, so a press cannot fall through an overlay.
template <App A>
std::optional<ClickResuelto> click_en_arbol_fresco(RuntimeState<A>& st, const PulsacionIzquierda& p, float x,
                                                   float y) {
  if (!st.model) panico::panic("model");
  EstadoVentana& v = *st.ventana;
  const auto [sw, sh] = tamano_de_superficie(v);
  const float w = float(sw);
  const float h = float(sh);
  auto vista = helpers::resolve_layout_builders<A>(*st.model, w, h, tipografo_de(v));
  auto overlay = vigia::aplicar_view_overlay<A>(*st.model);
  // The overlay, when there is one, is the tree hit first and here the only
  // one: a click that misses it is not sent to the main tree.
  return resolver_click_en_vista(v, p, overlay ? std::move(*overlay).into_any() : std::move(vista).into_any(), x,
                                 y);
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
