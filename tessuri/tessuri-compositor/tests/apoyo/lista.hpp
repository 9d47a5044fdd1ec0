#pragma once
// Painting and hit-test support: a mounted list written node by node with
// its laid-out rectangles (no layout engine), the scene rasterised on the
// CPU, and premultiplied pixel words computed from colours.
//
//   Lista l;
//   size_t raiz = l.abrir({0, 0, 64, 48});
//   l.n(raiz).fill = ROJO;
//   l.hoja({10, 10, 20, 20}).border = Border{AZUL, 4};
//   l.cerrar();
//   auto im = l.pintar(64, 48);            // white background
//   EXPECT_PRED_FORMAT3(CercaDe, im.pixel(15, 15), palabra(AZUL), 1);
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <optional>
#include <vector>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_raster/imagen.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_compositor::prueba {

using render::montaje::Mounted;
using render::montaje::MountedNode;
using tessuri_layout::Rect;

inline const Color ROJO{1, 0, 0, 1};
inline const Color AZUL{0, 0, 1, 1};
inline const Color VERDE{0, 1, 0, 1};
inline const Color BLANCO{1, 1, 1, 1};
inline const Color NEGRO{0, 0, 0, 1};

class Lista {
 public:
  // A node laid out at `r`, whose descendants follow until `cerrar`.
  size_t abrir(Rect r) {
    size_t i = abrir_sin_layout();
    layout.insertar(m.nodes[i].layout_node, r);
    return i;
  }
  // A node the layout did not place.
  size_t abrir_sin_layout() {
    MountedNode n;
    n.layout_node = 1000 + m.nodes.size();
    m.nodes.push_back(std::move(n));
    abiertos_.push_back(m.nodes.size() - 1);
    return m.nodes.size() - 1;
  }
  void cerrar() {
    m.nodes[abiertos_.back()].subtree_end = m.nodes.size();
    abiertos_.pop_back();
  }
  MountedNode& hoja(Rect r) {
    size_t i = abrir(r);
    cerrar();
    return m.nodes[i];
  }
  MountedNode& n(size_t i) { return m.nodes[i]; }

  // The whole list painted with `xf` as the starting transform.
  tessuri_raster::Scene escena(Affine xf = {}, std::optional<size_t> hover = std::nullopt) {
    tessuri_raster::Scene s;
    render::rango::paint_range(s, m, layout, ts(), hover.has_value(), hover.value_or(0), false, 0, 0,
                               m.nodes.size(), xf);
    return s;
  }
  // Painted whole, and also culled to the image: both give the same words.
  tessuri_raster::ImagenCpu pintar(uint32_t w, uint32_t h, Affine xf = {}, Color base = BLANCO) {
    std::optional<tessuri_raster::ImagenCpu> entera, recortada;
    {
      render::rango::VisibleClip sin(std::nullopt);
      auto im = tessuri_raster::rasterizar(escena(xf), w, h, base);
      EXPECT_TRUE(im.has_value()) << (im ? "" : im.error());
      if (im) entera = std::move(*im);
    }
    {
      render::rango::VisibleClip con(tessuri_raster::Rect{0, 0, double(w), double(h)});
      auto im = tessuri_raster::rasterizar(escena(xf), w, h, base);
      if (im) recortada = std::move(*im);
    }
    if (entera && recortada) {
      EXPECT_TRUE(entera->words == recortada->words) << "culled paint differs";
    }
    return entera ? *entera : tessuri_raster::ImagenCpu{};
  }

  static tessuri_text::Typesetter& ts() {
    static tessuri_text::Typesetter t(tessuri_text::OpcionesFuentes{.sistema = false});
    return t;
  }

  Mounted m;
  tessuri_layout::ComputedLayout layout;

 private:
  std::vector<size_t> abiertos_;
};

inline uint32_t palabra_de(double a, double r, double g, double b) {
  auto q = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return q(a) << 24 | q(r) << 16 | q(g) << 8 | q(b);
}
// An opaque colour at coverage (or alpha) k over an opaque base.
inline uint32_t palabra(Color c, double k = 1, Color base = BLANCO) {
  double a = c.a * k;
  return palabra_de(a + base.a * (1 - a), c.r * a + base.r * base.a * (1 - a), c.g * a + base.g * base.a * (1 - a),
                    c.b * a + base.b * base.a * (1 - a));
}

// An image of straight RGBA pixels given as 0xRRGGBBAA, nearest sampling.
inline tessuri_raster::Image imagen(uint32_t w, uint32_t h, std::vector<uint32_t> rgba) {
  std::vector<uint8_t> bytes;
  for (uint32_t p : rgba)
    for (int sh : {24, 16, 8, 0}) bytes.push_back(uint8_t(p >> sh));
  tessuri_raster::Image im;
  im.data = tessuri_raster::Blob(std::move(bytes));
  im.width = w;
  im.height = h;
  im.sampler.quality = tessuri_raster::ImageQuality::Low;
  return im;
}

// Every channel within `tol`.
inline ::testing::AssertionResult CercaDe(const char* ea, const char* eb, const char*, uint32_t a, uint32_t b,
                                          int tol) {
  for (int sh = 0; sh < 32; sh += 8)
    if (std::abs(int((a >> sh) & 0xff) - int((b >> sh) & 0xff)) > tol)
      return ::testing::AssertionFailure() << ea << " = " << fmt::format("{:#010x}", a) << ", " << eb << " = "
                                           << fmt::format("{:#010x}", b) << " (tolerance " << tol << ")";
  return ::testing::AssertionSuccess();
}

// Layers (clips included) pushed in the encoded scene.
inline size_t capas_en(const tessuri_raster::Scene& s) {
  size_t n = 0;
  for (uint32_t t : s.encoding().draw_tags) n += t == tessuri_raster::draw_tag::BEGIN_CLIP;
  return n;
}

}  // namespace tessuri_compositor::prueba
