/*
 * Checks and repairs the numbers of one style. One walker visits its lengths and tracks, and each
 * public function hands that walker its own action: the check ORs the results together, the repair
 * overwrites in place. Flex factors lie outside the walk and are handled directly by both.
 */
#include "motor/finitos.hpp"

#include <cmath>
#include <type_traits>

namespace tessuri_layout::motor {

namespace {

bool malo(const Dimension& d) { return !d.es_auto() && !std::isfinite(d.valor); }
// The value of an auto side is ignored, so whatever number it holds cannot condemn the track.
bool malo(const Track& t) {
  return (t.min.tipo != MinTrack::Tipo::Auto && !std::isfinite(t.min.valor)) ||
         (t.max.tipo != MaxTrack::Tipo::Auto && !std::isfinite(t.max.valor));
}
// NaN < 0 is false, so the finiteness test is what catches NaN.
bool malo_factor(float f) { return !std::isfinite(f) || f < 0; }

// Calls `f` on every length and every track of the style.
template <class S, class F>
void cada_valor(S& s, F&& f) {
  for (auto* l : {&s.inset, &s.margin, &s.padding, &s.border}) {
    f(l->left);
    f(l->right);
    f(l->top);
    f(l->bottom);
  }
  for (auto* z : {&s.size, &s.min_size, &s.max_size, &s.gap}) {
    f(z->width);
    f(z->height);
  }
  f(s.flex_basis);
  for (auto* v : {&s.grid_template_rows, &s.grid_template_columns, &s.grid_auto_rows,
                  &s.grid_auto_columns})
    for (auto& t : *v) f(t);
}

}  // namespace

bool tiene_no_finitos(const Estilo& s) {
  bool hay = malo_factor(s.flex_grow) || malo_factor(s.flex_shrink);
  cada_valor(s, [&](const auto& v) { hay |= malo(v); });
  return hay;
}

void sanear(Estilo& s) {
  if (malo_factor(s.flex_grow)) s.flex_grow = 0;
  if (malo_factor(s.flex_shrink)) s.flex_shrink = 1;
  cada_valor(s, [](auto& v) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, Dimension>) {
      if (malo(v)) v = automatica();
    } else {
      // Each side is reset on its own: a track with a finite min and an infinite max keeps its
      // min.
      if (v.min.tipo != MinTrack::Tipo::Auto && !std::isfinite(v.min.valor)) v.min = {};
      if (v.max.tipo != MaxTrack::Tipo::Auto && !std::isfinite(v.max.valor)) v.max = {};
    }
  });
}

}  // namespace tessuri_layout::motor
