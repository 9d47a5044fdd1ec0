#pragma once
// Fingerprints of an encoded scene: one of the whole scene, one per stream,
// and the path coordinates for comparing two scenes point by point. Every
// value is fed as one u64 unit; floats by their bit patterns, so 0.0 and
// -0.0 differ. Equal scenes give equal values within one run.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tessuri_raster/codificacion.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_hash/hash.hpp"

namespace tessuri_raster::huella {

// Always present.
std::optional<uint64_t> huella_escena(const Scene& scene);
// "path_tags", "path_data", "draw_tags", "draw_data", "transforms",
// "resources", in that order. The streams are fed without their counts;
// the resources as in the whole-scene fingerprint.
std::array<std::pair<std::string_view, uint64_t>, 6> huella_por_tramo(const Scene& scene);
// The path-data words read as floats.
std::vector<float> coords_de_paths(const Scene& scene);

template <class H>
void hash_transform(const Transform& t, H& h) {
  for (float f : t.matrix) h.write_u64(std::bit_cast<uint32_t>(f));
  for (float f : t.translation) h.write_u64(std::bit_cast<uint32_t>(f));
}

template <class H>
void hash_style(const Style& s, H& h) {
  if (const Fill* f = std::get_if<Fill>(&s)) {
    h.write_u64(0);
    h.write_u64(uint8_t(*f));
    return;
  }
  const Stroke& k = std::get<Stroke>(s);
  h.write_u64(1);
  h.write_u64(std::bit_cast<uint64_t>(k.width));
  h.write_u64(uint8_t(k.join));
  h.write_u64(std::bit_cast<uint64_t>(k.miter_limit));
  h.write_u64(uint8_t(k.start_cap));
  h.write_u64(uint8_t(k.end_cap));
  h.write_u64(k.dash_pattern.size());
  for (double d : k.dash_pattern) h.write_u64(std::bit_cast<uint64_t>(d));
  h.write_u64(std::bit_cast<uint64_t>(k.dash_offset));
}

template <class H>
void hash_resources(const Resources& r, H& h) {
  auto f32 = [&](float f) { h.write_u64(std::bit_cast<uint32_t>(f)); };
  h.write_u64(r.patches.size());
  for (const Patch& p : r.patches) {
    h.write_u64(uint8_t(p.kind));
    switch (p.kind) {
      case Patch::Kind::Ramp:
        h.write_u64(p.draw_data_offset);
        h.write_u64(p.stops_start);
        h.write_u64(p.stops_end);
        h.write_u64(uint8_t(p.extend));
        break;
      case Patch::Kind::GlyphRun:
        h.write_u64(p.glyph_run);
        break;
      case Patch::Kind::Image:
        h.write_u64(p.draw_data_offset);
        h.write_u64(p.image.data.id());
        h.write_u64(uint8_t(p.image.format));
        h.write_u64(uint8_t(p.image.alpha_type));
        h.write_u64(p.image.width);
        h.write_u64(p.image.height);
        break;
    }
  }
  // A stop is its offset and four components, a glyph its id, x and y:
  // plain runs of 32-bit words in memory, fed word by word.
  static_assert(sizeof(ColorStop) == 20 && sizeof(Glyph) == 12);
  h.write_u64(r.color_stops.size());
  if constexpr (requires { h.write_each((const uint32_t*)nullptr, size_t{0}); }) {
    h.write_each(reinterpret_cast<const uint32_t*>(r.color_stops.data()), r.color_stops.size() * 5);
  } else {
    for (const ColorStop& s : r.color_stops) {
      f32(s.offset);
      f32(s.color.r);
      f32(s.color.g);
      f32(s.color.b);
      f32(s.color.a);
    }
  }
  h.write_u64(r.glyphs.size());
  if constexpr (requires { h.write_each((const uint32_t*)nullptr, size_t{0}); }) {
    h.write_each(reinterpret_cast<const uint32_t*>(r.glyphs.data()), r.glyphs.size() * 3);
  } else {
    for (const Glyph& g : r.glyphs) {
      h.write_u64(g.id);
      f32(g.x);
      f32(g.y);
    }
  }
  h.write_u64(r.glyph_runs.size());
  for (const GlyphRun& g : r.glyph_runs) {
    h.write_u64(g.font.id());
    h.write_u64(g.font_index);
    hash_transform(g.transform, h);
    for (const auto* t : {&g.glyph_transform, &g.brush_transform}) {
      if (*t) {
        h.write_u64(1);
        hash_transform(**t, h);
      } else {
        h.write_u64(0);
      }
    }
    f32(g.font_size);
    h.write_u64(g.hint ? 1 : 0);
    h.write_u64(g.normalized_coords_start);
    h.write_u64(g.normalized_coords_end);
    hash_style(g.style, h);
    h.write_u64(g.glyphs_start);
    h.write_u64(g.glyphs_end);
    const StreamOffsets& s = g.stream_offsets;
    for (uint32_t v : {s.path_tags, s.path_data, s.draw_tags, s.draw_data, s.transforms, s.styles})
      h.write_u64(v);
  }
  h.write_u64(r.normalized_coords.size());
  for (int16_t c : r.normalized_coords) h.write_u64(uint64_t(int64_t(c)));
}

}  // namespace tessuri_raster::huella
