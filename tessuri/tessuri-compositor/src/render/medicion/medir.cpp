// The text measure of layout leaves.
#include "tessuri_compositor/render/medicion.hpp"

namespace tessuri_compositor::render::medicion {

using tessuri_layout::motor::Disponible;

std::pair<float, float> measure_text_node(tessuri_text::Typesetter& ts, const TextMeasure& m,
                                          std::optional<float> known_width, Disponible available_width) {
  // Stays empty for no_wrap and for an available width that is neither definite nor min-content,
  // which leaves the text unbroken by width.
  std::optional<float> limite;
  if (!m.no_wrap) {
    // The extra unit is slack for rounding: text 99.6 wide given a known width of 99 gets a limit
    // of 100 and still fits.
    if (known_width) limite = *known_width + 1.0f;
    else if (available_width.tipo == Disponible::Tipo::Definite) limite = available_width.valor;
    else if (available_width.tipo == Disponible::Tipo::MinContent) limite = 0.0f;
  }
  std::optional<std::string_view> familia;
  if (m.family) familia = *m.family;
  auto resultado = [&](const auto& l) {
    return std::pair{limite ? l.width() : l.full_width(), l.height()};
  };
  // Spanned text is laid out without the line cap, ellipsis or spacing fields, which count only on
  // the plain path below. The brush is a filler, as only width and height are read.
  if (m.spans && !m.spans->empty()) {
    auto l = ts.layout_spans(m.text, m.size, tessuri_text::RunBrush{0, 0, 0, 1}, m.weight, m.line_height,
                             m.italic, familia, m.underline, m.strikethrough, *m.spans, limite, m.alignment);
    return resultado(l);
  }
  std::optional<size_t> lineas;
  if (m.max_lines) lineas = size_t(*m.max_lines);
  const tessuri_text::Layout& l = ts.layout_clamped_prestado(
      m.text, m.size, limite, m.alignment, m.line_height, m.italic, familia, m.weight, lineas, m.ellipsis,
      m.underline, m.strikethrough, m.letter_spacing, m.word_spacing, m.break_anywhere, m.font_features,
      m.font_variations, m.font_width);
  return resultado(l);
}

tessuri_layout::motor::Size<float> MedidaTexto::operator()(const tessuri_layout::motor::Peticion& p) const {
  auto it = medidas.find(p.nodo);
  // Nodes without a text entry take no room. Only the widths of the request are used; the height
  // follows from the text.
  if (it == medidas.end()) return {0, 0};
  auto [w, h] = measure_text_node(ts, it->second, p.conocido.width, p.disponible.width);
  return {w, h};
}

}  // namespace tessuri_compositor::render::medicion
