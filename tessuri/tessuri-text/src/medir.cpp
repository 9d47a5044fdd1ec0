/*
 * Measures a text request by laying it out in full and keeping just the visible width, full width
 * and height. Requests with spans and those without take different layout calls, whose results are
 * reduced the same way.
 */
#include "tessuri_text/medir.hpp"

#include <vector>

namespace tessuri_text::medir {

namespace {

using tessuri_wire_escena::texto::PeticionTextoWire;
using tessuri_wire_escena::texto::RangoWire;

TextSpan span_de(const RangoWire& w) {
  TextSpan s;
  s.start = w.start;
  s.end = w.end;
  s.size = w.size;
  s.weight = w.weight;
  s.italic = w.italic;
  s.family = w.family;
  s.underline = w.underline;
  s.strikethrough = w.strikethrough;
  return s;
}

template <class L>
Medida de(const L& l) {
  return {l.width(), l.full_width(), l.height()};
}

}  // namespace

Medida medir_peticion(Typesetter& ts, std::string_view text, const PeticionTextoWire& p,
                      std::optional<float> max_width) {
  std::optional<std::string_view> familia;
  // A view into the request's own string, which must stay alive through the layout call.
  if (p.family) familia = *p.family;
  // This path passes no line limit, ellipsis, spacing, features or variations, so those fields do
  // not affect the size when spans are present. The brush merely fills its argument; no colour is
  // returned.
  if (!p.spans.empty()) {
    std::vector<TextSpan> spans;
    spans.reserve(p.spans.size());
    for (const RangoWire& w : p.spans) spans.push_back(span_de(w));
    return de(ts.layout_spans(text, p.size, RunBrush{0, 0, 0, 1}, p.weight, p.line_height, p.italic, familia,
                              p.underline, p.strikethrough, spans, max_width, p.align));
  }
  std::optional<size_t> max_lines;
  if (p.max_lines) max_lines = *p.max_lines;
  return de(ts.layout_clamped_prestado(text, p.size, max_width, p.align, p.line_height, p.italic, familia, p.weight,
                              max_lines, p.ellipsis, p.underline, p.strikethrough, p.letter_spacing,
                              p.word_spacing, p.wrap_anywhere, p.features, p.variations, p.width));
}

}  // namespace tessuri_text::medir
