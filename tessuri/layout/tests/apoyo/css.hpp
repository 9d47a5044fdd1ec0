/*
 * Parsers build on one another: text is trimmed or split into words, words become numbers and
 * dimensions, and those become tracks, grid lines and alignments. `aplicar_css` sits on top,
 * picking the style field by property name and running the matching parser on the value. A parser
 * reports bad text as nullopt, which `aplicar_css` turns into an error naming the property and
 * value, and the field is then left untouched. The string views point into the caller's text, so
 * they must not outlive it. No state is kept between calls, so when two declarations set the same
 * field, the later one wins.
 */
#pragma once
// Reads the CSS declarations of a layout fixture into an engine style, so
// that a fixture says the same thing to Chromium and to the engine.
//
//   Estilo s;
//   auto r = aplicar_css(s, "grid-template-columns", "100px minmax(50px, 1fr) auto");
//   if (!r) FAIL() << r.error();   // "css: valor no valido: ..."
//
// Only what the engine models is understood: lengths in px and %, auto, the
// flex, grid and alignment keywords, track lists and line placements.
#include <charconv>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessuri_layout/motor/estilo.hpp"

namespace tessuri_layout::prueba::css {

using namespace motor;

// Strips plain spaces only; tabs and newlines stay and make the later keyword or number match
// fail. The result is a view into `s`, not a copy.
inline std::string_view recortar(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Space-separated words, keeping parenthesised groups whole.
inline std::vector<std::string_view> palabras(std::string_view s) {
  std::vector<std::string_view> v;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i == s.size()) break;
    size_t j = i;
    // Parenthesis depth: a space ends a word only at depth 0, so "100px minmax(50px, 1fr) auto"
    // gives three words. A parenthesis that is never closed runs the word to the end of the text.
    int prof = 0;
    while (j < s.size() && (prof > 0 || s[j] != ' ')) {
      if (s[j] == '(') ++prof;
      if (s[j] == ')') --prof;
      ++j;
    }
    v.push_back(s.substr(i, j - i));
    i = j;
  }
  return v;
}

// The whole text must be a number: `from_chars` stops at the first character it cannot use, so
// comparing `p` with the end rejects "10a". Empty text, leading spaces and a leading plus sign
// fail too.
inline std::optional<float> numero(std::string_view s) {
  float v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// The length test comes first because the unsigned subtraction would wrap for a text shorter than
// `fin`.
inline bool termina(std::string_view s, std::string_view fin) {
  return s.size() >= fin.size() && s.substr(s.size() - fin.size()) == fin;
}

// px, %, auto (and none, which means no limit), or a bare 0.
inline std::optional<Dimension> dimension(std::string_view s) {
  s = recortar(s);
  // Both words give the same value, so a caller for which "none" is not valid has to refuse it
  // itself, as `min_pista` does.
  if (s == "auto" || s == "none") return automatica();
  if (termina(s, "px")) {
    if (auto v = numero(s.substr(0, s.size() - 2))) return length(*v);
  } else if (termina(s, "%")) {
    // Percentages are stored as fractions: "50%" becomes 0.5.
    if (auto v = numero(s.substr(0, s.size() - 1))) return percent(*v / 100);
  } else if (auto v = numero(s); v && *v == 0) {
    // Other numbers without a unit are refused, so "5" fails where "0" and "5px" pass.
    return length(0);
  }
  return std::nullopt;
}

// The minimum side of a track: a length, a percentage or auto. An fr value is refused because
// `dimension` does not know the unit.
inline std::optional<MinTrack> min_pista(std::string_view s) {
  auto d = dimension(s);
  // `dimension` has already turned "none" into auto, so the original text is checked again to keep
  // it out of track sizes.
  if (!d || recortar(s) == "none") return std::nullopt;
  switch (d->tipo) {
    case Dimension::Tipo::Auto: return MinTrack{};
    case Dimension::Tipo::Length: return MinTrack{MinTrack::Tipo::Length, d->valor};
    case Dimension::Tipo::Percent: return MinTrack{MinTrack::Tipo::Percent, d->valor};
  }
  return std::nullopt;
}

// Accepts what `min_pista` accepts plus fr, then carries the kind and value over to the maximum's
// own type.
inline std::optional<MaxTrack> max_pista(std::string_view s) {
  s = recortar(s);
  if (termina(s, "fr")) {
    if (auto v = numero(s.substr(0, s.size() - 2))) return MaxTrack{MaxTrack::Tipo::Fr, *v};
    return std::nullopt;
  }
  auto m = min_pista(s);
  if (!m) return std::nullopt;
  return MaxTrack{m->tipo == MinTrack::Tipo::Auto     ? MaxTrack::Tipo::Auto
                  : m->tipo == MinTrack::Tipo::Length ? MaxTrack::Tipo::Length
                                                      : MaxTrack::Tipo::Percent,
                  m->valor};
}

// One word of a track list. It is not trimmed here, so it must come from `palabras`, which leaves
// no outer spaces.
inline std::optional<Track> pista(std::string_view s) {
  if (s.starts_with("minmax(") && s.ends_with(")")) {
    // Drops the 7 characters of "minmax(" and the closing parenthesis: "minmax(50px, 1fr)" leaves
    // "50px, 1fr". The space after the comma is trimmed by `max_pista`.
    std::string_view dentro = s.substr(7, s.size() - 8);
    size_t coma = dentro.find(',');
    if (coma == std::string_view::npos) return std::nullopt;
    auto mn = min_pista(dentro.substr(0, coma));
    auto mx = max_pista(dentro.substr(coma + 1));
    if (!mn || !mx) return std::nullopt;
    return minmax(*mn, *mx);
  }
  // A bare fr needs its own branch, since `min_pista` below would refuse it as a minimum.
  if (termina(s, "fr")) {
    if (auto v = numero(s.substr(0, s.size() - 2))) return track_fr(*v);
    return std::nullopt;
  }
  // A single size serves as both ends: "100px" is a track with minimum and maximum 100, and "auto"
  // is auto on both.
  auto mn = min_pista(s);
  auto mx = max_pista(s);
  if (!mn || !mx) return std::nullopt;
  return Track{*mn, *mx};
}

// An empty list is a valid result, for "none" or blank text, and differs from nullopt, which means
// that some track could not be read. One bad track rejects the whole list.
inline std::optional<std::vector<Track>> pistas(std::string_view s) {
  std::vector<Track> v;
  if (recortar(s) == "none") return v;
  for (std::string_view p : palabras(s)) {
    auto t = pista(p);
    if (!t) return std::nullopt;
    v.push_back(*t);
  }
  return v;
}

inline std::optional<GridLine> linea_de(std::string_view s) {
  auto w = palabras(s);
  if (w.size() == 1 && w[0] == "auto") return GridLine{};
  if (w.size() == 2 && w[0] == "span") {
    if (auto n = numero(w[1])) return span(int16_t(*n));
  }
  if (w.size() == 1) {
    if (auto n = numero(w[0]); n && *n != 0) return linea(int16_t(*n));
  }
  return std::nullopt;
}

inline std::optional<GridPlacement> colocacion(std::string_view s) {
  size_t barra = s.find('/');
  auto a = linea_de(s.substr(0, barra));
  auto b = barra == std::string_view::npos ? std::optional<GridLine>(GridLine{})
                                           : linea_de(s.substr(barra + 1));
  if (!a || !b) return std::nullopt;
  return GridPlacement{*a, *b};
}

// Two levels of optional: the outer one is empty when the word is unknown, the inner one when the
// word is valid but means that no alignment is set.
inline std::optional<std::optional<AlignItems>> alinear_items(std::string_view s) {
  // The empty inner optional must be spelled out; returning nullopt here would report an error
  // instead.
  if (s == "normal" || s == "auto") return std::optional<AlignItems>{};
  if (s == "start") return AlignItems::Start;
  if (s == "end") return AlignItems::End;
  if (s == "flex-start") return AlignItems::FlexStart;
  if (s == "flex-end") return AlignItems::FlexEnd;
  if (s == "center") return AlignItems::Center;
  if (s == "stretch") return AlignItems::Stretch;
  return std::nullopt;
}

// Nested like `alinear_items`, but "auto" is refused here and the three space-distributing words
// are added.
inline std::optional<std::optional<AlignContent>> alinear_contenido(std::string_view s) {
  if (s == "normal") return std::optional<AlignContent>{};
  if (s == "start") return AlignContent::Start;
  if (s == "end") return AlignContent::End;
  if (s == "flex-start") return AlignContent::FlexStart;
  if (s == "flex-end") return AlignContent::FlexEnd;
  if (s == "center") return AlignContent::Center;
  if (s == "stretch") return AlignContent::Stretch;
  if (s == "space-between") return AlignContent::SpaceBetween;
  if (s == "space-evenly") return AlignContent::SpaceEvenly;
  if (s == "space-around") return AlignContent::SpaceAround;
  return std::nullopt;
}

// Sets one declaration; error "css: valor no valido: {propiedad}: {valor}"
// or "css: propiedad desconocida: {propiedad}".
inline std::expected<void, std::string> aplicar_css(Estilo& s, std::string_view prop,
                                                    std::string_view valor) {
  // Trimmed once here, because the keyword comparisons below are exact and would fail on an outer
  // space.
  const std::string_view v = recortar(valor);
  auto mal = [&] {
    return std::unexpected("css: valor no valido: " + std::string(prop) + ": " + std::string(v));
  };
  // This and the following lambdas share a pattern: parse `v`, return the error if that fails, and
  // write the field only on success.
  auto dim = [&](Dimension& d) -> std::expected<void, std::string> {
    auto x = dimension(v);
    if (!x) return mal();
    d = *x;
    return {};
  };
  // One to four values, top right bottom left as in CSS.
  auto lados = [&](Lados<Dimension>& l) -> std::expected<void, std::string> {
    std::vector<Dimension> d;
    for (std::string_view w : palabras(v)) {
      auto x = dimension(w);
      if (!x) return mal();
      d.push_back(*x);
    }
    if (d.empty() || d.size() > 4) return mal();
    // Missing sides copy others as in CSS: right from top, bottom from top, left from right. "1px
    // 2px 3px" gives top 1, right 2, bottom 3 and left 2.
    Dimension t = d[0], r = d.size() > 1 ? d[1] : t, b = d.size() > 2 ? d[2] : t,
              izq = d.size() > 3 ? d[3] : r;
    // `Lados` is filled in the order left, right, top, bottom, not in CSS order.
    l = {izq, r, t, b};
    return {};
  };
  auto num = [&](float& f) -> std::expected<void, std::string> {
    auto x = numero(v);
    if (!x) return mal();
    f = *x;
    return {};
  };
  auto ai = [&](std::optional<AlignItems>& a) -> std::expected<void, std::string> {
    auto x = alinear_items(v);
    if (!x) return mal();
    // `x` holds the inner optional, so "normal" clears an alignment set earlier.
    a = *x;
    return {};
  };
  auto ac = [&](std::optional<AlignContent>& a) -> std::expected<void, std::string> {
    auto x = alinear_contenido(v);
    if (!x) return mal();
    a = *x;
    return {};
  };
  auto lista = [&](std::vector<Track>& t) -> std::expected<void, std::string> {
    auto x = pistas(v);
    if (!x) return mal();
    t = *x;
    return {};
  };
  auto lugar = [&](GridPlacement& g) -> std::expected<void, std::string> {
    auto x = colocacion(v);
    if (!x) return mal();
    g = *x;
    return {};
  };
  // Sets one end of a placement and leaves the other as it was, whereas `lugar` replaces both.
  auto extremo = [&](GridLine& g) -> std::expected<void, std::string> {
    auto x = linea_de(v);
    if (!x) return mal();
    g = *x;
    return {};
  };

  if (prop == "display") {
    if (v == "flex") s.display = Display::Flex;
    else if (v == "grid") s.display = Display::Grid;
    else if (v == "none") s.display = Display::None;
    else return mal();
    return {};
  }
  if (prop == "position") {
    if (v == "relative") s.position = Position::Relative;
    else if (v == "absolute") s.position = Position::Absolute;
    else return mal();
    return {};
  }
  if (prop == "left") return dim(s.inset.left);
  if (prop == "right") return dim(s.inset.right);
  if (prop == "top") return dim(s.inset.top);
  if (prop == "bottom") return dim(s.inset.bottom);
  if (prop == "width") return dim(s.size.width);
  if (prop == "height") return dim(s.size.height);
  if (prop == "min-width") return dim(s.min_size.width);
  if (prop == "min-height") return dim(s.min_size.height);
  if (prop == "max-width") return dim(s.max_size.width);
  if (prop == "max-height") return dim(s.max_size.height);
  if (prop == "margin") return lados(s.margin);
  if (prop == "margin-left") return dim(s.margin.left);
  if (prop == "margin-right") return dim(s.margin.right);
  if (prop == "margin-top") return dim(s.margin.top);
  if (prop == "margin-bottom") return dim(s.margin.bottom);
  if (prop == "padding") return lados(s.padding);
  if (prop == "padding-left") return dim(s.padding.left);
  if (prop == "padding-right") return dim(s.padding.right);
  if (prop == "padding-top") return dim(s.padding.top);
  if (prop == "padding-bottom") return dim(s.padding.bottom);
  if (prop == "border-width") return lados(s.border);
  if (prop == "border-left-width") return dim(s.border.left);
  if (prop == "border-right-width") return dim(s.border.right);
  if (prop == "border-top-width") return dim(s.border.top);
  if (prop == "border-bottom-width") return dim(s.border.bottom);
  // CSS writes the row gap first, but the row gap is the height of `s.gap`: "10px 20px" gives
  // height 10 and width 20. One value serves both axes, and both are checked before the style
  // changes.
  if (prop == "gap") {
    auto w = palabras(v);
    if (w.empty() || w.size() > 2) return mal();
    auto fila = dimension(w[0]);
    auto col = dimension(w.size() > 1 ? w[1] : w[0]);
    if (!fila || !col) return mal();
    s.gap = {*col, *fila};
    return {};
  }
  if (prop == "row-gap") return dim(s.gap.height);
  if (prop == "column-gap") return dim(s.gap.width);
  if (prop == "flex-direction") {
    if (v == "row") s.flex_direction = FlexDirection::Row;
    else if (v == "column") s.flex_direction = FlexDirection::Column;
    else if (v == "row-reverse") s.flex_direction = FlexDirection::RowReverse;
    else if (v == "column-reverse") s.flex_direction = FlexDirection::ColumnReverse;
    else return mal();
    return {};
  }
  if (prop == "flex-wrap") {
    if (v == "nowrap") s.flex_wrap = FlexWrap::NoWrap;
    else if (v == "wrap") s.flex_wrap = FlexWrap::Wrap;
    else if (v == "wrap-reverse") s.flex_wrap = FlexWrap::WrapReverse;
    else return mal();
    return {};
  }
  if (prop == "flex-grow") return num(s.flex_grow);
  if (prop == "flex-shrink") return num(s.flex_shrink);
  if (prop == "flex-basis") return dim(s.flex_basis);
  if (prop == "align-items") return ai(s.align_items);
  if (prop == "align-self") return ai(s.align_self);
  if (prop == "justify-items") return ai(s.justify_items);
  if (prop == "justify-self") return ai(s.justify_self);
  if (prop == "align-content") return ac(s.align_content);
  if (prop == "justify-content") return ac(s.justify_content);
  if (prop == "grid-template-rows") return lista(s.grid_template_rows);
  if (prop == "grid-template-columns") return lista(s.grid_template_columns);
  if (prop == "grid-auto-rows") return lista(s.grid_auto_rows);
  if (prop == "grid-auto-columns") return lista(s.grid_auto_columns);
  if (prop == "grid-row") return lugar(s.grid_row);
  if (prop == "grid-column") return lugar(s.grid_column);
  if (prop == "grid-row-start") return extremo(s.grid_row.start);
  if (prop == "grid-row-end") return extremo(s.grid_row.end);
  if (prop == "grid-column-start") return extremo(s.grid_column.start);
  if (prop == "grid-column-end") return extremo(s.grid_column.end);
  // An unknown property is an error rather than being ignored, so a fixture cannot rely on a
  // declaration that the engine never received.
  return std::unexpected("css: propiedad desconocida: " + std::string(prop));
}

}  // namespace tessuri_layout::prueba::css
