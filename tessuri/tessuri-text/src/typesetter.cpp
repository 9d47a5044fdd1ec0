/*
 * Turns text and style arguments into shaped layouts, and keeps the plain ones in a cache of two
 * generations so that a repeated request is not shaped again. The arguments are packed into a key,
 * and on a miss the style is rebuilt from that key alone, so whatever affects the result has to be
 * in it. The lending methods return a reference into the cache that a later layout call may drop;
 * their counterparts return a copy. Clamping, block measuring and width queries all take this same
 * path. Asking for the font context to change it empties the cache first.
 */
#include "tessuri_text/typesetter.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "embebidas.hpp"
#include "panico/panico.hpp"
#include "tessuri_text/emoji.hpp"
#include "texto/espacio.hpp"

namespace tessuri_text {

using tessuri_raster::Blob;

namespace {

constexpr std::string_view MONO = "Liberation Mono";
constexpr std::string_view ELIPSIS = "\u2026";

// Floats enter the key as bit patterns, which makes matching exact: 0.0 and -0.0 give two
// different keys although they compare equal as floats.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
float de_bits(uint32_t b) { return std::bit_cast<float>(b); }

// Copies the strings, because the key stays in the cache after the caller's views are gone.
ShapeKey clave(std::string_view text, float size, std::optional<float> max_width, uint8_t alignment,
               float line_height, bool italic, std::optional<std::string_view> family, float weight,
               bool underline, bool strikethrough, float letter_spacing, float word_spacing,
               bool wrap_anywhere, std::string_view features, std::string_view variations, float width_pct) {
  ShapeKey k;
  k.text = std::string(text);
  k.font_size = bits(size);
  if (max_width) k.max_width = bits(*max_width);
  k.alignment = alignment;
  k.line_height = bits(line_height);
  k.italic = italic;
  if (family) k.family = std::string(*family);
  k.weight = bits(weight);
  k.underline = underline;
  k.strikethrough = strikethrough;
  k.letter_spacing = bits(letter_spacing);
  k.word_spacing = bits(word_spacing);
  k.wrap_anywhere = wrap_anywhere;
  k.features = std::string(features);
  k.variations = std::string(variations);
  k.width_pct = bits(width_pct);
  return k;
}

// The start of the character that holds byte `i`.
size_t inicio_de_caracter(std::string_view t, size_t i) {
  while (i > 0 && i < t.size() && (uint8_t(t[i]) & 0xC0) == 0x80) --i;
  // An index at or past the end comes back unchanged and nothing is read there. In "aé" (61 C3 A9)
  // index 2 steps back to 1, while 3 stays 3.
  return i;
}

}  // namespace

// Each string's length goes in before its bytes, so neighbours cannot run together: features "ab"
// with variations "c" feed other data than "a" with "bc". Keys that compare equal must feed
// identical data, or a lookup would miss a stored entry.
void ShapeKey::hash_into(tessuri_hash::FixedHasher& h) const {
  h.write_u64(text.size());
  h.write_bytes(text.data(), text.size());
  h.write_u64(font_size);
  // The flag tells no width from a width of 0.0, whose bits are also 0.
  h.write_u64(max_width.has_value());
  h.write_u64(max_width.value_or(0));
  h.write_u64(alignment);
  h.write_u64(line_height);
  h.write_u64(italic);
  h.write_u64(family.has_value());
  if (family) {
    h.write_u64(family->size());
    h.write_bytes(family->data(), family->size());
  }
  h.write_u64(weight);
  h.write_u64(underline);
  h.write_u64(strikethrough);
  h.write_u64(letter_spacing);
  h.write_u64(word_spacing);
  h.write_u64(wrap_anywhere);
  h.write_u64(features.size());
  h.write_bytes(features.data(), features.size());
  h.write_u64(variations.size());
  h.write_bytes(variations.data(), variations.size());
  h.write_u64(width_pct);
}

// A hit in the older generation moves its entry to the current one, so layouts still in use
// survive the next rotation. Moving the node leaves the layout at its address, and references to
// it stay valid.
const Layout* ShapeCache::find(const ShapeKey& k) {
  if (auto it = current.find(k); it != current.end()) {
    ++hits;
    return &it->second;
  }
  if (auto it = previous.find(k); it != previous.end()) {
    auto nodo = previous.extract(it);
    auto r = current.insert(std::move(nodo));
    ++hits;
    return &r.position->second;
  }
  // A miss is not counted here but in insert_miss, because the caller may still be served by
  // another key.
  return nullptr;
}

// With a capacity of 2 and A and B in current, a miss on C moves both to previous and starts
// current with C alone. What previous held until then is destroyed, along with references lent
// from it. Rotating before inserting keeps the new layout out of the generation that goes next.
const Layout& ShapeCache::insert_miss(ShapeKey k, Layout l) {
  ++misses;
  if (current.size() >= capacity) {
    previous = std::move(current);
    current = Mapa{};  // a fresh seed of its own
  }
  return current.insert_or_assign(std::move(k), std::move(l)).first->second;
}

// Adds a copy without counting it or rotating, so `l` may itself be a reference into the cache and
// stays valid. An entry already in current is kept. This can take current past its capacity, which
// the next miss then settles.
void ShapeCache::insert_also(ShapeKey k, const Layout& l) {
  if (!current.contains(k)) current.emplace(std::move(k), l);
}

// Ends every reference lent so far; the hit and miss counts carry on.
void ShapeCache::clear() {
  current.clear();
  previous.clear();
}

// Puts at most one Nerd Font family after the base one. Given "A Nerd Font" and "B Nerd Font
// Mono", the second wins by rank (0 against 1) despite its name, and the result is "Liberation
// Mono, B Nerd Font Mono".
std::string stack_monospace(const std::vector<std::string>& familias) {
  std::vector<std::string> nerd;
  for (const std::string& f : familias)
    if (f.find("Nerd Font") != std::string::npos) nerd.push_back(f);
  if (nerd.empty()) return std::string(MONO);
  auto rango = [](const std::string& f) {
    if (f.ends_with("Nerd Font Mono")) return 0;
    if (f.ends_with("Nerd Font")) return 1;
    return 2;
  };
  std::stable_sort(nerd.begin(), nerd.end(), [&](const std::string& a, const std::string& b) {
    int ra = rango(a), rb = rango(b);
    // Equal ranks fall back to name order, so the choice does not depend on the order in which
    // families were registered.
    return ra != rb ? ra < rb : a < b;
  });
  return std::string(MONO) + ", " + nerd.front();
}

// The reverse of clave: bits become floats again, and values that ask for nothing special leave
// the builder's defaults alone.
StyleBuilder estilo_plano(const ShapeKey& k, const std::string& monospace_stack) {
  StyleBuilder b(k.text);
  TextStyle& d = b.defecto;
  d.font_size = de_bits(k.font_size);
  d.line_height = de_bits(k.line_height);
  d.weight = de_bits(k.weight);
  if (k.italic) d.italic = true;
  // The key keeps the name as requested; the stack replaces it just here.
  if (k.family) d.family = FontStack::parse(*k.family == MONO ? monospace_stack : *k.family);
  if (k.underline) d.underline = true;
  if (k.strikethrough) d.strikethrough = true;
  // Compared as a float, so -0.0 counts as no spacing too.
  if (de_bits(k.letter_spacing) != 0.0f) d.letter_spacing = de_bits(k.letter_spacing);
  if (de_bits(k.word_spacing) != 0.0f) d.word_spacing = de_bits(k.word_spacing);
  if (k.wrap_anywhere) d.wrap_anywhere = true;
  if (!k.features.empty()) d.features = parse_features(k.features);
  if (!k.variations.empty()) d.variations = parse_variations(k.variations);
  float pct = de_bits(k.width_pct);
  // A percentage becomes a ratio: 75 gives 0.75. Anything within 0.01 of 100 counts as normal
  // width.
  if (std::fabs(pct - 100.0f) > 0.01f) d.width = pct / 100.0f;
  empujar_familia_emoji(b, k.text);
  return b;
}

Typesetter::Typesetter() : Typesetter(OpcionesFuentes{}) {}

// Registers the embedded fonts first and reads the family names last, so the monospace stack is
// chosen with all of them present.
Typesetter::Typesetter(OpcionesFuentes opciones) : font_context_(opciones) {
  FontContext& fc = font_context_;
  auto inter = fc.register_fonts(Blob::from_static(embebidas::inter()));
  if (!inter.empty()) {
    auto& sans = fc.generic_family(Generica::SansSerif);
    // The embedded family goes ahead of those already listed: [A, B] becomes [inter, A, B]. The
    // new list is filled before the assignment because `sans` refers to the very list being
    // copied.
    std::vector<FamilyId> nueva{inter.front()};
    nueva.insert(nueva.end(), sans.begin(), sans.end());
    sans = std::move(nueva);
  }
  auto dejavu = fc.register_fonts(Blob::from_static(embebidas::dejavu_sans()));
  // "Zyyy" is the ISO 15924 code for characters common to several scripts. Appending leaves
  // earlier fallbacks their precedence.
  if (!dejavu.empty()) fc.fallback("Zyyy").push_back(dejavu.front());
  fc.register_fonts(Blob::from_static(embebidas::liberation_mono()));
  fc.register_fonts(Blob::from_static(embebidas::liberation_mono_bold()));
  std::vector<std::string> nombres;
  for (FamilyId f = 0; f < fc.family_count(); ++f) nombres.push_back(fc.family_name(f));
  monospace_stack_ = stack_monospace(nombres);
}

namespace {

// Half a pixel keeps the sums of the line breaker, taken word by word,
// clear of the width whatever their rounding.
constexpr float HOLGURA_DE_UNA_LINEA = 0.5f;

// The layout kept for k, if any, without counting it or moving it.
const Layout* guardado(const ShapeCache& c, const ShapeKey& k) {
  if (auto it = c.current.find(k); it != c.current.end()) return &it->second;
  if (auto it = c.previous.find(k); it != c.previous.end()) return &it->second;
  return nullptr;
}

bool cabe_en_una_linea(const Layout& l, float ancho) {
  // The line count is tested first, so lines()[0] exists when it is read. A right-to-left line is
  // refused because its offset at the start edge depends on the width. For a width of 100, a full
  // width of 99.5 passes and 99.6 does not.
  return l.lines().size() == 1 && !l.lines()[0].rtl && l.full_width() <= ancho - HOLGURA_DE_UNA_LINEA;
}

}  // namespace

// Shapes without looking at the cache; storing the result is the caller's task.
Layout Typesetter::construir(const ShapeKey& k) {
  StyleBuilder b = estilo_plano(k, monospace_stack_);
  std::optional<float> max;
  if (k.max_width) max = de_bits(*k.max_width);
  return plain_context_.build(font_context_, b, max, alineacion_de(k.alignment));
}

// Fixes the remaining options at their neutral values, so it shares cache entries with
// layout_inner calls that pass the same ones.
Layout Typesetter::layout(std::string_view text, float size, std::optional<float> max_width, uint8_t alignment,
                          float line_height, bool italic, std::optional<std::string_view> family, float weight,
                          bool underline, bool strikethrough, float letter_spacing, float word_spacing) {
  return layout_inner(text, size, max_width, alignment, line_height, italic, family, weight, underline,
                      strikethrough, letter_spacing, word_spacing, false, "", "", 100.0f);
}

// Returns a copy of the lent layout, which stays valid whatever later calls do to the cache.
Layout Typesetter::layout_inner(std::string_view text, float size, std::optional<float> max_width,
                                uint8_t alignment, float line_height, bool italic,
                                std::optional<std::string_view> family, float weight, bool underline,
                                bool strikethrough, float letter_spacing, float word_spacing,
                                bool wrap_anywhere, std::string_view features, std::string_view variations,
                                float width_pct) {
  return layout_inner_prestado(text, size, max_width, alignment, line_height, italic, family, weight, underline,
                               strikethrough, letter_spacing, word_spacing, wrap_anywhere, features, variations,
                               width_pct);
}

// Tries the exact key, then the same key without a width, and shapes just when neither serves. The
// reference holds until the next layout call or until the cache is cleared.
const Layout& Typesetter::layout_inner_prestado(std::string_view text, float size, std::optional<float> max_width,
                                                uint8_t alignment, float line_height, bool italic,
                                                std::optional<std::string_view> family, float weight,
                                                bool underline, bool strikethrough, float letter_spacing,
                                                float word_spacing, bool wrap_anywhere, std::string_view features,
                                                std::string_view variations, float width_pct) {
  ShapeKey k = clave(text, size, max_width, alignment, line_height, italic, family, weight, underline,
                     strikethrough, letter_spacing, word_spacing, wrap_anywhere, features, variations, width_pct);
  if (const Layout* l = shape_cache_.find(k)) return *l;
  // A left-to-right text at its start edge that fits on one line, well
  // within the width (no prefix of it can then pass the width), breaks
  // nowhere and sits at offset 0: its layout is the one with no width, and
  // serves any width it fits as well. A node's title is laid out to be
  // measured and again to be painted, at two widths: on a zoom frame, at a
  // new size, this shapes it once instead of twice. Breaking anywhere
  // changes nothing here: it only splits a word wider than its line.
  const bool de_una_linea = k.max_width && alignment == 0;
  const float ancho = k.max_width ? de_bits(*k.max_width) : 0.0f;
  ShapeKey libre;
  if (de_una_linea) {
    libre = k;
    libre.max_width.reset();
    // guardado looks first because a kept layout that is too wide must neither count as a hit nor
    // be moved; find then does both for one that fits. A title 120 wide, laid out at 200 and then
    // asked for at 180, is served here, since 120 <= 179.5. No entry is stored for 180, so asking
    // again takes this route again.
    if (const Layout* l = guardado(shape_cache_, libre); l && cabe_en_una_linea(*l, ancho)) return *shape_cache_.find(libre);
  }
  Layout l = construir(k);
  const Layout& hecho = shape_cache_.insert_miss(std::move(k), std::move(l));
  // Works from `hecho`, since the local layout has been moved into the cache by now.
  if (de_una_linea && cabe_en_una_linea(hecho, ancho)) shape_cache_.insert_also(std::move(libre), hecho);
  return hecho;
}

Layout Typesetter::layout_clamped(std::string_view text, float size, std::optional<float> max_width,
                                  uint8_t alignment, float line_height, bool italic,
                                  std::optional<std::string_view> family, float weight,
                                  std::optional<size_t> max_lines, bool ellipsis, bool underline,
                                  bool strikethrough, float letter_spacing, float word_spacing,
                                  bool wrap_anywhere, std::string_view features, std::string_view variations,
                                  float width_pct) {
  return layout_clamped_prestado(text, size, max_width, alignment, line_height, italic, family, weight, max_lines,
                                 ellipsis, underline, strikethrough, letter_spacing, word_spacing, wrap_anywhere,
                                 features, variations, width_pct);
}

// Lays out the whole text first and shortens it just when it has too many lines. No limit, or a
// limit of 0, leaves it whole.
const Layout& Typesetter::layout_clamped_prestado(std::string_view text, float size, std::optional<float> max_width,
                                                  uint8_t alignment, float line_height, bool italic,
                                                  std::optional<std::string_view> family, float weight,
                                                  std::optional<size_t> max_lines, bool ellipsis, bool underline,
                                                  bool strikethrough, float letter_spacing, float word_spacing,
                                                  bool wrap_anywhere, std::string_view features,
                                                  std::string_view variations, float width_pct) {
  // Each lent layout is read before the next call, which may drop it.
  auto con = [&](std::string_view t) -> const Layout& {
    return layout_inner_prestado(t, size, max_width, alignment, line_height, italic, family, weight, underline,
                                 strikethrough, letter_spacing, word_spacing, wrap_anywhere, features, variations,
                                 width_pct);
  };
  const Layout& entero = con(text);
  if (!max_lines || *max_lines == 0 || entero.lines().size() <= *max_lines) return entero;
  size_t m = *max_lines;
  // The text is cut where the last allowed line ends. The minimum keeps the cut inside the
  // caller's text, and the step back keeps it from splitting a character.
  size_t corte = std::min(entero.lines()[m - 1].text_end, text.size());
  corte = inicio_de_caracter(text, corte);
  // A view of the caller's text and not of the cached layout, so it survives when a later call
  // drops `entero`.
  std::string_view corto = texto::recortar_fin(text.substr(0, corte));
  if (!ellipsis) return con(corto);
  std::string candidato;
  // Each turn drops one character and any white space left at the end, then shapes again: "ab
  // cd…", "ab c…", "ab…". Every turn removes at least one byte, so the loop ends, at worst with
  // the ellipsis alone, returned even if it takes more than m lines. Each candidate gets a cache
  // entry of its own.
  while (true) {
    candidato.assign(corto);
    candidato += ELIPSIS;
    const Layout& l = con(candidato);
    if (corto.empty() || l.lines().size() <= m) return l;
    // An empty `corto` has already returned, so size() - 1 cannot wrap around.
    corto = texto::recortar_fin(corto.substr(0, inicio_de_caracter(corto, corto.size() - 1)));
  }
}

// The key says nothing about which fonts are registered, so layouts made before a font change
// would still match after it. The cache is emptied once per call: ask again for each change
// instead of holding the reference across layouts.
FontContext& Typesetter::font_context_mut() {
  shape_cache_.clear();
  return font_context_;
}

bool Typesetter::hay_familia(std::string_view nombre) const {
  return font_context_.family_id(nombre).has_value();
}

bool Typesetter::hay_fuente_de_emoji() const {
  return !font_context_.generic_family(Generica::Emoji).empty();
}

std::vector<std::string> Typesetter::familias_disponibles() const {
  std::vector<std::string> v;
  for (FamilyId f = 0; f < font_context_.family_count(); ++f) v.push_back(font_context_.family_name(f));
  std::sort(v.begin(), v.end());
  // unique drops just neighbouring repeats, hence the sort before it.
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

namespace {
// The block's layout lent from the cache (valid until the next layout call).
const Layout& bloque_prestado(Typesetter& ts, const TextBlock& b) {
  // A view into the block's own string, enough for the call since the key makes its copy.
  std::optional<std::string_view> fam;
  if (b.family) fam = *b.family;
  return ts.layout_inner_prestado(b.text, b.font_size, b.max_width, b.alignment, b.line_height, b.italic, fam,
                                  400.0f, false, false, 0.0f, 0.0f, false, "", "", 100.0f);
}
}  // namespace

Layout layout_block(Typesetter& ts, const TextBlock& b) { return bloque_prestado(ts, b); }

// Reads both figures from the lent layout before any other call can drop it, and so avoids the
// copy that layout_block makes.
std::pair<float, float> measure(Typesetter& ts, const TextBlock& b) {
  const Layout& l = bloque_prestado(ts, b);
  return {l.width(), l.height()};
}

// Without a width and at alignment 0, this uses the same free key that layout_inner_prestado looks
// up for bounded text. A text measured here is not shaped again when laid out in the same style at
// a width it fits.
float text_width_with(Typesetter& ts, std::string_view text, float size) {
  if (text.empty()) return 0.0f;
  return ts.layout_inner_prestado(text, size, std::nullopt, 0, 1.2f, false, std::nullopt, 400.0f, false, false, 0.0f,
                         0.0f, false, "", "", 100.0f)
      .width();
}

namespace {

struct Celda {
  std::unique_ptr<Typesetter> ts;
  bool prestado = false;
};
// One per thread, so width queries need no lock.
thread_local Celda MEASURE_TS;

}  // namespace

float text_width(std::string_view text, float size) {
  if (text.empty()) return 0.0f;
  Celda& c = MEASURE_TS;
  // An inner query could rotate the cache while the outer one still reads its lent layout, so
  // nesting stops with a panic.
  if (c.prestado) panico::panic("MEASURE_TS: consulta de ancho dentro de otra en el mismo hilo");
  c.prestado = true;
  // Created on the thread's first non-empty query, since building one registers fonts; later
  // queries reuse it and its cache.
  if (!c.ts) c.ts = std::make_unique<Typesetter>();
  float w = text_width_with(*c.ts, text, size);
  c.prestado = false;
  return w;
}

}  // namespace tessuri_text
