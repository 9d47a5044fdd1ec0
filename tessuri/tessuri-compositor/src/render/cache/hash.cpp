// What a boundary paints, as one fixed-seed hash: every property the range
// walk draws from, hover and drop colours aside (a boundary holding either
// target is never cached).
#include <cstdint>
#include <limits>
#include <string>

#include "tessuri_compositor/render/cache.hpp"

namespace tessuri_compositor::render::cache {

namespace {

using tessuri_raster::hash::FixedHasher;

void texto(FixedHasher& h, const std::string& s) {
  h.write_u64(s.size());
  h.write_bytes(s.data(), s.size());
}

template <class T, class F>
void opcional(FixedHasher& h, const std::optional<T>& o, F&& cuerpo) {
  h.write_u64(o.has_value());
  if (o) cuerpo(*o);
}

void insets(FixedHasher& h, const Insets& i) {
  h.write_f32(i.top);
  h.write_f32(i.right);
  h.write_f32(i.bottom);
  h.write_f32(i.left);
}

void pincel(FixedHasher& h, const tessuri_text::RunBrush& b) {
  h.write_f32(b.r);
  h.write_f32(b.g);
  h.write_f32(b.b);
  h.write_f32(b.a);
}

void punto(FixedHasher& h, const tessuri_raster::Point& p) {
  h.write_f64(p.x);
  h.write_f64(p.y);
}

void gradiente(FixedHasher& h, const tessuri_raster::Gradient& g) {
  h.write_u64(g.kind.index());
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, tessuri_raster::LinearGradient>) {
          punto(h, k.start);
          punto(h, k.end);
        } else if constexpr (std::is_same_v<K, tessuri_raster::RadialGradient>) {
          punto(h, k.start_center);
          h.write_f32(k.start_radius);
          punto(h, k.end_center);
          h.write_f32(k.end_radius);
        } else {
          punto(h, k.center);
          h.write_f32(k.start_angle);
          h.write_f32(k.end_angle);
        }
      },
      g.kind);
  h.write_u64(uint64_t(g.extend));
  h.write_u64(g.stops.size());
  for (const auto& s : g.stops) {
    h.write_f32(s.offset);
    hash_color(s.color, h);
  }
}

void imagen(FixedHasher& h, const tessuri_raster::Image& im) {
  h.write_u64(im.data.id());
  h.write_u64(im.width);
  h.write_u64(im.height);
  h.write_u64(uint64_t(im.format));
  h.write_u64(uint64_t(im.alpha_type));
  h.write_u64(uint64_t(im.sampler.x_extend));
  h.write_u64(uint64_t(im.sampler.y_extend));
  h.write_u64(uint64_t(im.sampler.quality));
  h.write_f32(im.sampler.alpha);
}

void texto_spec(FixedHasher& h, const TextSpec& t) {
  texto(h, t.text);
  h.write_f32(t.size);
  hash_color(t.colour, h);
  h.write_f32(t.weight);
  h.write_f32(t.line_height);
  h.write_u64(t.italic);
  h.write_u64(t.alignment);
  opcional(h, t.family, [&](const std::string& f) { texto(h, f); });
  opcional(h, t.max_lines, [&](uint32_t n) { h.write_u64(n); });
  h.write_u64(t.ellipsis);
  h.write_u64(t.underline);
  h.write_u64(t.strikethrough);
  h.write_f32(t.letter_spacing);
  h.write_f32(t.word_spacing);
  h.write_u64(t.no_wrap);
  h.write_u64(t.break_anywhere);
  opcional(h, t.runs, [&](const std::vector<tessuri_text::BrushedRun>& rs) {
    h.write_u64(rs.size());
    for (const auto& r : rs) {
      h.write_u64(r.start);
      h.write_u64(r.end);
      pincel(h, r.brush);
    }
  });
  opcional(h, t.spans, [&](const std::vector<tessuri_text::TextSpan>& ss) {
    h.write_u64(ss.size());
    for (const auto& s : ss) {
      h.write_u64(s.start);
      h.write_u64(s.end);
      opcional(h, s.size, [&](float v) { h.write_f32(v); });
      opcional(h, s.weight, [&](float v) { h.write_f32(v); });
      opcional(h, s.italic, [&](bool v) { h.write_u64(v); });
      opcional(h, s.family, [&](const std::string& f) { texto(h, f); });
      opcional(h, s.brush, [&](const tessuri_text::RunBrush& b) { pincel(h, b); });
      opcional(h, s.underline, [&](bool v) { h.write_u64(v); });
      opcional(h, s.strikethrough, [&](bool v) { h.write_u64(v); });
    }
  });
  texto(h, t.font_features);
  texto(h, t.font_variations);
  h.write_f32(t.font_width);
}

void filtros(FixedHasher& h, const std::vector<FilterOp>& fs) {
  h.write_u64(fs.size());
  for (const FilterOp& f : fs) {
    h.write_u64(f.tag());
    if (auto* b = std::get_if<FilterOp::Blur>(&f.op)) {
      h.write_f32(b->sigma);
    } else if (auto* m = std::get_if<FilterOp::ColorMatrix>(&f.op)) {
      for (float v : m->m) h.write_f32(v);
    } else if (auto* d = std::get_if<FilterOp::DropShadow>(&f.op)) {
      hash_color(d->color, h);
      h.write_f64(d->blur);
      h.write_f64(d->offset_x);
      h.write_f64(d->offset_y);
      h.write_f64(d->spread);
    }
  }
}

void nodo(FixedHasher& h, const MountedNode& n) {
  opcional(h, n.fill, [&](const Color& c) { hash_color(c, h); });
  h.write_f64(n.corner_radius);
  opcional(h, n.corner_radii, [&](const std::array<double, 4>& r) {
    for (double v : r) h.write_f64(v);
  });
  opcional(h, n.border, [&](const Border& b) {
    hash_color(b.color, h);
    h.write_f64(b.width);
  });
  opcional(h, n.shadow, [&](const Shadow& s) {
    hash_color(s.color, h);
    h.write_f64(s.blur);
    h.write_f64(s.offset_x);
    h.write_f64(s.offset_y);
    h.write_f64(s.spread);
  });
  opcional(h, n.opacity, [&](float o) { h.write_f32(o); });
  h.write_u64(n.clip_children);
  opcional(h, n.transform, [&](const Affine& t) {
    for (double v : t.m) h.write_f64(v);
  });
  opcional(h, n.translate_fraction, [&](const std::array<double, 2>& f) {
    h.write_f64(f[0]);
    h.write_f64(f[1]);
  });
  opcional(h, n.transform_origin, [&](const TransformOrigin& o) {
    h.write_f64(o.offset_x);
    h.write_f64(o.offset_y);
    h.write_f64(o.fraction_x);
    h.write_f64(o.fraction_y);
  });
  opcional(h, n.gradient, [&](const tessuri_raster::Gradient& g) { gradiente(h, g); });
  h.write_u64(n.gradient_absolute);
  opcional(h, n.image, [&](const tessuri_raster::Image& im) { imagen(h, im); });
  opcional(h, n.image_fit, [&](uint8_t f) { h.write_u64(f); });
  opcional(h, n.text, [&](const TextSpec& t) { texto_spec(h, t); });
  filtros(h, n.filters);
  opcional(h, n.blend, [&](const tessuri_raster::BlendMode& b) {
    h.write_u64(uint64_t(b.mix));
    h.write_u64(uint64_t(b.compose));
  });
  opcional(h, n.sticky, [&](const Sticky& s) {
    for (const auto* v : {&s.top, &s.right, &s.bottom, &s.left}) opcional(h, *v, [&](float f) { h.write_f32(f); });
  });
  opcional(h, n.clip_inset, [&](const Insets& i) { insets(h, i); });
  opcional(h, n.clip_ellipse, [&](const ClipEllipse& e) {
    for (float v : e.cx) h.write_f32(v);
    for (float v : e.cy) h.write_f32(v);
    for (float v : e.rx) h.write_f32(v);
    for (float v : e.ry) h.write_f32(v);
  });
  opcional(h, n.clip_polygon, [&](const std::vector<ClipPoint>& ps) {
    h.write_u64(ps.size());
    for (const ClipPoint& p : ps) {
      h.write_f32(p.x_px);
      h.write_f32(p.x_pct);
      h.write_f32(p.y_px);
      h.write_f32(p.y_pct);
    }
  });
  h.write_u64(n.clip_polygon_fill_rule);
  opcional(h, n.clip_path, [&](const std::string& s) { texto(h, s); });
  h.write_u64(n.clip_path_fill_rule);
  opcional(h, n.clip_box, [&](const Insets& i) { insets(h, i); });
  h.write_u64(n.over_layer);
  // An exit ghost is drawn before the node; its scene is shared, so its
  // address names it.
  h.write_u64(reinterpret_cast<uintptr_t>(n.underlay.get()));
}

}  // namespace

void hash_color(const Color& c, FixedHasher& h) {
  h.write_f32(c.r);
  h.write_f32(c.g);
  h.write_f32(c.b);
  h.write_f32(c.a);
}

uint64_t boundary_hash(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout, size_t start,
                       size_t end, float ox, float oy) {
  FixedHasher h;
  h.write_u64(end - start);
  for (size_t i = start; i < end; ++i) {
    const MountedNode& n = mounted.nodes[i];
    if (auto r = layout.get(n.layout_node)) {
      h.write_f32(r->x - ox);
      h.write_f32(r->y - oy);
      h.write_f32(r->width);
      h.write_f32(r->height);
    } else {
      h.write_u64(std::numeric_limits<uint32_t>::max());
    }
    nodo(h, n);
  }
  return h.finish();
}

}  // namespace tessuri_compositor::render::cache
