#pragma once
// A view tree mounted and laid out the way a frame does it (real text
// measure), then painted and rasterised on the CPU; and lookups of the
// widget's nodes in the mounted list.
//
//   auto f = Fotograma::de(std::move(raiz), 640, 400);
//   Rect r = f->rect(f->caja("main"));          // a node box, by its title
//   auto im = f->pintar(Color{1, 1, 1, 1});     // premultiplied 0xAARRGGBB
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_raster/imagen.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_widget_nodegraph::prueba {

using tessuri_compositor::AnyView;
using tessuri_compositor::Color;
using tessuri_compositor::render::montaje::Mounted;
using tessuri_compositor::render::montaje::MountedNode;
using tessuri_layout::Rect;

inline tessuri_text::Typesetter& ts() {
  static tessuri_text::Typesetter t(tessuri_text::OpcionesFuentes{.sistema = false});
  return t;
}

struct Fotograma {
  tessuri_layout::LayoutTree arbol;
  Mounted m;
  tessuri_layout::ComputedLayout capa;
  uint32_t ancho = 0, alto = 0;

  static std::unique_ptr<Fotograma> de(AnyView raiz, float w, float h) {
    auto f = std::make_unique<Fotograma>();
    f->ancho = uint32_t(w);
    f->alto = uint32_t(h);
    f->m = tessuri_compositor::render::montaje::mount(f->arbol, std::move(raiz));
    tessuri_compositor::render::medicion::MedidaTexto medir{ts(), f->m.text_measures};
    auto c = f->arbol.compute_with_measure_reciclando(f->m.root, w, h, medir, std::nullopt);
    EXPECT_TRUE(c.has_value());
    if (c) f->capa = std::move(*c);
    return f;
  }

  const MountedNode& n(size_t i) const { return m.nodes.at(i); }
  Rect rect(size_t i) const {
    auto r = capa.get(m.nodes.at(i).layout_node);
    EXPECT_TRUE(r.has_value()) << "node " << i << " not laid out";
    return r.value_or(Rect{});
  }
  // The node box whose accessible label is `titulo`.
  size_t caja(const std::string& titulo) const {
    for (size_t i = 0; i < m.nodes.size(); ++i) {
      const auto& s = m.nodes[i].semantics;
      if (s && s->label && *s->label == titulo && s->role == 16) return i;
    }
    ADD_FAILURE() << "no node box titled " << titulo;
    return 0;
  }
  tessuri_raster::ImagenCpu pintar(Color base) const {
    tessuri_raster::Scene s;
    tessuri_raster::Affine xf;
    tessuri_compositor::render::rango::paint_range(s, m, capa, ts(), false, 0, false, 0, 0, m.nodes.size(), xf);
    auto im = tessuri_raster::rasterizar(s, ancho, alto, base);
    EXPECT_TRUE(im.has_value()) << (im ? "" : im.error());
    return im ? *im : tessuri_raster::ImagenCpu{};
  }
};

inline uint32_t palabra_de(double a, double r, double g, double b) {
  auto q = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return q(a) << 24 | q(r) << 16 | q(g) << 8 | q(b);
}
// Colour `c` at coverage k over an opaque base, premultiplied.
inline uint32_t palabra(Color c, double k, Color base) {
  double a = c.a * k;
  return palabra_de(a + base.a * (1 - a), c.r * a + base.r * base.a * (1 - a), c.g * a + base.g * base.a * (1 - a),
                    c.b * a + base.b * base.a * (1 - a));
}
inline uint32_t palabra(Color c) { return palabra(c, 1, Color{0, 0, 0, 1}); }

// Every channel within `tol`.
inline ::testing::AssertionResult CercaDe(const char* ea, const char* eb, const char*, uint32_t a, uint32_t b,
                                          int tol) {
  for (int sh = 0; sh < 32; sh += 8)
    if (std::abs(int((a >> sh) & 0xff) - int((b >> sh) & 0xff)) > tol) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%#010x vs %#010x", a, b);
      return ::testing::AssertionFailure() << ea << " / " << eb << ": " << buf << " (tolerance " << tol << ")";
    }
  return ::testing::AssertionSuccess();
}

}  // namespace tessuri_widget_nodegraph::prueba
