#pragma once
// The application's view with its layout builders expanded, and the render
// cache rebuilt from the current model when a message dropped it.
//
//   View<Msg> v = helpers::resolve_layout_builders<A>(modelo, w, h, ts);
//   if (!st.render_cache) input::build_hit_cache(st);   // then hit-test st.render_cache
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "panico/panico.hpp"
#include "tessuri_compositor/layout_builder.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/render/retenido.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache.hpp"
#include "tessuri_ui/detail/eventloop/vigia.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui::eventloop {

namespace helpers {

// The view; with layout builders, a measuring pass lays out a first view
// and a second one is expanded with the builders' laid-out sizes.
template <App A>
tessuri_compositor::View<typename A::Msg> resolve_layout_builders(const typename A::Model& modelo, float width,
                                                                  float height, tessuri_text::Typesetter& ts) {
  namespace lb = tessuri_compositor::layout_builder;
  namespace montaje = tessuri_compositor::render::montaje;
  auto vista = vigia::aplicar_view<A>(modelo);
  if (!lb::has_layout_builder(vista)) return vista;
  std::vector<lb::Constraints> tam;
  {
    tessuri_layout::LayoutTree arbol;
    montaje::Mounted m = montaje::mount(arbol, std::move(vista));
    tessuri_compositor::render::medicion::MedidaTexto medir{ts, m.text_measures};
    auto capa = arbol.compute_with_measure_reciclando(m.root, width, height, medir, std::nullopt);
    if (!capa) panico::panic("layout layout_builder pasada 1: " + capa.error().texto);
    tam = lb::collect_builder_constraints(m.nodes, *capa);
  }
  size_t siguiente = 0;
  return lb::expand_rec(vigia::aplicar_view<A>(modelo), std::span<const lb::Constraints>(tam), siguiente);
}

}  // namespace helpers

namespace input {

// Replaces the render cache with one built from the current model at the
// surface's size, its overlay part included; the next redraw runs in full.
template <App A>
void build_hit_cache(RuntimeState<A>& st) {
  namespace retenido = tessuri_compositor::render::retenido;
  if (!st.model) panico::panic("model");
  const float w = float(st.surface->width());
  const float h = float(st.surface->height());
  auto vista = helpers::resolve_layout_builders<A>(*st.model, w, h, *st.typesetter);
  if (!st.model) panico::panic("model");
  auto overlay = vigia::aplicar_view_overlay<A>(*st.model);

  tessuri_layout::LayoutTree arbol;
  std::optional<tessuri_compositor::render::montaje::Mounted> previo = std::move(st.previous_mount);
  st.previous_mount.reset();
  retenido::MontajeRetenido r =
      retenido::mount_incremental_reciclando(arbol, std::move(vista).into_any(), std::nullopt, std::move(previo));
  tessuri_compositor::render::medicion::MedidaTexto medir{*st.typesetter, r.mounted.text_measures};
  auto capa = arbol.compute_with_measure_reciclando(r.mounted.root, w, h, medir, std::nullopt);
  if (!capa) panico::panic("layout: " + capa.error().texto);

  RenderCache c;
  c.mounted = std::move(r.mounted);
  c.layout = std::move(*capa);
  // The overlay a press between a message and the next frame must meet
  // first, as the frame will draw it.
  if (overlay) c.overlay = helpers::montar_overlay(std::move(*overlay).into_any(), w, h, *st.typesetter);
  st.render_cache = std::move(c);
  st.passes_encoded.reset();
}

}  // namespace input

}  // namespace tessuri_ui::eventloop
