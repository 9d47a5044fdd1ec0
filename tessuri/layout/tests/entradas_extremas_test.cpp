// Inputs a program can produce that once hung the layout or overflowed its
// stack: non-finite lengths, gaps and spaces, and trees deeper than the
// walks take. Every case that could hang runs in a child process that an
// alarm ends, so a layout that never returns fails its case instead of
// stalling the suite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "apoyo/arbol_prueba.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_layout/profundidad.hpp"

namespace tessuri_layout::prueba {
namespace {

// NaN compares unequal to everything, itself included, and INF equal to itself; the checks below
// lean on both facts.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr unsigned PLAZO_S = 20;  // far above what any case takes

// Runs `caso` in a child with an alarm; the child ends with 0 when `caso`
// returns no complaint, and with 1 and the complaint on stderr otherwise.
void en_hijo_acotado(const std::function<std::string()>& caso) {
  // Death by the alarm is death by a signal, which ExitedWithCode(0) rejects just as it rejects
  // code 1. The empty pattern accepts whatever the child wrote to stderr, so the exit code alone
  // decides, and a failed case shows the complaint in gtest's report.
  EXPECT_EXIT(
      {
        alarm(PLAZO_S);
        std::string queja = caso();
        if (!queja.empty()) {
          queja.push_back('\n');
          // Written straight to the descriptor because _exit flushes no stdio buffer; a complaint
          // left in one would be lost.
          [[maybe_unused]] auto n = write(STDERR_FILENO, queja.data(), queja.size());
          _exit(1);
        }
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Starts from the default style, so a case names just the fields that matter to it.
Estilo E(const std::function<void(Estilo&)>& f) {
  Estilo s;
  f(s);
  return s;
}
Estilo tam(float w, float h) {
  return E([&](Estilo& s) { s.size = {length(w), length(h)}; });
}

std::string texto(const Layout& l) {
  return "(" + std::to_string(l.location.x) + ", " + std::to_string(l.location.y) + ", " +
         std::to_string(l.size.width) + ", " + std::to_string(l.size.height) + ")";
}

// A tree with bad values and the tree with the values they stand for: both
// lay out to the same boxes, every one finite.
struct Caso {
  std::string nombre;
  Desc malo;
  // The space handed to calcular, apart from the styles, so that it can be non-finite while the
  // tree itself is sound.
  Size<float> espacio_malo;
  Desc sano;
  Size<float> espacio_sano;
};

std::vector<Caso> casos() {
  // The 40 px grandchild gives the first child a width to take when its own counts as auto, and
  // the x of the 50 px sibling shows whether that width came out right.
  auto dos_hijos = [](Estilo primero) {
    return std::vector<Desc>{nodo(std::move(primero), {nodo(tam(40, 10))}), nodo(tam(50, 10))};
  };
  auto fila = [](Estilo contenedor, float ancho_item, int n) {
    std::vector<Desc> items;
    for (int i = 0; i < n; ++i) items.push_back(nodo(tam(ancho_item, 20)));
    return nodo(std::move(contenedor), std::move(items));
  };
  // With a zero gap and five items of 80 px, the 300 px row holds three (240) and the fourth would
  // reach 320, so the items break into two lines. The same gap goes on both axes, so spacing
  // within a line and between lines are both tried.
  auto envuelve = [](Dimension gap) {
    return E([&](Estilo& s) {
      s.size = {length(300), length(200)};
      s.flex_wrap = FlexWrap::Wrap;
      s.gap = {gap, gap};
    });
  };
  // The items share the free space 1 to 2, so an infinite width let through to that step would
  // hand them infinite sizes.
  auto crecen = [](Estilo raiz) {
    return nodo(std::move(raiz), {nodo(E([](Estilo& s) { s.flex_basis = length(30); s.flex_grow = 1; })),
                                  nodo(E([](Estilo& s) { s.flex_basis = length(50); s.flex_grow = 2; }))});
  };
  // The track under test sits between a fixed one and a flexible one. The second leaf, three boxes
  // of 15 px, falls into it and gives it content to size by when it counts as auto; the fourth
  // child opens a second row, so the row gap matters too.
  auto rejilla = [](Track pista, Dimension gap) {
    return nodo(E([&](Estilo& s) {
                  s.size = {length(300), length(100)};
                  s.display = Display::Grid;
                  s.grid_template_columns = {track_length(100), pista, track_fr(1)};
                  s.gap = {gap, gap};
                }),
                {hoja(Estilo{}, Cajas{2, 20, 10}), hoja(Estilo{}, Cajas{3, 15, 10}), nodo(Estilo{}),
                 nodo(Estilo{})});
  };
  const Size<float> s300{300, 100};
  std::vector<Caso> v;
  v.push_back({"un ancho NaN cuenta como auto",
               nodo(tam(300, 100), dos_hijos(E([](Estilo& s) { s.size.width = length(NaN); }))), s300,
               nodo(tam(300, 100), dos_hijos(Estilo{})), s300});
  // One side is a length and the other a percentage, and the infinities have opposite signs, so
  // both units and both signs are covered.
  v.push_back({"anchos y altos infinitos cuentan como auto",
               nodo(tam(300, 100), dos_hijos(E([](Estilo& s) { s.size = {length(INF), percent(-INF)}; }))),
               s300, nodo(tam(300, 100), dos_hijos(Estilo{})), s300});
  v.push_back({"min y max NaN cuentan como auto",
               nodo(tam(300, 100), dos_hijos(E([](Estilo& s) {
                      s.min_size = {length(NaN), percent(NaN)};
                      s.max_size = {length(NaN), length(INF)};
                    }))),
               s300, nodo(tam(300, 100), dos_hijos(Estilo{})), s300});
  // A bad margin becomes auto, which is not the same as zero: the auto left margin takes the free
  // space, 300 - 40 - 50 = 210, and puts the first child at x = 210. Padding and border have no
  // such meaning and fall back to zero.
  v.push_back({"margenes NaN cuentan como auto y rellenos infinitos como cero",
               nodo(tam(300, 100), dos_hijos(E([](Estilo& s) {
                      s.margin.left = length(NaN);
                      s.padding = {length(INF), length(NaN), length(-INF), length(0)};
                      s.border.top = percent(INF);
                    }))),
               s300,
               nodo(tam(300, 100), dos_hijos(E([](Estilo& s) { s.margin.left = automatica(); }))), s300});
  // The widths add up to 520 in 300, so the line shrinks and the shrink factor counts. With both
  // factors at 1 the excess of 220 is split 500 to 20, leaving about 288.5 and 11.5. The negative
  // grow of the last item counts as 0 as well.
  v.push_back({"un flex-basis NaN cuenta como auto; flex-grow NaN como 0, flex-shrink infinito como 1",
               nodo(tam(300, 100), {nodo(E([](Estilo& s) { s.flex_basis = length(NaN); s.flex_grow = 1; })),
                                    nodo(E([](Estilo& s) { s.size.width = length(500); s.flex_grow = NaN; s.flex_shrink = INF; })),
                                    nodo(E([](Estilo& s) { s.size.width = length(20); s.flex_grow = -1; }))}),
               s300,
               nodo(tam(300, 100), {nodo(E([](Estilo& s) { s.flex_grow = 1; })),
                                    nodo(E([](Estilo& s) { s.size.width = length(500); })),
                                    nodo(E([](Estilo& s) { s.size.width = length(20); }))}),
               s300});
  v.push_back({"un hueco infinito con wrap cuenta como cero", fila(envuelve(length(INF)), 80, 5), s300,
               fila(envuelve(length(0)), 80, 5), s300});
  v.push_back({"un hueco NaN con wrap cuenta como cero", fila(envuelve(percent(NaN)), 80, 5), s300,
               fila(envuelve(length(0)), 80, 5), s300});
  // The percentage itself is finite, so looking at the style alone would let it through. It
  // overflows when resolved: 1e38 times 300 is 3e40, past the largest float of about 3.4e38. The
  // resolved gap therefore has to be checked too.
  v.push_back({"un hueco en porcentaje que desborda a infinito cuenta como cero",
               fila(envuelve(percent(1e38f)), 80, 5), s300, fila(envuelve(length(0)), 80, 5), s300});
  v.push_back({"flex-grow en un contenedor de ancho infinito: el ancho cuenta como auto",
               crecen(E([](Estilo& s) { s.size = {length(INF), length(100)}; })), s300,
               crecen(E([](Estilo& s) { s.size.height = length(100); })), s300});
  // The two spaces differ on purpose. The boxes can agree only if the root's width comes from its
  // content and not from the space it is offered.
  v.push_back({"flex-grow en un espacio infinito: la raiz toma su ancho de contenido",
               crecen(Estilo{}), {INF, 100}, crecen(Estilo{}), {10000, 100}});
  v.push_back({"un espacio NaN es un espacio sin limite", crecen(Estilo{}), {NaN, NaN},
               crecen(Estilo{}), {10000, 10000}});
  // For the track the sane value is auto, and for the gap it is 0, as the second tree spells out.
  v.push_back({"pistas y huecos no finitos de una rejilla cuentan como auto",
               rejilla(track_length(NaN), length(INF)), s300, rejilla(track_auto(), length(0)), s300});
  v.push_back({"una pista fr infinita cuenta como auto",
               rejilla(track_fr(INF), length(0)), s300, rejilla(track_auto(), length(0)), s300});
  // The insets run left, right, top, bottom, so the right one alone survives. The 30 px box then
  // lies at x = 300 - 10 - 30 = 260, and its y is the one it would have with no vertical inset.
  v.push_back({"los insets no finitos de un absoluto cuentan como auto",
               nodo(tam(300, 100), {nodo(E([](Estilo& s) {
                      s.position = Position::Absolute;
                      s.inset = {length(INF), length(10), length(NaN), length(-INF)};
                      s.size = {length(30), length(20)};
                    }))}),
               s300,
               nodo(tam(300, 100), {nodo(E([](Estilo& s) {
                      s.position = Position::Absolute;
                      s.inset.right = length(10);
                      s.size = {length(30), length(20)};
                    }))}),
               s300});
  return v;
}

TEST(EntradasExtremas, LongitudesNoFinitasSeDisponenComoSuValorSano) {
  for (const Caso& c : casos()) {
    SCOPED_TRACE(c.nombre);
    en_hijo_acotado([&]() -> std::string {
      // Both trees are built and laid out inside the child, so a hang in either one is cut off by
      // the alarm.
      ArbolPrueba malo(c.malo), sano(c.sano);
      malo.calcular(c.espacio_malo.width, c.espacio_malo.height);
      sano.calcular(c.espacio_sano.width, c.espacio_sano.height);
      for (size_t i = 0; i < malo.len(); ++i) {
        Layout m = malo.redondeado(i), s = sano.redondeado(i);
        // Rounded and unrounded boxes are both compared, since rounding could hide a small
        // difference between the trees.
        if (!(m == s) || !(malo.sin_redondear(i) == sano.sin_redondear(i)))
          return "nodo " + std::to_string(i) + ": " + texto(m) + " en vez de " + texto(s);
        // Equality alone is not enough: two infinite boxes compare equal, so a value that went bad
        // in both trees would pass without this check.
        for (float x : {m.location.x, m.location.y, m.size.width, m.size.height})
          if (!std::isfinite(x)) return "nodo " + std::to_string(i) + " no finito: " + texto(m);
      }
      return "";
    });
  }
}

TEST(EntradasExtremas, BasesFinitasCuyaSumaDesbordaTerminan) {
  // Finite styles whose sum overflows give NaN violations in the flexible
  // lengths, which freeze no item: the rounds are bounded all the same.
  en_hijo_acotado([]() -> std::string {
    // 3e38 fits in a float, whose largest value is about 3.4e38, but two of them add up to
    // infinity. No check of single style values can catch that.
    auto grande = E([](Estilo& s) { s.flex_basis = length(3e38f); });
    ArbolPrueba t(nodo(tam(3e38f, 10), {nodo(grande), nodo(grande)}));
    t.calcular(3e38f, 10);
    // Termination is the whole requirement here; no box is checked.
    return "";
  });
}

TEST(EntradasExtremas, UnaMedidaNoFinitaNoMideNada) {
  en_hijo_acotado([]() -> std::string {
    Arbol a;
    NodeId h = *a.nueva_hoja(E([](Estilo& s) { s.flex_grow = 1; s.padding.left = length(4); }));
    NodeId otra = *a.nueva_hoja(Estilo{});
    // FlexStart keeps each leaf at the height it measured. Stretching would set both to the row's
    // 50 px and hide what became of the bad measures.
    NodeId r = *a.nuevo_nodo(E([](Estilo& s) {
                               s.size = {length(200), length(50)};
                               s.align_items = AlignItems::FlexStart;
                             }),
                             std::vector<NodeId>{h, otra});
    auto medir = [&](const Peticion& p) {
      // The finite 7 next to an infinite width must survive: the two components are judged one by
      // one, and a bad one counts as 0 without spoiling the other.
      return p.nodo == h ? Size<float>{NaN, INF} : Size<float>{-INF, 7};
    };
    if (auto e = a.calcular(r, {200, 50}, Medida(medir)); !e) return e.error();
    // The growing leaf takes all the row; the other measures (0, 7).
    Layout esperado_h{{0, 0}, {200, 0}}, esperado_otra{{200, 0}, {0, 7}};
    if (!(a.layout(h) == esperado_h)) return "hoja que crece: " + texto(a.layout(h));
    if (!(a.layout(otra) == esperado_otra)) return "otra hoja: " + texto(a.layout(otra));
    return "";
  });
}

TEST(EntradasExtremas, UnEstiloConNaNNoEnsuciaElNodoCadaVez) {
  // A retained mount restyles every node each frame: the style the tree
  // keeps is the sane one, so the same NaN style compares equal next time.
  ArbolPrueba t(nodo(tam(100, 100), {nodo(tam(10, 10))}));
  // Laying out first leaves the nodes clean, so the dirty flags read below come from the style
  // changes alone.
  t.calcular(100, 100);
  Estilo nan = tam(NaN, 10);
  t.arbol.fijar_estilo(t.id(1), nan);
  EXPECT_TRUE(t.arbol.sucio(t.id(1)));
  // The tree stores the NaN width as auto, and that stored form is what the next style is compared
  // with.
  EXPECT_TRUE(t.arbol.estilo(t.id(1)).size.width.es_auto());
  t.calcular(100, 100);
  // Compared raw, this style would differ from itself, because NaN != NaN, and the node would be
  // dirty on each frame. Made sane first, it matches the stored one and marks nothing.
  t.arbol.fijar_estilo(t.id(1), nan);
  EXPECT_FALSE(t.arbol.sucio(t.id(1)));
  // The root is checked too because a dirty child also marks its ancestors.
  EXPECT_FALSE(t.arbol.sucio(t.id(0)));
}

// A chain of `niveles` nodes, each with a 1 px left padding, so that the
// deepest sits at x = niveles - 1.
struct Cadena {
  LayoutTree t;
  NodeId raiz = 0, hondo = 0;
  // Built from the deepest node upwards, as a node needs the ids of children that exist, and in a
  // loop, so building a deep chain uses no stack of its own. The first leaf counts as a level, so
  // `niveles` must be at least 1.
  explicit Cadena(size_t niveles) {
    Estilo s = E([](Estilo& e) { e.padding.left = length(1); });
    hondo = raiz = *t.leaf(s);
    for (size_t i = 1; i < niveles; ++i) raiz = *t.node(s, std::vector<NodeId>{raiz});
  }
};

// Searched for as a pattern in the child's stderr.
const char* const MENSAJE_PROFUNDO = "layout: árbol de más de 1024 niveles";
static_assert(PROFUNDIDAD_MAXIMA == 1024, "the message of these tests names 1024");

TEST(EntradasExtremas, UnArbolDeCienMilNivelesSeParaConElMensajeDelLimite) {
  // The child is expected to end with 101, so en_hijo_acotado, which demands 0, does not fit and
  // the alarm is set here. If compute returned, the child would not exit and the case would fail.
  EXPECT_EXIT(
      {
        alarm(PLAZO_S);
        Cadena c(100000);
        (void)c.t.compute(c.raiz, 2000, 100);
      },
      ::testing::ExitedWithCode(101), MENSAJE_PROFUNDO);
}

TEST(EntradasExtremas, AplanarUnArbolDeCienMilNivelesSeParaConElMensajeDelLimite) {
  // Without a layout first, the flatten walk meets the depth itself.
  EXPECT_EXIT(
      {
        alarm(PLAZO_S);
        Cadena c(100000);
        ComputedLayout m;
        (void)flatten(c.t, c.raiz, 0, 0, m);
      },
      ::testing::ExitedWithCode(101), MENSAJE_PROFUNDO);
}

// The smallest chain that is refused, 1025 levels; together with the 1024 accepted in the next
// test it pins the limit exactly.
TEST(EntradasExtremas, UnNivelPasadoElLimiteSePara) {
  EXPECT_EXIT(
      {
        alarm(PLAZO_S);
        Cadena c(PROFUNDIDAD_MAXIMA + 1);
        (void)c.t.compute(c.raiz, 2000, 100);
      },
      ::testing::ExitedWithCode(101), MENSAJE_PROFUNDO);
}

TEST(EntradasExtremas, ArbolesHastaElLimiteSeDisponen) {
  for (size_t niveles : {size_t(1000), PROFUNDIDAD_MAXIMA}) {
    SCOPED_TRACE(niveles);
    en_hijo_acotado([&]() -> std::string {
      // The space of 2000 px is wider than the paddings of the deepest chain together, so they all
      // fit.
      Cadena c(niveles);
      auto m = c.t.compute(c.raiz, 2000, 100);
      if (!m) return texto(m.error());
      // One rectangle per node shows that both the layout and the flatten walk got to the bottom.
      if (m->size() != niveles) return "rectangulos: " + std::to_string(m->size());
      // Each ancestor adds its 1 px padding: with 1024 levels the deepest node has 1023 of them
      // and sits at x = 1023, which a float holds exactly.
      if (m->get(c.hondo)->x != float(niveles - 1))
        return "el mas hondo en x = " + std::to_string(m->get(c.hondo)->x);
      return "";
    });
  }
}

TEST(EntradasExtremas, OcultarUnSubarbolDeCienMilNivelesNoDesbordaLaPila) {
  // The engine clears a hidden subtree without recursing; only the flatten
  // walk, which reads every node, stops at the limit.
  en_hijo_acotado([]() -> std::string {
    Cadena c(100000);
    // Works on the engine's own tree because compute would flatten afterwards and stop at the
    // depth limit.
    motor::Arbol& a = c.t.arbol();
    Estilo oculto = a.estilo(c.raiz);
    oculto.display = Display::None;
    a.fijar_estilo(c.raiz, oculto);
    // The hidden chain hangs from a visible root, so it is laid out as a hidden child and not as
    // the root of the layout.
    NodeId r = *a.nuevo_nodo(tam(100, 100), std::vector<NodeId>{c.raiz});
    if (auto e = a.calcular(r, {100, 100}); !e) return e.error();
    if (!(a.layout(c.hondo) == Layout{})) return "el mas hondo: " + texto(a.layout(c.hondo));
    return "";
  });
}

}  // namespace
}  // namespace tessuri_layout::prueba
