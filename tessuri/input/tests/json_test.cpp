/*
 * Pins the JSON form of the input types and the wording of the reading errors. Values go through
 * ida_y_vuelta, which compares the written text and then reads the expected text back; bad input
 * goes through error_de, which hands back the error as a string. Both read with desde_texto, so
 * they start from JSON text. The expected strings are compared in full, so a change in a field
 * name, a variant name or an error phrase shows up here.
 */
#include "tessuri_entrada/json.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tessuri_entrada;
using nlohmann::json;

// The literal must be in the form dump() gives: no spaces and members sorted by key. It is parsed
// itself, rather than j, so reading is checked even when writing has already failed.
template <typename T>
void ida_y_vuelta(const T& v, const char* texto_json) {
  json j = a_json(v);
  EXPECT_EQ(j.dump(), texto_json);
  auto de_vuelta = desde_texto<T>(texto_json);
  // Must be an ASSERT: it leaves this helper before *de_vuelta is dereferenced, which is undefined
  // without a value. The calling test still goes on to its next line.
  ASSERT_TRUE(de_vuelta.has_value()) << de_vuelta.error();
  EXPECT_EQ(*de_vuelta, v) << texto_json;
}

TEST(Vocabulario, IdaYVueltaPorNombreDeCampoYVariante) {
  ida_y_vuelta(Key::character("ñ"), R"({"Character":"ñ"})");
  ida_y_vuelta(Key::named(NamedKey::PageDown), R"({"Named":"PageDown"})");
  ida_y_vuelta(NamedKey::Other, R"("Other")");
  ida_y_vuelta(KeyState::Released, R"("Released")");
  // The flags go by position as shift, ctrl, alt, meta, so this sets shift and alt; the text lists
  // them alphabetically.
  ida_y_vuelta(Modifiers{true, false, true, false}, R"({"alt":true,"ctrl":false,"meta":false,"shift":true})");
  ida_y_vuelta(KeyEvent{Key::character("a"), "a", Modifiers{false, true, false, false}, KeyState::Pressed, true},
               R"({"key":{"Character":"a"},"modifiers":{"alt":false,"ctrl":true,"meta":false,"shift":false},)"
               R"("repeat":true,"state":"Pressed","text":"a"})");
  // Missing text is written as null, not left out.
  ida_y_vuelta(KeyEvent{Key::named(NamedKey::Escape), std::nullopt, {}, KeyState::Released, false},
               R"({"key":{"Named":"Escape"},"modifiers":{"alt":false,"ctrl":false,"meta":false,"shift":false},)"
               R"("repeat":false,"state":"Released","text":null})");
  ida_y_vuelta(ImeEvent{ImeEvent::Enabled{}}, R"("Enabled")");
  ida_y_vuelta(ImeEvent{ImeEvent::Disabled{}}, R"("Disabled")");
  ida_y_vuelta(ImeEvent{ImeEvent::Commit{"hola"}}, R"({"Commit":"hola"})");
  // The cursor pair becomes an array of two, and its null form follows in the next Preedit case.
  ida_y_vuelta(ImeEvent{ImeEvent::Preedit{"ka", std::pair<uint64_t, uint64_t>{0, 2}}},
               R"({"Preedit":{"cursor":[0,2],"text":"ka"}})");
  ida_y_vuelta(ImeEvent{ImeEvent::Preedit{"", std::nullopt}}, R"({"Preedit":{"cursor":null,"text":""}})");
  // 1.5 and -2.0 are exact in binary, so they print short and compare equal after the trip; 0.1f
  // widened to double would print with more digits.
  ida_y_vuelta(WheelDelta{1.5f, -2.0f, FuenteRueda::Touchpad}, R"({"dx":1.5,"dy":-2.0,"fuente":"Touchpad"})");
  ida_y_vuelta(FuenteRueda::Raton, R"("Raton")");
  ida_y_vuelta(SentidoRueda::Natural, R"("Natural")");
  ida_y_vuelta(PoliticaRueda{SentidoRueda::Natural, SentidoRueda::Clasico},
               R"({"raton":"Natural","touchpad":"Clasico"})");
}

TEST(Vocabulario, UnCampoOpcionalAusenteEsNingunoYLosAjenosSeIgnoran) {
  // Here "text" is absent instead of null, and "otro" is a member KeyEvent does not have; neither
  // may cause an error.
  auto e = desde_texto<KeyEvent>(
      R"({"key":{"Named":"Tab"},"modifiers":{"shift":false,"ctrl":false,"alt":false,"meta":false},)"
      R"("state":"Pressed","repeat":false,"otro":1})");
  ASSERT_TRUE(e.has_value()) << e.error();
  EXPECT_EQ(e->text, std::nullopt);
  EXPECT_EQ(e->key, Key::named(NamedKey::Tab));
}

// A successful read returns a marker text, because error() on a result that holds a value is
// undefined. Input that is wrongly accepted then fails the comparison and shows "(sin error)".
template <typename T>
std::string error_de(const char* texto_json) {
  auto r = desde_texto<T>(texto_json);
  return r ? std::string("(sin error)") : r.error();
}

TEST(Vocabulario, LosErroresNombranElTipoEsperado) {
  struct Caso {
    // Owns its text, since error_de returns a temporary; with a std::string on one side, EXPECT_EQ
    // compares characters and not pointers.
    std::string obtenido;
    const char* esperado;
  };
  // Some cases fix the order of the checks as well as the wording: {"Named":"Tab","Character":"a"}
  // fails on its two members before a name is compared, and {"modifiers":{}} fails on `key` before
  // modifiers is read.
  const Caso casos[] = {
      {error_de<Key>("1"), "invalid type: integer `1`, expected enum Key"},
      {error_de<Key>(R"({"Letra":"a"})"), "unknown variant `Letra`, expected `Character` or `Named`"},
      {error_de<Key>(R"("Named")"), "invalid type: unit variant, expected newtype variant"},
      {error_de<Key>(R"({"Named":"Intro"})"),
       "unknown variant `Intro`, expected one of `Enter`, `Escape`, `Backspace`, `Tab`, `Space`, `Delete`, "
       "`Insert`, `Home`, `End`, `PageUp`, `PageDown`, `ArrowUp`, `ArrowDown`, `ArrowLeft`, `ArrowRight`, "
       "`Shift`, `Control`, `Alt`, `Meta`, `CapsLock`, `F1`, `F2`, `F3`, `F4`, `F5`, `F6`, `F7`, `F8`, `F9`, "
       "`F10`, `F11`, `F12`, `Other`"},
      {error_de<Key>(R"({"Named":"Tab","Character":"a"})"), "invalid value: map, expected map with a single key"},
      {error_de<NamedKey>("true"), "invalid type: boolean `true`, expected enum NamedKey"},
      {error_de<KeyState>(R"("pressed")"), "unknown variant `pressed`, expected `Pressed` or `Released`"},
      {error_de<KeyState>("[]"), "invalid type: sequence, expected enum KeyState"},
      {error_de<Modifiers>("1"), "invalid type: integer `1`, expected struct Modifiers"},
      {error_de<Modifiers>(R"({"shift":true})"), "missing field `ctrl`"},
      {error_de<Modifiers>(R"({"shift":1,"ctrl":true,"alt":true,"meta":true})"),
       "invalid type: integer `1`, expected a boolean"},
      {error_de<KeyEvent>(R"("x")"), "invalid type: string \"x\", expected struct KeyEvent"},
      {error_de<KeyEvent>(R"({"modifiers":{}})"), "missing field `key`"},
      {error_de<ImeEvent>("null"), "invalid type: null, expected enum ImeEvent"},
      {error_de<ImeEvent>(R"("Preedit")"), "invalid type: unit variant, expected struct variant ImeEvent::Preedit"},
      {error_de<ImeEvent>(R"({"Preedit":"ka"})"), "invalid type: string \"ka\", expected struct variant ImeEvent::Preedit"},
      {error_de<ImeEvent>(R"("Hecho")"), "unknown variant `Hecho`, expected one of `Enabled`, `Preedit`, `Commit`, `Disabled`"},
      {error_de<WheelDelta>("2.5"), "invalid type: floating point `2.5`, expected struct WheelDelta"},
      {error_de<WheelDelta>(R"({"dx":1,"dy":2})"), "missing field `fuente`"},
      {error_de<FuenteRueda>(R"("Mouse")"), "unknown variant `Mouse`, expected `Raton` or `Touchpad`"},
      {error_de<SentidoRueda>("0"), "invalid type: integer `0`, expected enum SentidoRueda"},
      {error_de<PoliticaRueda>("[1]"), "invalid type: sequence, expected struct PoliticaRueda"},
      {error_de<PoliticaRueda>(R"({"raton":"Natural"})"), "missing field `touchpad`"},
  };
  for (const auto& c : casos) EXPECT_EQ(c.obtenido, c.esperado);
}

}  // namespace
