// The repaint cache over hand-written mounted lists: hits and misses frame
// by frame, the pixels of reused fragments, what is never cached, and a
// seeded run where the cached painting must match the plain one.
#include "tessuri_compositor/render/cache.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "apoyo/lista.hpp"
#include "apoyo/medida.hpp"

namespace tessuri_compositor::prueba {
namespace {

using render::cache::boundary_hash;
using render::cache::paint_cached;
using render::cache::RepaintCache;

// Takes premultiplied words, as `palabra` computes them, and lets each channel differ by 1 to
// absorb rasteriser rounding. It ends in an open stream, so a caller can append its case name
// after the coordinates.
#define EXPECT_PIXEL(im, x, y, esperado) \
  EXPECT_PRED_FORMAT3(CercaDe, (im).pixel(x, y), esperado, 1) << "(" << x << ", " << y << ")"

// Room for the geometry below: random panels are 40 by 40 and start at most at (159, 59), so they
// end at 199 and 99, inside the image.
constexpr uint32_t ANCHO = 200, ALTO = 100;

// Paints one frame through the cache into a fresh scene. The cache comes from the caller and
// outlives the frame, so `hits` and `misses` add up over successive calls and the tests compare
// running totals.
tessuri_raster::ImagenCpu cuadro(Lista& l, RepaintCache& c, std::optional<size_t> hover = std::nullopt,
                                 std::optional<size_t> drop = std::nullopt) {
  tessuri_raster::Scene s;
  // Each optional is split into a flag and an index. The 0 passed for an absent one is also the
  // root's index, so the flag has to tell the two apart.
  paint_cached(s, l.m, l.layout, Lista::ts(), hover.has_value(), hover.value_or(0), drop.has_value(),
               drop.value_or(0), c);
  auto im = tessuri_raster::rasterizar(s, ANCHO, ALTO, BLANCO);
  // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void.
  // After a failure an empty image is returned and the test goes on.
  EXPECT_TRUE(im.has_value());
  return im ? *im : tessuri_raster::ImagenCpu{};
}

// root; 1 boundary (key 1) at (10 + dx, 10, 60, 40) red, holding 2 a blue
// leaf with a text and 3 a leaf; 4 a green leaf outside.
Lista panel(float dx = 0, const std::function<void(Lista&)>& cambiar = {}) {
  Lista l;
  l.abrir({0, 0, ANCHO, ALTO});
  size_t b = l.abrir({10 + dx, 10, 60, 40});
  l.n(b).fill = ROJO;
  l.n(b).raro().boundary_key = 1;
  // The reference points into the node list and is finished with before the next leaf is added,
  // because growing the list may move its nodes.
  auto& c1 = l.hoja({15 + dx, 15, 20, 20});
  c1.fill = AZUL;
  c1.text = TextSpec{};
  c1.text->text = "ab";
  c1.text->size = 8;
  c1.text->colour = NEGRO;
  // Has no fill of its own. It serves as the drop target and as the node that is given a painter.
  l.hoja({40 + dx, 15, 20, 20});
  l.cerrar();
  l.hoja({100, 10, 30, 30}).fill = VERDE;
  l.cerrar();
  // Runs once every node is closed, so a change can reach any index and finds `subtree_end`
  // already set.
  if (cambiar) cambiar(l);
  return l;
}

TEST(RepaintCache, SinFronterasLaCacheQuedaVacia) {
  RepaintCache c;
  Lista l = panel(0, [](Lista& l) { l.n(1).raro().boundary_key.reset(); });
  auto im = cuadro(l, c);
  EXPECT_TRUE(c.entries.empty());
  // Both counters are unsigned, so a zero sum means that no lookup took place, neither a hit nor a
  // miss.
  EXPECT_EQ(c.hits + c.misses, 0u);
  EXPECT_PIXEL(im, 12, 12, palabra(ROJO));
  EXPECT_PIXEL(im, 110, 20, palabra(VERDE));
}

TEST(RepaintCache, UnaFronteraMovidaAciertaYSeVeDiezMasALaDerecha) {
  RepaintCache c;
  Lista a = panel(0);
  auto im0 = cuadro(a, c);
  EXPECT_EQ(c.misses, 1u);
  EXPECT_EQ(c.hits, 0u);
  // A second list, built from scratch with the same key. The hit therefore has to come from the
  // key and the relative content, not from the identity of the nodes.
  Lista b = panel(10);
  auto im1 = cuadro(b, c);
  EXPECT_EQ(c.hits, 1u);
  EXPECT_EQ(c.misses, 1u);
  ASSERT_EQ(c.entries.size(), 1u);
  // Compares columns 0 to 79 of the first frame with 10 to 89 of the second. That covers the
  // boundary, at 10 to 70 and then at 20 to 80, with white margins on both sides, and stops short
  // of the green leaf at 100, which did not move.
  for (uint32_t y = 0; y < ALTO; ++y)
    for (uint32_t x = 0; x + 10 < 90; ++x)
      ASSERT_EQ(im1.pixel(x + 10, y), im0.pixel(x, y)) << x << ", " << y;
  // This point was red in the first frame. White here shows that the reused fragment was not also
  // drawn at its old place.
  EXPECT_PIXEL(im1, 12, 12, palabra(BLANCO));
  EXPECT_PIXEL(im1, 22, 12, palabra(ROJO));
  EXPECT_PIXEL(im1, 110, 20, palabra(VERDE));
}

// Four frames per case: plain (miss 1), with the pointer inside (no lookup, and the entry is
// dropped), plain again (miss 2, as nothing was kept), plain (hit 1). Leaving the boundary thus
// costs one fresh painting.
TEST(RepaintCache, UnaFronteraConElHoverNoCuentaYFallaAlSalir) {
  struct Caso {
    const char* que;
    std::optional<size_t> hover, drop;
  };
  Caso casos[] = {{"hover", 2, std::nullopt}, {"destino de arrastre", std::nullopt, 3}};
  for (auto& k : casos) {
    RepaintCache c;
    Lista l = panel();
    cuadro(l, c);
    cuadro(l, c, k.hover, k.drop);
    EXPECT_EQ(c.hits, 0u) << k.que;
    EXPECT_EQ(c.misses, 1u) << k.que;
    EXPECT_TRUE(c.entries.empty()) << k.que;
    cuadro(l, c);
    EXPECT_EQ(c.misses, 2u) << k.que;
    cuadro(l, c);
    EXPECT_EQ(c.hits, 1u) << k.que;
  }
}

// Node 2 gets a key while lying inside boundary 1. Two frames give one miss and one hit in total,
// so the inner key adds no lookup and no entry; its pixels belong to the outer fragment.
TEST(RepaintCache, UnaFronteraAnidadaNuncaSeBusca) {
  RepaintCache c;
  Lista l = panel(0, [](Lista& l) { l.n(2).raro().boundary_key = 2; });
  cuadro(l, c);
  cuadro(l, c);
  EXPECT_EQ(c.misses, 1u);
  EXPECT_EQ(c.hits, 1u);
  ASSERT_EQ(c.entries.size(), 1u);
  EXPECT_TRUE(c.entries.contains(1));
}

// An opacity of 1 still counts as opacity: on an ancestor it keeps the boundary out of the cache,
// on the boundary root itself it does not. A painter inside must run in each of the three frames,
// which a reused fragment would skip.
TEST(RepaintCache, DentroDeOpacidadOConPainterSePintaDirecto) {
  int llamadas = 0;
  struct Caso {
    const char* que;
    std::function<void(Lista&)> cambiar;
    // Painter calls expected over three frames; a negative value marks the case that does use the
    // cache and is checked by its counters instead.
    int llamadas;
  };
  Caso casos[] = {
      {"dentro de opacity", [](Lista& l) { l.n(0).opacity = 1.0f; }, 0},
      {"con painter", [&](Lista& l) {
         l.n(3).painter = std::make_shared<const std::function<void(tessuri_raster::Scene&, tessuri_text::Typesetter&,
                                                                    PaintRect)>>(
             [&](tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect) { ++llamadas; });
       },
       3},
      {"raíz con opacity, tomada", [](Lista& l) { l.n(1).opacity = 1.0f; }, -1},
  };
  for (auto& k : casos) {
    RepaintCache c;
    Lista l = panel(0, k.cambiar);
    // The painter lambda captures this one counter by reference, so it has to start from zero in
    // each case.
    llamadas = 0;
    tessuri_raster::ImagenCpu im;
    for (int i = 0; i < 3; ++i) im = cuadro(l, c);
    EXPECT_PIXEL(im, 12, 12, palabra(ROJO)) << k.que;
    EXPECT_PIXEL(im, 20, 20, palabra(AZUL)) << k.que;
    if (k.llamadas < 0) {
      // A boundary root that opens a layer is still a boundary.
      EXPECT_EQ(c.misses, 1u) << k.que;
      EXPECT_EQ(c.hits, 2u) << k.que;
      continue;
    }
    EXPECT_EQ(c.hits + c.misses, 0u) << k.que;
    EXPECT_TRUE(c.entries.empty()) << k.que;
    EXPECT_EQ(llamadas, k.llamadas) << k.que;
  }
}

// The last frame repeats the recoloured list and hits, so the miss stored the new fragment under
// the same key.
TEST(RepaintCache, ElColorDelTextoFallaYLuegoAcierta) {
  RepaintCache c;
  Lista a = panel();
  cuadro(a, c);
  Lista b = panel(0, [](Lista& l) { l.n(2).text->colour = ROJO; });
  cuadro(b, c);
  EXPECT_EQ(c.misses, 2u);
  cuadro(b, c);
  EXPECT_EQ(c.hits, 1u);
}

// Everything the walk paints enters the hash: each change inside the
// boundary paints it afresh.
TEST(RepaintCache, CadaPropiedadPintadaCambiadaFalla) {
  using T = TextSpec;
  using N = MountedNode;
  struct Caso {
    std::string que;
    std::function<void(N&)> cambiar;
  };
  // Adapts a change of the text to a change of the node. It dereferences `text`, so it suits node
  // 2, which has one.
  auto texto = [](std::function<void(T&)> f) { return [f](N& n) { f(*n.text); }; };
  // A changed field must miss even where its companion is unset, as with a clip path's fill rule
  // and no clip path. A newly painted property needs a row here, unless it is a field of the text
  // measure, which the loop after the table picks up.
  std::vector<Caso> casos = {
      {"family", texto([](T& t) { t.family = "Liberation Mono"; })},
      {"max_lines", texto([](T& t) { t.max_lines = 1; })},
      {"ellipsis", texto([](T& t) { t.ellipsis = true; })},
      {"underline", texto([](T& t) { t.underline = true; })},
      {"strikethrough", texto([](T& t) { t.strikethrough = true; })},
      {"letter_spacing", texto([](T& t) { t.letter_spacing = 1; })},
      {"word_spacing", texto([](T& t) { t.word_spacing = 1; })},
      {"no_wrap", texto([](T& t) { t.no_wrap = true; })},
      {"break_anywhere", texto([](T& t) { t.break_anywhere = true; })},
      {"runs", texto([](T& t) {
         t.runs = std::vector<tessuri_text::BrushedRun>{{0, 1, {1, 0, 0, 1}}};
       })},
      {"color de un run",
       [](N& n) {
         n.text->runs = std::vector<tessuri_text::BrushedRun>{{0, 1, {0, 1, 0, 1}}};
       }},
      {"spans", texto([](T& t) {
         tessuri_text::TextSpan s;
         s.end = 1;
         s.weight = 700.0f;
         t.spans = std::vector<tessuri_text::TextSpan>{s};
       })},
      {"font_features", texto([](T& t) { t.font_features = "liga=0"; })},
      {"font_variations", texto([](T& t) { t.font_variations = "wght=500"; })},
      {"font_width", texto([](T& t) { t.font_width = 75; })},
      {"filters",
       [](N& n) {
         n.raro().filters = {FilterOp{FilterOp::DropShadow{NEGRO, 2, 1, 1, 0}}};
       }},
      {"blend", [](N& n) { n.raro().blend = tessuri_raster::BlendMode{tessuri_raster::Mix::Multiply}; }},
      {"transform_origin",
       [](N& n) {
         n.raro().transform_origin = TransformOrigin{1, 0, 0, 0};
       }},
      {"sticky", [](N& n) { n.raro().sticky = Sticky{.top = 3.0f}; }},
      {"clip_polygon",
       [](N& n) {
         n.raro().clip_polygon = std::vector<ClipPoint>{{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 0, 10, 0}};
       }},
      {"clip_polygon_fill_rule", [](N& n) { n.raro().clip_polygon_fill_rule = 1; }},
      {"clip_path", [](N& n) { n.raro().clip_path = "M0 0 L10 0 L0 10 Z"; }},
      {"clip_path_fill_rule", [](N& n) { n.raro().clip_path_fill_rule = 1; }},
      {"clip_ellipse", [](N& n) { n.raro().clip_ellipse = ClipEllipse{}; }},
      {"clip_box",
       [](N& n) {
         n.raro().clip_box = Insets{1, 1, 1, 1};
       }},
      {"clip_inset",
       [](N& n) {
         n.raro().clip_inset = Insets{2, 0, 0, 0};
       }},
      {"over_layer", [](N& n) { n.over_layer = true; }},
      {"fill", [](N& n) { n.fill = VERDE; }},
      {"tamaño", [](N&) {}},  // the leaf's rectangle, below
  };
  // And every field of the text's measure, through the walk the hash is
  // written by, named above or not.
  for (size_t i = 0; i < campos_de_medida(); ++i)
    casos.push_back({"campo " + std::to_string(i) + " de la medida", texto([i](T& t) { cambiar_campo(t, i); })});
  // Two equal frames first give one miss and one hit, proving that the entry is reusable. The
  // changed frame must then raise misses to 2 and leave hits at 1.
  for (auto& k : casos) {
    RepaintCache c;
    Lista a = panel();
    cuadro(a, c);
    cuadro(a, c);
    ASSERT_EQ(c.hits, 1u) << k.que;
    Lista b = panel(0, [&](Lista& l) {
      k.cambiar(l.n(2));
      // The rectangle lives in the layout and not in the node, so this case is applied here: the
      // leaf grows from 20 to 21 wide at the same position.
      if (k.que == "tamaño") l.layout.insertar(l.n(2).layout_node, {15, 15, 21, 20});
    });
    if (k.que == "color de un run") {
      // The runs were already there in the last frame: only their colour differs.
      Lista previo = panel(0, [](Lista& l) { l.n(2).text->runs = std::vector<tessuri_text::BrushedRun>{{0, 1, {1, 0, 0, 1}}}; });
      cuadro(previo, c);
      // By now the plain list and the one with red runs have each missed, so the comparison is
      // relative: only the colour change may add the next miss.
      const uint64_t fallos = c.misses;
      cuadro(b, c);
      EXPECT_EQ(c.misses, fallos + 1) << k.que;
      continue;
    }
    cuadro(b, c);
    EXPECT_EQ(c.misses, 2u) << k.que;
    EXPECT_EQ(c.hits, 1u) << k.que;
  }
}

TEST(RepaintCache, LosEstadosDeHoverNoEntranEnElHash) {
  Lista a = panel();
  Lista b = panel(0, [](Lista& l) {
    l.n(2).hover_fill = VERDE;
    l.n(2).raro().drop_hover_fill = NEGRO;
  });
  // The arguments are the node range, 1 up to but excluding 4, and the boundary's own corner.
  // Hover colours can stay out of the hash because a boundary under the pointer is not looked up.
  EXPECT_EQ(boundary_hash(a.m, a.layout, 1, 4, 10, 10), boundary_hash(b.m, b.layout, 1, 4, 10, 10));
  Lista movida = panel(7);
  // Moved by 7 and hashed from corner 17 instead of 10, the content gives the same value, which is
  // what lets a moved boundary hit.
  EXPECT_EQ(boundary_hash(a.m, a.layout, 1, 4, 10, 10), boundary_hash(movida.m, movida.layout, 1, 4, 17, 10));
}

TEST(RepaintCache, UnaCapaSuperiorNoEntraEnLaEscenaPrincipal) {
  struct Caso {
    const char* que;
    bool con_clave;  // the over layer is itself a boundary root
  };
  for (Caso k : {Caso{"tras una frontera", false}, Caso{"raíz de frontera", true}}) {
    RepaintCache c;
    Lista l = panel(0, [&](Lista& l) {
      MountedNode& o = l.n(4);
      o.over_layer = true;
      // Half-transparent red over white would give 0xffff8080, so painting this node into the main
      // scene by mistake could not pass for the white expected below.
      o.fill = Color{1, 0, 0, 0.5f};
      if (k.con_clave) o.raro().boundary_key = 9;
    });
    // The over layer right after the boundary starts a stretch of its own.
    ASSERT_EQ(l.m.nodes[1].subtree_end, 4u);
    auto im = cuadro(l, c);
    EXPECT_PIXEL(im, 110, 20, palabra(BLANCO)) << k.que;
    EXPECT_PIXEL(im, 12, 12, palabra(ROJO)) << k.que;
    EXPECT_EQ(c.misses, 1u) << k.que;
    EXPECT_FALSE(c.entries.contains(9)) << k.que;
  }
}

// ---- Seeded edits without over layers: cached and plain painting agree.

struct Modelo {
  struct Panel {
    float x, y;
    Color fondo;
    uint64_t clave;
    bool frontera = true;
    bool opaco = false;  // inside an opacity node
    bool interior = false;  // an inner boundary too
    std::vector<Color> hijos;
  };
  std::vector<Panel> paneles;

  Lista lista() const {
    Lista l;
    l.abrir({0, 0, ANCHO, ALTO});
    for (const Panel& p : paneles) {
      size_t envoltura = 0;
      if (p.opaco) {
        envoltura = l.abrir({p.x, p.y, 40, 40});
        l.n(envoltura).opacity = 0.5f;
      }
      size_t b = l.abrir({p.x, p.y, 40, 40});
      l.n(b).fill = p.fondo;
      if (p.frontera) l.n(b).raro().boundary_key = p.clave;
      for (size_t i = 0; i < p.hijos.size(); ++i) {
        // Four columns at a pitch of 9: child 5 lands in column 1, row 1, at (11, 11) from the
        // panel's corner. A seventeenth child would start at 38 and hang out below the 40-high
        // panel.
        auto& h = l.hoja({p.x + 2 + 9 * float(i % 4), p.y + 2 + 9 * float(i / 4), 8, 8});
        h.fill = p.hijos[i];
        // The offset keeps inner keys clear of the panels' own, which run from 1 to 8. With
        // `frontera` off, this child is no longer nested in another boundary.
        if (p.interior && i == 0) h.raro().boundary_key = p.clave + 1000;
      }
      l.cerrar();
      if (p.opaco) l.cerrar();
    }
    l.cerrar();
    return l;
  }
};

TEST(RepaintCache, EdicionesAlAzarPintanComoElRangoEntero) {
  std::mt19937_64 g(5109);
  // Uniform in 0 to k - 1, so k must be at least 1: with 0 the upper bound would wrap round to the
  // largest size_t.
  auto n = [&](size_t k) { return std::uniform_int_distribution<size_t>(0, k - 1)(g); };
  // Channels step by quarters and one colour in three is half transparent, so overlapping panels
  // reveal a wrong painting order. The braces fix the order of the draws from left to right.
  auto color = [&] { return Color{float(n(5)) / 4, float(n(5)) / 4, float(n(5)) / 4, n(3) ? 1.0f : 0.5f}; };
  Modelo mo;
  for (uint64_t i = 0; i < 8; ++i) {
    Modelo::Panel p{float(n(160)), float(n(60)), color(), i + 1, true, false, false, {}};
    p.frontera = n(4) != 0;
    p.opaco = n(5) == 0;
    p.interior = n(4) == 0;
    for (size_t k = n(8); k > 0; --k) p.hijos.push_back(color());
    mo.paneles.push_back(p);
  }
  RepaintCache c;
  for (int f = 0; f < 60; ++f) {
    if (f > 0) {
      // One to three edits per frame, possibly on the same panel; frame 0 paints the model as
      // generated.
      for (int e = 0, k = int(n(3)); e <= k; ++e) {
        auto& p = mo.paneles[n(mo.paneles.size())];
        switch (n(5)) {
          case 0: p.x = float(n(160)), p.y = float(n(60)); break;
          case 1: p.fondo = color(); break;
          // A panel may have no children, and `n` cannot draw from an empty range.
          case 2: if (!p.hijos.empty()) p.hijos[n(p.hijos.size())] = color(); break;
          case 3: p.hijos.push_back(color()); break;
          case 4: p.frontera = !p.frontera; break;
        }
      }
    }
    Lista l = mo.lista();
    std::optional<size_t> hover;
    // About one frame in four hovers some node, the root included. The same index goes to both
    // paintings, so they stay comparable.
    if (n(4) == 0) hover = n(l.m.nodes.size());
    auto cacheada = cuadro(l, c, hover);
    tessuri_raster::Scene s = l.escena({}, hover);
    auto plana = tessuri_raster::rasterizar(s, ANCHO, ALTO, BLANCO);
    ASSERT_TRUE(plana);
    for (uint32_t y = 0; y < ALTO; ++y)
      for (uint32_t x = 0; x < ANCHO; ++x)
        ASSERT_PRED_FORMAT3(CercaDe, cacheada.pixel(x, y), plana->pixel(x, y), 1)
            << "cuadro " << f << " (" << x << ", " << y << ")";
  }
  // Guards the test itself: if the boundaries were hardly ever looked up, both paintings would
  // agree without the cache having been tried.
  EXPECT_GT(c.hits, 50u);
  EXPECT_GT(c.misses, 10u);
}

// Content whose pixels depend on where the boundary lies must not be reused
// at a new place: a moved boundary with it misses and paints as a fresh
// frame does; a relative gradient is still reused.
TEST(RepaintCache, UnaFronteraMovidaConContenidoAbsolutoFalla) {
  tessuri_raster::Gradient g;
  // Leaf 2 spans x 15 to 35 at first and 25 to 45 after the move, which brings the gradient's
  // start at 40 inside it. A fragment merely shifted would carry the old colours along.
  g.kind = tessuri_raster::LinearGradient{{40, 0}, {120, 0}};
  g.stops = {{0, ROJO}, {1, AZUL}};
  struct Caso {
    const char* que;
    std::function<void(MountedNode&)> poner;
    bool acierta;
  };
  const Caso casos[] = {
      {"an absolute gradient stays in layout coordinates",
       [&](MountedNode& n) {
         n.raro().gradient = g;
         n.raro().gradient_absolute = true;
       },
       false},
      {"a sticky node is kept inside the window, not inside the boundary",
       [](MountedNode& n) { n.raro().sticky = Sticky{.left = 30}; },
       false},
      {"a relative gradient moves with its node",
       [&](MountedNode& n) {
         n.raro().gradient = g;
         // Replaces the layout coordinates with a 0 to 1 span, since this case leaves
         // `gradient_absolute` unset.
         n.raro().gradient->kind = tessuri_raster::LinearGradient{{0, 0}, {1, 0}};
       },
       true},
  };
  for (const Caso& caso : casos) {
    RepaintCache c;
    // First painting, a move by 10, then the same place again. Relative content gives miss, hit,
    // hit; content tied to the window gives miss, miss, hit.
    for (float dx : {0.0f, 10.0f, 10.0f}) {
      Lista l = panel(dx, [&](Lista& l) { caso.poner(l.n(2)); });
      auto cacheada = cuadro(l, c);
      auto plana = tessuri_raster::rasterizar(l.escena(), ANCHO, ALTO, BLANCO);
      ASSERT_TRUE(plana);
      for (uint32_t y = 0; y < ALTO; ++y)
        for (uint32_t x = 0; x < ANCHO; ++x)
          ASSERT_PRED_FORMAT3(CercaDe, cacheada.pixel(x, y), plana->pixel(x, y), 1)
              << caso.que << ", dx " << dx << " (" << x << ", " << y << ")";
    }
    // The third frame, unmoved, is a hit in every case.
    EXPECT_EQ(c.hits, caso.acierta ? 2u : 1u) << caso.que;
    EXPECT_EQ(c.misses, caso.acierta ? 1u : 2u) << caso.que;
  }
}

}  // namespace
}  // namespace tessuri_compositor::prueba
