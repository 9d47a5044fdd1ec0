// Text selection with real fonts: a caret from a press, a drag over three
// characters forwards, backwards and over multi-byte text, the published
// text, nodes that cannot be selected, the overlay's precedence, the
// highlight, and the clipboard on the X server of DISPLAY.
#include "estado_ventana.hpp"
#include "eventloop/seleccion.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include "apoyo/arnes_de.hpp"
#include "apoyo/lista_montada.hpp"
#include "seleccion_publicada.hpp"

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::eventloop::helpers;
using namespace tessuri_ui::pruebas;
using tessuri_layout::Rect;

// Liberation Mono: every glyph advances 1229/2048 of the size.
constexpr float TAM = 20;
// About 12.002 pixels per glyph at size 20, so boundary k of a line lies at X0 + k * A and the
// tests can work out pointer positions without asking the typesetter.
const float A = float(1229.0 / 2048.0 * TAM);
constexpr float X0 = 10, Y0 = 20;

// The main text, the overlay text and AppTexto are all built here, because A only holds for this
// family at this size; changing either breaks the computed positions.
TextSpec contenido_de(std::string texto) {
  TextSpec s;
  s.text = std::move(texto);
  s.size = TAM;
  s.alignment = 0;
  s.family = "Liberation Mono";
  return s;
}

// One selectable text at (10, 20), 300 x 40, key 5.
RenderCache cache_de(std::string texto, uint64_t clave = 5) {
  ListaMontada l;
  l.abrir(Rect{0, 0, 400, 100});
  // The root opened above is node 0 and this leaf is node 1; tests that alter the text reach it by
  // that index.
  auto& n = l.hoja(Rect{X0, Y0, 300, 40});
  n.raro().selectable_key = clave;
  n.text = contenido_de(std::move(texto));
  l.cerrar();
  return l.cache();
}

class Seleccion : public ::testing::Test {
 protected:
  // The published text is global to the process, so a test would otherwise start with whatever the
  // previous one left selected.
  void SetUp() override { publicar_seleccion(std::nullopt); }
  // The point over glyph boundary k (slightly to its right).
  static float x_de(float k) { return X0 + k * A + 0.1f * A; }
  tessuri_text::Typesetter ts;
  // Empty at the start of each test, since gtest builds a new fixture for each one; a press on
  // text fills it and a press elsewhere resets it.
  std::optional<TextSelection> sel;
};

TEST_F(Seleccion, PulsarYSoltarPublicaElTextoVacio) {
  auto c = std::optional<RenderCache>(cache_de("abcdef"));
  // x_de(2) is 10 + 24.0 + 1.2, about 35.2, just past boundary 2, so both ends of the new
  // selection fall on byte 2.
  ASSERT_TRUE(iniciar_seleccion(sel, *c, ts, x_de(2), Y0 + 10));
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->key, 5u);
  EXPECT_TRUE(sel->selecting);
  EXPECT_EQ(sel->selection, tessuri_text::Selection(2, 2));
  // Releasing without a drag still publishes, but an empty string: the raw slot holds "" while
  // texto_seleccionado() reports it as no selection.
  terminar_seleccion(sel, c);
  EXPECT_FALSE(sel->selecting);
  {
    // The slot is read directly, so its lock is taken here, and the block releases it before
    // texto_seleccionado() is called below.
    std::lock_guard l(SELECCION_TEXTO.m);
    EXPECT_EQ(SELECCION_TEXTO.texto, std::optional<std::string>(""));
  }
  EXPECT_EQ(texto_seleccionado(), std::nullopt);
}

TEST_F(Seleccion, ArrastreSobreTresCaracteres) {
  struct Caso {
    const char* que;
    std::string texto;
    // Glyph boundaries passed to x_de, not byte offsets; the two differ in the multi-byte cases.
    float desde, hasta;
    std::string esperado;
  };
  // In "añbç€d" the letters start at bytes 0, 1, 3, 4, 6 and 9. A drag from boundary 5 to 2
  // therefore goes from byte 9 back to byte 3 and must give the same "bç€" as a forward one.
  const Caso casos[] = {
      {"forwards", "abcdef", 1, 4, "bcd"},
      {"backwards", "abcdef", 4, 1, "bcd"},
      {"multi-byte", "añbç€d", 1, 4, "ñbç"},
      {"multi-byte backwards", "añbç€d", 5, 2, "bç€"},
  };
  for (const Caso& c : casos) {
    // Both the global slot and the fixture's selection outlive an iteration, so each case clears
    // them before its press.
    publicar_seleccion(std::nullopt);
    sel.reset();
    auto cache = std::optional<RenderCache>(cache_de(c.texto));
    ASSERT_TRUE(iniciar_seleccion(sel, *cache, ts, x_de(c.desde), Y0 + 10)) << c.que;
    // A caret spans no characters, so no text can be read back until the pointer moves.
    EXPECT_EQ(texto_seleccionado(), std::nullopt) << c.que;
    // Through the middle of the span, then to its end: the text follows.
    ASSERT_TRUE(extender_seleccion(sel, cache, ts, x_de((c.desde + c.hasta) / 2), Y0 + 10)) << c.que;
    ASSERT_TRUE(extender_seleccion(sel, cache, ts, x_de(c.hasta), Y0 + 10)) << c.que;
    EXPECT_EQ(texto_seleccionado(), c.esperado) << c.que;
    terminar_seleccion(sel, cache);
    EXPECT_EQ(texto_seleccionado(), c.esperado) << c.que;
    // Cuts the text again from the cache by key and byte range, which checks that the stored
    // selection agrees with the published string.
    EXPECT_EQ(texto_de_seleccion(*cache, *sel), c.esperado) << c.que;
    // Not selecting any more: moves change nothing.
    EXPECT_FALSE(extender_seleccion(sel, cache, ts, x_de(0), Y0 + 10)) << c.que;
  }
}

TEST_F(Seleccion, PulsarFueraBorraLaSeleccion) {
  auto c = std::optional<RenderCache>(cache_de("abcdef"));
  // A finished drag set up by hand, with its text published to match, so that the press has both
  // the selection and the published text to clear.
  sel = TextSelection{tessuri_text::Selection(1, 4), 5, false};
  publicar_seleccion("bcd");
  // (390, 90) is inside the 400 x 100 root but outside the text, which covers x 10 to 310 and y 20
  // to 60. The result tells whether the selection changed, not whether text was hit.
  EXPECT_TRUE(iniciar_seleccion(sel, *c, ts, 390, 90));
  EXPECT_FALSE(sel);
  EXPECT_EQ(texto_seleccionado(), std::nullopt);
  // Nothing to clear: nothing changes.
  EXPECT_FALSE(iniciar_seleccion(sel, *c, ts, 390, 90));
}

TEST_F(Seleccion, ConRunsOSpansNoSeSelecciona) {
  for (int caso = 0; caso < 2; ++caso) {
    RenderCache c = cache_de("abcdef");
    // The vectors are empty on purpose: merely having runs or spans makes the text unselectable,
    // whatever they contain.
    if (caso == 0) c.mounted.nodes[1].text->runs = std::vector<tessuri_text::BrushedRun>{};
    else c.mounted.nodes[1].text->spans = std::vector<tessuri_text::TextSpan>{};
    // Hit test, lookup by key, press and text extraction must all refuse the node; if one accepted
    // it, a selection could exist that the others cannot resolve.
    EXPECT_FALSE(selectable_hit_from_cache(c, x_de(1), Y0 + 10)) << caso;
    EXPECT_FALSE(selectable_by_key(c, 5)) << caso;
    EXPECT_FALSE(iniciar_seleccion(sel, c, ts, x_de(1), Y0 + 10)) << caso;
    EXPECT_EQ(texto_de_seleccion(c, TextSelection{tessuri_text::Selection(0, 1), 5, false}), std::nullopt);
  }
}

TEST_F(Seleccion, LaClaveEnAmbosArbolesVaAlOverlaySiEsSeleccionable) {
  RenderCache c = cache_de("principal");
  // No root is opened here, so the overlay's only leaf is node 0 of its own tree, unlike the main
  // text at node 1.
  ListaMontada o;
  auto& n = o.hoja(Rect{50, 60, 100, 30});
  n.raro().selectable_key = 5;
  n.text = contenido_de("overlay");
  c.overlay = OverlayCache{std::nullopt, o.m, o.layout};
  // Key 5 now exists in both trees, and the lookup by key must prefer the overlay's node.
  auto r = selectable_by_key(c, 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rect, (Rect{50, 60, 100, 30}));
  EXPECT_EQ(r->contenido.text, "overlay");
  // The hit test looks at the overlay only.
  auto h = selectable_hit_from_cache(c, 60, 70);
  // (60, 70) lies in the overlay box, x 50 to 150 and y 60 to 90. The next hit, near (23, 30), is
  // over the main text only and finds nothing while the overlay exists.
  ASSERT_TRUE(h);
  EXPECT_EQ(h->text.text, "overlay");
  EXPECT_FALSE(selectable_hit_from_cache(c, x_de(1), Y0 + 10));
  // An overlay node with runs gives way to the main tree's.
  c.overlay->mounted.nodes[0].text->runs = std::vector<tessuri_text::BrushedRun>{};
  // The lookup by key falls back to the main tree, while selectable_node_in, given only the
  // overlay's nodes, finds nothing: the fallback belongs to selectable_by_key.
  r = selectable_by_key(c, 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->contenido.text, "principal");
  EXPECT_EQ(selectable_node_in(c.overlay->mounted.nodes, c.overlay->layout, 5), std::nullopt);
}

TEST_F(Seleccion, SoloLimitesDeCaracter) {
  struct Caso {
    size_t a, b;
    std::optional<std::string> texto;
  };
  const std::string t = "añb";  // ñ is bytes 1..3
  // With 4 bytes in all, 0..2 and 2..4 cut through ñ, 4..5 runs past the end and 3..1 is reversed,
  // so they give nothing. 4..4 is a valid empty range at the end.
  const Caso casos[] = {{0, 1, "a"},          {1, 3, "ñ"},         {0, 2, std::nullopt}, {2, 4, std::nullopt},
                        {4, 4, ""},           {3, 4, "b"},         {4, 5, std::nullopt}, {3, 1, std::nullopt}};
  for (const Caso& c : casos) EXPECT_EQ(recorte_en_caracteres(t, c.a, c.b), c.texto) << c.a << ".." << c.b;
  RenderCache cache = cache_de(t);
  // The selection's ends are put in order before cutting: (2, 0) becomes 0..2, which still splits
  // ñ, while (3, 1) below becomes 1..3 and succeeds. Key 6 names no node.
  EXPECT_EQ(texto_de_seleccion(cache, TextSelection{tessuri_text::Selection(2, 0), 5, false}), std::nullopt);
  EXPECT_EQ(texto_de_seleccion(cache, TextSelection{tessuri_text::Selection(3, 1), 5, false}), "ñ");
  EXPECT_EQ(texto_de_seleccion(cache, TextSelection{tessuri_text::Selection(0, 1), 6, false}), std::nullopt);
}

TEST_F(Seleccion, ElResaltadoCubreLosCaracteres) {
  RenderCache c = cache_de("abcdef");
  TextSelection s{tessuri_text::Selection(1, 4), 5, false};
  auto rects = rects_de_seleccion(ts, s, c.mounted.nodes, c.layout);
  ASSERT_EQ(rects.size(), 1u);
  // Boundary 1 is at about 22.0 and boundary 4 lies 36.0 further right; the text fits on one line,
  // hence the single rectangle.
  EXPECT_NEAR(rects[0].x, X0 + 1 * A, 0.01);
  EXPECT_NEAR(rects[0].width, 3 * A, 0.01);
  EXPECT_GE(rects[0].y, Y0 - 0.01);
  // The highlight is taller than the font size because it spans the line, not just the letters.
  EXPECT_GT(rects[0].height, TAM);
  EXPECT_EQ(COLOR_SELECCION, tessuri_raster::Color::from_rgba8(86, 148, 246, 80));
  // The node gone: nothing to paint.
  EXPECT_TRUE(rects_de_seleccion(ts, TextSelection{s.selection, 9, false}, c.mounted.nodes, c.layout).empty());
}

// The clipboard of the X server.
class Portapapeles : public Seleccion {
 protected:
  void SetUp() override {
    // The skip returns before SDL is started, and gtest then leaves the test body out but still
    // calls TearDown.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "sin DISPLAY";
    Seleccion::SetUp();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_Quit(); }
  static std::string leer() {
    // SDL hands over an allocated string that must go back through SDL_free, so it is copied
    // first. A null result reads as empty text.
    char* t = SDL_GetClipboardText();
    std::string r = t ? t : "";
    SDL_free(t);
    return r;
  }
};

TEST_F(Portapapeles, CopiarPoneElTexto) {
  copy_to_clipboard("ñbç");
  EXPECT_EQ(leer(), "ñbç");
}

struct AppSel {
  using Model = int;
  using Msg = int;
  // The hook is static, so the count is too, and the test sets it to zero before running.
  static inline int teclas = 0;
  static Model init(Handle<Msg>&) { return 0; }
  static Model update(Model m, Msg, Handle<Msg>&) { return m; }
  static tessuri_compositor::View<Msg> view(const Model&) { return {}; }
  static void on_key(const Model&, const tessuri_entrada::KeyEvent&) { ++teclas; }
};

TEST_F(Portapapeles, ArrastrarYCtrlC) {
  // A known earlier value proves that the final "bcd" was written by the key press and not left by
  // another test.
  copy_to_clipboard("antes");
  AppSel::teclas = 0;
  ArnesDe<AppSel> a;
  // AppSel's view has no text, so this step puts a cache in the window and drags backwards over it
  // with the window's own typesetter, ready for the key at 20 ms.
  a.en(10ms, [&](Runtime<AppSel>& rt, eventloop::EventLoop&) {
    auto& st = ventana_de(rt.state);
    st.render_cache = cache_de("abcdef");
    iniciar_seleccion(st.selection, *st.render_cache, *st.typesetter, x_de(4), Y0 + 10);
    extender_seleccion(st.selection, st.render_cache, *st.typesetter, x_de(1), Y0 + 10);
    terminar_seleccion(st.selection, st.render_cache);
    // The second flag is Ctrl; without it the "c" would be an ordinary key.
    st.modifiers = {false, true, false, false};
  });
  a.ventana(20ms, pulsar(letra("c")));
  ASSERT_TRUE(a.correr());
  // The copy consumes the press, so the application's hook never sees it.
  EXPECT_EQ(AppSel::teclas, 0);
  EXPECT_EQ(leer(), "bcd");
  EXPECT_EQ(texto_seleccionado(), "bcd");
}

}  // namespace

namespace {

// The whole screen is one selectable text at the window's top-left corner.
struct AppTexto {
  using Model = int;
  using Msg = int;
  static Model init(Handle<Msg>&) { return 0; }
  static Model update(Model m, Msg, Handle<Msg>&) { return m; }
  static tessuri_compositor::View<Msg> view(const Model&) {
    return tessuri_compositor::View<Msg>{}.text_spec(contenido_de("abcdef")).selectable_key(5);
  }
};

TEST_F(Seleccion, PulsarArrastrarYSoltarEnLaVentana) {
  // This first run only measures where the real layout puts the text; the second replays the mouse
  // at positions derived from that box.
  ArnesDe<AppTexto> a;
  std::optional<Rect> caja;
  a.en(10ms, [&](Runtime<AppTexto>& rt, eventloop::EventLoop&) {
    // An ASSERT inside a lambda leaves only the lambda, so the test itself stops at the later
    // check on caja.
    ASSERT_TRUE(ventana_de(rt.state).render_cache) << "the first frame has run";
    const RenderCache& c = *ventana_de(rt.state).render_cache;
    caja = c.layout.get(c.mounted.nodes.at(0).layout_node);
  });
  ASSERT_TRUE(a.correr());
  ASSERT_TRUE(caja);
  const float y = caja->y + 10;
  auto x = [&](float k) { return double(caja->x + k * A + 0.1f * A); };
  ArnesDe<AppTexto> b;
  using namespace eventloop;
  // The press event carries no position, so the cursor has to be moved to boundary 1 beforehand.
  b.ventana(10ms, ev::CursorMoved{0, x(1), y});
  b.ventana(10ms, ev::MouseInput{0, true, ev::Boton::Left});
  std::optional<std::string> durante;
  // Sampled between the press and the first drag movement, when there must be no selected text
  // yet.
  b.en(20ms, [&](Runtime<AppTexto>&, EventLoop&) { durante = texto_seleccionado(); });
  b.ventana(30ms, ev::CursorMoved{0, x(3), y});
  b.ventana(40ms, ev::CursorMoved{0, x(4), y});
  b.ventana(50ms, ev::MouseInput{0, false, ev::Boton::Left});
  std::optional<TextSelection> sel_final;
  // Copies the selection after the release at 50 ms, while the script is still running.
  b.en(60ms, [&](Runtime<AppTexto>& rt, EventLoop&) { sel_final = ventana_de(rt.state).selection; });
  ASSERT_TRUE(b.correr());
  EXPECT_EQ(durante, std::nullopt);
  EXPECT_EQ(texto_seleccionado(), "bcd");
  ASSERT_TRUE(sel_final);
  EXPECT_FALSE(sel_final->selecting);
  EXPECT_EQ(sel_final->selection, tessuri_text::Selection(1, 4));
}

}  // namespace
