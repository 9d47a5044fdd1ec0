// The readable dump of an encoding: one line per stream element.
#include <bit>
#include <fmt/format.h>

#include "tessuri_raster/escena.hpp"

namespace tessuri_raster {
namespace {

// Reads a stream word back as the float whose bits it holds.
float f(uint32_t w) { return std::bit_cast<float>(w); }

std::string tag_de_path(uint8_t t) {
  // Tags that are not segments are matched by their whole value first; what remains is a segment
  // type with marks added.
  switch (t) {
    case path_tag::PATH: return "PATH";
    case path_tag::TRANSFORM: return "TRANSFORM";
    case path_tag::STYLE: return "STYLE";
    default: break;
  }
  // Indexed by the masked segment type, so the order of the names must follow the tag values. The
  // last line of a closed subpath reads "LINE_TO SUBPATH_END CLOSED".
  static constexpr const char* seg[] = {"?", "LINE_TO", "QUAD_TO", "CUBIC_TO"};
  std::string s = seg[t & path_tag::SEGMENT_MASK];
  if (t & path_tag::SUBPATH_END) s += " SUBPATH_END";
  if (t & path_tag::CLOSED) s += " CLOSED";
  return s;
}

const char* nombre_draw_tag(uint32_t t) {
  switch (t) {
    case draw_tag::NOP: return "NOP";
    case draw_tag::COLOR: return "COLOR";
    case draw_tag::LINEAR: return "LINEAR";
    case draw_tag::RADIAL: return "RADIAL";
    case draw_tag::SWEEP: return "SWEEP";
    case draw_tag::IMAGE: return "IMAGE";
    case draw_tag::BLUR_RECT: return "BLUR_RECT";
    case draw_tag::BEGIN_CLIP: return "BEGIN_CLIP";
    case draw_tag::END_CLIP: return "END_CLIP";
  }
  // An unknown tag still gets its line, so the indices in the dump have no gaps.
  return "?";
}

const char* nombre(Cap c) {
  static constexpr const char* n[] = {"butt", "square", "round"};
  // The remainder keeps an out-of-range value inside the table, so 3 prints as "butt". The names
  // must stay in the order of the enum, here and in the two tables below.
  return n[uint8_t(c) % 3];
}
const char* nombre(Join j) {
  static constexpr const char* n[] = {"bevel", "miter", "round"};
  return n[uint8_t(j) % 3];
}
const char* nombre(Extend e) {
  static constexpr const char* n[] = {"pad", "repeat", "reflect"};
  return n[uint8_t(e) % 3];
}
// Anything other than EvenOdd prints as "nonzero".
const char* nombre(Fill r) { return r == Fill::EvenOdd ? "evenodd" : "nonzero"; }

std::string texto(const Transform& t) {
  // The four matrix values come first, then the translation.
  return fmt::format("[{} {} {} {} {} {}]", t.matrix[0], t.matrix[1], t.matrix[2], t.matrix[3],
                     t.translation[0], t.translation[1]);
}

std::string texto(const Style& s) {
  if (const Fill* r = std::get_if<Fill>(&s)) return fmt::format("fill {}", nombre(*r));
  // A style that is not a Fill must hold a Stroke; `std::get` throws otherwise.
  const Stroke& k = std::get<Stroke>(s);
  return fmt::format("stroke width {} join {} miter {} caps {}/{} dashes [{}] offset {}", k.width,
                     nombre(k.join), k.miter_limit, nombre(k.start_cap), nombre(k.end_cap),
                     fmt::join(k.dash_pattern, " "), k.dash_offset);
}

}  // namespace

// Prints the streams one after another and changes nothing in the scene. Each line carries the
// element's index, so the ranges and offsets shown by patches and glyph runs can be looked up
// among the other lines.
std::string Scene::dump() const {
  const Encoding& e = enc_;
  std::string o;
  auto linea = [&](std::string s) {
    o += s;
    o += '\n';
  };
  for (size_t i = 0; i < e.path_tags.size(); ++i)
    linea(fmt::format("path_tags[{}] = {}", i, tag_de_path(e.path_tags[i])));
  // One float per line; a point takes two lines, x and then y.
  for (size_t i = 0; i < e.path_data.size(); ++i)
    linea(fmt::format("path_data[{}] = {}", i, f(e.path_data[i])));
  for (size_t i = 0; i < e.draw_tags.size(); ++i)
    linea(fmt::format("draw_tags[{}] = {}", i, nombre_draw_tag(e.draw_tags[i])));
  // Draw words mix floats with packed integers and the dump does not track which is which, so both
  // readings are shown. A full colour channel is 0x3f800000, or 1.0 as a float; a packed blend
  // word such as 0x00000302 makes sense only in hex.
  for (size_t i = 0; i < e.draw_data.size(); ++i)
    linea(fmt::format("draw_data[{}] = {:#010x} ({})", i, e.draw_data[i], f(e.draw_data[i])));
  for (size_t i = 0; i < e.transforms.size(); ++i)
    linea(fmt::format("transforms[{}] = {}", i, texto(e.transforms[i])));
  for (size_t i = 0; i < e.styles.size(); ++i) {
    const EncodedStyle& s = e.styles[i];
    // No dashes are printed here, since they are already cut into the path data; a glyph run's
    // style does list its pattern.
    if (s.es_stroke())
      linea(fmt::format("styles[{}] = stroke width {} join {} miter {} caps {}/{}", i, s.width(),
                        nombre(s.join()), s.miter_limit(), nombre(s.start_cap()), nombre(s.end_cap())));
    else
      linea(fmt::format("styles[{}] = fill {}", i, nombre(s.fill())));
  }
  const Resources& r = e.resources;
  for (size_t i = 0; i < r.patches.size(); ++i) {
    const Patch& p = r.patches[i];
    // Only the fields that belong to the patch's kind are printed.
    switch (p.kind) {
      case Patch::Kind::Ramp:
        linea(fmt::format("patches[{}] = ramp draw_data {} stops {}..{} extend {}", i,
                          p.draw_data_offset, p.stops_start, p.stops_end, nombre(p.extend)));
        break;
      case Patch::Kind::GlyphRun:
        linea(fmt::format("patches[{}] = glyph_run {}", i, p.glyph_run));
        break;
      case Patch::Kind::Image:
        // The image data shows as its identifier, not its bytes. Format and alpha type are cast so
        // that they print as numbers.
        linea(fmt::format("patches[{}] = image draw_data {} data {} format {} alpha {} {}x{}", i,
                          p.draw_data_offset, p.image.data.id(), uint8_t(p.image.format),
                          uint8_t(p.image.alpha_type), p.image.width, p.image.height));
        break;
    }
  }
  for (size_t i = 0; i < r.color_stops.size(); ++i) {
    const ColorStop& s = r.color_stops[i];
    linea(fmt::format("color_stops[{}] = {} ({} {} {} {})", i, s.offset, s.color.r, s.color.g,
                      s.color.b, s.color.a));
  }
  for (size_t i = 0; i < r.glyphs.size(); ++i)
    linea(fmt::format("glyphs[{}] = {} ({}, {})", i, r.glyphs[i].id, r.glyphs[i].x, r.glyphs[i].y));
  for (size_t i = 0; i < r.glyph_runs.size(); ++i) {
    const GlyphRun& g = r.glyph_runs[i];
    const StreamOffsets& s = g.stream_offsets;
    // The six offsets at the end follow the order of the stream sections above: path tags, path
    // data, draw tags, draw data, transforms, styles. Transforms that were not set print as
    // "none".
    linea(fmt::format(
        "glyph_runs[{}] = font {} index {} size {} transform {} glyph_transform {} brush_transform {} "
        "hint {} coords {}..{} {} glyphs {}..{} offsets {} {} {} {} {} {}",
        i, g.font.id(), g.font_index, g.font_size, texto(g.transform),
        g.glyph_transform ? texto(*g.glyph_transform) : "none",
        g.brush_transform ? texto(*g.brush_transform) : "none", g.hint, g.normalized_coords_start,
        g.normalized_coords_end, texto(g.style), g.glyphs_start, g.glyphs_end, s.path_tags,
        s.path_data, s.draw_tags, s.draw_data, s.transforms, s.styles));
  }
  for (size_t i = 0; i < r.normalized_coords.size(); ++i)
    linea(fmt::format("normalized_coords[{}] = {}", i, r.normalized_coords[i]));
  // A count of open clips above zero means some layer was pushed and not popped.
  linea(fmt::format("counters = paths {} segments {} clips {} open_clips {} flags {}", e.n_paths,
                    e.n_path_segments, e.n_clips, e.n_open_clips, e.flags));
  return o;
}

}  // namespace tessuri_raster
