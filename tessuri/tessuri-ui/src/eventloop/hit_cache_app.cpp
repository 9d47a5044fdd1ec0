/*
 * Builds layouts outside the drawing of a frame. One function lays a view out only to learn the
 * constraints of its layout builders and then discards the tree. The other mounts and lays out the
 * current view, with its overlay if there is one, and installs the result as the window's render
 * cache, so that the hit tests that follow see the new tree.
 */
#include "tessuri_ui/detail/motor_cuadro.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "panico/panico.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/render/retenido.hpp"

#include "estado_ventana.hpp"
#include "eventloop/hit_cache.hpp"

namespace tessuri_ui::eventloop {

namespace helpers {

// Nothing is kept from this pass: the tree, the mount and the layout all end with the call, and
// only the collected constraints leave it. A layout failure panics.
std::vector<tessuri_compositor::layout_builder::Constraints> medir_constructores(tessuri_compositor::AnyView vista,
                                                                                 float width, float height,
                                                                                 tessuri_text::Typesetter& ts) {
  namespace lb = tessuri_compositor::layout_builder;
  namespace montaje = tessuri_compositor::render::montaje;
  tessuri_layout::LayoutTree arbol;
  montaje::Mounted m = montaje::mount(arbol, std::move(vista));
  tessuri_compositor::render::medicion::MedidaTexto medir{ts, m.text_measures};
  auto capa = arbol.compute_with_measure_reciclando(m.root, width, height, medir, std::nullopt);
  if (!capa) panico::panic("layout layout_builder pasada 1: " + capa.error().texto);
  return lb::collect_builder_constraints(m.nodes, *capa);
}

}  // namespace helpers

namespace input {

// Needs st.typesetter to be set, since both the main tree and the overlay measure text with it.
// The main tree and the overlay are laid out at the same w by h.
void montar_hit_cache(EstadoVentana& st, float w, float h, tessuri_compositor::AnyView vista,
                      std::optional<tessuri_compositor::AnyView> overlay) {
  namespace retenido = tessuri_compositor::render::retenido;
  tessuri_layout::LayoutTree arbol;
  std::optional<tessuri_compositor::render::montaje::Mounted> previo = std::move(st.previous_mount);
  // Moving from an optional leaves it engaged with a moved-from value, so the reset is what really
  // empties it.
  st.previous_mount.reset();
  retenido::MontajeRetenido r =
      retenido::mount_incremental_reciclando(arbol, std::move(vista), std::nullopt, std::move(previo));
  tessuri_compositor::render::medicion::MedidaTexto medir{*st.typesetter, r.mounted.text_measures};
  auto capa = arbol.compute_with_measure_reciclando(r.mounted.root, w, h, medir, std::nullopt);
  if (!capa) panico::panic("layout: " + capa.error().texto);

  RenderCache c;
  c.mounted = std::move(r.mounted);
  c.layout = std::move(*capa);
  // The overlay a press between a message and the next frame must meet
  // first, as the frame will draw it.
  if (overlay) c.overlay = helpers::montar_overlay(std::move(*overlay), w, h, *st.typesetter);
  // Assigned only after both parts are laid out, so the window never holds a new main tree beside
  // an old overlay.
  st.render_cache = std::move(c);
  st.passes_encoded.reset();
}

}  // namespace input

}  // namespace tessuri_ui::eventloop
