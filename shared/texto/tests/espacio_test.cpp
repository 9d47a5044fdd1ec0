/*
 * Checks the trims, the blank tests and colapsar, mostly through tables. The Unicode trims share
 * one table, which holds the forward and the backward scan to the same idea of a blank, above all
 * around invalid UTF-8. The byte forms have their own test because they must not see a multi-byte
 * blank at all.
 */
#include <texto/espacio.hpp>

#include <gtest/gtest.h>

#include <string>

namespace texto {
namespace {

TEST(Espacio, Recortar) {
  struct Caso {
    const char* que;
    std::string entrada;
    std::string ambos;
    std::string inicio;
    std::string fin;
  };
  const Caso casos[] = {
      {"empty", "", "", "", ""},
      {"only blanks", " \t\n", "", "", ""},
      {"ascii blanks", " \t a b \r\n", "a b", "a b \r\n", " \t a b"},
      // U+00A0 no-break space, U+3000 ideographic space, U+2028 line separator, U+0085 NEL.
      {"unicode blanks", "\xC2\xA0x\xE3\x80\x80\xE2\x80\xA8", "x", "x\xE3\x80\x80\xE2\x80\xA8", "\xC2\xA0x"},
      {"NEL", "\xC2\x85y\xC2\x85", "y", "y\xC2\x85", "\xC2\x85y"},
      {"non-blank multi-byte stays", "\xC3\xA9", "\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
      // Overlong forms of U+0020 are invalid, hence not blank: all bytes stay.
      {"overlong three-byte blank then x", "\xE0\x80\xA0x", "\xE0\x80\xA0x", "\xE0\x80\xA0x", "\xE0\x80\xA0x"},
      {"overlong blanks around", "\xC0\xA0" "a" "\xE0\x80\xA0", "\xC0\xA0" "a" "\xE0\x80\xA0",
       "\xC0\xA0" "a" "\xE0\x80\xA0", "\xC0\xA0" "a" "\xE0\x80\xA0"},
      // A lone continuation after a blank's lead is not the blank.
      {"cut sequence at the end", "x \xC2", "x \xC2", "x \xC2", "x \xC2"},
      {"extra continuation after NEL", "x\xC2\x85\x85", "x\xC2\x85\x85", "x\xC2\x85\x85", "x\xC2\x85\x85"},
      {"zero width space is not White_Space", "\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a",
       "\xE2\x80\x8B" "a"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(recortar(c.entrada), c.ambos) << c.que;
    EXPECT_EQ(recortar_inicio(c.entrada), c.inicio) << c.que;
    EXPECT_EQ(recortar_fin(c.entrada), c.fin) << c.que;
    // No column of its own is needed: a text is blank exactly when trimming both ends leaves
    // nothing.
    EXPECT_EQ(es_blanco(c.entrada), c.ambos.empty()) << c.que;
  }
}

TEST(Espacio, FormasDeBytes) {
  EXPECT_EQ(recortar_ascii(" \t\v\f\r\na b\n"), "a b");
  EXPECT_EQ(recortar_ascii("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");  // bytes only
  EXPECT_EQ(recortar_ascii("   "), "");
  for (char c : std::string(" \t\n\r\f\v")) EXPECT_TRUE(es_espacio_ascii(c)) << int(c);
  EXPECT_FALSE(es_espacio_ascii('\0'));
  // A0 is also the last byte of longer characters, such as C3 A0; taking it for a blank would let
  // recortar_ascii cut them in half.
  EXPECT_FALSE(es_espacio_ascii('\xA0'));
  EXPECT_TRUE(es_blanco_o_tab(' '));
  EXPECT_TRUE(es_blanco_o_tab('\t'));
  EXPECT_FALSE(es_blanco_o_tab('\n'));
}

TEST(Espacio, WhiteSpaceUnicode) {
  // Both ends of the ranges 09..0D and 2000..200A are here, next to the single values.
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                     0x2029, 0x202F, 0x205F, 0x3000})
    EXPECT_TRUE(es_espacio(c)) << static_cast<uint32_t>(c);
  // Several of these sit just outside a range or beside a blank: 08, 0E, 1F, 21, 84, 200B. U+FFFD
  // matters most, since the decoder returns it for invalid bytes: were it a blank, the trims would
  // drop them.
  for (char32_t c : {0x00, 0x08, 0x0E, 0x1F, 0x21, 0x84, 0x180E, 0x200B, 0x200C, 0xFEFF, 0xFFFD})
    EXPECT_FALSE(es_espacio(c)) << static_cast<uint32_t>(c);
}

TEST(Espacio, Colapsar) {
  struct Caso {
    std::string entrada;
    std::string salida;
  };
  // Runs may mix blanks of different lengths: U+00A0 and U+2003 take two and three bytes, yet
  // together they become one space.
  const Caso casos[] = {
      {"  a \t\n b  ", "a b"},
      {"", ""},
      {"   ", ""},
      {"a\u00A0\u2003b", "a b"},
      {"Map<String,\n    int>", "Map<String, int>"},
      {"a\xC0\xA0" "b", "a\xC0\xA0" "b"},  // an overlong blank is kept as bytes
  };
  for (const auto& c : casos) EXPECT_EQ(colapsar(c.entrada), c.salida) << c.entrada;
}

}  // namespace
}  // namespace texto
