#pragma once
// One frame of the primary window. The surface texture is acquired before
// the application's view is built, so a frame that cannot be shown costs no
// view, mount or layout; one instant, the loop's, serves the whole frame.
// Here only the application is called; the rest is the engine's steps
// (detail/motor_cuadro.hpp), in src/.
//
//   redraw::handle_redraw(st, handle, bucle);   // for every redraw request
//   if (rebuild_due(ventana_de(st), bucle)) runtime.rebuild_gpu_after_device_loss(bucle);
//
// The frame: fast path (the kept target, or the kept scene, presented
// again) when nothing can differ;
// otherwise acquire, view, size tweens, overlay view, memo builders, mount,
// layout, memo splices, animations, hover and drop hits, paint into the
// persistent scene, exit snapshots, ghosts, selection, ripples, drag ghost,
// overlay, rasterise, GPU passes, over layers, one submission, present, and
// the bookkeeping the next frame and the input handlers read. When the
// target still holds the last frame, only the zone where the new scene
// draws differently is rasterised and presented.
#include <optional>
#include <utility>

#include "panico/panico.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache_app.hpp"
#include "tessuri_ui/detail/eventloop/input/rueda.hpp"
#include "tessuri_ui/detail/eventloop/vigia.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui::eventloop::redraw {

// Frame step 34, with the new render cache in place.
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
