// What a boundary paints, as one fixed-seed hash: every property the range
// walk draws from, hover and drop colours aside (a boundary holding either
// target is never cached), and the boundary's origin when what it draws
// depends on it.
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "render/cache/partes.hpp"
#include "render/medicion/hash_medida.hpp"

namespace tessuri_compositor::render::cache {

namespace {

using tessuri_hash::FixedHasher;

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
  medicion::escribir_medida(h, t, true);
  hash_color(t.colour, h);
  opcional(h, t.runs, [&](const std::vector<tessuri_text::BrushedRun>& rs) {
    h.write_u64(rs.size());
    for (const auto& r : rs) {
      h.write_u64(r.start);
      h.write_u64(r.end);
      pincel(h, r.brush);
    }
  });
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

// Two 32-bit patterns in one unit.
uint64_t par(float a, float b) {
  return uint64_t(std::bit_cast<uint32_t>(a)) | uint64_t(std::bit_cast<uint32_t>(b)) << 32;
}

// One unit says which properties the node has (most have few); then the
// values of those present, in the same order.
void nodo(FixedHasher& h, const MountedNode& n) {
  const CamposRaros& raros = n.raros();
  uint64_t m = 0;
  int b = 0;
  auto bit = [&](bool v) { m |= uint64_t(v) << b++; };
  bit(n.fill.has_value());
  bit(raros.corner_radii.has_value());
  bit(raros.border.has_value());
  bit(raros.shadow.has_value());
  bit(n.opacity.has_value());
  bit(n.clip_children);
  bit(raros.transform.has_value());
  bit(raros.translate_fraction.has_value());
  bit(raros.transform_origin.has_value());
  bit(raros.gradient.has_value());
  bit(raros.gradient_absolute);
  bit(raros.image.has_value());
  bit(raros.image_fit.has_value());
  bit(n.text.has_value());
  bit(!raros.filters.empty());
  bit(raros.blend.has_value());
  bit(raros.sticky.has_value());
  bit(raros.clip_inset.has_value());
  bit(raros.clip_ellipse.has_value());
  bit(raros.clip_polygon.has_value());
  bit(raros.clip_path.has_value());
  bit(raros.clip_box.has_value());
  bit(n.over_layer);
  bit(n.underlay != nullptr);
  m |= uint64_t(raros.clip_polygon_fill_rule) << 40 | uint64_t(raros.clip_path_fill_rule) << 48;
  h.write_u64(m);
  h.write_f64(n.corner_radius);
  if (m == 0) return;

  if (n.fill) hash_color(*n.fill, h);
  if (raros.corner_radii)
    for (double v : *raros.corner_radii) h.write_f64(v);
  if (raros.border) {
    hash_color(raros.border->color, h);
    h.write_f64(raros.border->width);
  }
  if (const auto& s = raros.shadow) {
    hash_color(s->color, h);
    h.write_f64(s->blur);
    h.write_f64(s->offset_x);
    h.write_f64(s->offset_y);
    h.write_f64(s->spread);
  }
  if (n.opacity) h.write_f32(*n.opacity);
  if (raros.transform)
    for (double v : raros.transform->m) h.write_f64(v);
  if (raros.translate_fraction) {
    h.write_f64((*raros.translate_fraction)[0]);
    h.write_f64((*raros.translate_fraction)[1]);
  }
  if (const auto& o = raros.transform_origin) {
    h.write_f64(o->offset_x);
    h.write_f64(o->offset_y);
    h.write_f64(o->fraction_x);
    h.write_f64(o->fraction_y);
  }
  if (raros.gradient) gradiente(h, *raros.gradient);
  if (raros.image) imagen(h, *raros.image);
  if (raros.image_fit) h.write_u64(*raros.image_fit);
  if (n.text) texto_spec(h, *n.text);
  if (!raros.filters.empty()) filtros(h, raros.filters);
  if (raros.blend) h.write_u64(uint64_t(raros.blend->mix) | uint64_t(raros.blend->compose) << 8);
  if (const auto& s = raros.sticky)
    for (const auto* v : {&s->top, &s->right, &s->bottom, &s->left}) opcional(h, *v, [&](float f) { h.write_f32(f); });
  if (raros.clip_inset) insets(h, *raros.clip_inset);
  if (const auto& e = raros.clip_ellipse) {
    for (float v : e->cx) h.write_f32(v);
    for (float v : e->cy) h.write_f32(v);
    for (float v : e->rx) h.write_f32(v);
    for (float v : e->ry) h.write_f32(v);
  }
  if (const auto& ps = raros.clip_polygon) {
    h.write_u64(ps->size());
    for (const ClipPoint& p : *ps) {
      h.write_u64(par(p.x_px, p.x_pct));
      h.write_u64(par(p.y_px, p.y_pct));
    }
  }
  if (raros.clip_path) texto(h, *raros.clip_path);
  if (raros.clip_box) insets(h, *raros.clip_box);
  // An exit ghost is drawn before the node; its scene is shared, so its
  // address names it.
  if (n.underlay) h.write_u64(reinterpret_cast<uintptr_t>(n.underlay.get()));
}

}  // namespace

void hash_color(const Color& c, FixedHasher& h) {
  h.write_u64(par(c.r, c.g));
  h.write_u64(par(c.b, c.a));
}

namespace {

bool cacheable_nodo(const MountedNode& n) {
  if (n.painter) return false;
  if (!n.tiene_raros()) return true;
  const CamposRaros& r = n.raros();
  return !(r.gpu_painter || r.over_painter || r.mask_image || r.anim || (r.ripple && r.ripple->duration) ||
           (r.hero && r.hero->duration));
}

// What the node draws depends on where the boundary lies, not only on
// positions inside it: an absolute gradient is laid in layout coordinates,
// and a sticky node's shift is measured from the nearest clipping
// container, which may lie outside the boundary.
bool depende_del_origen(const MountedNode& n) {
  const CamposRaros& r = n.raros();
  return (r.gradient && r.gradient_absolute) || r.sticky;
}

// The fields read here spread over the node and, for the nodes that have
// them, its rare part: fetch them a few nodes ahead so the hash does not
// wait on memory at every test.
inline void precargar(const MountedNode& n) {
  for (const void* p : {(const void*)&n.layout_node, (const void*)&n.fill, (const void*)&n.text,
                        (const void*)&n.painter, (const void*)&n.underlay})
    __builtin_prefetch(p);
  if (const CamposRaros* r = n.rare.puntero())
    for (const void* p : {(const void*)&r->corner_radii, (const void*)&r->border, (const void*)&r->shadow,
                          (const void*)&r->transform, (const void*)&r->gradient, (const void*)&r->image,
                          (const void*)&r->filters, (const void*)&r->clip_inset, (const void*)&r->sticky,
                          (const void*)&r->gpu_painter, (const void*)&r->anim, (const void*)&r->ripple,
                          (const void*)&r->hero})
      __builtin_prefetch(p);
}
constexpr size_t ADELANTO = 4;

// The rectangles of a subtree, looked up in one tight loop: the lookups do
// not depend on each other, so their memory waits overlap.
thread_local std::vector<const tessuri_layout::Rect*> RECTS;

// The hash, or nothing as soon as a node turns out uncacheable.
template <bool Comprobar>
std::optional<uint64_t> hashear(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                                size_t start, size_t end, float ox, float oy) {
  const auto& nodos = mounted.nodes;
  auto& rects = RECTS;
  rects.clear();
  for (size_t i = start; i < end; ++i) rects.push_back(layout.buscar(nodos[i].layout_node));
  FixedHasher h;
  h.write_u64(end - start);
  bool absoluto = false;
  for (size_t i = start; i < end; ++i) {
    if (i + ADELANTO < end) precargar(nodos[i + ADELANTO]);
    const MountedNode& n = nodos[i];
    if constexpr (Comprobar) {
      if (!cacheable_nodo(n)) return std::nullopt;
    }
    if (const tessuri_layout::Rect* r = rects[i - start]) {
      h.write_u64(par(r->x - ox, r->y - oy));
      h.write_u64(par(r->width, r->height));
    } else {
      h.write_u64(std::numeric_limits<uint32_t>::max());
    }
    nodo(h, n);
    absoluto = absoluto || depende_del_origen(n);
  }
  // Such content is not the same when only moved: the origin enters too, so
  // a moved boundary misses.
  if (absoluto) h.write_u64(par(ox, oy));
  return h.finish();
}

}  // namespace

bool cacheable(const Mounted& mounted, size_t start, size_t end) {
  for (size_t i = start; i < end; ++i)
    if (!cacheable_nodo(mounted.nodes[i])) return false;
  return true;
}

uint64_t boundary_hash(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout, size_t start,
                       size_t end, float ox, float oy) {
  return *hashear<false>(mounted, layout, start, end, ox, oy);
}

std::optional<uint64_t> hash_si_cacheable(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                                          size_t start, size_t end, float ox, float oy) {
  return hashear<true>(mounted, layout, start, end, ox, oy);
}

}  // namespace tessuri_compositor::render::cache
