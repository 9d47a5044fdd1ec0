// The keyboard of the primary window over the scripted source and its
// clock: the software repeat, Tab focus cycling, Ctrl/Meta+C, and the key
// events the application's hook receives.
#include <gtest/gtest.h>

#include "apoyo/arnes_de.hpp"
#include "apoyo/lista_montada.hpp"
#include "estado_ventana.hpp"
#include "seleccion_publicada.hpp"

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::eventloop;
using namespace tessuri_ui::pruebas;
using tessuri_entrada::Key;
using tessuri_entrada::KeyEvent;
using tessuri_entrada::KeyState;
using tessuri_entrada::Modifiers;
using tessuri_entrada::NamedKey;

// AppTeclas needs a message type but sends no messages; what the tests observe comes through the
// key hook.
struct Nada {
  bool operator==(const Nada&) const = default;
};

// What the key hook saw, with the loop's clock in milliseconds since the
// script's start.
struct Vista {
  int64_t ms;
  KeyEvent e;
};

struct AppTeclas {
  using Model = int;
  using Msg = Nada;
  static inline std::vector<Vista> vistas;
  // Banco sets this before the script runs; on_key dereferences it unchecked, so the app has to be
  // run through a Banco.
  static inline const EventLoopGuionado* bucle = nullptr;
  static Model init(Handle<Msg>&) { return 0; }
  static Model update(Model m, Msg, Handle<Msg>&) { return m; }
  static tessuri_compositor::View<Msg> view(const Model&) { return {}; }
  static void on_key(const Model&, const KeyEvent& e) {
    // The time comes from the scripted clock, not the wall clock, which is why tests can compare
    // milliseconds for equality.
    const auto d = bucle->ahora() - bucle->inicio();
    vistas.push_back({std::chrono::duration_cast<std::chrono::milliseconds>(d).count(), e});
  }
};

// The recorded events are static and the constructor clears them, so use one Banco per script and
// read its results before making the next.
struct Banco : ArnesDe<AppTeclas> {
  Banco() {
    AppTeclas::vistas.clear();
    AppTeclas::bucle = &bucle;
  }
  // Writes the modifiers straight into the window's state as a script step; it has to be queued
  // ahead of the key presses that should see them.
  void modificadores(Reloj::duration d, Modifiers m) {
    en(d, [m](Runtime<AppTeclas>& rt, EventLoop&) { ventana_de(rt.state).modifiers = m; });
  }
  // (ms, pressed, repeat) of every event the hook saw.
  std::vector<std::tuple<int64_t, bool, bool>> linea() const {
    std::vector<std::tuple<int64_t, bool, bool>> r;
    for (const Vista& v : AppTeclas::vistas) r.emplace_back(v.ms, v.e.state == KeyState::Pressed, v.e.repeat);
    return r;
  }
  size_t repeticiones() const {
    size_t n = 0;
    // The repeat flag is a bool, so adding it counts 1 for a repeat and 0 for any other event.
    for (const Vista& v : AppTeclas::vistas) n += v.e.repeat;
    return n;
  }
};

// The flags used here are Shift first, Ctrl second and Meta fourth.
const Modifiers NINGUNO{}, SHIFT{true, false, false, false}, CTRL{false, true, false, false},
    META{false, false, false, true}, CTRL_SHIFT{true, true, false, false};

TEST(Teclado, FlechaSostenidaSinRepeticionDelSistema) {
  Banco b;
  b.ventana(10ms, pulsar(nombrada("ArrowRight")));
  b.ventana(710ms, soltar(nombrada("ArrowRight")));
  ASSERT_TRUE(b.correr());
  // The press at once, the first repeat 600 ms on, then one every 40 ms
  // until the release.
  using T = std::tuple<int64_t, bool, bool>;
  // Pressed at 10, so repeats fall at 610, 650 and 690; the next would be at 730, but the release
  // at 710 cancels it.
  EXPECT_EQ(b.linea(), (std::vector<T>{{10, true, false}, {610, true, true}, {650, true, true}, {690, true, true},
                                       {710, false, false}}));
  ASSERT_EQ(AppTeclas::vistas.size(), 5u);
  for (const Vista& v : AppTeclas::vistas) EXPECT_EQ(v.e.key, Key::named(NamedKey::ArrowRight));
  // The release must also forget the held key, or the repeat would still have something to send.
  EXPECT_FALSE(ventana_de(b.rt->state).held_key);
}

TEST(Teclado, QueTeclasRepiten) {
  struct Caso {
    const char* que;
    Modifiers mods;
    ev::TeclaLogica tecla;
    std::optional<std::string> texto;
    size_t repeticiones;
  };
  // Ctrl stops the repeat of a letter but not of Backspace, and Shift held alone does not repeat,
  // while Shift with a letter does.
  const Caso casos[] = {
      {"a", NINGUNO, letra("a"), "a", 5},
      {"Ctrl+a", CTRL, letra("a"), "a", 0},
      {"Ctrl+Backspace", CTRL, nombrada("Backspace"), std::nullopt, 5},
      {"Shift alone", SHIFT, nombrada("Shift"), std::nullopt, 0},
      {"Shift+a", SHIFT, letra("a"), "A", 5},
  };
  for (const Caso& c : casos) {
    Banco b;
    b.modificadores(5ms, c.mods);
    b.ventana(10ms, pulsar(c.tecla, c.texto));
    // From the press at 10, repeats fall at 610, 650, 690, 730 and 770; the release at 800 comes
    // before the one due at 810, so a repeating key gives 5.
    b.ventana(800ms, soltar(c.tecla));
    ASSERT_TRUE(b.correr()) << c.que;
    EXPECT_EQ(b.repeticiones(), c.repeticiones) << c.que;
    // A repeat carries the press's text and the modifiers held.
    for (const Vista& v : AppTeclas::vistas)
      if (v.e.repeat) {
        // Shift+a must repeat "A", the text of the press, and not one derived again from the
        // logical key "a".
        EXPECT_EQ(v.e.text, c.texto) << c.que;
        EXPECT_EQ(v.e.modifiers, c.mods) << c.que;
      }
  }
}

TEST(Teclado, SoltarOtraTeclaDejaRepetirLaSostenida) {
  Banco b;
  b.ventana(10ms, pulsar(letra("a"), "a"));
  // The newer press takes over as the held key, so "a" stops being a candidate before its first
  // repeat, due at 610.
  b.ventana(100ms, pulsar(letra("b"), "b"));
  // This release is not of the held key, so it must neither stop nor restart the repeat of "b".
  b.ventana(200ms, soltar(letra("a")));
  b.ventana(900ms, soltar(letra("b")));
  ASSERT_TRUE(b.correr());
  std::vector<int64_t> cuando;
  for (const Vista& v : AppTeclas::vistas)
    if (v.e.repeat) {
      EXPECT_EQ(v.e.key, Key::character("b"));
      cuando.push_back(v.ms);
    }
  // Counted from the press of "b" at 100: the first at 700, then every 40 ms. The one due at 900
  // coincides with the release and is not sent.
  EXPECT_EQ(cuando, (std::vector<int64_t>{700, 740, 780, 820, 860}));
}

TEST(Teclado, UnaRepeticionDelSistemaApagaLaDelSoftwareHastaSuspender) {
  Banco b;
  b.ventana(10ms, pulsar(letra("a"), "a"));
  // The last argument marks a repeat made by the system. It reaches the hook as it is and turns
  // the software repeat off for later keys too.
  b.ventana(300ms, pulsar(letra("a"), "a", true));
  b.ventana(310ms, soltar(letra("a")));
  // Held for 1100 ms, well past the 600 ms delay, yet it gives no repeats because the system is
  // now taken to supply them.
  b.ventana(400ms, pulsar(letra("x"), "x"));
  b.ventana(1500ms, soltar(letra("x")));
  // Suspending and resuming forgets that the system repeats, so the next held key is repeated by
  // software again.
  b.bucle.en(1600ms, EvSuspender{});
  b.bucle.en(1610ms, EvReanudar{});
  // Repeats return at 2300, 2340 and 2380; the release at 2400 comes before the one due at 2420.
  b.ventana(1700ms, pulsar(letra("x"), "x"));
  b.ventana(2400ms, soltar(letra("x")));
  ASSERT_TRUE(b.correr());
  using T = std::tuple<int64_t, bool, bool>;
  EXPECT_EQ(b.linea(), (std::vector<T>{{10, true, false},
                                       {300, true, true},
                                       {310, false, false},
                                       {400, true, false},
                                       {1500, false, false},
                                       {1700, true, false},
                                       {2300, true, true},
                                       {2340, true, true},
                                       {2380, true, true},
                                       {2400, false, false}}));
}

// Root at the top with two focusable children, keys 7 and 9.
RenderCache con_foco() {
  ListaMontada l;
  l.abrir(tessuri_layout::Rect{0, 0, 200, 100});
  // Tab follows the order in which the nodes are added, so 7 is first and 9 last.
  l.hoja(tessuri_layout::Rect{0, 0, 100, 50}).focus_key = 7;
  l.hoja(tessuri_layout::Rect{0, 50, 100, 50}).focus_key = 9;
  l.cerrar();
  return l.cache();
}

// The same root with a leaf that has no focus key, so Tab finds nowhere to go and is treated as an
// ordinary key.
RenderCache sin_foco() {
  ListaMontada l;
  l.abrir(tessuri_layout::Rect{0, 0, 200, 100});
  l.hoja(tessuri_layout::Rect{0, 0, 100, 50});
  l.cerrar();
  return l.cache();
}

TEST(Teclado, TabMueveElFocoYNoLlegaALaAplicacion) {
  struct Caso {
    const char* que;
    std::function<RenderCache()> cache;
    std::optional<uint64_t> foco_antes;
    Modifiers mods;
    std::optional<uint64_t> foco_despues;
    size_t vistas;  // key events the hook saw (press and release)
  };
  // Moving the focus consumes only the press, so the hook still sees the release and counts 1.
  // With nothing focusable it sees both, and the old focus 7 stays although no node has it.
  const Caso casos[] = {
      {"forwards from none", con_foco, std::nullopt, NINGUNO, 7, 1},
      {"forwards from 7", con_foco, 7, NINGUNO, 9, 1},
      {"forwards wraps", con_foco, 9, NINGUNO, 7, 1},
      {"Shift-Tab backwards wraps", con_foco, 7, SHIFT, 9, 1},
      {"Shift-Tab from none: the last", con_foco, std::nullopt, SHIFT, 9, 1},
      {"no focusable node: an ordinary key", sin_foco, 7, NINGUNO, 7, 2},
  };
  for (const Caso& c : casos) {
    Banco b;
    // This step, the press and the reading after it share the time 10 ms and rely on running in
    // the order they are queued.
    b.en(10ms, [&](Runtime<AppTeclas>& rt, EventLoop&) {
      ventana_de(rt.state).render_cache = c.cache();
      ventana_de(rt.state).focus = c.foco_antes;
      ventana_de(rt.state).modifiers = c.mods;
    });
    b.ventana(10ms, pulsar(nombrada("Tab")));
    std::optional<uint64_t> foco;
    bool cache = true;
    // Read at the same instant as the key, before a later frame could fill the dropped cache
    // again.
    b.en(10ms, [&](Runtime<AppTeclas>& rt, EventLoop&) {
      foco = ventana_de(rt.state).focus;
      cache = ventana_de(rt.state).render_cache.has_value();
    });
    b.ventana(20ms, soltar(nombrada("Tab")));
    ASSERT_TRUE(b.correr()) << c.que;
    EXPECT_EQ(foco, c.foco_despues) << c.que;
    // The count doubles as the mark of an ordinary key: 2 means that Tab was not consumed, which
    // the checks below rely on.
    EXPECT_EQ(AppTeclas::vistas.size(), c.vistas) << c.que;
    // Moving the focus drops the render cache; an ordinary key keeps it.
    EXPECT_EQ(cache, c.vistas == 2) << c.que;
    if (c.vistas == 2) {
      EXPECT_EQ(AppTeclas::vistas[0].e.key, Key::named(NamedKey::Tab)) << c.que;
    }
  }
}

// A selectable text "abcdef" with "bcd" selected.
RenderCache con_texto() {
  ListaMontada l;
  auto& n = l.hoja(tessuri_layout::Rect{0, 0, 300, 40});
  n.raro().selectable_key = 5;
  // The text is optional, so it needs a value before its fields are set. No font family is given
  // because copying depends on byte offsets, not on glyph positions.
  n.text = tessuri_compositor::TextSpec{};
  n.text->text = "abcdef";
  n.text->size = 20;
  return l.cache();
}

TEST(Teclado, CopiarConCtrlOMetaSeTragaLaTecla) {
  struct Caso {
    const char* que;
    Modifiers mods;
    std::optional<TextSelection> seleccion;
    bool tragada;
  };
  // Selected backwards, from 4 to 1, so copying also has to work when the ends are reversed.
  const TextSelection bcd{tessuri_text::Selection(4, 1), 5, false};
  const TextSelection vacia{tessuri_text::Selection(2, 2), 5, false};
  // The range is valid but con_texto has no node with key 6, so there is no text to copy and the
  // key goes through to the application.
  const TextSelection de_otro{tessuri_text::Selection(1, 4), 6, false};
  // The press is consumed only when Ctrl or Meta is held and the selection gives some text; an
  // extra Shift does not prevent it.
  const Caso casos[] = {
      {"Ctrl+C", CTRL, bcd, true},
      {"Meta+C", META, bcd, true},
      {"Ctrl+Shift+C", CTRL_SHIFT, bcd, true},
      {"Ctrl+C with nothing selected", CTRL, std::nullopt, false},
      {"Ctrl+C with an empty selection", CTRL, vacia, false},
      {"Ctrl+C whose node is gone", CTRL, de_otro, false},
      {"C alone", NINGUNO, bcd, false},
  };
  for (const Caso& c : casos) {
    Banco b;
    b.en(10ms, [&](Runtime<AppTeclas>& rt, EventLoop&) {
      ventana_de(rt.state).render_cache = con_texto();
      ventana_de(rt.state).selection = c.seleccion;
      ventana_de(rt.state).modifiers = c.mods;
    });
    // With Ctrl or Meta the press carries no text, so the shortcut has to be recognised by the
    // logical key.
    b.ventana(10ms, pulsar(letra("c"), c.mods.ctrl || c.mods.meta ? std::nullopt : std::optional<std::string>("c")));
    b.ventana(20ms, soltar(letra("c")));
    ASSERT_TRUE(b.correr()) << c.que;
    // The release always reaches the application.
    ASSERT_FALSE(AppTeclas::vistas.empty()) << c.que;
    EXPECT_EQ(AppTeclas::vistas.back().e.state, KeyState::Released) << c.que;
    // With the release taken off, what remains is the press alone: none if it was consumed, one if
    // it was passed on.
    AppTeclas::vistas.pop_back();
    EXPECT_EQ(AppTeclas::vistas.size(), c.tragada ? 0u : 1u) << c.que;
    // EXPECT does not stop the test, so the emptiness check keeps a failed count from indexing an
    // empty vector.
    if (!c.tragada && !AppTeclas::vistas.empty()) {
      EXPECT_EQ(AppTeclas::vistas[0].e.key, Key::character("c")) << c.que;
      EXPECT_EQ(AppTeclas::vistas[0].e.modifiers, c.mods) << c.que;
    }
  }
}

TEST(Teclado, SinEstadoLaTeclaSePierde) {
  Banco b;
  // Suspending without resuming leaves no window state when the key arrives at 10 ms; the event is
  // dropped, not kept for later, and the loop still ends normally.
  b.bucle.en(5ms, EvSuspender{});
  b.ventana(10ms, pulsar(letra("a"), "a"));
  ASSERT_TRUE(b.correr());
  EXPECT_TRUE(AppTeclas::vistas.empty());
}

}  // namespace
