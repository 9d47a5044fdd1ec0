#pragma once
// The layout engine: a reusable context (break iterators, shaping buffer and
// scratch vectors live here between calls) that turns a styled text into a
// `Layout`: items by bidi level, script, style and font coverage; shaping
// with HarfBuzz; greedy line breaking at ICU line breaks (at grapheme
// boundaries too under overflow-wrap anywhere); alignment. Metrics are at
// scale 1.0 with line height, ascent, descent and baseline offset rounded
// to whole units.
//
//   LayoutContext lc;
//   StyleBuilder b(texto); ...
//   Layout l = lc.build(fonts, b, 300.0f, Alineacion::Centro);
#include <cstdint>
#include <memory>
#include <optional>

#include "tessuri_text/estilo.hpp"
#include "tessuri_text/fuentes.hpp"
#include "tessuri_text/layout.hpp"

namespace tessuri_text {

// The one-byte alignment code: 0 start, 1 centre, 2 end, 3 justify; any
// other value aligns at the start.
enum class Alineacion : uint8_t { Inicio = 0, Centro = 1, Fin = 2, Justificado = 3 };
Alineacion alineacion_de(uint8_t codigo);

namespace motor {
struct Escritorio;
}

class LayoutContext {
 public:
  LayoutContext();
  ~LayoutContext();
  LayoutContext(LayoutContext&&) noexcept;
  LayoutContext& operator=(LayoutContext&&) noexcept;

  // Lines break at `max_width` when given, otherwise at hard breaks only;
  // the alignment width is `max_width` when given, else the layout's width.
  Layout build(FontContext& fonts, const StyleBuilder& estilo, std::optional<float> max_width,
               Alineacion alineacion);

 private:
  std::unique_ptr<motor::Escritorio> e_;
};

}  // namespace tessuri_text
