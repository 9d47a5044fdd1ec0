/*
 * Replaces a window's whole GPU stack after a device loss, then gives the secondary windows new
 * surfaces on the new device. The parts that can fail are built into locals first, and the window
 * state takes them over only once both the device and the renderer exist. Failures end in a
 * scheduled retry, whose delay grows until a rebuild succeeds for every window.
 */
#include "tessuri_ui/detail/motor_cuadro.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "tessuri_hal/aviso.hpp"
#include "tessuri_hal/surface.hpp"

#include "estado_ventana.hpp"
#include "eventloop/hit_cache.hpp"
#include "eventloop/plataforma.hpp"
#include "eventloop/redraw/render_cache.hpp"

namespace tessuri_ui::eventloop {

void reconstruir_gpu(EstadoVentana& st, std::vector<SecondaryState>& secundarias, const Plataforma& plataforma,
                     EventLoop& bucle) {
  st.rebuild_pending = false;
  std::shared_ptr<tessuri_hal::Window> ventana = st.window;
  // The old Vulkan surface has to go before the new one is created, because Vulkan does not let a
  // window have two live swapchains.
  st.surface->soltar_vk_surface();

  auto nuevo = plataforma.recrear(ventana);
  if (!nuevo) {
    tessuri_hal::aviso::escribir("tessuri-ui: rebuild de device tras DeviceLost falló: {}; reintento al próximo frame",
                                 tessuri_hal::texto(nuevo.error()));
    programar_reintento_rebuild(st, bucle);
    return;
  }
  // On failure here the new device and surface are dropped with `nuevo`, and the state keeps its
  // old objects for the next attempt.
  auto renderer = plataforma.crear_renderer(nuevo->first);
  if (!renderer) {
    tessuri_hal::aviso::escribir(
        "tessuri-ui: renderer raster no reinicializó tras DeviceLost: {}; reintento al próximo frame",
        tessuri_raster::texto(renderer.error()));
    programar_reintento_rebuild(st, bucle);
    return;
  }
  // The compositors need the new device, so they are created before the context is moved out of
  // `nuevo` below. Assigning st.gpu last also means the old context goes after the old objects
  // that were using it.
  st.overlay_compositor.emplace(tessuri_hal::OverlayCompositor::create(nuevo->first.device));
  st.blur_compositor.emplace(tessuri_hal::BlurCompositor::create(nuevo->first.device));
  st.color_filter_compositor.emplace(tessuri_hal::ColorFilterCompositor::create(nuevo->first.device));
  st.surface.emplace(std::move(nuevo->second));
  st.renderer.emplace(std::move(*renderer));
  st.gpu.emplace(std::move(nuevo->first));
  // The scratch belongs to the lost device: never composite it on the new one.
  st.over_scratch.reset();
  st.last_over_fingerprint.reset();
  st.invalidar_render();
  st.passes_encoded.reset();
  bucle.pedir_redibujo(st.id_ventana);

  bool secundarias_rehechas = true;
  for (SecondaryState& sec : secundarias) {
    // Uses the context now held in st.gpu, so this loop must follow the swap above. One failed
    // window does not stop the others from being rebuilt.
    auto sup = plataforma.crear_surface(*st.gpu, sec.window);
    if (!sup) {
      secundarias_rehechas = false;
      tessuri_hal::aviso::escribir(
          "tessuri-ui: no se pudo rehacer la surface de una ventana secundaria tras DeviceLost: {}",
          tessuri_hal::texto(sup.error()));
      continue;
    }
    sec.surface.emplace(std::move(*sup));
    sec.render_cache.reset();
    bucle.pedir_redibujo(sec.id_ventana);
  }
  // A window left on its old surface goes on reporting the loss: the
  // back-off grows instead of resetting, so those reports cannot set off
  // one full rebuild after another.
  if (secundarias_rehechas) {
    st.espera_reconstruccion = ESPERA_RECONSTRUCCION_INICIAL;
    st.reintento_reconstruccion.reset();
  } else {
    // The retry uses the current delay and only then doubles it: a delay of 100 ms schedules the
    // retry 100 ms from now and leaves 200 for the next, up to the maximum.
    st.reintento_reconstruccion = bucle.ahora() + st.espera_reconstruccion;
    st.espera_reconstruccion = std::min<std::chrono::milliseconds>(st.espera_reconstruccion * 2, ESPERA_RECONSTRUCCION_MAXIMA);
  }
  tessuri_hal::aviso::escribir(
      "tessuri-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+{} secundaria/s).",
      secundarias.size());
}

}  // namespace tessuri_ui::eventloop
