#pragma once
// The frame's rows of Runtime<A>: the application's views (its layout
// builders expanded; the render cache rebuilt from the current model when a
// message dropped it), one frame of the primary window, the wheel's
// messages (applied by the wheel row and by the frame's replay of a delta
// that came while there was no mounted tree) and the GPU stack's rebuild.
// Here only the application is called; the rest is the engine's steps
// (detail/motor_cuadro.hpp), in src/.
//
//   View<Msg> v = helpers::resolve_layout_builders<A>(modelo, w, h, ts);
//   if (!hay_render_cache(ventana_de(st))) input::build_hit_cache(st);   // then hit-test it
//   redraw::handle_redraw(st, handle, bucle);   // for every redraw request
//   if (rebuild_due(ventana_de(st), bucle)) runtime.rebuild_gpu_after_device_loss(bucle);
//
// The surface texture is acquired before the application's view is built,
// so a frame that cannot be shown costs no view, mount or layout; one
// instant, the loop's, serves the whole frame. The frame: fast path (the
// kept target, or the kept scene, presented again) when nothing can differ;
// otherwise acquire, view, size tweens, overlay view, memo builders, mount,
// layout, memo splices, animations, hover and drop hits, paint into the
// persistent scene, exit snapshots, ghosts, selection, ripples, drag ghost,
// overlay, rasterise, GPU passes, over layers, one submission, present, and
// the bookkeeping the next frame and the input handlers read. When the
// target still holds the last frame, only the zone where the new scene
// draws differently is rasterised and presented.
//
// The rebuild after a device loss (or eight failed acquires in a row)
// replaces device and queue, the primary surface, the rasteriser, the three
// compositing passes and the secondary windows' surfaces; the model, the
// window and the CPU side stay. A failed rebuild is retried after a
// back-off (100 ms doubling to 2 s), not at once: a device that stays
// unavailable would otherwise spin the loop and flood standard error.
#include <optional>
#include <source_location>
#include <span>
#include <utility>
#include <vector>

#include "panico/panico.hpp"
#include "tessuri_compositor/layout_builder.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_ui/detail/eventloop/vigia.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui::eventloop {

namespace helpers {

// The view; with layout builders, a measuring pass lays out a first view
// and a second one is expanded with the builders' laid-out sizes.
template <App A>
tessuri_compositor::View<typename A::Msg> resolve_layout_builders(const typename A::Model& modelo, float width,
                                                                  float height, tessuri_text::Typesetter& ts) {
  namespace lb = tessuri_compositor::layout_builder;
  auto vista = vigia::aplicar_view<A>(modelo);
  if (!lb::has_layout_builder(vista)) return vista;
  std::vector<lb::Constraints> tam = medir_constructores(std::move(vista).into_any(), width, height, ts);
  size_t siguiente = 0;
  return lb::expand_rec(vigia::aplicar_view<A>(modelo), std::span<const lb::Constraints>(tam), siguiente);
}

// The view with its layout builders expanded and the overlay view, at the
// surface's size: a tree of the current model outside a frame.
template <App A>
struct VistasDelModelo {
  float ancho = 0, alto = 0;
  tessuri_compositor::View<typename A::Msg> vista;
  std::optional<tessuri_compositor::View<typename A::Msg>> overlay;
};
template <App A>
VistasDelModelo<A> vistas_a_tamano_de_superficie(RuntimeState<A>& st) {
  if (!st.model) panico::panic("model");
  EstadoVentana& v = *st.ventana;
  const auto [sw, sh] = tamano_de_superficie(v);
  VistasDelModelo<A> t{float(sw), float(sh), {}, std::nullopt};
  t.vista = resolve_layout_builders<A>(*st.model, t.ancho, t.alto, tipografo_de(v));
  if (!st.model) panico::panic("model");
  t.overlay = vigia::aplicar_view_overlay<A>(*st.model);
  return t;
}

}  // namespace helpers

namespace input {

// Replaces the render cache with one built from the current model at the
// surface's size, its overlay part included; the next redraw runs in full.
template <App A>
void build_hit_cache(RuntimeState<A>& st) {
  helpers::VistasDelModelo<A> t = helpers::vistas_a_tamano_de_superficie(st);
  std::optional<tessuri_compositor::AnyView> vista_overlay;
  if (t.overlay) vista_overlay.emplace(std::move(*t.overlay).into_any());
  montar_hit_cache(*st.ventana, t.ancho, t.alto, std::move(t.vista).into_any(), std::move(vista_overlay));
}

}  // namespace input

}  // namespace tessuri_ui::eventloop

namespace tessuri_ui {

namespace eventloop::input {

// The wheel's messages go out in order, then one redraw.
template <App A>
void process_wheel(RuntimeState<A>& st, Handle<typename A::Msg>& handle, EventLoop& bucle, DeltaRueda d) {
  std::vector<tessuri_compositor::AnyMsg> mensajes = mensajes_de_rueda(*st.ventana, d);
  if (!st.model) panico::panic("model");
  if (mensajes.empty()) return;
  for (auto& m : mensajes)
    actualizar(st, handle, std::move(m).template unbox<typename A::Msg>(), std::source_location::current());
  invalidar_y_redibujar(*st.ventana, bucle);
}

}  // namespace eventloop::input

namespace eventloop::redraw {

// Last of handle_redraw: a wheel delta that came while there was no render
// cache (already taken out of early_wheel) is handled over the new one.
template <App A>
void replay_early_wheel(RuntimeState<A>& st, Handle<typename A::Msg>& handle, EventLoop& bucle, DeltaRueda d) {
  input::process_wheel(st, handle, bucle, d);
}

}  // namespace eventloop::redraw

}  // namespace tessuri_ui

namespace tessuri_ui::eventloop::redraw {

// After cerrar_cuadro, with the new render cache in place: the frame's
// accessibility tree.
template <App A>
void publicar_accesible(RuntimeState<A>& st) {
  push_a11y_tree(st);
}

// The kept target presented again, or the kept scene rendered into a
// target that lost it; Fallido sends the redraw down the full pipeline.
template <App A>
Rapido fast_path(RuntimeState<A>& st) {
  const FinRapido r = presentar_rapido(*st.ventana);
  if (r.on_frame) {
    if (!st.model) panico::panic("model");
    hooks::on_frame<A>(*st.model);
  }
  return r.rapido;
}

template <App A>
void handle_redraw(RuntimeState<A>& st, Handle<typename A::Msg>& handle, EventLoop& bucle) {
  EstadoVentana& v = *st.ventana;
  if (fast_path_possible(v) && fast_path(st) != Rapido::Fallido) return;

  if (!st.model) panico::panic("model");
  const auto tam = empezar_cuadro(v, bucle);
  if (!tam) return;
  const auto [fw, fh] = *tam;

  // View, size tweens, overlay view; the engine takes them from there.
  tessuri_compositor::AnyView vista =
      helpers::resolve_layout_builders<A>(*st.model, float(fw), float(fh), tipografo_de(v)).into_any();
  animar_tamanos(v, vista);
  auto vista_overlay = vigia::aplicar_view_overlay<A>(*st.model);
  std::optional<tessuri_compositor::AnyView> overlay;
  if (vista_overlay) overlay.emplace(std::move(*vista_overlay).into_any());

  if (presentar_cuadro(v, std::move(vista), std::move(overlay))) {
    if (!st.model) panico::panic("model");
    hooks::on_frame<A>(*st.model);
  }
  cerrar_cuadro(v, bucle);
  publicar_accesible(st);
  if (const std::optional<DeltaRueda> d = input::tomar_rueda_temprana(v)) replay_early_wheel(st, handle, bucle, *d);
}

}  // namespace tessuri_ui::eventloop::redraw

namespace tessuri_ui {

template <App A>
void Runtime<A>::rebuild_gpu_after_device_loss(eventloop::EventLoop& bucle) {
  if (!state) return;
  eventloop::reconstruir_gpu(*state->ventana, *secondaries, *plataforma, bucle);
}

}  // namespace tessuri_ui
