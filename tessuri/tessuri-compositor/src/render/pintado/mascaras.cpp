// Image masks, applied when a masked node's subtree closes.
#include <algorithm>
#include <cmath>

#include "tessuri_compositor/render/pintado.hpp"

namespace tessuri_compositor::render::pintado {

using tessuri_raster::BlendMode;
using tessuri_raster::Compose;
using tessuri_raster::Mix;

namespace {

// Insets that cross collapse the box to zero size at the left or top edge: 0 to 10 with 6 on both
// sides becomes 6 to 6.
Rect encoger(Rect r, const std::optional<Insets>& i) {
  if (!i) return r;
  r.x0 += i->left;
  r.y0 += i->top;
  r.x1 -= i->right;
  r.y1 -= i->bottom;
  r.x1 = std::max(r.x1, r.x0);
  r.y1 = std::max(r.y1, r.y0);
  return r;
}

double longitud(const MaskLength& l, double total) {
  return l.kind == MaskLength::Kind::Pixels ? double(l.value) : l.value * total / 100.0;
}

// Sets how a new mask image, as source, meets the mask gathered so far: Subtract keeps it where
// that mask is absent, Intersect where it is present, Exclude where only one of them is.
Compose composicion(MaskCompose c) {
  switch (c) {
    case MaskCompose::Subtract: return Compose::SrcOut;
    case MaskCompose::Intersect: return Compose::SrcIn;
    case MaskCompose::Exclude: return Compose::Xor;
    case MaskCompose::Add: break;
  }
  return Compose::SrcOver;
}

}  // namespace

// A 100 by 50 image in a 200 by 200 box gives 400 by 200 for Cover (scale 4) and 200 by 100 for
// Contain (scale 2). The image sides must be above zero, as they are divisors.
std::array<double, 2> tamano_de_mosaico(const MaskTileSize& t, double iw, double ih, double w, double h) {
  switch (t.kind) {
    case MaskTileSize::Kind::Natural: return {iw, ih};
    case MaskTileSize::Kind::Cover: {
      double s = std::max(w / iw, h / ih);
      return {s * iw, s * ih};
    }
    case MaskTileSize::Kind::Contain: {
      double s = std::min(w / iw, h / ih);
      return {s * iw, s * ih};
    }
    case MaskTileSize::Kind::Explicit: break;
  }
  // With one side given, the other follows the image's aspect: width 50% of 200 on that image
  // gives 100 by 50. With neither, the natural size is used.
  double aspecto = iw / ih;
  if (t.width && t.height) return {longitud(*t.width, w), longitud(*t.height, h)};
  if (t.width) {
    double tw = longitud(*t.width, w);
    return {tw, tw / aspecto};
  }
  if (t.height) {
    double th = longitud(*t.height, h);
    return {th * aspecto, th};
  }
  return {iw, ih};
}

// Tile starts along one axis, at most MAX_MOSAICOS of them. The tile must be above zero, which
// draw_mask_layer checks first. Start 30, tile 20 and extent 100 step back to -10, then give -10,
// 10, 30, 50, 70 and 90.
std::vector<double> inicios_de_mosaico(double inicio, double tile, double extension, bool repetir) {
  if (!repetir) return {inicio};
  std::vector<double> v;
  double x = inicio;
  // Bounded like the columns themselves: a start far to the right of 0
  // would otherwise take as many steps back as it is tiles away.
  if (x > 0) x -= std::ceil(x / tile) * tile;
  for (size_t n = 0; x > 0 && n < MAX_MOSAICOS; ++n) x -= tile;
  for (; x < extension && v.size() < MAX_MOSAICOS; x += tile) v.push_back(x);
  return v;
}

void draw_mask_layer(Scene& scene, const Image& image, const Rect& rect, const Affine& transform,
                     const std::optional<MaskPlacement>& placement) {
  // An empty image counts as one pixel a side, which keeps the divisions below finite.
  double iw = std::max<uint32_t>(image.width, 1), ih = std::max<uint32_t>(image.height, 1);
  double W = rect.width(), H = rect.height();
  // Without a placement the image is stretched over the whole box, ignoring its aspect.
  if (!placement) {
    scene.draw_image(image, transform * Affine::translate(rect.x0, rect.y0) *
                                Affine::scale_non_uniform(W / iw, H / ih));
    return;
  }
  auto [tw, th] = tamano_de_mosaico(placement->tile_size, iw, ih, W, H);
  // Written as negations so that NaN is refused too; tiny tiles would also mean a great many
  // draws.
  if (!(tw > 0.5) || !(th > 0.5)) return;
  // A percentage applies to the space left over, not to the box: with W 200 and a tile of 100, 50%
  // gives 50, which centres it, and 100% aligns the far edges.
  double x = placement->position_x ? (placement->position_x->kind == MaskLength::Kind::Pixels
                                          ? double(placement->position_x->value)
                                          : placement->position_x->value * (W - tw) / 100.0)
                                   : 0.0;
  double y = placement->position_y ? (placement->position_y->kind == MaskLength::Kind::Pixels
                                          ? double(placement->position_y->value)
                                          : placement->position_y->value * (H - th) / 100.0)
                                   : 0.0;
  auto columnas = inicios_de_mosaico(x, tw, W, placement->repeat_x);
  auto filas = inicios_de_mosaico(y, th, H, placement->repeat_y);
  Affine escala = Affine::scale_non_uniform(tw / iw, th / ih);
  for (double c : columnas)
    for (double f : filas) scene.draw_image(image, transform * Affine::translate(rect.x0 + c, rect.y0 + f) * escala);
}

void paint_mask_close(Scene& scene, const Image& first, std::span<const Mask> further, const Rect& rect,
                      const Affine& transform, const std::optional<MaskPlacement>& placement) {
  // The clip bounds where the mask layers act, while the origin box sizes and places the tiles;
  // each falls back to the full rect.
  Rect recorte = encoger(rect, placement ? placement->mask_clip : std::nullopt);
  Rect caja = encoger(rect, placement ? placement->mask_origin : std::nullopt);
  // This layer acts on what has already been painted beneath it, so the subtree must be drawn
  // before this call. The mask counts by its alpha or by its luminance.
  if (placement && placement->use_alpha)
    scene.push_layer(BlendMode{Mix::Normal, Compose::DestIn}, 1.0f, transform, recorte);
  else
    scene.push_luminance_mask_layer(1.0f, transform, recorte);
  draw_mask_layer(scene, first, caja, transform, placement);
  for (const auto& [imagen, modo] : further) {
    // Added images are drawn straight into the mask layer. The other modes need a layer of their
    // own, so that all tiles of the image combine with the earlier mask as one.
    if (modo == MaskCompose::Add) {
      draw_mask_layer(scene, imagen, caja, transform, placement);
      continue;
    }
    scene.push_layer(BlendMode{Mix::Normal, composicion(modo)}, 1.0f, transform, recorte);
    draw_mask_layer(scene, imagen, caja, transform, placement);
    scene.pop_layer();
  }
  // Closing the outer layer is what applies the finished mask to the content.
  scene.pop_layer();
}

}  // namespace tessuri_compositor::render::pintado
