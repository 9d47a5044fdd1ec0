/*
 * Takes a window's full frame from surface texture to screen in four calls that must run in order:
 * empezar_cuadro, animar_tamanos, presentar_cuadro, cerrar_cuadro. What one leaves for the next
 * travels in the window's CuadroEnCurso, which is emptied when the acquire fails and again at the
 * close. The view becomes a mount, a layout, a scene, then pixels in the frame's intermediate
 * texture, over which GPU passes may draw before the present. The close hands mount and layout to
 * the render cache, which the next full frame recycles, and stores the flags that decide whether
 * presentar_rapido may show the kept scene instead.
 */
#include "tessuri_ui/detail/motor_cuadro.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "eventloop/pases.hpp"
#include "eventloop/redraw/cuadro_en_curso.hpp"
#include "eventloop/redraw/interruptores.hpp"
#include "eventloop/redraw/medicion.hpp"
#include "eventloop/redraw/publicar.hpp"
#include "eventloop/ritmo.hpp"
#include "panico/panico.hpp"
#include "tessuri_compositor/render/anim.hpp"
#include "tessuri_compositor/render/cache.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/memo.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_compositor/render/retenido.hpp"
#include "tessuri_compositor/render/size_anim.hpp"
#include "tessuri_raster/huella.hpp"

#include "estado_ventana.hpp"
#include "eventloop/hit_cache.hpp"
#include "eventloop/over.hpp"
#include "eventloop/redraw/render_cache.hpp"
#include "eventloop/seleccion.hpp"
#include "eventloop/timing.hpp"
#include "fantasma.hpp"

namespace tessuri_ui::eventloop::redraw {

namespace {

// The window's frame in progress, made with the first full frame.
CuadroEnCurso& en_curso(EstadoVentana& st) {
  if (!st.cuadro_en_curso) st.cuadro_en_curso = std::make_unique<CuadroEnCurso>();
  return *st.cuadro_en_curso;
}

}  // namespace

// The vsync flag is read after a present alone; any other outcome returns false with it. The end
// mark makes the next full frame measure its gap from this present.
FinRapido presentar_rapido(EstadoVentana& st) {
  const Rapido r = presentar_retenido(st);
  if (r != Rapido::Presentado) return {r, false};
  MedicionCuadro::fin_fast_path();
  return {r, modo_vsync_activo()};
}

// Comes first in a frame: it creates the CuadroEnCurso that the later steps dereference directly.
// An empty result means the frame is skipped and none of those steps may run, since the state has
// been cleared again.
std::optional<std::pair<uint32_t, uint32_t>> empezar_cuadro(EstadoVentana& st, EventLoop& bucle) {
  CuadroEnCurso& c = en_curso(st);
  MedicionCuadro& med = c.med.emplace();
  med.inicio();
  auto frame = st.surface->acquire();
  if (!frame) {
    // Decides between waiting, another redraw and a GPU rebuild before the frame is dropped.
    fallo_acquire(frame.error(), st.acquire_failures, st.rebuild_pending, bucle, st.id_ventana);
    c = CuadroEnCurso{};
    return std::nullopt;
  }
  // One good acquire ends the run, so only consecutive failures add up to a rebuild.
  st.acquire_failures = 0;
  c.frame.emplace(std::move(*frame));
  c.ancho = c.frame->width;
  c.alto = c.frame->height;
  // Read once, so animations, ripples and the deadline of the next paced frame all count from the
  // same instant.
  c.ahora = bucle.ahora();
  med.tras_acquire();
  return std::pair{c.ancho, c.alto};
}

// Runs on the view while it is still whole, before presentar_cuadro moves it into the mount. Its
// result counts later as movement that keeps frames coming.
void animar_tamanos(EstadoVentana& st, tessuri_compositor::AnyView& vista) {
  CuadroEnCurso& c = *st.cuadro_en_curso;
  c.mueve_tam = tessuri_compositor::render::anim::reconcile_size_anim(vista, *st.size_anim_registry, c.ahora);
}

// Needs the measurement and frame left by empezar_cuadro, and leaves mount, layout, overlay and
// drop target for cerrar_cuadro. Returns whether vsync mode is active.
bool presentar_cuadro(EstadoVentana& st, tessuri_compositor::AnyView vista,
                      std::optional<tessuri_compositor::AnyView> vista_overlay) {
  namespace render = tessuri_compositor::render;
  using render::montaje::Mounted;
  using tessuri_layout::ComputedLayout;

  CuadroEnCurso& c = *st.cuadro_en_curso;
  MedicionCuadro& med = *c.med;
  tessuri_hal::Frame& frame = *c.frame;
  const uint32_t fw = c.ancho, fh = c.alto;
  const Instante ahora = c.ahora;
  tessuri_text::Typesetter& ts = *st.typesetter;

  // Memo builders.
  render::memo::take_memo_builders(vista, c.memos);
  // Has to precede the mount, which consumes the view.
  med.censo(vista);

  // Mount and layout, recycling the last frame's.
  std::optional<ComputedLayout> reciclable = std::move(st.recycled_layout_map);
  // Moving from an optional leaves it engaged with a moved-from value; without the reset the next
  // frame would take that for a layout to recycle.
  st.recycled_layout_map.reset();
  std::optional<Mounted> previo = std::move(st.previous_mount);
  st.previous_mount.reset();
  // With no mount set aside, the last closed frame's cache gives up both its parts. It stays empty
  // until cerrar_cuadro fills it, and the fast path is refused meanwhile.
  if (!previo && st.render_cache) {
    previo = std::move(st.render_cache->mounted);
    reciclable = std::move(st.render_cache->layout);
    st.render_cache.reset();
  }
  const bool mount_reciclado = previo.has_value();
  const bool layout_reciclado = reciclable.has_value();
  render::retenido::MontajeRetenido montaje = render::retenido::mount_incremental_reciclando(
      *st.layout_tree, std::move(vista), std::move(st.retained_layout), std::move(previo));
  st.retained_layout = std::move(montaje.retained);
  Mounted& mounted = c.mounted.emplace(std::move(montaje.mounted));
  med.fin_mount(montaje.reused, mount_reciclado, layout_reciclado);

  render::medicion::MedidaTexto medir{ts, mounted.text_measures};
  auto capa =
      st.layout_tree->compute_with_measure_reciclando(mounted.root, float(fw), float(fh), medir, std::move(reciclable));
  // A layout error ends in a panic; there is no fallback frame.
  if (!capa) panico::panic("layout: " + capa.error().texto);
  ComputedLayout& layout = c.layout.emplace(std::move(*capa));
  // Memos are spliced into a finished layout, so this follows the compute and precedes every hit
  // test and paint.
  if (!c.memos.empty()) render::memo::splice_memos(layout, mounted, c.memos, *st.memo_registry, ts);
  med.fin_layout();

  // Animations.
  const bool mueve_anim = st.anim_registry->reconcile(mounted, ahora);
  st.anim_registry->prepare_underlays(mounted, ahora);
  const bool mueve_hero = st.hero_registry->reconcile(mounted, layout, ahora);

  // The overlay, in a tree of its own at the frame's size.
  std::optional<OverlayCache>& overlay = c.overlay;
  const float cx = float(st.cursor_position[0]), cy = float(st.cursor_position[1]);
  // The overlay's hover is an index into its own nodes. The main tree is tested separately with
  // the same cursor, so both hovers can be set at once.
  if (vista_overlay) {
    overlay = helpers::montar_overlay(std::move(*vista_overlay), float(fw), float(fh), ts);
    overlay->hover = render::hit::hit_test_hover(overlay->mounted.nodes, overlay->layout, cx, cy);
  }

  // Hits and paint.
  const std::optional<size_t> hover = render::hit::hit_test_hover(mounted.nodes, layout, cx, cy);
  std::optional<size_t>& drop = c.drop;
  // Without a drag that carries a payload no drop target is sought, and the empty value is also
  // what the render cache gets.
  if (st.drag && st.drag->payload) drop = render::hit::hit_test_drop(mounted.nodes, layout, cx, cy);
  tessuri_raster::Scene& escena = *st.scene;
  escena.reset();
  // What misses the surface is left out of the scene; the target shows the
  // same pixels.
  std::optional<render::rango::VisibleClip> recorte_visible(std::in_place,
                                                            tessuri_raster::Rect{0, 0, double(fw), double(fh)});
  // Index 0 is a real node, so the flag before each index tells "node 0" from "none".
  render::cache::paint_cached(escena, mounted, layout, ts, hover.has_value(), hover.value_or(0), drop.has_value(),
                              drop.value_or(0), *st.repaint_cache);
  observar_boundaries(st, mounted, layout, hover, drop);
  // Each live exit node's subtree is captured in a scene of its own and stored under its key
  // before the ghosts are replayed.
  for (auto [i, fin, key] : st.anim_registry->live_exit_nodes(mounted, ahora)) {
    if (!mounted.nodes[i].raros().anim) panico::panic("nodo exit lleva anim");
    render::anim::Instantanea foto = render::anim::snapshot_subtree(mounted, layout, ts, i, fin);
    st.anim_registry->store_live_exit_en(key, std::move(foto.scene), foto.pivot[0], foto.pivot[1],
                                         *mounted.nodes[i].raros().anim, ahora);
  }
  // Paint order is stacking order: ghosts lie over the tree, then come the selection, the ripples,
  // the drag's ghost and, on top, the overlay.
  st.anim_registry->replay_ghosts(escena, ahora, float(fw), float(fh));
  pintar_seleccion(st, escena, mounted, layout);
  c.ripples = st.ripples->paint(escena, mounted, layout, ahora);
  pintar_fantasma(st, escena, fw, fh);
  if (overlay) {
    tessuri_compositor::Affine xf;
    render::rango::paint_range(escena, overlay->mounted, overlay->layout, ts, overlay->hover.has_value(),
                               overlay->hover.value_or(0), false, 0, 0, overlay->mounted.nodes.size(), xf);
  }
  recorte_visible.reset();
  med.fin_paint();

  // The fingerprint is kept; with TESSURI_SKIP it is compared, and every
  // frame is rendered and presented all the same.
  const HuellaEscena huella{tessuri_raster::huella::huella_escena(escena).value_or(0), fw, fh};
  if (skip_habilitado()) {
    const bool igual = st.last_scene_fingerprint == huella;
    (void)igual;
  }
  // Whether the target still holds the last full frame: then only what the
  // new scene draws differently is drawn again, and presented.
  const bool intacto = target_con_el_cuadro_anterior(st, frame);
  st.last_scene_fingerprint = huella;

  RASTERIZADOS.fetch_add(1, std::memory_order_relaxed);
  // Held weakly, so remembering the target does not keep its texture alive.
  st.destino_guardado = frame.intermediate_view.texture().impl();
  // The whole frame is the fallback; a successful render narrows it to the zone it reports.
  tessuri_hal::Zona zona = tessuri_hal::Zona::entera(fw, fh);
  if (auto r = st.renderer->render_cambios(*st.gpu, escena, frame, NEGRO, intacto); !r) {
    aviso_error("render error: " + tessuri_raster::texto(r.error()));
    // After a failed render the target's content is unknown. Forgetting both records makes the
    // next frame draw everything, while this one still goes on to the present.
    st.last_scene_fingerprint.reset();
    st.destino_guardado.reset();
  } else {
    zona = *r;
  }
  med.fin_raster();

  // GPU passes, over layers, one submission.
  tessuri_hal::gpu::CommandEncoder encoder = st.gpu->device.create_command_encoder({"tessuri-ui-gpu-paint"});
  const pases::DestinoGpu destino{*st.gpu, encoder, frame.intermediate_view, fw, fh};
  bool pasadas = pases::aplicar_blurs_y_filtros(destino, *st.blur_compositor, *st.color_filter_compositor,
                                                pases::backdrop_blurs(mounted, layout),
                                                pases::filter_passes(mounted, layout));
  const OverlayCache* ov = overlay ? &*overlay : nullptr;
  // The call stands left of the || on purpose: with "pasadas || ..." an earlier blur would
  // short-circuit it and the painters would not run.
  pasadas = pases::llamar_gpu_painters(destino, mounted, layout, ov) || pasadas;
  // Size tweens, animations and hero transitions count alike: one still moving is enough to
  // schedule another frame.
  c.moviendo = c.mueve_tam || mueve_anim || mueve_hero;
  if (!over_off() && (over::hay_over(mounted) || (ov && over::hay_over(ov->mounted)))) {
    over::ResultadoOver ro = over::componer(
        {mounted, layout, hover, drop, ov, ts, *st.gpu, *st.renderer, *st.overlay_compositor, encoder,
         frame.intermediate_view, fw, fh, MedicionCuadro::activo()},
        {st.over_scratch, st.last_over_fingerprint, st.prev_stream_hashes, st.prev_path_coords});
    med.over(ro);
    pasadas = ro.composited || pasadas;
  }
  med.antes_submit();
  // The passes draw over the rasterised scene: the target no longer holds it
  // alone, and what they drew may reach past the zone.
  if (pasadas) st.destino_guardado.reset();
  if (pasadas) zona = tessuri_hal::Zona::entera(fw, fh);
  // With no pass recorded the encoder is simply dropped, and nothing is submitted from here.
  if (pasadas) st.gpu->queue.submit(encoder.finish());
  // Kept for the fast path, which is refused after a frame with passes because the scene alone
  // cannot reproduce their pixels.
  c.pasadas = pasadas;
  med.tras_submit();
  timing_primer_present();
  notificar_present(*st.window);
  // The frame is moved out here, so nothing after this may use it or its texture view.
  st.surface->present_zona(std::move(frame), *st.gpu, zona);
  med.tras_present();
  med.enviar(mounted.nodes.size(), st.repaint_cache->hits, st.repaint_cache->misses);

  return modo_vsync_activo();
}

// Needs the mount and layout that presentar_cuadro left; both are moved out here.
void cerrar_cuadro(EstadoVentana& st, EventLoop& bucle) {
  CuadroEnCurso& c = *st.cuadro_en_curso;
  // The deadline counts from the frame's start, not its end: at 60 Hz the next one is due about
  // 16.7 ms after c.ahora, however long this one took to draw.
  if (c.ripples || c.moviendo)
    st.proximo_cuadro_pautado = c.ahora + periodo_de_cuadro(bucle.frecuencia_refresco(st.id_ventana));
  else
    st.proximo_cuadro_pautado.reset();
  st.cached_frame_size = {c.ancho, c.alto};
  st.still_moving = c.moviendo;
  st.ripples_running = c.ripples;
  st.overlay_present = c.overlay.has_value();
  st.passes_encoded = c.pasadas;
  // Has to read mount and layout before the next statement moves them into the cache.
  publicar_geometria(*c.mounted, *c.layout);
  st.render_cache = RenderCache{c.drop, std::move(c.overlay), std::move(*c.mounted), std::move(*c.layout)};
  c = CuadroEnCurso{};
}

}  // namespace tessuri_ui::eventloop::redraw
