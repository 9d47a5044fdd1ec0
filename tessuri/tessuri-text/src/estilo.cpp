/*
 * Parses CSS-like lists of families, features and variations, and flattens overlapping style
 * ranges. `push` collects partial styles in order; `resolver` cuts the text at every range edge
 * and lays the ranges over the default style piece by piece, so the latest push wins field by
 * field. The pieces cover the text in order, without gaps or overlaps. The list parsers drop an
 * item they can't read and go on.
 */
#include "tessuri_text/estilo.hpp"

#include <algorithm>

#include "texto/espacio.hpp"

namespace tessuri_text {

namespace {

// The match is exact and case-sensitive: "serif" is generic, "Serif" is an ordinary family name.
std::optional<Generica> generica_de(std::string_view n) {
  struct Par {
    std::string_view nombre;
    Generica g;
  };
  static constexpr Par pares[] = {
      {"sans-serif", Generica::SansSerif}, {"serif", Generica::Serif},
      {"monospace", Generica::Monospace},  {"cursive", Generica::Cursive},
      {"fantasy", Generica::Fantasy},      {"system-ui", Generica::SystemUi},
      {"emoji", Generica::Emoji},          {"math", Generica::Math},
      {"ui-sans-serif", Generica::SansSerif}, {"ui-serif", Generica::Serif},
      {"ui-monospace", Generica::Monospace},
  };
  for (const Par& p : pares)
    if (p.nombre == n) return p.g;
  return std::nullopt;
}

// Splits at every comma, quoted or not, which is why `FontStack::parse` scans for itself. Blank
// items are skipped: "a, ,b" gives "a" and "b".
template <class F>
void por_coma(std::string_view css, F&& f) {
  while (!css.empty()) {
    size_t coma = css.find(',');
    std::string_view item = texto::recortar(css.substr(0, coma));
    if (!item.empty()) f(item);
    if (coma == std::string_view::npos) break;
    css.remove_prefix(coma + 1);
  }
}

}  // namespace

FontStack FontStack::parse(std::string_view css) {
  FontStack s;
  auto item = [&](std::string_view it) {
    it = texto::recortar(it);
    // Quotes turn a generic word into a plain name: "serif" in quotes asks for a family called
    // serif.
    bool citado = it.size() >= 2 && (it.front() == '"' || it.front() == '\'') && it.back() == it.front();
    if (citado) {
      it = it.substr(1, it.size() - 2);
      if (!it.empty()) s.familias.push_back({std::string(it), std::nullopt});
    } else if (auto g = generica_de(it)) {
      s.familias.push_back({"", g});
    } else if (!it.empty()) {
      s.familias.push_back({std::string(it), std::nullopt});
    }
  };
  // Commas inside quotes belong to the name.
  char comilla = 0;
  size_t inicio = 0;
  for (size_t i = 0; i < css.size(); ++i) {
    char c = css[i];
    if (comilla) {
      if (c == comilla) comilla = 0;
    } else if (c == '"' || c == '\'') {
      comilla = c;
    } else if (c == ',') {
      item(css.substr(inicio, i - inicio));
      inicio = i + 1;
    }
  }
  // The last item has no comma after it. An empty list arrives here as an empty item and leaves
  // the stack empty.
  item(css.substr(inicio));
  return s;
}

std::vector<hb_feature_t> parse_features(std::string_view css) {
  std::vector<hb_feature_t> v;
  por_coma(css, [&](std::string_view item) {
    hb_feature_t f;
    // The length is passed because the item is a view into the list and has no terminator.
    if (hb_feature_from_string(item.data(), int(item.size()), &f)) v.push_back(f);
  });
  return v;
}

std::vector<hb_variation_t> parse_variations(std::string_view css) {
  std::vector<hb_variation_t> v;
  por_coma(css, [&](std::string_view item) {
    hb_variation_t f;
    if (hb_variation_from_string(item.data(), int(item.size()), &f)) v.push_back(f);
  });
  return v;
}

void StyleBuilder::push(size_t start, size_t end, EstiloParcial estilo) {
  end = std::min(end, texto_.size());
  if (start >= end) return;
  tramos_.push_back({start, end, std::move(estilo)});
}

std::vector<StyleBuilder::Segmento> StyleBuilder::resolver() const {
  std::vector<Segmento> segs;
  if (tramos_.empty()) {
    // Even an empty text gets one segment, [0, 0). Past this point the text has at least one byte,
    // since `push` keeps no empty range.
    segs.push_back({0, texto_.size(), defecto});
    return segs;
  }
  std::vector<size_t> cortes{0, texto_.size()};
  for (const Tramo& t : tramos_) {
    cortes.push_back(t.start);
    cortes.push_back(t.end);
  }
  // For a text of 10 bytes with ranges [0, 4) and [2, 9), the cuts are 0, 2, 4, 9, 10, giving four
  // segments.
  std::sort(cortes.begin(), cortes.end());
  cortes.erase(std::unique(cortes.begin(), cortes.end()), cortes.end());
  for (size_t i = 0; i + 1 < cortes.size(); ++i) {
    Segmento s{cortes[i], cortes[i + 1], defecto};
    for (const Tramo& t : tramos_) {
      // Every range edge is a cut, so a range covers a segment whole or misses it; partial overlap
      // can't occur.
      if (t.start > s.start || t.end < s.end) continue;
      const EstiloParcial& p = t.estilo;
      if (p.size) s.estilo.font_size = *p.size;
      if (p.weight) s.estilo.weight = *p.weight;
      if (p.italic) s.estilo.italic = *p.italic;
      if (p.family) s.estilo.family = *p.family;
      if (p.brush) s.estilo.brush = *p.brush;
      if (p.underline) s.estilo.underline = *p.underline;
      if (p.strikethrough) s.estilo.strikethrough = *p.strikethrough;
    }
    segs.push_back(std::move(s));
  }
  return segs;
}

}  // namespace tessuri_text
