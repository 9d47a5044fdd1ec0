#pragma once
// A view tree mounted and laid out the way a frame does it (real text
// measure), then painted and rasterised on the CPU; and lookups of the
// widget's nodes in the mounted list.
//
//   auto f = Fotograma::de(std::move(raiz), 640, 400);
//   Rect r = f->rect(f->caja("main"));          // a node box, by its title
//   auto im = f->pintar(Color{1, 1, 1, 1});     // premultiplied 0xAARRGGBB
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "apoyo/lista.hpp"  // the compositor tests' pixel words and typesetter
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_raster/imagen.hpp"

namespace tessuri_widget_nodegraph::prueba {

using tessuri_compositor::AnyView;
using tessuri_compositor::Color;
using tessuri_compositor::render::montaje::Mounted;
using tessuri_compositor::render::montaje::MountedNode;
using tessuri_layout::Rect;

using tessuri_compositor::prueba::CercaDe;

// The compositor tests' typesetter: bundled fonts only.
inline tessuri_text::Typesetter& ts() { return tessuri_compositor::prueba::Lista::ts(); }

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

// Colour `c` at coverage k over an opaque base, premultiplied; over black
// when no base is given (the compositor tests' default is white).
inline uint32_t palabra(Color c, double k, Color base) { return tessuri_compositor::prueba::palabra(c, k, base); }
inline uint32_t palabra(Color c) { return palabra(c, 1, Color{0, 0, 0, 1}); }

}  // namespace tessuri_widget_nodegraph::prueba
