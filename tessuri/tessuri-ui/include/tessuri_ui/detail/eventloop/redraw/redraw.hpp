#pragma once
// One frame of the primary window. The surface texture is acquired before
// the application's view is built, so a frame that cannot be shown costs no
// view, mount or layout; one instant, the loop's, serves the whole frame.
//
//   redraw::handle_redraw(st, handle, bucle);   // for every redraw request
//   if (st.rebuild_pending) runtime.rebuild_gpu_after_device_loss(bucle);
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
#include <vector>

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
#include "tessuri_ui/detail/eventloop/input/arrastre.hpp"
#include "tessuri_ui/detail/eventloop/redraw/medicion.hpp"
#include "tessuri_ui/detail/eventloop/redraw/publicar.hpp"
#include "tessuri_ui/detail/eventloop/input/rueda.hpp"
#include "tessuri_ui/detail/eventloop/redraw/seleccion.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache_app.hpp"
#include "tessuri_ui/detail/eventloop/redraw/interruptores.hpp"
#include "tessuri_ui/detail/eventloop/over.hpp"
#include "tessuri_ui/detail/eventloop/pases.hpp"
#include "tessuri_ui/detail/eventloop/ritmo.hpp"
#include "tessuri_ui/detail/eventloop/redraw/render_cache.hpp"
#include "tessuri_ui/detail/eventloop/timing.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui::eventloop::redraw {

// The kept target presented again, or the kept scene rendered into a
// target that lost it; Fallido sends the redraw down the full pipeline.
template <App A>
Rapido fast_path(RuntimeState<A>& st) {
  const Rapido r = presentar_retenido(st);
  if (r != Rapido::Presentado) return r;
  MedicionCuadro::fin_fast_path();
  if (modo_vsync_activo()) {
    if (!st.model) panico::panic("model");
    hooks::on_frame<A>(*st.model);
  }
  return r;
}

template <App A>
void handle_redraw(RuntimeState<A>& st, Handle<typename A::Msg>& handle, EventLoop& bucle) {
  namespace render = tessuri_compositor::render;
  using render::montaje::Mounted;
  using tessuri_layout::ComputedLayout;

  if (fast_path_possible(st) && fast_path(st) != Rapido::Fallido) return;

  if (!st.model) panico::panic("model");
  MedicionCuadro med;
  med.inicio();
  auto frame = st.surface->acquire();
  if (!frame) {
    fallo_acquire(frame.error(), st.acquire_failures, st.rebuild_pending, bucle, st.id_ventana);
    return;
  }
  st.acquire_failures = 0;
  const uint32_t fw = frame->width, fh = frame->height;
  const Instante ahora = bucle.ahora();
  tessuri_text::Typesetter& ts = *st.typesetter;
  med.tras_acquire();

  // View, size tweens, overlay view, memo builders.
  tessuri_compositor::AnyView vista =
      helpers::resolve_layout_builders<A>(*st.model, float(fw), float(fh), ts).into_any();
  const bool mueve_tam = render::anim::reconcile_size_anim(vista, *st.size_anim_registry, ahora);
  auto vista_overlay = vigia::aplicar_view_overlay<A>(*st.model);
  std::vector<render::memo::MemoItem> memos;
  render::memo::take_memo_builders(vista, memos);
  med.censo(vista);

  // Mount and layout, recycling the last frame's.
  std::optional<ComputedLayout> reciclable = std::move(st.recycled_layout_map);
  st.recycled_layout_map.reset();
  std::optional<Mounted> previo = std::move(st.previous_mount);
  st.previous_mount.reset();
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
  Mounted mounted = std::move(montaje.mounted);
  med.fin_mount(montaje.reused, mount_reciclado, layout_reciclado);

  render::medicion::MedidaTexto medir{ts, mounted.text_measures};
  auto capa =
      st.layout_tree->compute_with_measure_reciclando(mounted.root, float(fw), float(fh), medir, std::move(reciclable));
  if (!capa) panico::panic("layout: " + capa.error().texto);
  ComputedLayout layout = std::move(*capa);
  if (!memos.empty()) render::memo::splice_memos(layout, mounted, memos, *st.memo_registry, ts);
  med.fin_layout();

  // Animations.
  const bool mueve_anim = st.anim_registry->reconcile(mounted, ahora);
  st.anim_registry->prepare_underlays(mounted, ahora);
  const bool mueve_hero = st.hero_registry->reconcile(mounted, layout, ahora);

  // The overlay, in a tree of its own at the frame's size.
  std::optional<OverlayCache> overlay;
  const float cx = float(st.cursor_position[0]), cy = float(st.cursor_position[1]);
  if (vista_overlay) {
    overlay = helpers::montar_overlay(std::move(*vista_overlay).into_any(), float(fw), float(fh), ts);
    overlay->hover = render::hit::hit_test_hover(overlay->mounted.nodes, overlay->layout, cx, cy);
  }

  // Hits and paint.
  const std::optional<size_t> hover = render::hit::hit_test_hover(mounted.nodes, layout, cx, cy);
  std::optional<size_t> drop;
  if (st.drag && st.drag->payload) drop = render::hit::hit_test_drop(mounted.nodes, layout, cx, cy);
  tessuri_raster::Scene& escena = *st.scene;
  escena.reset();
  // What misses the surface is left out of the scene; the target shows the
  // same pixels.
  std::optional<render::rango::VisibleClip> recorte_visible(std::in_place,
                                                            tessuri_raster::Rect{0, 0, double(fw), double(fh)});
  render::cache::paint_cached(escena, mounted, layout, ts, hover.has_value(), hover.value_or(0), drop.has_value(),
                              drop.value_or(0), *st.repaint_cache);
  observar_boundaries(st, mounted, layout, hover, drop);
  for (auto [i, fin, key] : st.anim_registry->live_exit_nodes(mounted, ahora)) {
    if (!mounted.nodes[i].anim) panico::panic("nodo exit lleva anim");
    render::anim::Instantanea foto = render::anim::snapshot_subtree(mounted, layout, ts, i, fin);
    st.anim_registry->store_live_exit_en(key, std::move(foto.scene), foto.pivot[0], foto.pivot[1],
                                         *mounted.nodes[i].anim, ahora);
  }
  st.anim_registry->replay_ghosts(escena, ahora, float(fw), float(fh));
  pintar_seleccion(st, escena, mounted, layout);
  const bool ripples = st.ripples->paint(escena, mounted, layout, ahora);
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
  const bool intacto = target_con_el_cuadro_anterior(st, *frame);
  st.last_scene_fingerprint = huella;

  RASTERIZADOS.fetch_add(1, std::memory_order_relaxed);
  st.destino_guardado = frame->intermediate_view.texture().impl();
  tessuri_hal::Zona zona = tessuri_hal::Zona::entera(fw, fh);
  if (auto r = st.renderer->render_cambios(*st.gpu, escena, *frame, NEGRO, intacto); !r) {
    aviso_error("render error: " + tessuri_raster::texto(r.error()));
    st.last_scene_fingerprint.reset();
    st.destino_guardado.reset();
  } else {
    zona = *r;
  }
  med.fin_raster();

  // GPU passes, over layers, one submission.
  tessuri_hal::gpu::CommandEncoder encoder = st.gpu->device.create_command_encoder({"tessuri-ui-gpu-paint"});
  const pases::DestinoGpu destino{*st.gpu, encoder, frame->intermediate_view, fw, fh};
  bool pasadas = pases::aplicar_blurs_y_filtros(destino, *st.blur_compositor, *st.color_filter_compositor,
                                                pases::backdrop_blurs(mounted, layout),
                                                pases::filter_passes(mounted, layout));
  const OverlayCache* ov = overlay ? &*overlay : nullptr;
  pasadas = pases::llamar_gpu_painters(destino, mounted, layout, ov) || pasadas;
  const bool moviendo = mueve_tam || mueve_anim || mueve_hero;
  if (!over_off() && (over::hay_over(mounted) || (ov && over::hay_over(ov->mounted)))) {
    over::ResultadoOver ro = over::componer(
        {mounted, layout, hover, drop, ov, ts, *st.gpu, *st.renderer, *st.overlay_compositor, encoder,
         frame->intermediate_view, fw, fh, MedicionCuadro::activo()},
        {st.over_scratch, st.last_over_fingerprint, st.prev_stream_hashes, st.prev_path_coords});
    med.over(ro);
    pasadas = ro.composited || pasadas;
  }
  med.antes_submit();
  // The passes draw over the rasterised scene: the target no longer holds it
  // alone, and what they drew may reach past the zone.
  if (pasadas) st.destino_guardado.reset();
  if (pasadas) zona = tessuri_hal::Zona::entera(fw, fh);
  if (pasadas) st.gpu->queue.submit(encoder.finish());
  med.tras_submit();
  timing_primer_present();
  notificar_present(*st.window);
  st.surface->present_zona(std::move(*frame), *st.gpu, zona);
  med.tras_present();
  med.enviar(mounted.nodes.size(), st.repaint_cache->hits, st.repaint_cache->misses);

  if (modo_vsync_activo()) {
    if (!st.model) panico::panic("model");
    hooks::on_frame<A>(*st.model);
  }
  if (ripples || moviendo)
    st.proximo_cuadro_pautado = ahora + periodo_de_cuadro(bucle.frecuencia_refresco(st.id_ventana));
  else
    st.proximo_cuadro_pautado.reset();
  st.cached_frame_size = {fw, fh};
  st.still_moving = moviendo;
  st.ripples_running = ripples;
  st.overlay_present = overlay.has_value();
  st.passes_encoded = pasadas;
  publicar_geometria(mounted, layout);
  st.render_cache = RenderCache{drop, std::move(overlay), std::move(mounted), std::move(layout)};
  publicar_accesible(st);
  if (st.early_wheel) {
    const DeltaRueda d = *st.early_wheel;
    st.early_wheel.reset();
    replay_early_wheel(st, handle, bucle, d);
  }
}

}  // namespace tessuri_ui::eventloop::redraw
