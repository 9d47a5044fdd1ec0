/*
 * Paints the over layers of the main tree and of an optional overlay into a scratch texture, then
 * composites it onto the frame. componer joins the layers' boxes, crops them to a grid and builds
 * one scene relative to that crop. The scene's fingerprint is compared with the one in
 * MemoriaOver: if it matches and the scratch has the right size, rasterizing is skipped and the
 * existing pixels are composited. That holds only while the stored fingerprint describes what the
 * scratch contains, so both must change together.
 */
#include "eventloop/over.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "panico/panico.hpp"
#include "tessuri_compositor/render/capas.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_raster/huella.hpp"
#include "eventloop/redraw/interruptores.hpp"

#include "eventloop/timing.hpp"

namespace tessuri_ui::eventloop::over {

namespace capas = tessuri_compositor::render::capas;
using tessuri_compositor::render::montaje::Mounted;

namespace {

// The grid the crop snaps to: a layer moving within the same tiles keeps
// the scratch's size, and so the scratch.
constexpr float REJILLA = 32;

std::optional<Caja> caja_de(const Mounted& m, const tessuri_layout::ComputedLayout& layout) {
  auto b = capas::over_bbox(m, layout);
  if (!b) return std::nullopt;
  return Caja{b->x0, b->y0, b->x1, b->y1};
}

uint32_t lado(float v) {
  const float c = std::max(v, 1.0f);
  if (!(c < 4294967296.0f)) return UINT32_MAX;
  return uint32_t(c);
}

// The size is kept beside the texture because componer compares it to decide whether the scratch
// can be reused.
OverScratch crear_scratch(const tessuri_hal::gpu::Device& device, uint32_t w, uint32_t h) {
  namespace gpu = tessuri_hal::gpu;
  gpu::TextureDescriptor d;
  d.label = "tessuri-ui-over-scratch";
  d.size = {w, h, 1};
  d.format = gpu::TextureFormat::Rgba8Unorm;
  d.usage = gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::STORAGE_BINDING |
            gpu::TextureUsage::RENDER_ATTACHMENT;
  gpu::Texture t = device.create_texture(d);
  gpu::TextureView v = t.create_view();
  return OverScratch{std::move(t), std::move(v), w, h};
}

std::string fmt_f32(float v) { return fmt::format("{}", v); }

// The streams and path coordinates that changed since the last traced
// over scene, as one "[over] " line; the stored ones become this scene's.
void trazar_cambios(const tessuri_raster::Scene& escena, MemoriaOver& m, bool acierto, uint32_t tw, uint32_t th,
                    bool reusa) {
  auto tramos = tessuri_raster::huella::huella_por_tramo(escena);
  std::string cambiados;
  for (size_t i = 0; i < tramos.size(); ++i) {
    // Hashes are compared by position, so prev_stream_hashes must have a slot for each stream and
    // the streams must keep their order between scenes.
    if (tramos[i].second != m.prev_stream_hashes[i]) {
      if (!cambiados.empty()) cambiados += ",";
      cambiados += tramos[i].first;
    }
    m.prev_stream_hashes[i] = tramos[i].second;
  }
  std::vector<float> coords = tessuri_raster::huella::coords_de_paths(escena);
  std::string difs;
  size_t n = 0;
  // Compares only the length both lists share and stops after six differences, which bounds the
  // line; the whole new list is stored regardless.
  for (size_t i = 0; i < std::min(coords.size(), m.prev_path_coords.size()) && n < 6; ++i) {
    if (coords[i] != m.prev_path_coords[i]) {
      if (n > 0) difs += " ";
      difs += fmt::format("[{}] {}→{}", i, fmt_f32(m.prev_path_coords[i]), fmt_f32(coords[i]));
      ++n;
    }
  }
  m.prev_path_coords = std::move(coords);
  tessuri_hal::aviso::escribir("[over] {} scratch {}x{} reusa={} cambió: {} | {}", acierto ? "ACIERTO" : "falla  ",
                               tw, th, reusa ? "true" : "false", cambiados.empty() ? "nada" : cambiados, difs);
}

using Reloj = std::chrono::steady_clock;
uint64_t us_entre(Reloj::time_point a, Reloj::time_point b) {
  // Clamped before the cast, as a negative count would wrap to a huge unsigned one.
  return uint64_t(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::microseconds>(b - a).count()));
}

}  // namespace

bool hay_over(const Mounted& mounted) { return capas::has_over_painter(mounted); }

// A missing box leaves the other unchanged, and two missing boxes give none. (0,0,10,10) with
// (20,5,30,40) gives (0,0,30,40).
std::optional<Caja> unir(std::optional<Caja> a, std::optional<Caja> b) {
  if (!a) return b;
  if (!b) return a;
  return Caja{std::min(a->x0, b->x0), std::min(a->y0, b->y0), std::max(a->x1, b->x1), std::max(a->y1, b->y1)};
}

std::optional<Recorte> recortar(std::optional<Caja> caja, uint32_t fw, uint32_t fh) {
  if (!caja) return std::nullopt;
  // Rounds outwards to the grid, then clamps to the frame. A box from (40,10) to (70,50) in a
  // 100x60 frame becomes x 32 to 96 and y 0 to 60, so the crop is {32, 0, 64, 60}.
  const float x0 = std::max(std::floor(caja->x0 / REJILLA) * REJILLA, 0.0f);
  const float y0 = std::max(std::floor(caja->y0 / REJILLA) * REJILLA, 0.0f);
  const float x1 = std::min(std::ceil(caja->x1 / REJILLA) * REJILLA, float(fw));
  const float y1 = std::min(std::ceil(caja->y1 / REJILLA) * REJILLA, float(fh));
  // A box wholly outside the frame ends up empty or inverted after the clamping, and is rejected
  // here.
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return Recorte{x0, y0, x1 - x0, y1 - y0};
}

ResultadoOver componer(const EntradaOver& e, MemoriaOver m) {
  ResultadoOver res;
  // Without medir the clock is not read and the result's time fields are left as they were
  // created.
  const auto t0 = e.medir ? Reloj::now() : Reloj::time_point{};
  const uint32_t fw = e.frame_width, fh = e.frame_height;

  std::optional<Caja> caja = caja_de(e.mounted, e.layout);
  if (e.overlay) caja = unir(caja, caja_de(e.overlay->mounted, e.overlay->layout));
  std::optional<Recorte> recorte = redraw::over_fullframe() ? std::nullopt : recortar(caja, fw, fh);
  // No box, a box off the frame and the over_fullframe switch all lead here to a crop of the whole
  // frame.
  const Recorte r = recorte.value_or(Recorte{0, 0, float(fw), float(fh)});
  if (redraw::over_debug() && recorte)
    tessuri_hal::aviso::escribir("[over] recorte {}x{} en ({},{}) — {:.1f}% del frame {}x{}", fmt_f32(r.w),
                                 fmt_f32(r.h), fmt_f32(r.x0), fmt_f32(r.y0),
                                 double(r.w) * double(r.h) / (double(fw) * double(fh)) * 100.0, fw, fh);

  tessuri_raster::Scene escena;
  bool pintado = capas::paint_over_at(escena, e.mounted, e.layout, e.ts, r.x0, r.y0);
  // The call stands to the left of || so that it runs even when something is already painted; the
  // other way round, short-circuiting would skip these layers. The same holds for the overlay's
  // calls.
  pintado = capas::paint_over_layers_at(escena, e.mounted, e.layout, e.ts, e.hover.has_value(), e.hover.value_or(0),
                                        e.drop.has_value(), e.drop.value_or(0), r.x0, r.y0) ||
            pintado;
  // The overlay goes into the same scene after the main tree, with its own hover and no drop
  // target.
  if (e.overlay) {
    const OverlayCache& o = *e.overlay;
    pintado = capas::paint_over_at(escena, o.mounted, o.layout, e.ts, r.x0, r.y0) || pintado;
    pintado = capas::paint_over_layers_at(escena, o.mounted, o.layout, e.ts, o.hover.has_value(), o.hover.value_or(0),
                                          false, 0, r.x0, r.y0) ||
              pintado;
  }
  const auto t1 = e.medir ? Reloj::now() : Reloj::time_point{};
  if (e.medir) res.paint_us = us_entre(t0, t1);
  // A flag whose content draws nothing needs no texture: compositing an
  // empty scratch would only keep the next redraws off the fast path.
  if (!pintado || escena.encoding().draw_tags.empty()) return res;

  const uint32_t tw = lado(r.w), th = lado(r.h);
  std::optional<uint64_t> huella;
  // With over_nocache there is no fingerprint, so there is never a hit and each call rasterizes.
  if (!redraw::over_nocache()) huella = tessuri_raster::huella::huella_escena(escena);
  const bool reusa = m.scratch && m.scratch->width == tw && m.scratch->height == th;
  bool acierto = false;
  if (reusa) {
    acierto = huella && m.last_fingerprint && *huella == *m.last_fingerprint;
  } else {
    m.scratch = crear_scratch(e.hal.device, tw, th);
    // A new texture holds nothing of the earlier scene; keeping the old fingerprint could make a
    // later call take it for already drawn.
    m.last_fingerprint.reset();
  }
  if (redraw::over_debug()) trazar_cambios(escena, m, acierto, tw, th, reusa);
  if (!m.scratch) panico::panic("scratch recién puesta");
  const auto t2 = e.medir ? Reloj::now() : Reloj::time_point{};
  if (e.medir) res.tex_us = us_entre(t1, t2);

  if (!acierto) {
    auto rr = e.renderer.render_to_view(e.hal, escena, m.scratch->view, tw, th, {0, 0, 0, 0});
    if (rr) {
      // Stored only once the render succeeds. After an error it is cleared, so the next call
      // rasterizes again even for an identical scene.
      m.last_fingerprint = huella;
    } else {
      aviso_error("render over-layer error: " + tessuri_raster::texto(rr.error()));
      m.last_fingerprint.reset();
    }
  }
  if (e.medir) res.raster_us = us_entre(t2, Reloj::now());
  res.cache_hit = acierto;

  // Needed on a hit too: the cache saves the rasterizing, not the copy into this frame's
  // destination. The scratch goes back to the crop's corner, the same one given to the painters.
  e.compositor.composite_rect(e.hal.device, e.hal.queue, e.encoder, e.destino, m.scratch->view,
                              {r.x0, r.y0, r.w, r.h}, fw, fh);
  res.composited = true;
  return res;
}

}  // namespace tessuri_ui::eventloop::over
