/*
 * Handles layers as nested Cairo groups: abrir_capa turns the path just read into a clip and
 * redirects drawing into a group, and cerrar_capa pops the newest entry of capas_ and composites
 * that group. The cairo_save, the group and the copied clip path stay open between the two calls,
 * so a close has to undo what its open set up. At closing, the blend word chooses between a
 * luminance mask, a Cairo operator and a software composite.
 */
#include "cairo/paseo/paseo.hpp"

#include <algorithm>
#include <cmath>

#include "cairo/mezcla.hpp"

namespace tessuri_raster::cairo {
namespace {

// Cairo's operator for a blend mode, or none when Cairo has no single one.
std::optional<cairo_operator_t> operador(BlendMode m) {
  if (m.mix == Mix::Normal) {
    switch (m.compose) {
      case Compose::Clear: return CAIRO_OPERATOR_CLEAR;
      case Compose::Copy: return CAIRO_OPERATOR_SOURCE;
      case Compose::Dest: return CAIRO_OPERATOR_DEST;
      case Compose::SrcOver: return CAIRO_OPERATOR_OVER;
      case Compose::DestOver: return CAIRO_OPERATOR_DEST_OVER;
      case Compose::SrcIn: return CAIRO_OPERATOR_IN;
      case Compose::DestIn: return CAIRO_OPERATOR_DEST_IN;
      case Compose::SrcOut: return CAIRO_OPERATOR_OUT;
      case Compose::DestOut: return CAIRO_OPERATOR_DEST_OUT;
      case Compose::SrcAtop: return CAIRO_OPERATOR_ATOP;
      case Compose::DestAtop: return CAIRO_OPERATOR_DEST_ATOP;
      case Compose::Xor: return CAIRO_OPERATOR_XOR;
      case Compose::Plus:
      case Compose::PlusLighter: return CAIRO_OPERATOR_ADD;
    }
  }
  // Any other mix has a Cairo operator only with SrcOver; Multiply with SrcIn, say, yields none,
  // and cerrar_capa composites it in software.
  if (m.compose != Compose::SrcOver) return std::nullopt;
  static constexpr cairo_operator_t mezclas[] = {
      CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_MULTIPLY,    CAIRO_OPERATOR_SCREEN,
      CAIRO_OPERATOR_OVERLAY,     CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,
      CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,  CAIRO_OPERATOR_HARD_LIGHT,
      CAIRO_OPERATOR_SOFT_LIGHT,  CAIRO_OPERATOR_DIFFERENCE,  CAIRO_OPERATOR_EXCLUSION,
      CAIRO_OPERATOR_HSL_HUE,     CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR,
      CAIRO_OPERATOR_HSL_LUMINOSITY};
  return mezclas[uint8_t(m.mix) % 16];
}

// Operators whose result where the source is transparent is the
// destination: a layer alpha may then be applied while painting.
bool acotado(cairo_operator_t op) {
  return op != CAIRO_OPERATOR_SOURCE && op != CAIRO_OPERATOR_IN && op != CAIRO_OPERATOR_OUT &&
         op != CAIRO_OPERATOR_DEST_IN && op != CAIRO_OPERATOR_DEST_ATOP && op != CAIRO_OPERATOR_CLEAR;
}

}  // namespace

void Paseo::abrir_capa() {
  Capa c;
  c.blend = w(dd_);
  c.alpha = std::clamp(fw(dd_ + 1), 0.0f, 1.0f);
  // std::clamp lets NaN through and turns +infinity into 1, so both are replaced here by a
  // transparent layer.
  if (!std::isfinite(fw(dd_ + 1))) c.alpha = 0.0f;
  c.regla = cursor_.style.fill() == Fill::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
  if (valido_) a_cairo();
  cairo_save(cr_);
  // The path outlives cairo_save and is held in device space, so the copy made under the identity
  // matrix has device coordinates.
  cairo_identity_matrix(cr_);
  // A clip that cannot be placed hides the layer.
  if (!valido_) cairo_new_path(cr_);
  c.clip = cairo_copy_path(cr_);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (valido_) cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
  cairo_new_path(cr_);
  // Rounded outwards to whole pixels: x from 10.3 to 20.6 gives a rectangle at 10, 11 wide. An
  // invalid path leaves all four bounds at 0, and the empty clip discards what the layer draws.
  cairo_rectangle(cr_, std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0),
                  std::ceil(y1) - std::floor(y0));
  cairo_clip(cr_);
  cairo_push_group(cr_);
  capas_.push_back(c);
}

void Paseo::cerrar_capa() {
  cairo_new_path(cr_);
  if (capas_.empty()) return;
  Capa c = capas_.back();
  capas_.pop_back();
  cairo_identity_matrix(cr_);
  BlendMode modo{Mix((c.blend >> 8) & 0xff), Compose(c.blend & 0xff)};
  if (uint8_t(modo.mix) > uint8_t(Mix::Luminosity)) modo.mix = Mix::Normal;
  if (uint8_t(modo.compose) > uint8_t(Compose::PlusLighter)) modo.compose = Compose::SrcOver;
  bool luminancia = c.blend == LUMINANCE_MASK;
  std::optional<cairo_operator_t> op = operador(modo);
  if (!luminancia && op && !acotado(*op) && c.alpha < 1.0f) {
    // Unbounded operators: the alpha scales the layer itself first.
    cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_IN);
    // DEST_IN multiplies the group by this alpha: a pixel at 0.8 in a layer of alpha 0.5 becomes
    // 0.4.
    cairo_set_source_rgba(cr_, 0, 0, 0, c.alpha);
    cairo_paint(cr_);
  }
  cairo_pattern_t* g = cairo_pop_group(cr_);
  cairo_surface_t* s = nullptr;
  // s is borrowed from g, so g is destroyed only after the compositing below.
  cairo_pattern_get_surface(g, &s);
  cairo_identity_matrix(cr_);
  cairo_new_path(cr_);
  cairo_append_path(cr_, c.clip);
  cairo_set_fill_rule(cr_, c.regla);
  cairo_clip(cr_);
  if (luminancia) {
    if (s) enmascarar_por_luminancia(cr_, s, c.alpha);
  } else if (!op) {
    if (s) componer_por_software(cr_, s, c.clip, c.regla, modo, c.alpha);
  } else {
    cairo_set_operator(cr_, *op);
    cairo_set_source(cr_, g);
    if (acotado(*op)) cairo_paint_with_alpha(cr_, c.alpha);
    else cairo_paint(cr_);
  }
  cairo_pattern_destroy(g);
  cairo_path_destroy(c.clip);
  // Pairs with the cairo_save in abrir_capa and drops both clips and the operator.
  cairo_restore(cr_);
}

}  // namespace tessuri_raster::cairo
