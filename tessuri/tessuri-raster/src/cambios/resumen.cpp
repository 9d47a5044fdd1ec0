// Each draw object's key and pixels, read from the streams in the order the
// replay reads them: a path up to its PATH tag (with the transforms and
// styles met on the way), its draw tag and draw data, its ramp or image, or
// a glyph run in its place.
#include <bit>
#include <cmath>
#include <numbers>
#include <optional>

#include "tessuri_raster/cambios.hpp"

#include "escena/cursor.hpp"

namespace tessuri_raster::cambios {
namespace {

// The keys are fed a few dozen units per object, thousands of objects a
// frame: XXH64's round per unit over four lanes (so that the multiplies of
// successive units overlap) and its merge and final avalanche, with no
// buffer.
class Mezcla {
 public:
  void write_u64(uint64_t v) {
    uint64_t& a = acc_[n_++ & 3];
    a = std::rotl(a + v * P2, 31) * P1;
  }
  void write_f32(float f) { write_u64(std::bit_cast<uint32_t>(f)); }
  void write_f64(double f) { write_u64(std::bit_cast<uint64_t>(f)); }
  uint64_t finish() const {
    uint64_t h = std::rotl(acc_[0], 1) + std::rotl(acc_[1], 7) + std::rotl(acc_[2], 12) + std::rotl(acc_[3], 18);
    h += n_;
    h ^= h >> 33, h *= P2, h ^= h >> 29, h *= P3, h ^= h >> 32;
    return h;
  }

 private:
  static constexpr uint64_t P1 = 0x9E3779B185EBCA87ull, P2 = 0xC2B2AE3D27D4EB4Full, P3 = 0x165667B19E3779F9ull;
  uint64_t acc_[4] = {P1 + P2, P2, 0, 0ull - P1};
  uint64_t n_ = 0;
};

float f32(uint32_t w) { return std::bit_cast<float>(w); }

void feed(Mezcla& h, const Affine& t) {
  for (double v : t.m) h.write_f64(v);
}

uint64_t clave_de(const Affine& t) {
  Mezcla h;
  feed(h, t);
  return h.finish();
}

// How much the transform can stretch a length at most.
double estiramiento(const Affine& t) {
  return std::sqrt(t.m[0] * t.m[0] + t.m[1] * t.m[1] + t.m[2] * t.m[2] + t.m[3] * t.m[3]);
}

// Device bounds, growing point by point.
struct Limites {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  bool finitos = true;
  void sumar(Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      finitos = false;
      return;
    }
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  bool vacios() const { return finitos && !(x0 <= x1); }
};

// The pixels whose squares meet the bounds widened by `alcance`, within
// `dentro`; none for bounds that hold no point; all of `dentro` when they
// are not finite.
Zona pixeles(const Limites& l, double alcance, const Zona& dentro) {
  if (l.vacios()) return {};
  if (!l.finitos || !std::isfinite(alcance)) return dentro;
  // A hair more than the bounds: a transform computed in another order
  // lands within it.
  const double e = 1e-4 + alcance;
  auto corte = [](double v, uint32_t lo, uint32_t hi) {
    if (!(v > double(lo))) return lo;
    if (!(v < double(hi))) return hi;
    return uint32_t(v);
  };
  Zona z{corte(std::floor(l.x0 - e), dentro.x0, dentro.x1), corte(std::floor(l.y0 - e), dentro.y0, dentro.y1),
         corte(std::ceil(l.x1 + e), dentro.x0, dentro.x1), corte(std::ceil(l.y1 + e), dentro.y0, dentro.y1)};
  return z.vacia() ? Zona{} : z;
}

class Lector {
 public:
  Lector(const Encoding& e, uint32_t ancho, uint32_t alto, std::vector<Objeto>& out) : e_(e), out_(out) {
    capas_.push_back({0x6b65726c6f000001ull, Zona::entera(ancho, alto)});
  }

  void leer() {
    const auto& runs = e_.resources.glyph_runs;
    for (size_t k = 0; k < e_.draw_tags.size(); ++k) {
      const uint32_t tag = e_.draw_tags[k];
      if (gr_ < runs.size() && runs[gr_].stream_offsets.draw_tags == k)
        glifos(runs[gr_++], tag);
      else
        objeto(tag);
      dd_ += draw_tag::palabras(tag);
    }
  }

 private:
  struct Capa {
    uint64_t contexto;  // the keys of the layers it lies in
    Zona caja;          // the pixels its clip can let through
  };

  uint32_t w(size_t i) const { return i < e_.draw_data.size() ? e_.draw_data[i] : 0u; }

  // The tag, its draw data, and the ramp or image at its draw data.
  void pincel(Mezcla& h, uint32_t tag) {
    h.write_u64(tag);
    const uint32_t n = draw_tag::palabras(tag);
    for (uint32_t i = 0; i < n; ++i) h.write_u64(w(dd_ + i));
    const auto& ps = e_.resources.patches;
    while (pc_ < ps.size() && (ps[pc_].kind == Patch::Kind::GlyphRun || ps[pc_].draw_data_offset < dd_)) ++pc_;
    if (pc_ >= ps.size() || ps[pc_].draw_data_offset != dd_) return;
    const Patch& p = ps[pc_];
    h.write_u64(uint64_t(p.kind) + 1);
    if (p.kind == Patch::Kind::Ramp) {
      h.write_u64(uint8_t(p.extend));
      const auto& stops = e_.resources.color_stops;
      for (uint32_t i = p.stops_start; i < p.stops_end && i < stops.size(); ++i) {
        h.write_f32(stops[i].offset);
        h.write_f32(stops[i].color.r), h.write_f32(stops[i].color.g);
        h.write_f32(stops[i].color.b), h.write_f32(stops[i].color.a);
      }
    } else {
      h.write_u64(p.image.data.id());
      h.write_u64(uint8_t(p.image.format)), h.write_u64(uint8_t(p.image.alpha_type));
      h.write_u64(p.image.width), h.write_u64(p.image.height);
    }
  }

  // One path, fed to `h` and bounded on the device.
  void path(Mezcla& h, Limites& l) {
    bool empezado = false, inicio_subpath = true;
    auto punto = [&] {
      if (pd_ + 2 > e_.path_data.size()) {
        l.finitos = false;  // cut short: the replay draws nothing, any pixels will do
        return;
      }
      const uint32_t a = e_.path_data[pd_], b = e_.path_data[pd_ + 1];
      pd_ += 2;
      h.write_u64(uint64_t(a) << 32 | b);
      l.sumar(geometria_ * Point{f32(a), f32(b)});
    };
    while (const auto t = cursor_.siguiente(e_)) {
      const uint8_t tag = *t;
      if (!empezado) {
        empezado = true;
        geometria_ = cursor_.actual;
        clave_geometria_ = clave_de(geometria_);
      }
      h.write_u64(tag);
      if (inicio_subpath) {
        punto();
        inicio_subpath = false;
      }
      for (int i = 0; i < (tag & path_tag::SEGMENT_MASK); ++i) punto();
      if (tag & path_tag::SUBPATH_END) inicio_subpath = true;
    }
    const uint64_t clave_actual = clave_de(cursor_.actual);
    if (!empezado) geometria_ = cursor_.actual, clave_geometria_ = clave_actual;
    h.write_u64(clave_geometria_);
    h.write_u64(clave_actual);  // the brush's
    h.write_u64(cursor_.style.flags_and_miter_limit), h.write_u64(cursor_.style.line_width);
  }

  void objeto(uint32_t tag) {
    Mezcla h;
    Limites l;
    path(h, l);
    pincel(h, tag);
    const Capa& padre = capas_.back();
    if (tag == draw_tag::END_CLIP || tag == draw_tag::NOP) {
      // Neither draws its path, nor with the transform and style it was
      // read under (those of the object before): the layer it closes alone
      // makes it.
      Mezcla k;
      k.write_u64(tag);
      if (tag == draw_tag::NOP || capas_.size() == 1) return emitir(k, padre, {});
      const Capa c = capas_.back();
      capas_.pop_back();
      k.write_u64(c.contexto);
      return emitir(k, capas_.back(), c.caja);
    }
    h.write_u64(padre.contexto);
    const uint64_t clave = h.finish();
    Zona caja;
    if (tag == draw_tag::BEGIN_CLIP) {
      // The group and its composite stay within the clip's pixel box.
      caja = pixeles(l, 0, padre.caja);
      out_.push_back({clave, caja});
      Mezcla c;
      c.write_u64(padre.contexto), c.write_u64(clave);
      capas_.push_back({c.finish(), caja});
      return;
    }
    if (tag == draw_tag::BLUR_RECT) {
      // The rectangle (w × h centred at the origin) and three deviations
      // of blur about it, as the replay bounds its mask.
      const double hw = f32(w(dd_ + 4)) / 2, hh = f32(w(dd_ + 5)) / 2, sigma = f32(w(dd_ + 7));
      const double a = sigma > 0 ? 3 * sigma : 0;
      Limites b;
      for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0}) b.sumar(geometria_ * Point{sx * (hw + a), sy * (hh + a)});
      b.finitos = b.finitos && std::isfinite(sigma);
      caja = pixeles(b, 0, padre.caja);
    } else {
      double alcance = 0;
      if (cursor_.style.es_stroke()) {
        double k = std::numbers::sqrt2;
        if (cursor_.style.join() == Join::Miter) k = std::max(k, double(cursor_.style.miter_limit()));
        alcance = std::abs(double(cursor_.style.width())) * 0.5 * k * estiramiento(geometria_);
      }
      caja = pixeles(l, alcance, padre.caja);
    }
    out_.push_back({clave, caja});
  }

  void emitir(Mezcla& h, const Capa& en, Zona caja) {
    h.write_u64(en.contexto);
    out_.push_back({h.finish(), caja});
  }

  void glifos(const GlyphRun& run, uint32_t tag) {
    Mezcla h;
    h.write_u64(0x676c69666f73ull);
    pincel(h, tag);
    h.write_u64(run.font.id()), h.write_u64(run.font_index);
    const Affine t = run.transform.to_affine();
    feed(h, t);
    Affine fm = Affine::scale(run.font_size);
    if (run.glyph_transform) fm = run.glyph_transform->to_affine() * fm;
    feed(h, fm);
    h.write_u64(run.brush_transform.has_value());
    if (run.brush_transform) feed(h, run.brush_transform->to_affine());
    h.write_f32(run.font_size), h.write_u64(run.hint);
    const auto& nc = e_.resources.normalized_coords;
    for (uint32_t i = run.normalized_coords_start; i < run.normalized_coords_end && i < nc.size(); ++i)
      h.write_u64(uint16_t(nc[i]));
    double ancho = 0;
    if (const Stroke* k = std::get_if<Stroke>(&run.style)) {
      h.write_u64(1), h.write_f64(k->width), h.write_u64(uint8_t(k->join)), h.write_f64(k->miter_limit);
      h.write_u64(uint8_t(k->start_cap)), h.write_u64(uint8_t(k->end_cap));
      for (double d : k->dash_pattern) h.write_f64(d);
      h.write_f64(k->dash_offset);
      ancho = std::abs(k->width) * std::max(1.0, k->miter_limit);
    } else {
      h.write_u64(uint8_t(std::get<Fill>(run.style)));
    }
    Limites l;
    const auto& gl = e_.resources.glyphs;
    for (uint32_t i = run.glyphs_start; i < run.glyphs_end && i < gl.size(); ++i) {
      h.write_u64(gl[i].id), h.write_f32(gl[i].x), h.write_f32(gl[i].y);
      l.sumar(t * Point{gl[i].x, gl[i].y});
    }
    const Capa& padre = capas_.back();
    h.write_u64(padre.contexto);
    // No outline reaches four em from its glyph's origin.
    out_.push_back({h.finish(), pixeles(l, (4.0 + ancho) * estiramiento(t * fm) + 1.0, padre.caja)});
  }

  const Encoding& e_;
  std::vector<Objeto>& out_;
  std::vector<Capa> capas_;
  CursorDeTrazado cursor_;
  size_t pd_ = 0, dd_ = 0, pc_ = 0, gr_ = 0;
  Affine geometria_{};
  uint64_t clave_geometria_ = clave_de(Affine{});
};

}  // namespace

void resumir(const Encoding& e, uint32_t ancho, uint32_t alto, Resumen& r) {
  r.ancho = ancho;
  r.alto = alto;
  r.objetos.clear();
  r.objetos.reserve(e.draw_tags.size());
  Lector(e, ancho, alto, r.objetos).leer();
}

}  // namespace tessuri_raster::cambios
