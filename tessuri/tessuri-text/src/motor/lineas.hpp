#pragma once
// The line steps of a text's layout, after its analysis and shaping have
// filled the scratch: greedy lines, their metrics, then each line aligned
// and emitted as glyph runs in visual order.
#include <optional>
#include <string_view>
#include <vector>

#include "motor/armado.hpp"
#include "motor/escritorio.hpp"
#include "tessuri_text/motor.hpp"

namespace tessuri_text::motor {

// The graphemes [g0, g1): a line, or a run of one.
struct Tramo {
  uint32_t g0, g1;
};

// What the line steps read of one text's pass.
struct Composicion {
  Escritorio& e;                                    // graphemes, items and glyphs of the shaped text
  const std::vector<StyleBuilder::Segmento>& segs;  // its style segments, in byte order
  std::string_view t;                               // the text
  const fuentes::Coleccion& col;                    // for a face of last resort
  bool rtl;                                         // the paragraph's direction
  fuentes::Cara* cara_texto_vacio;                  // the face of an empty text's line, if any
};

// The widest line without and with its trailing white space, and the sum
// of the line heights.
struct Extension {
  float ancho = 0, ancho_lleno = 0, alto = 0;
};

// Greedy lines: a segment between two break opportunities goes to the next
// line when it does not fit after what the line holds (trailing white space
// hangs); under overflow-wrap anywhere a segment wider than an empty line
// is cut between graphemes; a hard break always ends its line.
std::vector<Tramo> romper_lineas(const std::vector<Grafema>& gs, const std::vector<StyleBuilder::Segmento>& segs,
                                 std::optional<float> max);
// Every line measured before any is placed: the alignment width may be the
// widest line.
Extension medir_lineas(const Composicion& comp, const std::vector<Tramo>& tramos, std::vector<Line>& lines);
// The line's offset in the alignment width `ancho`; a justified line
// spreads its free space over its spaces' `extra` instead.
void alinear_linea(std::vector<Grafema>& gs, Line& l, const Tramo& tr, float ancho, Alineacion al, bool ultima);
// The line's runs in visual order: graphemes of one item make a run, then
// the runs are reordered by their bidi levels.
void orden_visual(const std::vector<Grafema>& gs, const Tramo& tr, std::vector<Tramo>& tramos);
// One glyph run per run of `visuales`, from the line's offset: its glyphs
// (justification after a cluster's last glyph) and its clusters in visual
// order.
void emitir_runs(const Composicion& comp, Line& l, const std::vector<Tramo>& visuales, ArmadoLayout& arm);

}  // namespace tessuri_text::motor
