#pragma once
// Painting helpers of the compositor: the effective transform of a node,
// image masks applied when a masked node's subtree closes, and the records
// of the filter passes the frame pipeline runs after rasterising.
//
//   auto t = resolve_node_transform(n.transform, n.translate_fraction,
//                                   n.transform_origin, {x, y, w, h});
//   // … node content drawn inside a layer …
//   paint_mask_close(escena, *n.mask_image, n.masks, rect, xf, n.mask_placement);
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "tessuri_compositor/pintura.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_raster/geometria.hpp"
#include "tessuri_raster/pincel.hpp"

namespace tessuri_compositor::render::pintado {

using tessuri_raster::Image;
using tessuri_raster::Rect;
using tessuri_raster::Scene;

// translate(o) × T × translate(−o), with T the transform plus the translate
// fraction times the size (the fraction alone is a translation), and o the
// origin (the node's centre when absent). Nothing without either.
std::optional<Affine> resolve_node_transform(const std::optional<Affine>& transform,
                                             const std::optional<std::array<double, 2>>& translate_fraction,
                                             const std::optional<TransformOrigin>& origin,
                                             const std::array<float, 4>& rect);

// Applies the masks to what the node drew in the layer it is closing: a
// luminance-mask layer (destination-in of the mask's alpha with
// `use_alpha`) clipped to the node rectangle shrunk by `mask_clip`, the
// first image drawn into it, then each further image composed as its
// `MaskCompose` says (add: straight in; subtract, intersect, exclude: in a
// nested source-out, source-in or xor layer).
void paint_mask_close(Scene& scene, const Image& first, std::span<const Mask> further, const Rect& rect,
                      const Affine& transform, const std::optional<MaskPlacement>& placement);

// One mask image into `rect` under `transform`: stretched without a
// placement, else tiled per the placement (tiles of at most half a pixel
// are not drawn; at most 4096 columns and rows). A side of 0 pixels counts
// as 1.
void draw_mask_layer(Scene& scene, const Image& image, const Rect& rect, const Affine& transform,
                     const std::optional<MaskPlacement>& placement);

// The tile size of a placement for an image of (iw, ih) pixels (each at
// least 1) in a w × h area.
std::array<double, 2> tamano_de_mosaico(const MaskTileSize& t, double iw, double ih, double w, double h);
// The starts of the tiles along one axis: with repeat, moved back by the
// tile while above 0, then every tile start below the area's extent (at
// most 4096); without, the single start.
std::vector<double> inicios_de_mosaico(double inicio, double tile, double extension, bool repetir);

inline constexpr size_t MAX_MOSAICOS = 4096;

}  // namespace tessuri_compositor::render::pintado
