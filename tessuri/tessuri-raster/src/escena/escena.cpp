/*
 * Turns drawing calls into the parallel streams of `enc_`: path tags with their coordinates, draw
 * tags with their words, transforms, styles and shared resources. Fills and strokes go through
 * `codificar_path` and add a brush only when it reports that a path was written; layers always
 * write theirs, so a push can be matched by a pop. `ultimo_transform_` and `ultimo_style_`
 * remember what the streams last received, so that repeats are skipped, and must be cleared or
 * restored whenever the streams change by another route. A glyph drawing calls `empezar` before
 * its glyphs are stored and `terminar` once after them.
 */
#include "tessuri_raster/escena.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "escena/discontinuo.hpp"

namespace tessuri_raster {
namespace {

using K = PathEl::Kind;

// The data streams hold 32-bit words, so a float is stored as its bit pattern and not converted:
// 1.0f becomes 0x3f800000.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// Where dashes can show, in scene coordinates: targets are at most 16384 px
// a side, and a cached fragment is painted at its own origin and appended
// under a translation, so one more target's width is kept on every side.
constexpr double LIMITE_MIN = -32768.0, LIMITE_MAX = 49152.0;

// The scene rectangle outside which no dash of `k` under `t` can touch a
// target: the limits widened by the farthest a stroke reaches from its
// centre line (a miter's tip, a square cap's corner).
Rect limites_de_dashes(const Stroke& k, const Affine& t) {
  // Measured in half widths. The corner of a square cap lies sqrt(2) half widths from the end of
  // the line, so that is the least reach; a miter limit of 4 raises it to 4.
  double alcance = std::max(std::sqrt(2.0), k.join == Join::Miter ? k.miter_limit : 1.0);
  // The root of the sum of squares is never less than the greatest stretch of the matrix, so the
  // margin can be too wide but not too narrow. A uniform scale of 2 gives about 2.83.
  double escala = std::sqrt(t.m[0] * t.m[0] + t.m[1] * t.m[1] + t.m[2] * t.m[2] + t.m[3] * t.m[3]);
  // Width 10, miter limit 4 and no scaling give 5 * 4 * 1.414 + 1, about 29.3. The cap below is a
  // negated comparison so that a NaN margin is replaced too.
  double margen = std::abs(k.width) / 2 * alcance * escala + 1.0;
  // Beyond float precision nothing is placed anyway.
  if (!(margen < 16777216.0)) margen = 16777216.0;
  return {LIMITE_MIN - margen, LIMITE_MIN - margen, LIMITE_MAX + margen, LIMITE_MAX + margen};
}

}  // namespace

void Scene::reset() {
  enc_.path_tags.clear();
  enc_.path_data.clear();
  enc_.draw_tags.clear();
  enc_.draw_data.clear();
  enc_.transforms.clear();
  enc_.styles.clear();
  enc_.resources.patches.clear();
  enc_.resources.color_stops.clear();
  enc_.resources.glyphs.clear();
  enc_.resources.glyph_runs.clear();
  enc_.resources.normalized_coords.clear();
  enc_.n_paths = enc_.n_path_segments = enc_.n_clips = enc_.n_open_clips = enc_.flags = 0;
  // Without this, a first path with the same transform as the last one before the reset would skip
  // writing it, and the emptied stream would have none.
  ultimo_transform_.reset();
  ultimo_style_.reset();
}

// Each TRANSFORM tag goes with one entry of `transforms`, in the same order, so both are pushed
// together or not at all.
void Scene::codificar_transform(const Transform& t) {
  if (ultimo_transform_ && *ultimo_transform_ == t) return;
  enc_.path_tags.push_back(path_tag::TRANSFORM);
  enc_.transforms.push_back(t);
  ultimo_transform_ = t;
  // The flag asks for a fresh transform after appended content or a glyph run; one has just been
  // written.
  enc_.flags &= ~bandera::FORCE_NEXT_TRANSFORM;
}

// Works as `codificar_transform` does, with one STYLE tag for each entry of `styles`.
void Scene::codificar_style(const EncodedStyle& s) {
  if (ultimo_style_ && *ultimo_style_ == s) return;
  enc_.path_tags.push_back(path_tag::STYLE);
  enc_.styles.push_back(s);
  ultimo_style_ = s;
  enc_.flags &= ~bandera::FORCE_NEXT_STYLE;
}

// Subpaths of `els` into the path streams; see the encoding's layout.
void Scene::codificar_segmentos(const std::vector<PathEl>& els) {
  auto& tags = enc_.path_tags;
  auto& data = enc_.path_data;
  struct P {
    float x, y;
    bool operator==(const P&) const = default;
  };
  // Points are narrowed to float before they are compared, so the test for an already closed
  // subpath sees the same values as the data.
  auto f32 = [](Point p) { return P{float(p.x), float(p.y)}; };
  auto poner = [&](P p) {
    data.push_back(bits(p.x));
    data.push_back(bits(p.y));
  };
  P actual{0, 0}, inicio{0, 0};
  bool move_puesto = false;  // the subpath's start point is in the data
  size_t segmentos = 0;      // of the current subpath
  // Ends a subpath that had no ClosePath. The last segment gets the end mark; a lone MoveTo has no
  // segment to carry it, so its two words are taken back out of the data.
  auto cerrar_abierto = [&] {
    if (segmentos > 0) tags.back() |= path_tag::SUBPATH_END;
    else if (move_puesto) data.resize(data.size() - 2);
    move_puesto = false;
    segmentos = 0;
  };
  auto segmento = [&](uint8_t tag, std::initializer_list<P> puntos) {
    // A segment can come with no MoveTo before it, at the start of the path or after a ClosePath.
    // The current point is then written as the start, which is (0, 0) for a path that opens with a
    // LineTo.
    if (!move_puesto) {
      poner(actual);
      inicio = actual;
      move_puesto = true;
    }
    for (P p : puntos) poner(p);
    tags.push_back(tag);
    // The last point of a segment is its end point; the earlier ones are control points.
    actual = *(puntos.end() - 1);
    ++segmentos;
    ++enc_.n_path_segments;
  };
  for (const PathEl& e : els) {
    switch (e.kind) {
      case K::MoveTo:
        // Of two MoveTo in a row only the second leaves a point in the data.
        cerrar_abierto();
        actual = inicio = f32(e.p[0]);
        poner(actual);
        move_puesto = true;
        break;
      case K::LineTo: segmento(path_tag::LINE_TO, {f32(e.p[0])}); break;
      case K::QuadTo: segmento(path_tag::QUAD_TO, {f32(e.p[0]), f32(e.p[1])}); break;
      case K::CurveTo: segmento(path_tag::CUBIC_TO, {f32(e.p[0]), f32(e.p[1]), f32(e.p[2])}); break;
      case K::ClosePath:
        if (segmentos > 0) {
          // The closing line is written out only if the pen is not back at the start. MoveTo, two
          // LineTo and ClosePath make a triangle with three LINE_TO tags and 8 data words, the
          // last tag marked both SUBPATH_END and CLOSED.
          if (actual != inicio) segmento(path_tag::LINE_TO, {inicio});
          tags.back() |= path_tag::SUBPATH_END | path_tag::CLOSED;
        } else if (move_puesto) {
          data.resize(data.size() - 2);
        }
        move_puesto = false;
        segmentos = 0;
        // The pen returns to the start of the closed subpath, from which a following segment
        // without a MoveTo goes on.
        actual = inicio;
        break;
    }
  }
  cerrar_abierto();
}

// Writes transform, style, geometry and PATH tag, in that order. On false the streams are as they
// were before the call, and the caller must not add a draw tag, which would have no path to go
// with.
bool Scene::codificar_path(const Affine& transform, const EncodedStyle& style, ShapeRef shape,
                           bool aunque_vacio, std::optional<Affine> brush_transform,
                           const Stroke* discontinuo) {
  tmp_.clear();
  shape.path_elements(tmp_);
  const std::vector<PathEl>* els = &tmp_;
  if (discontinuo && !discontinuo->dash_pattern.empty()) {
    tmp_discontinuo_.clear();
    // Dashes are cut in the shape's own coordinates, so their lengths scale with the transform; it
    // is passed only to tell which of them can show.
    discontinuar(tmp_, discontinuo->dash_pattern, discontinuo->dash_offset, transform,
                 limites_de_dashes(*discontinuo, transform), tmp_discontinuo_);
    els = &tmp_discontinuo_;
  }
  // Transform and style come before the geometry in the stream, so they are written before it is
  // known whether there is any. This state allows going back.
  StreamOffsets antes = enc_.offsets();
  auto transform_antes = ultimo_transform_;
  auto style_antes = ultimo_style_;
  uint32_t flags_antes = enc_.flags, segmentos_antes = enc_.n_path_segments;
  codificar_transform(Transform::from_affine(transform));
  codificar_style(style);
  // Taken after the transform and style tags, so that only segments count as geometry.
  size_t tags_geometria = enc_.path_tags.size();
  codificar_segmentos(*els);
  // An empty clip is kept, as its layer still needs a path.
  if (enc_.path_tags.size() == tags_geometria && !aunque_vacio) {
    enc_.path_tags.resize(antes.path_tags);
    enc_.path_data.resize(antes.path_data);
    enc_.transforms.resize(antes.transforms);
    enc_.styles.resize(antes.styles);
    // If these kept the new values, the next path with the same transform or style would skip an
    // entry that has just been cut off.
    ultimo_transform_ = transform_antes;
    ultimo_style_ = style_antes;
    enc_.flags = flags_antes;
    enc_.n_path_segments = segmentos_antes;
    return false;
  }
  // Goes between the segments and the PATH tag. For a shape under T and a brush under B the tags
  // run TRANSFORM (T), segments, TRANSFORM (T * B), PATH. T * B is now the current transform, so a
  // next path under T writes T again unless both are equal.
  if (brush_transform) codificar_transform(Transform::from_affine(transform * *brush_transform));
  enc_.path_tags.push_back(path_tag::PATH);
  ++enc_.n_paths;
  return true;
}

// Adds one draw tag and its words, and for gradients and images also a patch that points back at
// those words.
void Scene::codificar_brush(const Brush& brush) {
  auto& dd = enc_.draw_data;
  auto color = [&](Color c) {
    enc_.draw_tags.push_back(draw_tag::COLOR);
    size_t n = dd.size();
    dd.resize(n + 4);  // written in place: every glyph run and fill passes here
    dd[n] = bits(c.r);
    dd[n + 1] = bits(c.g);
    dd[n + 2] = bits(c.b);
    dd[n + 3] = bits(c.a);
  };
  if (const Color* c = std::get_if<Color>(&brush)) {
    color(*c);
  } else if (const Gradient* g = std::get_if<Gradient>(&brush)) {
    // No stops paint transparent black and a single stop paints a plain colour, so a ramp patch
    // has at least two stops.
    if (g->stops.empty()) return color(Color{0, 0, 0, 0});
    if (g->stops.size() == 1) return color(g->stops[0].color);
    auto& res = enc_.resources;
    Patch p;
    p.kind = Patch::Kind::Ramp;
    // Taken before the words are added, so it is the index of the gradient's first word, the one
    // with the extend mode.
    p.draw_data_offset = uint32_t(dd.size());
    p.stops_start = uint32_t(res.color_stops.size());
    res.color_stops.insert(res.color_stops.end(), g->stops.begin(), g->stops.end());
    p.stops_end = uint32_t(res.color_stops.size());
    p.extend = g->extend;
    res.patches.push_back(std::move(p));
    uint32_t ext = uint32_t(g->extend);
    if (auto* l = std::get_if<LinearGradient>(&g->kind)) {
      enc_.draw_tags.push_back(draw_tag::LINEAR);
      dd.insert(dd.end(), {ext, bits(float(l->start.x)), bits(float(l->start.y)),
                           bits(float(l->end.x)), bits(float(l->end.y))});
    } else if (auto* r = std::get_if<RadialGradient>(&g->kind)) {
      enc_.draw_tags.push_back(draw_tag::RADIAL);
      dd.insert(dd.end(), {ext, bits(float(r->start_center.x)), bits(float(r->start_center.y)),
                           bits(r->start_radius), bits(float(r->end_center.x)),
                           bits(float(r->end_center.y)), bits(r->end_radius)});
    } else if (auto* s = std::get_if<SweepGradient>(&g->kind)) {
      enc_.draw_tags.push_back(draw_tag::SWEEP);
      dd.insert(dd.end(), {ext, bits(float(s->center.x)), bits(float(s->center.y)),
                           bits(s->start_angle), bits(s->end_angle)});
    }
  } else if (const Image* im = std::get_if<Image>(&brush)) {
    Patch p;
    p.kind = Patch::Kind::Image;
    p.draw_data_offset = uint32_t(dd.size());
    p.image = *im;
    enc_.resources.patches.push_back(std::move(p));
    enc_.draw_tags.push_back(draw_tag::IMAGE);
    const ImageSampler& s = im->sampler;
    // Three small values share one word: quality in the low byte, then the two extend modes.
    // Values 1, 2 and 1 give 0x00010201. The image itself travels in the patch.
    dd.insert(dd.end(), {uint32_t(s.quality) | uint32_t(s.x_extend) << 8 | uint32_t(s.y_extend) << 16,
                         bits(s.alpha)});
  }
}

void Scene::push_layer(BlendMode blend, float alpha, const Affine& transform, ShapeRef clip,
                       Fill clip_rule) {
  // With `aunque_vacio` set the call always writes a path, so its result needs no check.
  codificar_path(transform, EncodedStyle::de_fill(clip_rule), clip, true, std::nullopt, nullptr);
  enc_.draw_tags.push_back(draw_tag::BEGIN_CLIP);
  // Mix goes above the low byte and compose into it: 3 and 2 give 0x0302.
  enc_.draw_data.push_back(uint32_t(blend.mix) << 8 | uint32_t(blend.compose));
  enc_.draw_data.push_back(bits(alpha));
  // `n_clips` counts beginnings and ends, so a push and its pop add two, while `n_open_clips`
  // returns to its old value.
  ++enc_.n_clips;
  ++enc_.n_open_clips;
}

void Scene::push_luminance_mask_layer(float alpha, const Affine& transform, ShapeRef clip) {
  codificar_path(transform, EncodedStyle::de_fill(Fill::NonZero), clip, true, std::nullopt, nullptr);
  enc_.draw_tags.push_back(draw_tag::BEGIN_CLIP);
  // Stands where `push_layer` puts the blend word; the rest of the layout is the same, and
  // `pop_layer` closes both kinds.
  enc_.draw_data.push_back(LUMINANCE_MASK);
  enc_.draw_data.push_back(bits(alpha));
  ++enc_.n_clips;
  ++enc_.n_open_clips;
}

void Scene::pop_layer() {
  // An unmatched pop has nothing to close.
  if (enc_.n_open_clips == 0) return;
  // END_CLIP gets a PATH of its own with no geometry, so that this draw tag also has a path to
  // match.
  enc_.path_tags.push_back(path_tag::PATH);
  ++enc_.n_paths;
  enc_.draw_tags.push_back(draw_tag::END_CLIP);
  ++enc_.n_clips;
  --enc_.n_open_clips;
}

void Scene::fill(Fill rule, const Affine& transform, const Brush& brush,
                 std::optional<Affine> brush_transform, ShapeRef shape) {
  if (codificar_path(transform, EncodedStyle::de_fill(rule), shape, false, brush_transform, nullptr))
    codificar_brush(brush);
}

void Scene::stroke(const Stroke& style, const Affine& transform, const Brush& brush,
                   std::optional<Affine> brush_transform, ShapeRef shape) {
  // The style is passed twice: encoded for the stream, and whole for its dash pattern, which is
  // applied to the geometry.
  if (codificar_path(transform, EncodedStyle::de_stroke(style), shape, false, brush_transform, &style))
    codificar_brush(brush);
}

void Scene::draw_blurred_rounded_rect(const Affine& transform, const Rect& rect, Color color,
                                      double radius, double std_dev) {
  // Centred at the origin, grown by the blur's reach.
  double w = std::abs(rect.width()), h = std::abs(rect.height());
  // Three standard deviations on each side. A 100 x 50 rectangle with deviation 10 gets a box from
  // (-80, -55) to (80, 55).
  double alcance = 3.0 * std::abs(std_dev);
  Point centro{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
  Rect caja{-w / 2 - alcance, -h / 2 - alcance, w / 2 + alcance, h / 2 + alcance};
  if (!codificar_path(transform * Affine::translate(centro.x, centro.y),
                      EncodedStyle::de_fill(Fill::NonZero), caja, false, std::nullopt, nullptr))
    return;
  enc_.draw_tags.push_back(draw_tag::BLUR_RECT);
  // Width and height are those of the rectangle itself, not of the grown box.
  enc_.draw_data.insert(enc_.draw_data.end(),
                        {bits(color.r), bits(color.g), bits(color.b), bits(color.a), bits(float(w)),
                         bits(float(h)), bits(float(radius)), bits(float(std_dev))});
}

void Scene::draw_image(const Image& image, const Affine& transform) {
  fill(Fill::NonZero, transform, image, std::nullopt,
       Rect{0, 0, double(image.width), double(image.height)});
}

void Scene::append(const Scene& fragment, std::optional<Affine> transform) {
  const Encoding& o = fragment.enc_;
  // All bases are read before anything is inserted; read later, they would already include the
  // fragment.
  StreamOffsets base = enc_.offsets();
  auto& res = enc_.resources;
  uint32_t base_stops = uint32_t(res.color_stops.size());
  uint32_t base_glyphs = uint32_t(res.glyphs.size());
  uint32_t base_runs = uint32_t(res.glyph_runs.size());
  uint32_t base_coords = uint32_t(res.normalized_coords.size());
  auto premultiplicar = [&](const Transform& t) {
    return transform ? Transform::from_affine(*transform * t.to_affine()) : t;
  };
  enc_.path_tags.insert(enc_.path_tags.end(), o.path_tags.begin(), o.path_tags.end());
  enc_.path_data.insert(enc_.path_data.end(), o.path_data.begin(), o.path_data.end());
  enc_.draw_tags.insert(enc_.draw_tags.end(), o.draw_tags.begin(), o.draw_tags.end());
  enc_.draw_data.insert(enc_.draw_data.end(), o.draw_data.begin(), o.draw_data.end());
  // Path data stays in local coordinates, so moving a fragment changes only its transforms.
  for (const Transform& t : o.transforms) enc_.transforms.push_back(premultiplicar(t));
  enc_.styles.insert(enc_.styles.end(), o.styles.begin(), o.styles.end());
  // Indices in the fragment count from its own streams. With 10 draw words already here, an offset
  // of 4 becomes 14.
  for (Patch p : o.resources.patches) {
    p.draw_data_offset += base.draw_data;
    p.stops_start += base_stops;
    p.stops_end += base_stops;
    p.glyph_run += base_runs;
    res.patches.push_back(std::move(p));
  }
  res.color_stops.insert(res.color_stops.end(), o.resources.color_stops.begin(),
                         o.resources.color_stops.end());
  res.glyphs.insert(res.glyphs.end(), o.resources.glyphs.begin(), o.resources.glyphs.end());
  res.normalized_coords.insert(res.normalized_coords.end(), o.resources.normalized_coords.begin(),
                               o.resources.normalized_coords.end());
  for (GlyphRun r : o.resources.glyph_runs) {
    // Run and brush transforms are placed in the scene, so they take the new transform;
    // `glyph_transform` stays as it is.
    r.transform = premultiplicar(r.transform);
    if (r.brush_transform) r.brush_transform = premultiplicar(*r.brush_transform);
    r.glyphs_start += base_glyphs;
    r.glyphs_end += base_glyphs;
    r.normalized_coords_start += base_coords;
    r.normalized_coords_end += base_coords;
    StreamOffsets& s = r.stream_offsets;
    s.path_tags += base.path_tags;
    s.path_data += base.path_data;
    s.draw_tags += base.draw_tags;
    s.draw_data += base.draw_data;
    s.transforms += base.transforms;
    s.styles += base.styles;
    res.glyph_runs.push_back(std::move(r));
  }
  enc_.n_paths += o.n_paths;
  enc_.n_path_segments += o.n_path_segments;
  enc_.n_clips += o.n_clips;
  // A layer the fragment left open stays open here, and a later `pop_layer` on this scene closes
  // it.
  enc_.n_open_clips += o.n_open_clips;
  // The fragment leaves its own last transform and style current.
  ultimo_transform_.reset();
  ultimo_style_.reset();
  enc_.flags |= bandera::FORCE_NEXT_TRANSFORM | bandera::FORCE_NEXT_STYLE;
}

// Glyph runs.

namespace {
// Every glyph drawing starts as a copy of one default run: a run made afresh
// would draw an identifier for a Blob that is replaced at once.
const GlyphRun& run_por_defecto() {
  static const GlyphRun r;
  return r;
}
}  // namespace

DrawGlyphs::DrawGlyphs(Scene& s, const Blob& font) : escena_(s), run_(run_por_defecto()) { run_.font = font; }

DrawGlyphs& DrawGlyphs::glyph_transform(std::optional<Affine> t) {
  run_.glyph_transform = t ? std::optional(Transform::from_affine(*t)) : std::nullopt;
  return *this;
}

DrawGlyphs& DrawGlyphs::brush_transform(std::optional<Affine> t) {
  run_.brush_transform = t ? std::optional(Transform::from_affine(*t)) : std::nullopt;
  return *this;
}

DrawGlyphs& DrawGlyphs::normalized_coords(std::span<const int16_t> coords) {
  // Copied and kept until `terminar`; a second call replaces the earlier coordinates.
  coords_.assign(coords.begin(), coords.end());
  return *this;
}

// Glyphs added from here until `terminar` belong to this run. With 12 stored before and 5 added,
// its range is 12..17, end excluded.
void DrawGlyphs::empezar() { run_.glyphs_start = uint32_t(escena_.enc_.resources.glyphs.size()); }

void DrawGlyphs::terminar(const Style& style) {
  Encoding& enc = escena_.enc_;
  auto& res = enc.resources;
  run_.glyphs_end = uint32_t(res.glyphs.size());
  // Returns before anything is written for the run, so there is nothing to undo.
  if (run_.glyphs_end == run_.glyphs_start) return;  // nothing to draw
  run_.normalized_coords_start = uint32_t(res.normalized_coords.size());
  if (!coords_.empty()) res.normalized_coords.insert(res.normalized_coords.end(), coords_.begin(), coords_.end());
  run_.normalized_coords_end = uint32_t(res.normalized_coords.size());
  run_.style = style;
  // Must come before the brush is encoded: the offsets mark where the run's own content belongs,
  // and its draw tag is the one at `draw_tags`.
  run_.stream_offsets = enc.offsets();
  // Copied from one made once: a Patch made afresh draws an identifier for
  // its (unused) image.
  static const Patch PLANTILLA = [] {
    Patch p;
    p.kind = Patch::Kind::GlyphRun;
    return p;
  }();
  Patch p = PLANTILLA;
  // Read before the push below, so it is the index the run is about to get.
  p.glyph_run = uint32_t(res.glyph_runs.size());
  res.glyph_runs.push_back(std::move(run_));  // a glyph drawing is drawn once
  res.patches.push_back(std::move(p));
  escena_.codificar_brush(brush_);
  // The run's outlines come with their own transforms and styles.
  escena_.ultimo_transform_.reset();
  escena_.ultimo_style_.reset();
  enc.flags |= bandera::FORCE_NEXT_TRANSFORM | bandera::FORCE_NEXT_STYLE;
}

}  // namespace tessuri_raster
