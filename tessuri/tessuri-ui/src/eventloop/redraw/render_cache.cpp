/*
 * Decides whether the last full frame can be shown again, shows it, and handles a surface or GPU
 * stack that fails. The kept scene, its fingerprint and a weak reference to the texture it was
 * drawn into are the shared state: together they tell whether presenting is enough or the scene
 * must be rendered again.
 */
#include "eventloop/redraw/render_cache.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "tessuri_raster/huella.hpp"

#include "eventloop/timing.hpp"

namespace tessuri_ui::eventloop {

void programar_reintento_rebuild(EstadoVentana& st, EventLoop& bucle) {
  st.rebuild_pending = true;
  // The current wait is used before it doubles, so repeated failures wait d, 2d, 4d and so on up
  // to the maximum.
  st.reintento_reconstruccion = bucle.ahora() + st.espera_reconstruccion;
  st.espera_reconstruccion = std::min<std::chrono::milliseconds>(st.espera_reconstruccion * 2, ESPERA_RECONSTRUCCION_MAXIMA);
}

// With no retry instant set, a pending rebuild is due at once.
bool rebuild_due(const EstadoVentana& st, const EventLoop& bucle) {
  return st.rebuild_pending && (!st.reintento_reconstruccion || bucle.ahora() >= *st.reintento_reconstruccion);
}

}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop::redraw {

// Refuses whenever the picture could differ from the kept one or holds more than the scene. An
// empty passes_encoded refuses too, and so does a resize: a surface now 1024 wide against a cached
// 800 takes the full pipeline.
bool fast_path_possible(const EstadoVentana& st) {
  return st.render_cache && !st.drag && !st.long_press && st.passes_encoded.has_value() && !st.still_moving &&
         !st.ripples_running && !st.overlay_present && !*st.passes_encoded &&
         st.surface->width() == st.cached_frame_size.first && st.surface->height() == st.cached_frame_size.second;
}

bool target_con_el_cuadro_anterior(const EstadoVentana& st, const tessuri_hal::Frame& frame) {
  const std::optional<HuellaEscena>& h = st.last_scene_fingerprint;
  if (!h || h->width != frame.width || h->height != frame.height) return false;
  // An expired texture locks to null and counts as lost content.
  const auto guardada = st.destino_guardado.lock();
  return guardada && guardada == frame.intermediate_view.texture().impl();
}

bool target_intacto(const EstadoVentana& st, const tessuri_hal::Frame& frame) {
  const std::optional<HuellaEscena>& h = st.last_scene_fingerprint;
  if (!h || h->width != frame.width || h->height != frame.height) return false;
  const auto guardada = st.destino_guardado.lock();
  if (!guardada || guardada != frame.intermediate_view.texture().impl()) return false;
  return tessuri_raster::huella::huella_escena(*st.scene).value_or(0) == h->huella;
}

Rapido presentar_retenido(EstadoVentana& st) {
  RETENIDOS.fetch_add(1, std::memory_order_relaxed);
  auto frame = st.surface->acquire();
  if (!frame) {
    st.last_scene_fingerprint.reset();
    st.destino_guardado.reset();
    if (frame.error().tipo == tessuri_hal::SurfaceError::Tipo::DeviceLost) {
      st.rebuild_pending = true;
      // Perdido, unlike Fallido, keeps the caller from trying the full pipeline on a lost device.
      return Rapido::Perdido;
    }
    return Rapido::Fallido;
  }
  if (!target_intacto(st, *frame)) {
    // Cleared before rendering, so a failed render leaves no claim about the target's content.
    st.last_scene_fingerprint.reset();
    st.destino_guardado.reset();
    RASTERIZADOS.fetch_add(1, std::memory_order_relaxed);
    if (!st.renderer->render(*st.gpu, *st.scene, *frame, NEGRO)) return Rapido::Fallido;
    st.last_scene_fingerprint =
        HuellaEscena{tessuri_raster::huella::huella_escena(*st.scene).value_or(0), frame->width, frame->height};
    st.destino_guardado = frame->intermediate_view.texture().impl();
  }
  timing_primer_present();
  notificar_present(*st.window);
  st.surface->present(std::move(*frame), *st.gpu);
  return Rapido::Presentado;
}

void fallo_acquire(const tessuri_hal::SurfaceError& e, uint32_t& fallos, bool& rebuild_pending, EventLoop& bucle,
                   uint64_t ventana) {
  using Tipo = tessuri_hal::SurfaceError::Tipo;
  // An occluded window is no failure: it is not counted and asks for no redraw here.
  if (e.tipo == Tipo::Occluded) {
    OCLUIDOS.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (e.tipo == Tipo::DeviceLost) {
    rebuild_pending = true;
    return;
  }
  const uint32_t n = ++fallos;
  if (n < 4)
    aviso_error(fmt::format("tessuri-ui: acquire falló ({}), salteo el frame ({}/{})", tessuri_hal::debug(e), n,
                            ACQUIRE_FALLOS_MAX));
  // Failures 1 to 7 ask for another redraw; the eighth restarts the count and requests the
  // rebuild.
  if (n < ACQUIRE_FALLOS_MAX) {
    bucle.pedir_redibujo(ventana);
    return;
  }
  aviso_error(fmt::format("tessuri-ui: {} acquire fallidos seguidos (último: {}) → rehago el stack GPU",
                          ACQUIRE_FALLOS_MAX, tessuri_hal::debug(e)));
  fallos = 0;
  rebuild_pending = true;
}

}  // namespace tessuri_ui::eventloop::redraw
