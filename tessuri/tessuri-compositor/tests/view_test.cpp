/*
 * Checks the typed view builder and what it produces, along with message boxing, the cubic ease
 * and the view census. Setters are chained on a temporary or moved view, and `into_any` ends the
 * chain with the untyped view whose fields the tests read. Fill, text and the click message sit
 * directly in that view, while shadows, clips and the less common handlers go to a rare part
 * allocated when first needed. Typed messages are boxed on the way in and read back by type.
 */
#include "tessuri_compositor/view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tessuri_compositor {
namespace {

struct Msg {
  int n = 0;
  bool operator==(const Msg&) const = default;
};
using V = View<Msg>;

const Color BLANCO{1, 1, 1, 1};

// Reads the number out of a boxed message. A missing message, or one of another type, fails the
// test without stopping it and gives −1, so a null pointer isn't followed.
int valor(const std::optional<AnyMsg>& m) {
  EXPECT_TRUE(m.has_value());
  if (!m) return -1;
  const Msg* p = m->get<Msg>();
  EXPECT_NE(p, nullptr);
  return p ? p->n : -1;
}

TEST(Easing, EaseOutCubicTomaLaEntradaDentroDeCeroYUno) {
  struct Caso {
    float t, esperado;
  };
  // 0.5 gives 1 − 0.5³ = 0.875. The huge inputs show that clamping comes before cubing: the cube
  // of 1e30 overflows a float, and the result would not be 0 or 1.
  const Caso casos[] = {{0, 0},      {0.5f, 0.875f}, {1, 1},     {0.25f, 1 - 0.75f * 0.75f * 0.75f},
                        {-0.5f, 0}, {1.5f, 1},      {-1e30f, 0}, {1e30f, 1}};
  for (const auto& c : casos) EXPECT_FLOAT_EQ(ease_out_cubic(c.t), c.esperado) << "t = " << c.t;
}

TEST(TextSpec, LosValoresPorDefectoSonLosDeUnTextoNuevo) {
  AnyView v = V().text("hola", 14, BLANCO).into_any();
  ASSERT_TRUE(v.text);
  const TextSpec& t = *v.text;
  EXPECT_EQ(t.text, "hola");
  EXPECT_EQ(t.size, 14);
  EXPECT_EQ(t.colour, BLANCO);
  EXPECT_EQ(t.alignment, 1);
  EXPECT_EQ(t.weight, 400);
  EXPECT_FLOAT_EQ(t.line_height, 1.2f);
  EXPECT_EQ(t.font_width, 100);
  EXPECT_FALSE(t.max_lines);
  EXPECT_FALSE(t.ellipsis);
  EXPECT_FALSE(t.runs);
  EXPECT_FALSE(t.spans);
  EXPECT_FALSE(t.family);
  EXPECT_EQ(v.rare, nullptr);  // text is inline
}

TEST(Builders, EllipsisYTexto) {
  struct Caso {
    const char* que;
    V vista;
    std::optional<TextSpec> esperado;
  };
  TextSpec una_linea{{.text = "a", .size = 10, .max_lines = 1, .ellipsis = true}, BLANCO, std::nullopt};
  TextSpec tres{{.text = "a", .size = 10, .max_lines = 3, .ellipsis = true}, BLANCO, std::nullopt};
  TextSpec reemplazo{{.text = "b", .size = 12}, BLANCO, std::nullopt};
  std::vector<Caso> casos;
  // `ellipsis` edits the text already set: 0 is raised to one line, and without a text there is
  // nothing to edit. `text` replaces the whole record, so a cut set before it is lost and must be
  // set again afterwards.
  casos.push_back({"ellipsis 0 con texto da una línea", V().text("a", 10, BLANCO).ellipsis(0), una_linea});
  casos.push_back({"ellipsis 3 con texto", V().text("a", 10, BLANCO).ellipsis(3), tres});
  casos.push_back({"ellipsis sin texto no cambia nada", V().ellipsis(0), std::nullopt});
  casos.push_back({"un segundo text reemplaza alineación y corte",
                   V().text_aligned("a", 10, BLANCO, 3).ellipsis(2).text("b", 12, BLANCO), reemplazo});
  for (auto& c : casos) {
    AnyView v = std::move(c.vista).into_any();
    EXPECT_EQ(v.text, c.esperado) << c.que;
  }
}

TEST(Builders, LaParteRaraSeCreaUnaVezYSeReutiliza) {
  V v = V().fill(BLANCO).corner_radius(4);
  EXPECT_EQ(v.datos.rare, nullptr);
  v = std::move(v).shadow(Shadow{BLANCO, 3, 1, 2, 0});
  // A plain pointer kept to compare identity; the view still owns the part, and moving the view
  // leaves the part where it is. Were a later setter to allocate a new one, the shadow set first
  // would be lost.
  ViewRare* primera = v.datos.rare.get();
  ASSERT_NE(primera, nullptr);
  v = std::move(v).border(BLANCO, 2).drag_payload(7).repaint_boundary(99).cursor(1);
  EXPECT_EQ(v.datos.rare.get(), primera);
  EXPECT_EQ(primera->shadow, (Shadow{BLANCO, 3, 1, 2, 0}));
  EXPECT_EQ(primera->border, (Border{BLANCO, 2}));
  EXPECT_EQ(primera->drag_payload, 7u);
  EXPECT_EQ(primera->boundary_key, 99u);
  EXPECT_EQ(primera->cursor, 1);
  EXPECT_EQ(&v.raro(), primera);
  EXPECT_EQ(ViewRare{}.cursor, CURSOR_NONE);
}

TEST(Builders, SemanticaConservaRolYEtiqueta) {
  // These setters share one semantics record and leave each other's fields alone, so their order
  // doesn't matter. A state that was not set stays distinct from an explicit false.
  AnyView a = V().role(0).aria_checked(true).into_any();
  ASSERT_TRUE(a.semantics);
  EXPECT_EQ(a.semantics->role, 0) << "aria_checked después de role conserva el rol";
  EXPECT_EQ(a.semantics->checked, TRI_TRUE);
  EXPECT_EQ(a.semantics->pressed, TRI_UNSET);

  AnyView b = V().aria_label("Cerrar").role(5).into_any();
  ASSERT_TRUE(b.semantics && b.semantics->label);
  EXPECT_EQ(*b.semantics->label, "Cerrar") << "role después de aria_label conserva la etiqueta";
  EXPECT_EQ(b.semantics->role, 5);

  AnyView c = V().aria_checked(false).into_any();
  EXPECT_EQ(c.semantics->role, ROLE_GENERIC);
  EXPECT_EQ(c.semantics->checked, TRI_FALSE);
  EXPECT_EQ(c.semantics->hidden, TRI_UNSET);
  EXPECT_EQ(c.semantics->label, nullptr);

  AnyView d = V().role(3).into_any();
  EXPECT_EQ(d.semantics->role, 3);
  EXPECT_EQ(d.semantics->checked, TRI_UNSET);
}

TEST(Builders, LosManejadoresDevuelvenElMensajeEnCaja) {
  // The handlers given here return the typed message and the stored ones return it boxed, which is
  // why `valor` can read them all alike.
  AnyView v = V()
                  .on_click(Msg{1})
                  .on_right_click(Msg{2})
                  .on_click_at([](float x, float y, float w, float h) -> std::optional<Msg> {
                    return Msg{int(x + y + w + h)};
                  })
                  .on_drop([](uint64_t p) -> std::optional<Msg> {
                    if (p == 0) return std::nullopt;
                    return Msg{int(p)};
                  })
                  .draggable([](DragPhase f, float dx, float) -> std::optional<Msg> {
                    return Msg{f == DragPhase::End ? -int(dx) : int(dx)};
                  })
                  .on_scroll_rest([](float dx, float dy) { return ScrollRest<Msg>{Msg{int(dx)}, 0, dy}; })
                  .on_scale([](GesturePhase f, float s, float, float) -> std::optional<Msg> {
                    // Phase and scale share one number: Ended is 2, so a scale of 3 gives 2 × 10 +
                    // 3 = 23.
                    return Msg{int(f) * 10 + int(s)};
                  })
                  .into_any();
  EXPECT_EQ(valor(v.on_click), 1);
  ASSERT_TRUE(v.rare);
  EXPECT_EQ(valor(v.rare->on_right_click), 2);
  EXPECT_EQ(valor((*v.rare->on_click_at)(1, 2, 3, 4)), 10);
  EXPECT_FALSE((*v.rare->on_drop)(0).has_value()) << "sin mensaje: el evento se da por atendido";
  EXPECT_EQ(valor((*v.rare->on_drop)(5)), 5);
  EXPECT_EQ(valor((*v.rare->draggable)(DragPhase::End, 3, 0)), -3);
  auto resto = (*v.rare->on_scroll_rest)(4, 6);
  EXPECT_EQ(valor(resto.msg), 4);
  EXPECT_EQ(resto.rest_y, 6);
  EXPECT_EQ(valor((*v.rare->on_scale)(GesturePhase::Ended, 3, 0, 0)), 23);
}

TEST(AnyMsg, GuardaCopiaYDesempaqueta) {
  AnyMsg a(Msg{3});
  AnyMsg b = a;  // copiable
  EXPECT_EQ(b.get<Msg>()->n, 3);
  EXPECT_EQ(b.get<int>(), nullptr);
  // Unboxing consumes `b`; `a` holds its own copy and is unaffected. Asking `get` for another type
  // gives null instead of failing.
  EXPECT_EQ(std::move(b).unbox<Msg>(), Msg{3});
  EXPECT_EQ(a.get<Msg>()->n, 3);
  View<AnyMsg> sin_tipo = View<AnyMsg>().on_click(AnyMsg(Msg{8}));
  EXPECT_EQ(sin_tipo.datos.on_click->get<Msg>()->n, 8) << "un AnyMsg no se encaja dos veces";
}

TEST(AnyMsgDeath, OtroTipoTerminaElPrograma) {
  // Unlike `get`, `unbox` ends the process on a wrong type, so the call runs in a child process
  // whose exit code and stderr text are checked.
  EXPECT_EXIT(AnyMsg(Msg{1}).unbox<int>(), testing::ExitedWithCode(101), "mensaje de otro tipo");
}

TEST(Builders, CamposDeGrupo) {
  AnyView v = V()
                  .clip_polygon({{1, 2, 3, 4}}, 1)
                  .clip_path("M0 0L10 0L10 10Z", 1)
                  .translate_fraction(0.5, 0)
                  .transform_origin(TransformOrigin{1, 2, 0, 0})
                  .filters({FilterOp{FilterOp::Blur{2}}, FilterOp{FilterOp::DropShadow{BLANCO, 1, 2, 3, 4}}})
                  .memo(42, 3, [] { return V().fill(BLANCO); })
                  .intrinsic_size(30, 20)
                  .into_any();
  const ViewRare& r = *v.rare;
  EXPECT_EQ(r.clip_polygon_fill_rule, 1);
  EXPECT_EQ(r.clip_polygon->size(), 1u);
  EXPECT_EQ(*r.clip_path, "M0 0L10 0L10 10Z");
  EXPECT_EQ(r.clip_path_fill_rule, 1);
  EXPECT_EQ(r.translate_fraction, (std::array<double, 2>{0.5, 0}));
  EXPECT_EQ(r.filters[0].tag(), 0);
  EXPECT_EQ(r.filters[1].tag(), 2);
  ASSERT_TRUE(r.memo);
  EXPECT_EQ(r.memo->key, 42u);
  EXPECT_EQ(r.memo->generation, 3u);
  // The memo stores the function, not a view; calling it here builds the view, already in untyped
  // form.
  AnyView hecho = (*r.memo->builder)();
  EXPECT_EQ(hecho.fill, BLANCO);
  EXPECT_EQ(r.intrinsic_size, (IntrinsicSize{30, 20}));
}

TEST(Censo, CuentaVistasYPartesRaras) {
  std::vector<V> nietos;
  nietos.push_back(V().title("x"));
  nietos.push_back(V());
  std::vector<V> hijos;
  hijos.push_back(V().children(std::move(nietos)));
  hijos.push_back(V().selectable_key(1));
  AnyView raiz = V().children(std::move(hijos)).into_any();
  CensoVistas c;
  // Walks the whole tree adding to `c`, which must start at zero. The five views are the root, two
  // children and two grandchildren; the title and the selectable key are what need a rare part,
  // hence 2.
  censo_rec(raiz, c);
  EXPECT_EQ(c, (CensoVistas{5, 2}));
}

TEST(Builders, ChildrenReemplazaLaLista) {
  std::vector<V> a;
  a.push_back(V());
  a.push_back(V());
  std::vector<V> b;
  b.push_back(V().fill(BLANCO));
  AnyView v = V().children(std::move(a)).children(std::move(b)).into_any();
  ASSERT_EQ(v.children.size(), 1u);
  EXPECT_EQ(v.children[0].fill, BLANCO);

  AnyView w = V().children(vistas(V().title("a"), V().title("b"), V())).into_any();
  ASSERT_EQ(w.children.size(), 3u);
  EXPECT_EQ(w.children[1].rare->title, "b");
}

}  // namespace
}  // namespace tessuri_compositor
