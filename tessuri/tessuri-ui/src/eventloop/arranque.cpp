/*
 * Brings up the primary window in steps: create the window and its accessibility adapter, raise
 * the GPU stack, install the results in the window state, then fill the registries. The early
 * steps return their results instead of touching the state, so they can run before it is filled.
 * preparar_registros comes after instalar_ventana, as it uses the renderer and surface placed
 * there.
 */
#include "tessuri_ui/detail/motor_cuadro.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "eventloop/a11y_rt.hpp"
#include "eventloop/arranque.hpp"
#include "eventloop/memoria.hpp"
#include "eventloop/plataforma.hpp"
#include "eventloop/redraw/medicion.hpp"
#include "eventloop/tipografo.hpp"
#include "opaco.hpp"
#include "panico/panico.hpp"

#include "estado_ventana.hpp"
#include "eventloop/hit_cache.hpp"
#include "eventloop/timing.hpp"

namespace tessuri_ui::eventloop {

VentanaCreada crear_ventana_primaria(EventLoop& bucle, std::string titulo, std::optional<uint32_t> fondo) {
  auto creada = bucle.crear_ventana({std::move(titulo), 1280, 800, false, fondo});
  // Without a window there is nothing to run, so a failure ends in a panic that carries the
  // platform's reason.
  if (!creada) panico::panic("create window: " + creada.error());
  return std::move(*creada);
}

Opaco<AdaptadorAccesible> crear_adaptador_accesible(EventLoop& bucle, uint64_t ventana, PublicarAccesible publicar) {
  // Ownership leaves the smart pointer here and travels in the opaque box until instalar_ventana
  // releases it into the state's own pointer.
  return Opaco<AdaptadorAccesible>(bucle.crear_adaptador(ventana, std::move(publicar)).release());
}

// Each stage builds on the one before: the surface and the renderer both need the Hal. A failure
// at any of the three panics, so a returned stack is complete.
Opaco<PilaGpu> levantar_gpu(const Plataforma& plataforma, const std::shared_ptr<tessuri_hal::Window>& ventana) {
  timing_hito("resumed:antes-de-Hal");
  auto hal = plataforma.crear_hal(ventana);
  if (!hal) panico::panic("hal: " + tessuri_hal::debug(hal.error()));
  timing_hito("resumed:Hal-listo");
  auto surface = plataforma.crear_surface(*hal, ventana);
  if (!surface) panico::panic("surface: " + tessuri_hal::debug(surface.error()));
  auto renderer = plataforma.crear_renderer(*hal);
  if (!renderer) panico::panic("renderer: " + tessuri_raster::debug(renderer.error()));
  // The model's init may wait on work of the app's own (an analysis): the
  // first frame's heap is faulted in meanwhile.
  reservar_memoria_de_cuadros();
  timing_hito("resumed:renderer-listo");
  return hacer_opaco<PilaGpu>(PilaGpu{std::move(*hal), std::move(*surface), std::move(*renderer)});
}

void instalar_ventana(EstadoVentana& st, EventLoop& bucle, VentanaCreada creada, Opaco<PilaGpu> caja,
                      Opaco<AdaptadorAccesible> adaptador) {
  PilaGpu& pila = *caja;
  st.window = std::move(creada.ventana);
  st.id_ventana = creada.id;
  // The three compositors are created while the device is still in the box; the Hal is moved into
  // the state further down, and pila.hal must not be read after that.
  st.overlay_compositor.emplace(tessuri_hal::OverlayCompositor::create(pila.hal.device));
  st.blur_compositor.emplace(tessuri_hal::BlurCompositor::create(pila.hal.device));
  st.color_filter_compositor.emplace(tessuri_hal::ColorFilterCompositor::create(pila.hal.device));
  st.typesetter.emplace(tomar_tipografo());
  st.gpu.emplace(std::move(pila.hal));
  st.surface.emplace(std::move(pila.surface));
  st.renderer.emplace(std::move(pila.renderer));
  st.a11y_adapter.reset(adaptador.release());

  // Asks for the first frame; the request waits in the loop's queue until the redraws are next
  // handled.
  bucle.pedir_redibujo(st.id_ventana);
}

void preparar_registros(EstadoVentana& st) {
  // The raster's image and threads are made once init has returned, beside
  // the first frame's view, mount and layout: made while an analysis init
  // waits on ran, their page traps slowed it more than they saved.
  st.renderer->prepare(st.surface->width(), st.surface->height());
  // emplace replaces whatever was held, so calling this again would start with empty trees and
  // registries.
  st.layout_tree.emplace();
  st.layout_tree_aux.emplace();
  st.memo_registry.emplace();
  st.anim_registry.emplace();
  st.size_anim_registry.emplace();
  st.hero_registry.emplace();
  st.ripples.emplace();
  st.repaint_cache.emplace();
  st.scene.emplace();
  redraw::crear_detector(st);
  conservar_memoria_de_cuadros();
}

}  // namespace tessuri_ui::eventloop
