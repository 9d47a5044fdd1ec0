// Incremental frames against fresh ones. Random trees (tests/apoyo/
// arbol_al_azar.hpp) are edited over 25 frames; each frame is painted as
// the runtime paints it (retained mount, recycled layout, memo splices
// reused from earlier frames, repaint cache) and as a first frame
// (fresh tree, fresh mount, fresh memo registry, the whole list painted):
// both must give the same rectangles and the same pixels. The fresh frame
// is also laid out with its memoised subtrees written in place, which must
// give the same boxes up to the rounding of a memoised subtree's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

#include "apoyo/arbol_al_azar.hpp"
#include "apoyo/lista.hpp"
#include "tessuri_compositor/render/cache.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/memo.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_compositor/render/retenido.hpp"

namespace tessuri_compositor::prueba {
namespace {

namespace render = tessuri_compositor::render;
using render::montaje::Mounted;
using tessuri_layout::ComputedLayout;
using tessuri_layout::LayoutTree;

struct Msg {};
using V = View<Msg>;

constexpr uint32_t ANCHO = 320, ALTO = 240;
constexpr int CUADROS = 25;
constexpr uint64_t SEMILLAS = 40;  // seeds 1 to 40

struct Cuadro {
  Mounted m;
  ComputedLayout capa;
  tessuri_raster::Scene escena;
};

ComputedLayout calcular(LayoutTree& arbol, const Mounted& m, std::optional<ComputedLayout> reciclado) {
  render::medicion::MedidaTexto medir{Lista::ts(), m.text_measures};
  auto capa = arbol.compute_with_measure_reciclando(m.root, ANCHO, ALTO, medir, std::move(reciclado));
  EXPECT_TRUE(capa.has_value());
  return capa ? std::move(*capa) : ComputedLayout{};
}

// What the runtime keeps between frames, and its frame.
struct Ventana {
  LayoutTree arbol;
  std::optional<render::retenido::RetainedLayout> ret;
  std::optional<Mounted> prev;
  std::optional<ComputedLayout> capa_prev;
  render::memo::MemoRegistry memos;
  render::cache::RepaintCache cache;

  Cuadro pintar(V v) {
    AnyView a = std::move(v).into_any();
    std::vector<render::memo::MemoItem> items;
    render::memo::take_memo_builders(a, items);
    auto r = render::retenido::mount_incremental_reciclando(arbol, std::move(a), std::move(ret), std::move(prev));
    ret = std::move(r.retained);
    Cuadro c{std::move(r.mounted), {}, {}};
    c.capa = calcular(arbol, c.m, std::move(capa_prev));
    render::memo::splice_memos(c.capa, c.m, items, memos, Lista::ts());
    render::cache::paint_cached(c.escena, c.m, c.capa, Lista::ts(), false, 0, false, 0, cache);
    return c;
  }
  // The frame's mount and layout lend their storage to the next.
  void guardar(Cuadro&& c) {
    prev = std::move(c.m);
    capa_prev = std::move(c.capa);
  }
};

// A first frame: every memo builder called, the whole list painted.
Cuadro nuevo(V v) {
  LayoutTree arbol;
  render::memo::MemoRegistry memos;
  AnyView a = std::move(v).into_any();
  std::vector<render::memo::MemoItem> items;
  render::memo::take_memo_builders(a, items);
  Cuadro c{render::montaje::mount(arbol, std::move(a)), {}, {}};
  c.capa = calcular(arbol, c.m, std::nullopt);
  render::memo::splice_memos(c.capa, c.m, items, memos, Lista::ts());
  Affine xf;
  render::rango::paint_range(c.escena, c.m, c.capa, Lista::ts(), false, 0, false, 0, 0, c.m.nodes.size(), xf);
  return c;
}

// The same tree with its memoised subtrees in place; laid out only.
Cuadro en_linea(V v) {
  LayoutTree arbol;
  Cuadro c{render::montaje::mount(arbol, std::move(v).into_any()), {}, {}};
  c.capa = calcular(arbol, c.m, std::nullopt);
  return c;
}

std::string rect_texto(const std::optional<tessuri_layout::Rect>& r) {
  if (!r) return "none";
  return fmt::format("({}, {}, {}, {})", r->x, r->y, r->width, r->height);
}

// Node i with its ancestors' rectangles in both frames, for the message.
std::string camino(const Cuadro& a, const Cuadro& b, size_t i) {
  std::string s = fmt::format("node {}: {} instead of {}; its ancestors:", i,
                              rect_texto(a.capa.get(a.m.nodes[i].layout_node)),
                              rect_texto(b.capa.get(b.m.nodes[i].layout_node)));
  for (size_t k = 0; k < i; ++k)
    if (a.m.nodes[k].subtree_end > i)
      s += fmt::format(" {}{} {}", k, a.m.nodes[k].memo_key ? " (memo host)" : "",
                       rect_texto(a.capa.get(a.m.nodes[k].layout_node)));
  return s;
}

// Whether two rectangles have every edge within `tol` pixels.
bool cerca(const std::optional<tessuri_layout::Rect>& x, const std::optional<tessuri_layout::Rect>& y, float tol) {
  if (!x || !y) return x.has_value() == y.has_value();
  auto lejos = [&](float a, float b) { return std::abs(a - b) > tol; };
  return !(lejos(x->x, y->x) || lejos(x->y, y->y) || lejos(x->x + x->width, y->x + y->width) ||
           lejos(x->y + x->height, y->y + y->height));
}

// The first difference in shape or rectangles; inside memoised subtrees
// edges may differ by `tol_memo`.
std::optional<std::string> diferencia_de_cajas(const Cuadro& a, const Cuadro& b, float tol_memo) {
  if (a.m.nodes.size() != b.m.nodes.size())
    return fmt::format("{} mounted nodes instead of {}", a.m.nodes.size(), b.m.nodes.size());
  size_t fin_memo = 0;
  for (size_t i = 0; i < a.m.nodes.size(); ++i) {
    const auto& x = a.m.nodes[i];
    const auto& y = b.m.nodes[i];
    if (x.subtree_end != y.subtree_end)
      return fmt::format("node {}: subtree end {} instead of {}", i, x.subtree_end, y.subtree_end);
    const float tol = i < fin_memo ? tol_memo : 0;
    if (!cerca(a.capa.get(x.layout_node), b.capa.get(y.layout_node), tol)) return camino(a, b, i);
    if (x.memo_key && i >= fin_memo) fin_memo = x.subtree_end;
  }
  return std::nullopt;
}

std::optional<std::string> diferencia_de_pixeles(const Cuadro& a, const Cuadro& b) {
  auto ia = tessuri_raster::rasterizar(a.escena, ANCHO, ALTO, BLANCO);
  auto ib = tessuri_raster::rasterizar(b.escena, ANCHO, ALTO, BLANCO);
  if (!ia || !ib) return "the scene does not rasterise";
  size_t distintos = 0;
  std::string primero;
  for (uint32_t y = 0; y < ALTO; ++y)
    for (uint32_t x = 0; x < ANCHO; ++x)
      if (!CercaDe("", "", "", ia->pixel(x, y), ib->pixel(x, y), 1) && distintos++ == 0)
        primero = fmt::format("({}, {}) {:#010x} instead of {:#010x}", x, y, ia->pixel(x, y), ib->pixel(x, y));
  if (distintos > 0) return fmt::format("{} pixels differ, first at {}", distintos, primero);
  return std::nullopt;
}

TEST(Diferencial, CadaCuadroIncrementalIgualAUnoNuevo) {
  std::vector<std::string> fallos;
  uint64_t aciertos = 0, fallos_cache = 0, memos = 0;
  for (uint64_t semilla = 1; semilla <= SEMILLAS; ++semilla) {
    ArbolAlAzar az(semilla);
    Nodo raiz = az.raiz();
    Ventana w;
    for (int f = 0; f < CUADROS; ++f) {
      if (f > 0) az.editar(raiz);
      Cuadro incremental = w.pintar(construir<Msg>(raiz));
      const Cuadro fresco = nuevo(construir<Msg>(raiz));
      std::optional<std::string> d = diferencia_de_cajas(incremental, fresco, 0);
      if (!d) d = diferencia_de_pixeles(incremental, fresco);
      if (!d)
        if (auto e = diferencia_de_cajas(fresco, en_linea(construir<Msg>(raiz, true)), 1))
          d = "memoised against in place, " + *e;
      if (d) {
        fallos.push_back(fmt::format("seed {}, frame {}: {}", semilla, f, *d));
        break;
      }
      memos += w.memos.entries.size();
      w.guardar(std::move(incremental));
    }
    aciertos += w.cache.hits;
    fallos_cache += w.cache.misses;
  }
  for (const std::string& f : fallos) ADD_FAILURE() << f;
  // The runs reach the incremental paths they check.
  EXPECT_GT(aciertos, 200u);
  EXPECT_GT(memos, 100u);
  std::fprintf(stderr, "%llu seeds × %d frames: %llu boundary hits, %llu misses, %llu memo entries over frames\n",
               (unsigned long long)SEMILLAS, CUADROS, (unsigned long long)aciertos,
               (unsigned long long)fallos_cache, (unsigned long long)memos);
}

}  // namespace
}  // namespace tessuri_compositor::prueba
