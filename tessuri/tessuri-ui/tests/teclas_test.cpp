// Keys as the runtime reads them: the W3C table, the shortcut letter test,
// which presses the software repeat takes, the probe switch and its line.
#include "eventloop/teclas.hpp"

#include <gtest/gtest.h>

#include "apoyo/arnes_de.hpp"

namespace {

using namespace tessuri_ui::eventloop;
using namespace tessuri_ui::eventloop::helpers;
using tessuri_entrada::Key;
using tessuri_entrada::Modifiers;
using tessuri_entrada::NamedKey;
using tessuri_ui::pruebas::pulsar;
using tessuri_ui::pruebas::soltar;

TEST(Teclas, TablaW3C) {
  struct Caso {
    // The name goes in as given; matching is exact and case sensitive, since "Enter" gives 0 but
    // "enter" falls to 32 with the other names the table lacks.
    const char* nombre;
    // Position of the expected enumerator in NamedKey, cast back below. This pins the order of the
    // enum: a new enumerator put before F1 would shift F1 from 20 and fail the case.
    size_t indice;
  };
  // The function keys run in sequence, so F7 is 20 + 6 = 26 and F12 is 31. F13 is past the range
  // and shares 32 with names such as Super and NumLock.
  const Caso casos[] = {
      {"Enter", 0},      {"Escape", 1},     {"Backspace", 2},   {"Tab", 3},        {"Space", 4},
      {"Delete", 5},     {"Insert", 6},     {"Home", 7},        {"End", 8},        {"PageUp", 9},
      {"PageDown", 10},  {"ArrowUp", 11},   {"ArrowDown", 12},  {"ArrowLeft", 13}, {"ArrowRight", 14},
      {"Shift", 15},     {"Control", 16},   {"Alt", 17},        {"Meta", 18},      {"CapsLock", 19},
      {"F1", 20},        {"F7", 26},        {"F12", 31},        {"F13", 32},       {"Super", 32},
      {"AltGraph", 32},  {"NumLock", 32},   {"Hyper", 32},      {"Fn", 32},        {"enter", 32},
  };
  for (const Caso& c : casos) {
    Key k = tecla_de_ventana(pulsar(ev::TeclaLogica::named(c.nombre)));
    EXPECT_EQ(k, Key::named(static_cast<NamedKey>(c.indice))) << c.nombre;
  }
  // A character outside ASCII keeps its whole text, both UTF-8 bytes of it.
  EXPECT_EQ(tecla_de_ventana(pulsar(ev::TeclaLogica::character("ñ"))), Key::character("ñ"));
  // Keys with neither a name nor a character collapse to Other; the code 38 and the accent of the
  // dead key are dropped.
  EXPECT_EQ(tecla_de_ventana(pulsar({ev::TeclaLogica::Unidentified{38}})), Key::named(NamedKey::Other));
  EXPECT_EQ(tecla_de_ventana(pulsar({ev::TeclaLogica::Dead{U'´'}})), Key::named(NamedKey::Other));
}

TEST(Teclas, LetraDeAtajo) {
  struct Caso {
    Key k;
    char letra;
    bool es;
  };
  // Case is ignored on both sides, and only the start of the text counts: "cx" matches 'c'. Empty
  // text and named keys match no letter here.
  const Caso casos[] = {
      {Key::character("c"), 'c', true},  {Key::character("C"), 'c', true},   {Key::character("c"), 'C', true},
      {Key::character("cx"), 'c', true}, {Key::character("x"), 'c', false}, {Key::character(""), 'c', false},
      {Key::named(NamedKey::Other), 'c', false}, {Key::character("é"), 'c', false},
  };
  for (const Caso& c : casos) EXPECT_EQ(key_is_char(c.k, c.letra), c.es) << std::get<0>(c.k.v).texto;
}

TEST(Teclas, QueRepiteElSoftware) {
  // The positional order is shift, ctrl, alt, meta, the same order the probe line prints.
  const Modifiers nada{}, shift{true, false, false, false}, ctrl{false, true, false, false},
      alt{false, false, true, false}, meta{false, false, false, true};
  struct Caso {
    const char* que;
    ev::KeyboardInput e;
    Modifiers m;
    bool repite;
  };
  // Arrows, Backspace and Delete repeat without carrying text, even with Ctrl or Alt held. A
  // character needs non-empty text and neither Ctrl nor Meta, so a held shortcut such as Ctrl+a
  // does not fire over and over; Shift does not stop it.
  const Caso casos[] = {
      {"right arrow", pulsar(ev::TeclaLogica::named("ArrowRight")), nada, true},
      {"Ctrl+Backspace", pulsar(ev::TeclaLogica::named("Backspace")), ctrl, true},
      {"Alt+Delete", pulsar(ev::TeclaLogica::named("Delete")), alt, true},
      {"a", pulsar(ev::TeclaLogica::character("a"), "a"), nada, true},
      {"Shift+a", pulsar(ev::TeclaLogica::character("a"), "A"), shift, true},
      {"Ctrl+a", pulsar(ev::TeclaLogica::character("a"), "a"), ctrl, false},
      {"Meta+a", pulsar(ev::TeclaLogica::character("a"), "a"), meta, false},
      {"Shift alone", pulsar(ev::TeclaLogica::named("Shift")), shift, false},
      {"Enter without text", pulsar(ev::TeclaLogica::named("Enter")), nada, false},
      {"empty text", pulsar(ev::TeclaLogica::character("a"), ""), nada, false},
  };
  for (const Caso& c : casos) EXPECT_EQ(repite_en_software(c.e, c.m), c.repite) << c.que;
}

TEST(Teclas, LineaDeLaSonda) {
  // Key and text differ on purpose: the line must show the unmodified "a" as logical and the typed
  // "A" as text.
  ev::KeyboardInput e = pulsar(ev::TeclaLogica::character("a"), "A");
  EXPECT_EQ(linea_de_tecla(e, {true, false, false, false}, 1234),
            "tessuri-key: t=1234 state=Pressed repeat=false logical=Character(\"a\") text=Some(\"A\") "
            "text_all_mods=None mods=Modifiers { shift: true, ctrl: false, alt: false, meta: false }");
  // The repeat flag is set by hand on a release to show that the line prints both fields as they
  // come, without reconciling them.
  ev::KeyboardInput s = soltar(ev::TeclaLogica::named("ArrowLeft"));
  s.repeat = true;
  EXPECT_EQ(linea_de_tecla(s, {false, true, true, true}, 0),
            "tessuri-key: t=0 state=Released repeat=true logical=Named(ArrowLeft) text=None "
            "text_all_mods=None mods=Modifiers { shift: false, ctrl: true, alt: true, meta: true }");
  // The text is a quote and a backslash; each gains a backslash when printed, so two characters
  // become four between the outer quotes.
  EXPECT_EQ(linea_de_tecla(pulsar({ev::TeclaLogica::Unidentified{38}}, "\"\\"), {}, 5),
            "tessuri-key: t=5 state=Pressed repeat=false logical=Unidentified(38) text=Some(\"\\\"\\\\\") "
            "text_all_mods=None mods=Modifiers { shift: false, ctrl: false, alt: false, meta: false }");
  EXPECT_NE(linea_de_tecla(pulsar({ev::TeclaLogica::Dead{std::nullopt}}), {}, 5).find("logical=Dead(None) "),
            std::string::npos);
}

TEST(Teclas, InterruptorDeLaSonda) {
  struct Caso {
    const char* valor;
    bool activa;
  };
  // The byte 0xff never occurs in UTF-8, and such a value leaves the probe off, as if the variable
  // were unset.
  const char invalido[] = {'\xff', 0};
  // Being set is enough to switch the probe on, even when empty. Apart from invalid text, only the
  // exact value "0" switches it off: "00" and " 0" do not.
  const Caso casos[] = {{nullptr, false}, {"0", false}, {"", true}, {"1", true}, {"00", true}, {" 0", true},
                        {invalido, false}};
  // A null pointer must not be streamed as a C string, so the unset case prints a label instead.
  for (const Caso& c : casos) EXPECT_EQ(sonda_teclas_de(c.valor), c.activa) << (c.valor ? c.valor : "(unset)");
}

}  // namespace
