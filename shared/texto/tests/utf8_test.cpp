/*
 * Checks validation, replacement, decoding and encoding against texts written mostly as
 * hexadecimal bytes, which lets the tables hold sequences that are not valid UTF-8. The first
 * table drives con_reemplazo and utf8_valido through both of their overloads. The later tests look
 * at one position, at the two ends of a text, and at the bytes appended for a scalar value.
 */
#include <texto/utf8.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace texto {
namespace {

// A std::string, because the tables join it with + to literals and to itself.
const std::string R(REEMPLAZO);

// Each invalid case is a maximal subpart (or a run of them): the replaced text
// shows where a reader must stop and start again.
TEST(Utf8, ValidezYReemplazo) {
  struct Caso {
    const char* que;
    std::string entrada;
    std::string salida;
  };
  // The number of R shows how the bytes are split. E2 82 could begin a valid sequence, so it
  // counts once; in E0 80 80 the first 80 is not allowed after E0, so each byte counts alone and
  // gives three.
  const Caso casos[] = {
      {"empty", "", ""},
      {"ascii", "abc", "abc"},
      {"NUL is valid", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"valid multi-byte", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a real U+FFFD stays", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"highest scalar", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"stray byte", "a\xFF" "b", "a" + R + "b"},
      {"lone continuation", "\x80", R},
      {"truncated three-byte", "\xE2\x82", R},
      {"truncated then ascii", "\xE2\x82z", R + "z"},
      {"truncated four-byte", "\xF0\x9F\x98", R},
      {"overlong two-byte NUL", "\xC0\x80", R + R},
      {"overlong two-byte blank", "\xC0\xA0", R + R},
      {"overlong two-byte slash", "\xC0\xAF", R + R},
      {"overlong three-byte", "\xE0\x80\x80", R + R + R},
      {"overlong three-byte blank", "\xE0\x80\xA0x", R + R + R + "x"},
      {"overlong four-byte", "\xF0\x80\x80\x80", R + R + R + R},
      {"surrogate", "\xED\xA0\x80", R + R + R},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"F5 never starts a sequence", "\xF5\x80", R + R},
      {"lead byte cut by another lead", "\xE2\xC3\xA9", R + "\xC3\xA9"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(con_reemplazo(c.entrada), c.salida) << c.que;
    // A text is valid exactly when replacement leaves it unchanged, which also holds for a real
    // U+FFFD.
    EXPECT_EQ(utf8_valido(c.entrada), c.entrada == c.salida) << c.que;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.entrada.data()), c.entrada.size());
    EXPECT_EQ(con_reemplazo(bytes), c.salida) << c.que;
    EXPECT_EQ(utf8_valido(bytes), c.entrada == c.salida) << c.que;
  }
}

TEST(Utf8, DecodificarUnEscalar) {
  struct Caso {
    std::string texto;
    std::size_t pos;
    char32_t valor;
    // Checked for invalid input too, since a caller moves on by this length.
    std::size_t largo;
  };
  const Caso casos[] = {
      {"a", 0, U'a', 1},
      {"x\xC3\xA9", 1, U'\u00E9', 2},
      {"\xE2\x82\xAC", 0, U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", 0, U'\U0001F600', 4},
      {"\xE2\x82z", 0, U'\uFFFD', 2},     // the maximal subpart
      {"\xE0\x80\xA0", 0, U'\uFFFD', 1},  // an overlong blank is no blank
      {"\xED\xA0\x80", 0, U'\uFFFD', 1},
      {"\xFF", 0, U'\uFFFD', 1},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(decodificar(c.texto, c.pos), std::make_pair(c.valor, c.largo)) << c.texto;
  }
}

TEST(Utf8, UltimoYPrimeros) {
  EXPECT_EQ(ultimo_caracter(""), std::nullopt);
  EXPECT_EQ(ultimo_caracter("a\xC3\xA9"), U'\u00E9');
  EXPECT_EQ(ultimo_caracter("\xF0\x9F\x98\x80"), U'\U0001F600');
  EXPECT_EQ(ultimo_caracter("a\xE2\x82"), U'\uFFFD');
  // The step back reaches index 0, where the decoder takes one byte; that does not end at 4, so
  // the answer is U+FFFD.
  EXPECT_EQ(ultimo_caracter("\x80\x80\x80\x80"), U'\uFFFD');

  EXPECT_EQ(primeros_caracteres("\xC3\xA9\xC3\xB1x", 2), "\xC3\xA9\xC3\xB1");
  EXPECT_EQ(primeros_caracteres("ab", 5), "ab");
  // Each FF counts as one character, so the limit of 2 is used up before 'z'.
  EXPECT_EQ(primeros_caracteres("\xFF\xFFz", 2), "\xFF\xFF");
  EXPECT_EQ(primeros_caracteres("abc", 0), "");
}

TEST(Utf8, AnadirEscalar) {
  struct Caso {
    char32_t escalar;
    std::string bytes;
  };
  // The values stand on both sides of each change in length: 7F and 80, 7FF and 800, FFFF and
  // 10000. The last two have no encoding of their own and give the replacement.
  const Caso casos[] = {
      {U'a', "a"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, R},
      {0x110000, R},
  };
  for (const auto& c : casos) {
    // Text already present shows that the bytes are appended and the string is not overwritten.
    std::string s = "<";
    anadir_utf8(s, c.escalar);
    EXPECT_EQ(s, "<" + c.bytes) << static_cast<uint32_t>(c.escalar);
  }
}

}  // namespace
}  // namespace texto
