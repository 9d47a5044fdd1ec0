/*
 * Draws one frame of a secondary window: it acquires the surface's frame, mounts and lays out the
 * view, finds what lies under the pointer, paints the scene, runs the nodes' own GPU painters and
 * presents. Renderer and GPU come from the primary window's state; surface, layout tree,
 * typesetter and scene are the secondary's own. The mounted nodes and their layout end in its
 * render cache.
 */
#include "tessuri_ui/detail/motor_cuadro.hpp"

#include <cstddef>
#include <optional>
#include <utility>

#include "panico/panico.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_hal/aviso.hpp"

#include "estado_ventana.hpp"
#include "eventloop/hit_cache.hpp"
#include "eventloop/timing.hpp"

namespace tessuri_ui::eventloop {

void pintar_secundaria(EstadoVentana& st, SecondaryState& sec, EventLoop& bucle, tessuri_compositor::AnyView vista) {
  namespace render = tessuri_compositor::render;
  auto frame = sec.surface->acquire();
  if (!frame) {
    using T = tessuri_hal::SurfaceError::Tipo;
    // An occluded window returns without asking for a redraw; any other failure asks for one, so
    // that the frame is tried again.
    if (frame.error().tipo == T::Occluded) return;
    bucle.pedir_redibujo(sec.id_ventana);
    if (frame.error().tipo == T::DeviceLost) {
      // The whole stack is rebuilt from the primary window's next frame.
      st.rebuild_pending = true;
      bucle.pedir_redibujo(st.id_ventana);
    }
    return;
  }
  const uint32_t ancho = frame->width, alto = frame->height;

  // The tree is kept between frames, so the previous frame's nodes have to go before the new view
  // is mounted in it.
  sec.layout_tree->clear();
  render::montaje::Mounted montado = render::montaje::mount(*sec.layout_tree, std::move(vista));
  render::medicion::MedidaTexto medir{*sec.typesetter, montado.text_measures};
  auto layout = sec.layout_tree->compute_with_measure_reciclando(montado.root, static_cast<float>(ancho),
                                                                 static_cast<float>(alto), medir, std::nullopt);
  if (!layout) panico::panic("layout secundario: " + tessuri_layout::depuracion(layout.error()));

  const float cx = static_cast<float>(sec.cursor_position[0]), cy = static_cast<float>(sec.cursor_position[1]);
  const auto hover = render::hit::hit_test_hover(montado.nodes, *layout, cx, cy);
  // A drop target is looked for only while a drag carries a payload; otherwise it stays empty and
  // no node is painted as one.
  std::optional<std::size_t> destino;
  if (sec.drag && sec.drag->payload) destino = render::hit::hit_test_drop(montado.nodes, *layout, cx, cy);

  sec.scene->reset();
  tessuri_compositor::Affine xf;
  // Each index travels with a flag because 0 is a real node: value_or(0) alone would not tell a
  // pointer over the first node from one over none.
  render::rango::paint_range(*sec.scene, montado, *layout, *sec.typesetter, hover.has_value(), hover.value_or(0),
                             destino.has_value(), destino.value_or(0), 0, montado.nodes.size(), xf);

  if (auto r = st.renderer->render(*st.gpu, *sec.scene, *frame, tessuri_raster::Color{0, 0, 0, 1}); !r)
    tessuri_hal::aviso::escribir("render secundario error: {}", tessuri_raster::texto(r.error()));

  // The painters share one encoder, submitted once and only when at least one of them ran. A node
  // with no rectangle in the layout is skipped.
  auto encoder = st.gpu->device.create_command_encoder({"tessuri-ui-sec-gpu"});
  bool pinto = false;
  for (const auto& nodo : montado.nodes) {
    if (!nodo.raros().gpu_painter) continue;
    const auto rect = layout->get(nodo.layout_node);
    if (!rect) continue;
    (*nodo.raros().gpu_painter)(st.gpu->device, st.gpu->queue, encoder, frame->intermediate_view,
                        tessuri_compositor::PaintRect{rect->x, rect->y, rect->width, rect->height},
                        std::pair{ancho, alto});
    pinto = true;
  }
  if (pinto) st.gpu->queue.submit(encoder.finish());

  notificar_present(*sec.window);
  sec.surface->present(std::move(*frame), *st.gpu);
  // Nodes and layout are moved out last, since the painting and the GPU painters above still read
  // them.
  sec.render_cache = SecRenderCache{std::move(montado), std::move(*layout)};
}

}  // namespace tessuri_ui::eventloop
