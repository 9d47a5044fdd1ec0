#pragma once
// The application's view with its layout builders expanded, and the render
// cache rebuilt from the current model when a message dropped it.
//
//   View<Msg> v = helpers::resolve_layout_builders<A>(modelo, w, h, ts);
//   if (!st.render_cache) input::build_hit_cache(st);   // then hit-test st.render_cache
//
// Only the views are called here; the measuring pass and the mount are the
// engine's (detail/motor_cuadro.hpp).
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "panico/panico.hpp"
#include "tessuri_compositor/layout_builder.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_ui/detail/eventloop/vigia.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"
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

}  // namespace helpers

namespace input {

// Replaces the render cache with one built from the current model at the
// surface's size, its overlay part included; the next redraw runs in full.
template <App A>
void build_hit_cache(RuntimeState<A>& st) {
  if (!st.model) panico::panic("model");
  EstadoVentana& v = *st.ventana;
  const auto [sw, sh] = tamano_de_superficie(v);
  const float w = float(sw);
  const float h = float(sh);
  auto vista = helpers::resolve_layout_builders<A>(*st.model, w, h, tipografo_de(v));
  if (!st.model) panico::panic("model");
  auto overlay = vigia::aplicar_view_overlay<A>(*st.model);
  std::optional<tessuri_compositor::AnyView> vista_overlay;
  if (overlay) vista_overlay.emplace(std::move(*overlay).into_any());
  montar_hit_cache(v, w, h, std::move(vista).into_any(), std::move(vista_overlay));
}

}  // namespace input

}  // namespace tessuri_ui::eventloop
