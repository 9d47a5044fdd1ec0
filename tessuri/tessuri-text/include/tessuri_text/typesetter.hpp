#pragma once
// The typesetter of the UI stack: the font set (system fonts plus the four
// embedded ones), the monospace family stack, two layout contexts and a
// two-generation cache of plain layouts. One thread at a time.
//
//   Typesetter ts;
//   Layout l = ts.layout("Hola", 14, 200.0f, 0, 1.2f, false, std::nullopt, 400,
//                        false, false, 0, 0);
//   float w = text_width("etiqueta", 12);   // the thread's MEASURE_TS
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tessuri_hash/hash.hpp"
#include "tessuri_text/fuentes.hpp"
#include "tessuri_text/layout.hpp"
#include "tessuri_text/motor.hpp"
#include "tessuri_text/rico.hpp"

namespace tessuri_text {

// The complete input of one plain layout; floats as their bit patterns, so
// 0.0 and -0.0 are two keys and a NaN matches only the same bits.
struct ShapeKey {
  std::string text;
  uint32_t font_size = 0;
  std::optional<uint32_t> max_width;
  uint8_t alignment = 0;
  uint32_t line_height = 0;
  bool italic = false;
  std::optional<std::string> family;
  uint32_t weight = 0;
  bool underline = false;
  bool strikethrough = false;
  uint32_t letter_spacing = 0;
  uint32_t word_spacing = 0;
  bool wrap_anywhere = false;
  std::string features;
  std::string variations;
  uint32_t width_pct = 0;

  bool operator==(const ShapeKey&) const = default;
  void hash_into(tessuri_hash::FixedHasher& h) const;
};

// Two generations of plain layouts, each with a random seed of its own.
// A miss with a full current generation drops the previous one and starts
// a fresh current one; a hit in the previous generation moves the entry to
// the current one without any capacity test.
struct ShapeCache {
  using Mapa = std::unordered_map<ShapeKey, Layout, tessuri_hash::MapHash<ShapeKey>>;
  Mapa current;
  Mapa previous;
  size_t capacity = 512;
  uint64_t hits = 0;
  uint64_t misses = 0;

  // Counts a hit and returns the stored layout, or returns nothing.
  const Layout* find(const ShapeKey& k);
  // Counts a miss, rotates when full, stores the layout.
  const Layout& insert_miss(ShapeKey k, Layout l);
  // Stores a layout just made under another key that gives the same one,
  // without counting a miss or rotating.
  void insert_also(ShapeKey k, const Layout& l);
  void clear();
};

// "Liberation Mono", or "Liberation Mono, {n}" with n the first of the
// "Nerd Font" families ranked: ending in "Nerd Font Mono", then ending in
// "Nerd Font", then the rest, byte order within a rank.
std::string stack_monospace(const std::vector<std::string>& familias);

class Typesetter {
 public:
  Typesetter();
  // With system fonts off only the embedded fonts exist (for tests).
  explicit Typesetter(OpcionesFuentes opciones);

  Layout layout(std::string_view text, float size, std::optional<float> max_width, uint8_t alignment,
                float line_height, bool italic, std::optional<std::string_view> family, float weight,
                bool underline, bool strikethrough, float letter_spacing, float word_spacing);

  Layout layout_inner(std::string_view text, float size, std::optional<float> max_width,
                      uint8_t alignment, float line_height, bool italic,
                      std::optional<std::string_view> family, float weight, bool underline,
                      bool strikethrough, float letter_spacing, float word_spacing,
                      bool wrap_anywhere, std::string_view features, std::string_view variations,
                      float width_pct);

  // At most `max_lines` lines (none or 0: no limit), cut at the end of line
  // m on a character start with trailing white space dropped; with
  // `ellipsis` the longest cut that still fits in m lines with "…" after it.
  Layout layout_clamped(std::string_view text, float size, std::optional<float> max_width,
                        uint8_t alignment, float line_height, bool italic,
                        std::optional<std::string_view> family, float weight,
                        std::optional<size_t> max_lines, bool ellipsis, bool underline,
                        bool strikethrough, float letter_spacing, float word_spacing,
                        bool wrap_anywhere, std::string_view features, std::string_view variations,
                        float width_pct);

  // The same two, with the layout lent from the cache instead of copied: it
  // stays valid until the next layout call on this typesetter (a miss may
  // drop a cache generation). For callers that only read it at once.
  const Layout& layout_inner_prestado(std::string_view text, float size, std::optional<float> max_width,
                                      uint8_t alignment, float line_height, bool italic,
                                      std::optional<std::string_view> family, float weight, bool underline,
                                      bool strikethrough, float letter_spacing, float word_spacing,
                                      bool wrap_anywhere, std::string_view features,
                                      std::string_view variations, float width_pct);
  const Layout& layout_clamped_prestado(std::string_view text, float size, std::optional<float> max_width,
                                        uint8_t alignment, float line_height, bool italic,
                                        std::optional<std::string_view> family, float weight,
                                        std::optional<size_t> max_lines, bool ellipsis, bool underline,
                                        bool strikethrough, float letter_spacing, float word_spacing,
                                        bool wrap_anywhere, std::string_view features,
                                        std::string_view variations, float width_pct);

  // Rich layouts, built afresh on every call (never cached). A span or run
  // is skipped whole when it is empty or reversed, ends past the text, or
  // has an offset inside a character; later ones win where they overlap.
  // Emoji ranges are set in the emoji family after the spans, so they win
  // over a span's family. No spacing, wrap anywhere, features, variations
  // or font width.
  BrushedLayout layout_spans(std::string_view text, float size, RunBrush default_brush, float weight,
                             float line_height, bool italic, std::optional<std::string_view> family,
                             bool underline, bool strikethrough, std::span<const TextSpan> spans,
                             std::optional<float> max_width, uint8_t alignment);
  // One style over the whole text, recoloured by the runs; lines break only
  // at hard breaks and align within the layout's own width.
  BrushedLayout layout_runs(std::string_view text, float size, RunBrush default_brush,
                            std::span<const BrushedRun> runs, uint8_t alignment, float line_height,
                            float weight, bool underline, bool strikethrough,
                            std::optional<std::string_view> family);

  // Empties both cache generations (counters kept) before the font set may
  // change.
  FontContext& font_context_mut();

  bool hay_familia(std::string_view nombre) const;
  bool hay_fuente_de_emoji() const;
  std::vector<std::string> familias_disponibles() const;

  const std::string& monospace_stack() const { return monospace_stack_; }
  const ShapeCache& shape_cache() const { return shape_cache_; }
  LayoutContext& brushed_context() { return brushed_context_; }
  FontContext& fonts_for_layout() { return font_context_; }

 private:
  Layout construir(const ShapeKey& k);

  FontContext font_context_;
  std::string monospace_stack_;
  LayoutContext plain_context_;
  LayoutContext brushed_context_;
  ShapeCache shape_cache_;
};

// The style a plain layout of these inputs is built with (the miss path of
// `layout_inner`), emoji family ranges included.
StyleBuilder estilo_plano(const ShapeKey& k, const std::string& monospace_stack);

// The style of a rich layout and its brush table: entry 0 is the default
// brush, then one entry per span or run that brings a brush, so the style's
// brush indices name them.
struct EstiloRico {
  StyleBuilder builder;
  std::vector<RunBrush> brushes;
};
// A span's family is used as given: only the whole-text family may become
// the monospace stack.
EstiloRico estilo_spans(std::string_view text, float size, RunBrush default_brush, float weight,
                        float line_height, bool italic, std::optional<std::string_view> family,
                        bool underline, bool strikethrough, std::span<const TextSpan> spans,
                        const std::string& monospace_stack);
EstiloRico estilo_runs(std::string_view text, float size, RunBrush default_brush,
                       std::span<const BrushedRun> runs, float line_height, float weight, bool underline,
                       bool strikethrough, std::optional<std::string_view> family,
                       const std::string& monospace_stack);

struct Color4 {
  float r = 0, g = 0, b = 0, a = 1;
};

// One simple text block; `text` is borrowed.
struct TextBlock {
  std::optional<std::string> family;
  std::optional<float> max_width;
  std::string_view text;
  Color4 color;
  double x = 0, y = 0;  // used only for drawing
  float font_size = 16;
  float line_height = 1.2f;
  bool italic = false;
  uint8_t alignment = 0;
};

Layout layout_block(Typesetter& ts, const TextBlock& b);
// (width, height) of `layout_block`.
std::pair<float, float> measure(Typesetter& ts, const TextBlock& b);
// 0 for the empty text without any layout.
float text_width_with(Typesetter& ts, std::string_view text, float size);
// The same on the calling thread's own typesetter, made on first use; a
// query from inside another on the same thread is a program fault.
float text_width(std::string_view text, float size);

}  // namespace tessuri_text
