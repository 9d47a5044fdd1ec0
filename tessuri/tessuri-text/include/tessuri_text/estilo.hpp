#pragma once
// The style of a text to lay out: one whole-text style and, over byte ranges,
// partial styles that override it (later pushes win where they overlap).
//
//   StyleBuilder b(texto);
//   b.defecto.font_size = 14;
//   b.defecto.family = FontStack::parse("Inter, sans-serif");
//   b.push(3, 8, {.weight = 700});
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <hb.h>

namespace tessuri_text {

// The generic families of CSS that the font collection keeps editable lists for.
enum class Generica : uint8_t { SansSerif, Serif, Monospace, Cursive, Fantasy, SystemUi, Emoji, Math };
inline constexpr size_t N_GENERICAS = 8;

struct NombreFamilia {
  std::string nombre;                // empty for a generic family
  std::optional<Generica> generica;  // set for a generic family
  bool operator==(const NombreFamilia&) const = default;
};

// A CSS family list.
struct FontStack {
  std::vector<NombreFamilia> familias;
  // Split at commas; each item trimmed of white space and of one pair of
  // quotes; unquoted generic keywords ("sans-serif", "emoji", ...) become
  // generic families; empty items are dropped.
  static FontStack parse(std::string_view css);
  static FontStack de(Generica g) { return FontStack{{NombreFamilia{"", g}}}; }
  bool operator==(const FontStack&) const = default;
};

struct TextStyle {
  float font_size = 16.0f;
  float line_height = 1.2f;  // relative to the font size
  float weight = 400.0f;
  bool italic = false;
  float width = 1.0f;        // font stretch, 1 = normal
  FontStack family = FontStack::de(Generica::SansSerif);
  bool underline = false;
  bool strikethrough = false;
  float letter_spacing = 0.0f;
  float word_spacing = 0.0f;
  bool wrap_anywhere = false;  // overflow-wrap: anywhere
  std::vector<hb_feature_t> features;
  std::vector<hb_variation_t> variations;
  uint32_t brush = 0;  // an index the caller gives meaning to
};

// Overrides over a byte range; absent fields keep what lies beneath.
struct EstiloParcial {
  std::optional<float> size;
  std::optional<float> weight;
  std::optional<bool> italic;
  std::optional<FontStack> family;
  std::optional<uint32_t> brush;
  std::optional<bool> underline;
  std::optional<bool> strikethrough;
};

// CSS font-feature-settings and font-variation-settings texts: split at
// commas, each item read by HarfBuzz; items it cannot read are dropped.
std::vector<hb_feature_t> parse_features(std::string_view css);
std::vector<hb_variation_t> parse_variations(std::string_view css);

class StyleBuilder {
 public:
  explicit StyleBuilder(std::string_view texto) : texto_(texto) {}

  TextStyle defecto;

  struct Tramo {
    size_t start;
    size_t end;
    EstiloParcial estilo;
  };
  // Ranges are clamped to the text; an empty range does nothing.
  void push(size_t start, size_t end, EstiloParcial estilo);

  std::string_view texto() const { return texto_; }
  const std::vector<Tramo>& tramos() const { return tramos_; }

  // The text cut into maximal byte ranges of one resolved style, in order.
  struct Segmento {
    size_t start;
    size_t end;
    TextStyle estilo;
  };
  std::vector<Segmento> resolver() const;

 private:
  std::string_view texto_;
  std::vector<Tramo> tramos_;
};

}  // namespace tessuri_text
