// Memoised subtrees spliced into real mounts and layouts: builder calls,
// substitute ids, moved subtree ends, painting of the spliced range, and a
// seeded run of edits where the retained mount with splices must match a
// fresh mount with splices frame after frame.
#include "tessuri_compositor/render/memo.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include "apoyo/lista.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_compositor/render/retenido.hpp"

namespace tessuri_compositor::render::memo {
namespace {

using prueba::AZUL;
using prueba::Lista;
using prueba::ROJO;
using prueba::VERDE;
using tessuri_layout::ComputedLayout;
using tessuri_layout::LayoutTree;
using tessuri_layout::Rect;
using tessuri_layout::motor::Estilo;
using tessuri_layout::motor::FlexDirection;
using tessuri_layout::motor::length;

struct Msg {};
using V = View<Msg>;
// Spliced nodes have no node in the frame's layout tree. Their substitute ids count down from this
// value, away from the low ids a real tree hands out.
constexpr uint64_t MAX = std::numeric_limits<uint64_t>::max();

Estilo caja(float w, float h, FlexDirection d = FlexDirection::Row) {
  Estilo s;
  s.size = {length(w), length(h)};
  s.flex_direction = d;
  return s;
}

// One frame: builders taken, fresh mount, layout, splice.
struct Cuadro {
  Mounted m;
  ComputedLayout capa;
};
// The order matters. The builders are taken out before the view is moved into the mount, the
// measure refers to the text map inside c.m and so needs c in place, and the splice comes last
// because it needs the hosts' computed boxes. The registry is the only thing that carries memoised
// subtrees from one frame to the next.
Cuadro cuadro(LayoutTree& t, V v, MemoRegistry& reg) {
  AnyView a = std::move(v).into_any();
  std::vector<MemoItem> items;
  take_memo_builders(a, items);
  Cuadro c{montaje::mount(t, std::move(a)), {}};
  medicion::MedidaTexto medir{Lista::ts(), c.m.text_measures};
  auto capa = t.compute_with_measure_reciclando(c.m.root, 400, 300, medir, std::nullopt);
  EXPECT_TRUE(capa.has_value());
  c.capa = std::move(*capa);
  splice_memos(c.capa, c.m, items, reg, Lista::ts());
  return c;
}

// root(pre, host[memo: col(a, b)], post); the host is `ancho` wide.
V con_memo(uint64_t gen, float ancho, int* llamadas, uint64_t clave = 5) {
  auto builder = [llamadas] {
    // The counter belongs to the caller and must outlive the builder; the tests read it to tell a
    // reused subtree from a rebuilt one.
    ++*llamadas;
    std::vector<V> h;
    h.push_back(V().style(caja(20, 10)).fill(ROJO));
    h.push_back(V().style(caja(30, 10)).fill(AZUL));
    // The column has a fixed size whatever the host's width, so a test can widen the host to force
    // a rebuild and still expect the same boxes inside.
    return V().style(caja(60, 40, FlexDirection::Column)).children(std::move(h));
  };
  std::vector<V> raiz;
  raiz.push_back(V().style(caja(10, 10)));
  raiz.push_back(V().style(caja(ancho, 50)).memo(clave, gen, builder));
  raiz.push_back(V().style(caja(10, 10)));
  return V().style(caja(400, 300)).children(std::move(raiz));
}

TEST(TakeMemoBuilders, SacaLosConstructoresEnPreorden) {
  int n = 0;
  AnyView a = con_memo(3, 100, &n).into_any();
  std::vector<MemoItem> items;
  take_memo_builders(a, items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].key, 5u);
  EXPECT_EQ(items[0].generation, 3u);
  EXPECT_EQ(items[0].style, caja(100, 50));
  EXPECT_TRUE(items[0].builder);
  ASSERT_TRUE(a.children[1].rare->memo);
  // The memo mark stays on the view and only its builder is gone. That is why the second pass
  // below finds nothing to take.
  EXPECT_FALSE(a.children[1].rare->memo->builder);
  EXPECT_EQ(n, 0);
  items.clear();
  take_memo_builders(a, items);  // nothing left to take
  EXPECT_TRUE(items.empty());
}

TEST(SpliceMemos, LlamadasAlConstructor) {
  struct Caso {
    const char* que;
    uint64_t gen;
    float ancho;
    bool sin_clave;  // the frame holds no memo
    int llamadas;    // after this frame
  };
  // The rows run in sequence on one registry and the counts are cumulative. A host one pixel wider
  // needs a new build even under the same generation, and so does a new generation at the same
  // width.
  Caso casos[] = {
      {"primero", 1, 100, false, 1},
      {"igual", 1, 100, false, 1},
      {"igual otra vez", 1, 100, false, 1},
      {"1 px más ancho", 1, 101, false, 2},
      {"otra generación", 2, 101, false, 3},
      {"sin la clave un cuadro", 2, 101, true, 3},
      {"vuelve la clave", 2, 101, false, 4},
  };
  LayoutTree t;
  MemoRegistry reg;
  int n = 0;
  for (auto& c : casos) {
    V v = c.sin_clave ? V().style(caja(400, 300)) : con_memo(c.gen, c.ancho, &n);
    Cuadro f = cuadro(t, std::move(v), reg);
    EXPECT_EQ(n, c.llamadas) << c.que;
    // An entry lives only as long as its key appears in each frame. The frame without the memo
    // empties the registry, so when the key returns the builder runs again, from 3 calls to 4,
    // with nothing else changed.
    EXPECT_EQ(reg.entries.size(), c.sin_clave ? 0u : 1u) << c.que;
    if (c.sin_clave) continue;
    // root, pre, host, col, a, b, post.
    ASSERT_EQ(f.m.nodes.size(), 7u) << c.que;
    // The host is node 2 and its three spliced nodes are 3, 4 and 5, so its end moves from 3 to 6.
    // The root's end moves by the same three, from 4 to 7.
    EXPECT_EQ(f.m.nodes[2].subtree_end, 6u) << c.que;
    EXPECT_EQ(f.m.nodes[0].subtree_end, 7u) << c.que;
    EXPECT_EQ(f.m.nodes[3].layout_node, MAX) << c.que;
    EXPECT_EQ(f.m.nodes[5].layout_node, MAX - 2) << c.que;
    // The host sits at x 10; the column at its origin, b below a.
    EXPECT_EQ(f.capa.get(MAX), (Rect{10, 0, 60, 40})) << c.que;
    EXPECT_EQ(f.capa.get(MAX - 1), (Rect{10, 0, 20, 10})) << c.que;
    EXPECT_EQ(f.capa.get(MAX - 2), (Rect{10, 10, 30, 10})) << c.que;
  }
}

TEST(SpliceMemos, ReusadoSeMueveAlOrigenNuevoDelHost) {
  LayoutTree t;
  MemoRegistry reg;
  int n = 0;
  cuadro(t, con_memo(1, 100, &n), reg);
  // The same host one place later: a wider first sibling moves it right.
  V v = con_memo(1, 100, &n);
  // Only the sibling before the host changes, from 10 to 25 wide. The host keeps its key,
  // generation and size, so the subtree is reused and just its origin moves.
  v.datos.children[0].style = caja(25, 10);
  Cuadro f = cuadro(t, std::move(v), reg);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(f.capa.get(MAX - 2), (Rect{25, 10, 30, 10}));
}

TEST(SpliceMemos, DosHostsYSusFines) {
  // root(h1[memo 1: col(a, b)], box(h2[memo 2: leaf])): preorder
  // root, h1, col, a, b, box, h2, leaf.
  int n1 = 0, n2 = 0;
  auto vista = [&] {
    std::vector<V> dentro;
    dentro.push_back(V().style(caja(40, 40)).memo(2, 1, [&] {
      ++n2;
      return V().style(caja(12, 12)).fill(VERDE);
    }));
    std::vector<V> raiz;
    // Takes only the host out of the tree con_memo makes, this time under key 1, and leaves the
    // two siblings behind.
    raiz.push_back(V(std::move(con_memo(1, 100, &n1, 1).datos.children[1])));
    raiz.push_back(V().style(caja(50, 50)).children(std::move(dentro)));
    return V().style(caja(400, 300)).children(std::move(raiz));
  };
  LayoutTree t;
  MemoRegistry reg;
  // The first frame builds both subtrees and the second reuses them. Ends, ids and boxes must come
  // out the same on both paths.
  for (int cuadro_n = 0; cuadro_n < 2; ++cuadro_n) {
    Cuadro f = cuadro(t, vista(), reg);
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 1);
    ASSERT_EQ(f.m.nodes.size(), 8u);
    // The first splice puts three nodes before the box, so the positions after it shift before the
    // second one is spliced. In preorder, h1 at 1 ends at 5 after col, a and b, while the box at
    // 5, h2 at 6 and the leaf at 7 end at 8.
    std::vector<size_t> fines, esperados{8, 5, 5, 4, 5, 8, 8, 8};
    for (auto& nd : f.m.nodes) fines.push_back(nd.subtree_end);
    EXPECT_EQ(fines, esperados);
    // The second host's node counts on below the first one's three.
    EXPECT_EQ(f.m.nodes[2].layout_node, MAX);
    EXPECT_EQ(f.m.nodes[4].layout_node, MAX - 2);
    EXPECT_EQ(f.m.nodes[7].layout_node, MAX - 3);
    EXPECT_EQ(f.capa.get(MAX - 3), (Rect{100, 0, 12, 12}));
    EXPECT_EQ(reg.entries.size(), 2u);
  }
}

TEST(SpliceMemos, UnaVistaSolaEmpalmaUnNodo) {
  LayoutTree t;
  MemoRegistry reg;
  std::vector<V> raiz;
  raiz.push_back(V().style(caja(30, 30)).memo(9, 0, [] { return V().style(caja(5, 5)); }));
  Cuadro f = cuadro(t, V().style(caja(400, 300)).children(std::move(raiz)), reg);
  ASSERT_EQ(f.m.nodes.size(), 3u);
  EXPECT_EQ(f.m.nodes[1].subtree_end, 3u);
  EXPECT_EQ(f.m.nodes[2].subtree_end, 3u);
}

TEST(SpliceMemos, UnHostSinLayoutSeSaltaYSuClaveSigue) {
  LayoutTree t;
  MemoRegistry reg;
  int n = 0;
  cuadro(t, con_memo(1, 100, &n), reg);
  AnyView a = con_memo(1, 100, &n).into_any();
  std::vector<MemoItem> items;
  take_memo_builders(a, items);
  Mounted m = montaje::mount(t, std::move(a));
  ComputedLayout vacia;  // nothing laid out
  // Without a box for the host nothing is spliced, so the mount keeps its four nodes. The key is
  // still recorded as seen, which keeps its entry from being dropped as it would be in a frame
  // without the key.
  splice_memos(vacia, m, items, reg, Lista::ts());
  EXPECT_EQ(m.nodes.size(), 4u);
  EXPECT_EQ(reg.entries.size(), 1u);
  EXPECT_TRUE(reg.seen.contains(5));
}

// The frame's measure map is keyed by the frame tree's ids; a memoised
// text leaf is measured with its own inputs.
TEST(SpliceMemos, UnTextoMemoizadoSeMideConSusDatos) {
  LayoutTree t;
  MemoRegistry reg;
  std::vector<V> raiz;
  raiz.push_back(V().style(caja(300, 50)).memo(3, 0, [] {
    // The default style sets no size, so the leaf's box comes from the text measure alone. If that
    // measure looked the leaf up in the frame's own map, it would not find these inputs.
    Estilo auto_;
    return V().style(auto_).text("medido", 20, AZUL);
  }));
  Cuadro f = cuadro(t, V().style(caja(400, 300)).children(std::move(raiz)), reg);
  ASSERT_EQ(f.m.nodes.size(), 3u);
  auto r = f.capa.get(f.m.nodes[2].layout_node);
  ASSERT_TRUE(r);
  montaje::TextMeasure tm;
  tm.text = "medido";
  tm.size = 20;
  // The expected width is measured directly, with the host's 300 px as the limit. The leaf is
  // allowed to differ by up to one pixel.
  auto [w, alto] = medicion::measure_text_node(Lista::ts(), tm, std::nullopt,
                                            tessuri_layout::motor::Disponible::definido(300));
  EXPECT_GT(w, 0);
  EXPECT_GT(alto, 0);
  EXPECT_NEAR(r->width, w, 1.0f);
}

TEST(SpliceMemos, PintarElRangoDelHostMuestraLoEmpalmado) {
  LayoutTree t;
  MemoRegistry reg;
  int n = 0;
  Cuadro f = cuadro(t, con_memo(1, 100, &n), reg);
  tessuri_raster::Scene s;
  Affine xf;
  // Paints from the host, node 2, up to its subtree end. Had the splice not moved that end, the
  // range would stop before the column and its two boxes.
  rango::paint_range(s, f.m, f.capa, Lista::ts(), false, 0, false, 0, 2, f.m.nodes[2].subtree_end, xf);
  auto im = tessuri_raster::rasterizar(s, 120, 60, prueba::BLANCO);
  ASSERT_TRUE(im);
  // The red box covers x 10 to 30 and y 0 to 10, the blue one x 10 to 40 and y 10 to 20. The third
  // point is to the right of the red and above the blue, where the column has no fill of its own.
  EXPECT_EQ(im->pixel(15, 5), prueba::palabra(ROJO));
  EXPECT_EQ(im->pixel(35, 15), prueba::palabra(AZUL));
  EXPECT_EQ(im->pixel(35, 5), prueba::palabra(prueba::BLANCO));
}

// The memoised subtree sees the host as laid out in the frame: a child
// filling its parent gets the host's box, whatever the host's own style
// said about its size.
TEST(SpliceMemos, ElSubarbolVeLaCajaDelHostYaResuelta) {
  using tessuri_layout::motor::percent;
  struct Caso {
    const char* que;
    Estilo host;
    Rect esperado;  // of the child that fills the host
  };
  Estilo mitad;
  mitad.size = {percent(0.5f), percent(0.5f)};
  Estilo crece;
  crece.flex_grow = 1;
  Estilo limitado = caja(300, 100);
  limitado.max_size = {percent(0.5f), percent(0.5f)};
  Estilo con_margen = caja(100, 50);
  con_margen.margin = {length(20), length(0), length(10), length(0)};
  // Each style would give another box if it were resolved a second time against the host. Half of
  // 400 x 300 is 200 x 150, but half of that is 100 x 75; the limited host would shrink from 200
  // to 100 wide; and the margin would put the child at 40, 20 instead of 20, 10.
  Caso casos[] = {
      {"50% x 50% de 400 x 300", mitad, Rect{0, 0, 200, 150}},
      {"flex-grow en una fila de 400 x 300", crece, Rect{0, 0, 400, 300}},
      {"max-width 50% no se aplica dos veces", limitado, Rect{0, 0, 200, 100}},
      {"el margen no se suma otra vez", con_margen, Rect{20, 10, 100, 50}},
  };
  for (const Caso& c : casos) {
    LayoutTree t;
    MemoRegistry reg;
    std::vector<V> raiz;
    raiz.push_back(V().style(c.host).memo(4, 0, [] {
      Estilo lleno;
      lleno.size = {percent(1), percent(1)};
      return V().style(lleno).fill(ROJO);
    }));
    Cuadro f = cuadro(t, V().style(caja(400, 300)).children(std::move(raiz)), reg);
    ASSERT_EQ(f.m.nodes.size(), 3u) << c.que;
    EXPECT_EQ(f.capa.get(f.m.nodes[1].layout_node), c.esperado) << c.que;
    EXPECT_EQ(f.capa.get(f.m.nodes[2].layout_node), c.esperado) << c.que;
  }
}

// Two hosts under one key: the first keeps the memoised entry, the second
// gets its own subtree built every frame, each spliced after its own host.
TEST(SpliceMemos, UnaClaveRepetidaEsDelPrimerHost) {
  int n_rojo = 0, n_azul = 0;
  auto vista = [&] {
    std::vector<V> raiz;
    // Both hosts use key 5 and generation 1, so the registry alone cannot tell them apart. Colour
    // and size differ, which makes a subtree spliced under the wrong host visible.
    raiz.push_back(V().style(caja(40, 40)).memo(5, 1, [&] {
      ++n_rojo;
      return V().style(caja(12, 12)).fill(ROJO);
    }));
    raiz.push_back(V().style(caja(50, 50)).memo(5, 1, [&] {
      ++n_azul;
      return V().style(caja(14, 14)).fill(AZUL);
    }));
    return V().style(caja(400, 300)).children(std::move(raiz));
  };
  LayoutTree t;
  MemoRegistry reg;
  ::testing::internal::CaptureStderr();
  for (int f = 1; f <= 3; ++f) {
    Cuadro c = cuadro(t, vista(), reg);
    // root, host 1, red, host 2, blue.
    ASSERT_EQ(c.m.nodes.size(), 5u) << f;
    std::vector<size_t> fines, esperados{5, 3, 3, 5, 5};
    for (auto& nd : c.m.nodes) fines.push_back(nd.subtree_end);
    EXPECT_EQ(fines, esperados) << f;
    EXPECT_EQ(c.m.nodes[2].fill, ROJO) << f;
    EXPECT_EQ(c.m.nodes[4].fill, AZUL) << f;
    EXPECT_EQ(c.capa.get(c.m.nodes[2].layout_node), (Rect{0, 0, 12, 12})) << f;
    EXPECT_EQ(c.capa.get(c.m.nodes[4].layout_node), (Rect{40, 0, 14, 14})) << f;
    EXPECT_EQ(n_rojo, 1) << f;
    // The second host's builder runs once per frame, whereas the first host's ran only in frame 1.
    EXPECT_EQ(n_azul, f) << f;
  }
  // The whole captured text is compared, so the message must appear once over the three frames and
  // not once in each.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tessuri-compositor: clave de memo 5 repetida en el cuadro; vale la primera, las demás se construyen en "
            "cada cuadro sin memo\n");
  ASSERT_EQ(reg.entries.size(), 1u);
  // The entry holds two nodes although the builder returned a single view and the frame received
  // only one for this host. The size of an entry is therefore not the number of nodes it adds to
  // the mount.
  EXPECT_EQ(reg.entries.at(5).nodes.size(), 2u);
}

// ---- Seeded edits: retained mount + splice against fresh mount + splice.

struct Desc {
  float w = 10, h = 10;
  bool columna = false;
  std::optional<Color> fill;
  std::optional<std::string> texto;
  std::optional<uint64_t> memo;  // key
  uint64_t gen = 0;
  std::vector<Desc> hijos;
};

V construir(const Desc& d) {
  V v = V().style(caja(d.w, d.h, d.columna ? FlexDirection::Column : FlexDirection::Row));
  if (d.fill) v = std::move(v).fill(*d.fill);
  if (d.texto) v = std::move(v).text(*d.texto, 11, AZUL);
  std::vector<V> hs;
  for (const Desc& h : d.hijos) hs.push_back(construir(h));
  if (d.memo) {
    // The host keeps children the mount never mounts; the builder makes
    // them under a column.
    v = std::move(v).children(std::move(hs));
    // The builder owns a copy of the description, so it does not depend on a node that a later
    // edit may erase or move.
    Desc copia = d;
    v = std::move(v).memo(*d.memo, d.gen, [copia] {
      std::vector<V> hs2;
      // A child may be memoised too, so hosts can sit inside the subtree of another host.
      for (const Desc& h : copia.hijos) hs2.push_back(construir(h));
      return V().style(caja(copia.w, copia.h, FlexDirection::Column)).children(std::move(hs2));
    });
  } else {
    v = std::move(v).children(std::move(hs));
  }
  return v;
}

struct Azar {
  std::mt19937_64 g;
  // Each node that becomes memoised takes a new key, even one that had a key before. No two hosts
  // in a frame share one, so the path for repeated keys stays out of this run.
  uint64_t claves = 100;
  // Gives a number from 0 to k - 1. k must be at least 1, because 0 - 1 wraps around to the
  // largest size_t. The standard does not fix how the distribution maps the generator's output, so
  // the same seed may give other edits on another standard library.
  size_t n(size_t k) { return std::uniform_int_distribution<size_t>(0, k - 1)(g); }
  Desc hoja() {
    Desc d;
    d.w = float(5 + n(30));
    d.h = float(5 + n(20));
    if (n(2)) d.fill = Color{float(n(4)) / 3, 0, 1, 1};
    if (n(3) == 0) d.texto = std::string(1 + n(6), 'a' + char(n(20)));
    return d;
  }
  // Gives each node from none to three children and goes prof levels deep; at 0 the node stays a
  // leaf.
  void llenar(Desc& d, int prof) {
    size_t k = prof > 0 ? n(4) : 0;
    for (size_t i = 0; i < k; ++i) {
      Desc h = hoja();
      llenar(h, prof - 1);
      d.hijos.push_back(std::move(h));
    }
  }
  // A node chosen uniformly in preorder.
  Desc* elegir(Desc& d) {
    std::vector<Desc*> todos;
    std::vector<Desc*> pila{&d};
    while (!pila.empty()) {
      Desc* x = pila.back();
      pila.pop_back();
      todos.push_back(x);
      for (auto& h : x->hijos) pila.push_back(&h);
    }
    return todos[n(todos.size())];
  }
  void editar(Desc& raiz) {
    // The pointer stays good only until a vector on the way to it changes. It is not used after
    // the switch, and the walk below collects its pointers again from the root.
    Desc* d = elegir(raiz);
    switch (n(7)) {
      case 0: d->fill = Color{float(n(4)) / 3, 1, 0, 1}; break;
      case 1: d->texto = std::string(1 + n(8), 'k'); break;
      case 2: d->w = float(5 + n(60)); break;
      case 3: d->hijos.push_back(hoja()); break;
      case 4:
        if (!d->hijos.empty()) d->hijos.erase(d->hijos.begin() + std::ptrdiff_t(n(d->hijos.size())));
        break;
      case 5:
        // The root is never memoised, so there is always at least one mounted node above each
        // host.
        if (d == &raiz) break;
        if (d->memo) d->memo.reset();
        else d->memo = claves++;
        break;
      case 6: ++d->gen; break;
    }
    // A memoised node changes its generation whenever anything under it
    // may have changed.
    std::vector<Desc*> pila{&raiz};
    while (!pila.empty()) {
      Desc* x = pila.back();
      pila.pop_back();
      // Raises each memoised node in the tree, not only those above the edit, so no host keeps its
      // generation from one frame to the next in this run. Reuse under an unchanged generation is
      // what the smaller tests above check.
      if (x->memo) ++x->gen;
      for (auto& h : x->hijos) pila.push_back(&h);
    }
  }
};

// Every node's subtree end recounted from the preorder depths of a tree
// with the memo subtrees written inline.
std::vector<size_t> fines_en_linea(const Desc& d) {
  std::vector<size_t> prof;
  // A lambda cannot name itself, so it receives itself as the first argument to recurse.
  auto visitar = [&](auto& self, const Desc& x, size_t p) -> void {
    prof.push_back(p);
    if (x.memo) {
      prof.push_back(p + 1);  // the builder's column
      // The children go two levels below the host because the builder's column lies between them.
      // Without a memo they are one level below.
      for (const Desc& h : x.hijos) self(self, h, p + 2);
      return;
    }
    for (const Desc& h : x.hijos) self(self, h, p + 1);
  };
  visitar(visitar, d, 0);
  std::vector<size_t> fines(prof.size());
  for (size_t i = 0; i < prof.size(); ++i) {
    // A subtree ends at the first later node that is not deeper. Depths 0, 1, 2, 2, 1 give the
    // ends 5, 4, 3, 4, 5.
    size_t j = i + 1;
    while (j < prof.size() && prof[j] > prof[i]) ++j;
    fines[i] = j;
  }
  return fines;
}

TEST(SpliceMemos, EdicionesAlAzarDanLoMismoQueUnMontajeNuevo) {
  Azar az{std::mt19937_64(26)};
  Desc raiz;
  raiz.w = 400;
  raiz.h = 300;
  raiz.columna = true;
  az.llenar(raiz, 3);

  LayoutTree t_ret;
  // Each side has its own registry, so a subtree memoised by one cannot stand in for a missing one
  // on the other.
  MemoRegistry reg_ret, reg_nuevo;
  std::optional<retenido::RetainedLayout> ret;
  std::optional<Mounted> prev;
  std::optional<ComputedLayout> capa_prev;
  size_t reusados = 0;
  for (int f = 0; f < 150; ++f) {
    // Frame 0 mounts the tree as generated, with nothing retained, and gives the later frames
    // something to reuse.
    if (f > 0) az.editar(raiz);

    AnyView a = construir(raiz).into_any();
    std::vector<MemoItem> items;
    take_memo_builders(a, items);
    // The mount takes over the retained state and the previous mount. Both are empty in frame 0
    // and are filled again at the end of the loop, which has to happen before the next call.
    auto r = retenido::mount_incremental_reciclando(t_ret, std::move(a), std::move(ret), std::move(prev));
    reusados += r.reused;
    medicion::MedidaTexto medir{Lista::ts(), r.mounted.text_measures};
    auto capa = t_ret.compute_with_measure_reciclando(r.mounted.root, 400, 300, medir, std::move(capa_prev));
    ASSERT_TRUE(capa);
    splice_memos(*capa, r.mounted, items, reg_ret, Lista::ts());

    LayoutTree t_nuevo;
    // The fresh side gets a new layout tree in each frame, so nothing in its mount or layout can
    // come from an earlier one. Only its registry persists.
    Cuadro nuevo = cuadro(t_nuevo, construir(raiz), reg_nuevo);

    ASSERT_EQ(r.mounted.nodes.size(), nuevo.m.nodes.size()) << "cuadro " << f;
    std::vector<size_t> fines;
    for (size_t i = 0; i < nuevo.m.nodes.size(); ++i) {
      const auto& a1 = r.mounted.nodes[i];
      const auto& b1 = nuevo.m.nodes[i];
      fines.push_back(a1.subtree_end);
      EXPECT_EQ(a1.subtree_end, b1.subtree_end) << "cuadro " << f << " nodo " << i;
      // The two trees may give a node different ids, so the nodes are matched by preorder position
      // and each box is looked up with the id of its own side.
      EXPECT_EQ(capa->get(a1.layout_node), nuevo.capa.get(b1.layout_node)) << "cuadro " << f << " nodo " << i;
      EXPECT_EQ(a1.fill, b1.fill) << "cuadro " << f << " nodo " << i;
    }
    // The recount comes from the model alone, so it also catches an error that both mounts share
    // and the comparison above would miss.
    EXPECT_EQ(fines, fines_en_linea(raiz)) << "cuadro " << f;
    // Stops at the first frame that differs; the later ones would build on that state and bury the
    // cause under more failures.
    if (::testing::Test::HasFailure()) return;

    // Handed on only now, because medir refers to the text map inside r.mounted and the
    // comparisons read its nodes.
    ret = std::move(r.retained);
    prev = std::move(r.mounted);
    capa_prev = std::move(*capa);
  }
  // The run meets both paths.
  EXPECT_GT(reusados, 20u);
  EXPECT_LT(reusados, 140u);
}

}  // namespace
}  // namespace tessuri_compositor::render::memo
