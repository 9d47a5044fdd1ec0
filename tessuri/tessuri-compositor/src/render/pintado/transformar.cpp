/*
 * Turns a node's optional matrix, size-relative translation and origin into one affine about a
 * point of its layout box.
 */
#include "tessuri_compositor/render/pintado.hpp"

namespace tessuri_compositor::render::pintado {

std::optional<Affine> resolve_node_transform(const std::optional<Affine>& transform,
                                             const std::optional<std::array<double, 2>>& translate_fraction,
                                             const std::optional<TransformOrigin>& origin,
                                             const std::array<float, 4>& rect) {
  if (!transform && !translate_fraction) return std::nullopt;
  double x = rect[0], y = rect[1], w = rect[2], h = rect[3];
  Affine t = transform ? *transform : Affine{};
  // The fractions add to the matrix's own translation, so its scale or rotation does not alter
  // them.
  if (translate_fraction) {
    t.m[4] += w * (*translate_fraction)[0];
    t.m[5] += h * (*translate_fraction)[1];
  }
  TransformOrigin o = origin ? *origin : TransformOrigin{0, 0, 0.5, 0.5};
  double ox = x + o.offset_x + w * o.fraction_x;
  double oy = y + o.offset_y + h * o.fraction_y;
  auto [a, b, c, d, e, f] = t.m;
  // Only the translation changes: with scale 2 and ox = 50, e gains 50 - 100 = -50, so x = 50
  // stays put.
  return Affine{{a, b, c, d, e + ox - (a * ox + c * oy), f + oy - (b * ox + d * oy)}};
}

}  // namespace tessuri_compositor::render::pintado
