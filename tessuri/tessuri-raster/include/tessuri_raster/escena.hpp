#pragma once
// The vector scene: drawing calls append to its encoding, which the
// rasteriser replays and the fingerprint hashes. Scenes are recycled from
// frame to frame with `reset`, which keeps the streams' storage.
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessuri_raster/blob.hpp"
#include "tessuri_raster/codificacion.hpp"
#include "tessuri_raster/estilo.hpp"
#include "tessuri_raster/geometria.hpp"
#include "tessuri_raster/pincel.hpp"

namespace tessuri_raster {

class Scene;

// A glyph drawing in the making: `Scene::draw_glyphs(font)`, its settings,
// then `draw` with the positioned glyphs.
class DrawGlyphs {
 public:
  DrawGlyphs& font_index(uint32_t i) { run_.font_index = i; return *this; }
  DrawGlyphs& font_size(float s) { run_.font_size = s; return *this; }
  DrawGlyphs& transform(const Affine& t) { run_.transform = Transform::from_affine(t); return *this; }
  DrawGlyphs& glyph_transform(std::optional<Affine> t);
  DrawGlyphs& brush_transform(std::optional<Affine> t);
  DrawGlyphs& hint(bool h) { run_.hint = h; return *this; }
  DrawGlyphs& normalized_coords(std::span<const int16_t> coords);
  DrawGlyphs& brush(Brush b) { brush_ = std::move(b); return *this; }

  // Glyphs of any range of `Glyph` values, taken as they come.
  template <class R>
  void draw(const Style& style, R&& glifos) {
    empezar();
    if constexpr (requires { std::size(glifos); }) {
      // Written in place: a loop that cannot reallocate keeps a computed
      // range's state in registers.
      Glyph* out = reservar(std::size(glifos));
      for (const Glyph& g : glifos) *out++ = g;
    } else {
      for (const Glyph& g : glifos) agregar(g);
    }
    terminar(style);
  }

 private:
  friend class Scene;
  DrawGlyphs(Scene& s, const Blob& font);
  void empezar();
  void agregar(const Glyph& g);
  // Room for n more glyphs; the first of them.
  Glyph* reservar(size_t n);
  void terminar(const Style& style);

  Scene& escena_;
  GlyphRun run_;  // built with its font: a default Blob would draw a fresh identifier
  Brush brush_ = Color{};
  std::vector<int16_t> coords_;
};

class Scene {
 public:
  // Empties every stream, keeping the storage.
  void reset();

  // Opens a layer: what is drawn until the matching `pop_layer` is
  // composited with `blend` and `alpha`, inside `clip` under `transform`.
  void push_layer(BlendMode blend, float alpha, const Affine& transform, ShapeRef clip,
                  Fill clip_rule = Fill::NonZero);
  // Opens a layer whose luminance (times alpha) masks what was drawn below
  // it in the enclosing layer, inside `clip`.
  void push_luminance_mask_layer(float alpha, const Affine& transform, ShapeRef clip);
  void pop_layer();

  void fill(Fill rule, const Affine& transform, const Brush& brush,
            std::optional<Affine> brush_transform, ShapeRef shape);
  void stroke(const Stroke& style, const Affine& transform, const Brush& brush,
              std::optional<Affine> brush_transform, ShapeRef shape);
  // A rounded rectangle convolved with a Gaussian of `std_dev`.
  void draw_blurred_rounded_rect(const Affine& transform, const Rect& rect, Color color,
                                 double radius, double std_dev);
  // The image as its own pixel rectangle (0, 0, width, height).
  void draw_image(const Image& image, const Affine& transform);
  DrawGlyphs draw_glyphs(const Blob& font) { return DrawGlyphs(*this, font); }

  // Appends a fragment's encoding, every offset rebased, its transforms
  // premultiplied by `transform` when given.
  void append(const Scene& fragment, std::optional<Affine> transform = std::nullopt);

  const Encoding& encoding() const { return enc_; }
  // One line per stream element, for tests and diagnostics.
  std::string dump() const;

 private:
  friend class DrawGlyphs;
  // Encodes the shape's path under `transform` with `style` (dashed by
  // `discontinuo` when given); false when the shape has no segment and
  // `aunque_vacio` is off (nothing is encoded then).
  bool codificar_path(const Affine& transform, const EncodedStyle& style, ShapeRef shape,
                      bool aunque_vacio, std::optional<Affine> brush_transform,
                      const Stroke* discontinuo);
  void codificar_transform(const Transform& t);
  void codificar_style(const EncodedStyle& s);
  void codificar_brush(const Brush& brush);
  void codificar_brush_transform(const Affine& transform, std::optional<Affine> brush_transform);
  void codificar_segmentos(const std::vector<PathEl>& els);

  Encoding enc_;
  std::optional<Transform> ultimo_transform_;
  std::optional<EncodedStyle> ultimo_style_;
  std::vector<PathEl> tmp_;
  std::vector<PathEl> tmp_discontinuo_;
};

// Inline: it runs once per glyph.
inline void DrawGlyphs::agregar(const Glyph& g) { escena_.enc_.resources.glyphs.push_back(g); }
inline Glyph* DrawGlyphs::reservar(size_t n) {
  auto& v = escena_.enc_.resources.glyphs;
  size_t antes = v.size();
  v.resize(antes + n);
  return v.data() + antes;
}

}  // namespace tessuri_raster
