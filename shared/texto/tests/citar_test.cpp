/*
 * Holds citar to a table of inputs and exact outputs: named escapes, hexadecimal escapes of one
 * and two digits, and bytes that must pass through unchanged.
 */
#include <texto/citar.hpp>

#include <gtest/gtest.h>

#include <string>

namespace texto {
namespace {

TEST(Citar, Tabla) {
  struct Caso {
    const char* que;
    // A std::string, so that the NUL case can give its length; a plain C string would end at the
    // zero byte.
    std::string entrada;
    std::string salida;
  };
  const Caso casos[] = {
      {"empty", "", "\"\""},
      {"plain", "rev-parse", "\"rev-parse\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"named escapes", "\n\r\t", "\"\\n\\r\\t\""},
      {"NUL", std::string("a\0b", 3), "\"a\\0b\""},
      {"C0 controls", "\x01\x1b\x1f", "\"\\u{1}\\u{1b}\\u{1f}\""},
      {"DEL", "x\x7Fy", "\"x\\u{7f}y\""},
      {"C1 controls", "\xC2\x80\xC2\x85\xC2\x9F", "\"\\u{80}\\u{85}\\u{9f}\""},
      {"no-break space is no control", "\xC2\xA0", "\"\xC2\xA0\""},
      {"accents stay", "\xC3\xA9", "\"\xC3\xA9\""},
      {"invalid bytes stay", "\xFF\xC2", "\"\xFF\xC2\""},
      {"space stays", "my x", "\"my x\""},
      {"mixed", "a\"b\\c\nd\te\x01", "\"a\\\"b\\\\c\\nd\\te\\u{1}\""},
  };
  for (const auto& c : casos) EXPECT_EQ(citar(c.entrada), c.salida) << c.que;
}

}  // namespace
}  // namespace texto
