// Rich layouts: spans and brushed runs on the brushed layout context.
#include <string_view>

#include "tessuri_text/emoji.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_text {

namespace {

// Compared with the whole family string, so only an exact match swaps in the caller's monospace
// stack; a list that merely contains this name is parsed as it stands.
constexpr std::string_view MONO = "Liberation Mono";

// A byte offset where a character starts (or the end of the text). A style
// boundary anywhere else would split a character between two runs.
bool en_frontera(std::string_view t, uint64_t i) {
  // The end is tested first, so t[i] is read only inside the text. A UTF-8 continuation byte has
  // the form 10xxxxxx: in "é" (C3 A9) offset 0 passes, offset 1 fails since A9 & C0 gives 80, and
  // offset 2 passes as the end.
  return i == t.size() || (i < t.size() && (uint8_t(t[i]) & 0xC0) != 0x80);
}

// Offsets stay 64-bit until they are checked here, so the casts to size_t before a push lose
// nothing. Empty and reversed ranges fail too.
bool rango_valido(std::string_view t, uint64_t start, uint64_t end) {
  return start < end && end <= t.size() && en_frontera(t, start) && en_frontera(t, end);
}

FontStack familia_entera(std::string_view familia, const std::string& monospace_stack) {
  return FontStack::parse(familia == MONO ? std::string_view(monospace_stack) : familia);
}

// The whole-text properties both kinds share.
TextStyle base(float size, float line_height, float weight, bool underline, bool strikethrough) {
  TextStyle d;
  d.font_size = size;
  d.line_height = line_height;
  d.weight = weight;
  // Slot 0 of the brush list; both callers put the default brush there before any other.
  d.brush = 0;
  if (underline) d.underline = true;
  if (strikethrough) d.strikethrough = true;
  return d;
}

}  // namespace

// Sets the whole-text defaults first, then pushes one partial style per valid span, holding just
// the properties the span sets. The builder and the brush list must stay together, since styles
// refer to brushes by index.
EstiloRico estilo_spans(std::string_view text, float size, RunBrush default_brush, float weight,
                        float line_height, bool italic, std::optional<std::string_view> family,
                        bool underline, bool strikethrough, std::span<const TextSpan> spans,
                        const std::string& monospace_stack) {
  EstiloRico r{StyleBuilder(text), {default_brush}};
  TextStyle& d = r.builder.defecto;
  d = base(size, line_height, weight, underline, strikethrough);
  if (italic) d.italic = true;
  if (family) d.family = familia_entera(*family, monospace_stack);
  for (const TextSpan& s : spans) {
    // A bad range drops that span alone, before its brush is stored; the others still apply.
    if (!rango_valido(text, s.start, s.end)) continue;
    EstiloParcial p;
    p.size = s.size;
    p.weight = s.weight;
    p.italic = s.italic;
    // Parsed as given: the monospace stack replaces the whole-text family, not a span's.
    if (s.family) p.family = FontStack::parse(*s.family);
    if (s.brush) {
      // The index is read before the push: with just the default stored, the first brushed span
      // gets 1. A span without a brush adds no slot.
      p.brush = uint32_t(r.brushes.size());
      r.brushes.push_back(*s.brush);
    }
    p.underline = s.underline;
    p.strikethrough = s.strikethrough;
    r.builder.push(size_t(s.start), size_t(s.end), std::move(p));
  }
  empujar_familia_emoji(r.builder, text);
  return r;
}

// Takes a brush and a range from each run, and gives each valid run its own slot even when two
// brushes are equal.
EstiloRico estilo_runs(std::string_view text, float size, RunBrush default_brush,
                       std::span<const BrushedRun> runs, float line_height, float weight, bool underline,
                       bool strikethrough, std::optional<std::string_view> family,
                       const std::string& monospace_stack) {
  EstiloRico r{StyleBuilder(text), {default_brush}};
  TextStyle& d = r.builder.defecto;
  d = base(size, line_height, weight, underline, strikethrough);
  if (family) d.family = familia_entera(*family, monospace_stack);
  // An upper bound, as skipped runs add nothing: three runs with one invalid reserve 4 slots and
  // fill 3.
  r.brushes.reserve(runs.size() + 1);
  for (const BrushedRun& run : runs) {
    if (!rango_valido(text, run.start, run.end)) continue;
    EstiloParcial p;
    p.brush = uint32_t(r.brushes.size());
    r.brushes.push_back(run.brush);
    r.builder.push(size_t(run.start), size_t(run.end), std::move(p));
  }
  empujar_familia_emoji(r.builder, text);
  return r;
}

// Goes straight to the brushed context, past the shape cache, so each call shapes the text again.
BrushedLayout Typesetter::layout_spans(std::string_view text, float size, RunBrush default_brush, float weight,
                                       float line_height, bool italic, std::optional<std::string_view> family,
                                       bool underline, bool strikethrough, std::span<const TextSpan> spans,
                                       std::optional<float> max_width, uint8_t alignment) {
  EstiloRico e = estilo_spans(text, size, default_brush, weight, line_height, italic, family, underline,
                              strikethrough, spans, monospace_stack());
  Layout l = brushed_context_.build(font_context_, e.builder, max_width, alineacion_de(alignment));
  return BrushedLayout(std::move(l), std::move(e.brushes));
}

BrushedLayout Typesetter::layout_runs(std::string_view text, float size, RunBrush default_brush,
                                      std::span<const BrushedRun> runs, uint8_t alignment, float line_height,
                                      float weight, bool underline, bool strikethrough,
                                      std::optional<std::string_view> family) {
  EstiloRico e = estilo_runs(text, size, default_brush, runs, line_height, weight, underline, strikethrough,
                             family, monospace_stack());
  // With no maximum width, lines end just at hard breaks.
  Layout l = brushed_context_.build(font_context_, e.builder, std::nullopt, alineacion_de(alignment));
  return BrushedLayout(std::move(l), std::move(e.brushes));
}

}  // namespace tessuri_text
