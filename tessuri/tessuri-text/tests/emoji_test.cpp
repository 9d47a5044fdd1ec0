/*
 * Checks emoji detection at two levels: the byte ranges found in a UTF-8 string, and the yes-or-no
 * answer for a single code point. Strings and chosen code points are compared with hand-written
 * answers. The presentation table is then compared with ICU's property data, so its expected
 * contents depend on the ICU library the test is linked with.
 */
#include "tessuri_text/emoji.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <string>
#include <vector>

namespace tessuri_text {
namespace {

TEST(RangosEmoji, CasosDeLaTabla) {
  struct Caso {
    const char* que;
    std::string texto;
    std::vector<RangoEmoji> rangos;
  };
  const std::string cara = "\U0001F600";  // 4 bytes
  const std::string corazon = "\u2764";   // 3 bytes, no Emoji_Presentation
  // Ranges are half-open byte offsets, not character counts: the keycap case is 1 + 3 + 3 bytes,
  // giving {0, 7}, and the ZWJ case is 4 + 3 + 4, leaving out the " x" after it.
  const std::vector<Caso> casos = {
      {"empty text", "", {}},
      {"two in a row: one range", cara + cara, {{0, 8}}},
      {"emoji, space, emoji: two ranges", cara + " " + cara, {{0, 4}, {5, 9}}},
      {"U+2764 alone: none", corazon, {}},
      {"U+2764 U+FE0F: both code points", corazon + "\uFE0F", {{0, 6}}},
      {"U+1F600 U+FE0E: text presentation", cara + "\uFE0E", {}},
      {"inside Latin text", "a" + cara + "b", {{1, 5}}},
      {"digit with U+FE0F and keycap", "1\uFE0F\u20E3", {{0, 7}}},
      {"plain digits and copyright sign", "12 \u00A9", {}},
      {"emoji-free non-ASCII text", "ma\u00F1ana \u00E9t\u00E9", {}},
      {"flag: two regional indicators", "\U0001F1EA\U0001F1F8", {{0, 8}}},
      {"ZWJ sequence is one cluster", "\U0001F469\u200D\U0001F4BB x", {{0, 11}}},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(rangos_emoji(c.texto), c.rangos) << c.que;
  }
}

TEST(PresentacionEmoji, Puntos) {
  struct Caso {
    char32_t c;
    bool es;
  };
  // Neighbours on both sides of a boundary catch off-by-one errors: 0x2319 is out and 0x231A in,
  // 0x1FAF8 is in and 0x1FAF9 out.
  for (Caso c : {Caso{0x231A, true}, Caso{0x231B, true}, Caso{0x1F004, true}, Caso{0x1F600, true},
                 Caso{0x1FAF8, true}, Caso{0x00A9, false}, Caso{0x1FAF9, false}, Caso{0x2764, false},
                 Caso{0x0, false}, Caso{0x2319, false}, Caso{0x10FFFF, false}}) {
    EXPECT_EQ(emoji::presentacion_emoji(c.c), c.es) << std::hex << uint32_t(c.c);
  }
}

TEST(PresentacionEmoji, TablaIgualAIcu) {
  UErrorCode e = U_ZERO_ERROR;
  // ICU owns this set, so it must not be closed here.
  const USet* s = u_getBinaryPropertySet(UCHAR_EMOJI_PRESENTATION, &e);
  ASSERT_TRUE(U_SUCCESS(e));
  // Must stop the test on a mismatch, because the loop indexes the table by ICU's range count.
  ASSERT_EQ(size_t(uset_getRangeCount(s)), emoji::TABLA_PRESENTACION.size());
  for (int32_t i = 0; i < uset_getRangeCount(s); ++i) {
    UChar32 a, b;
    uset_getItem(s, i, &a, &b, nullptr, 0, &e);
    EXPECT_EQ(uint32_t(a), emoji::TABLA_PRESENTACION[size_t(i)].primero) << i;
    EXPECT_EQ(uint32_t(b), emoji::TABLA_PRESENTACION[size_t(i)].ultimo) << i;
  }
  // Every code point of the planes in use agrees with ICU, not just the ends.
  for (char32_t c = 0; c < 0x20000; ++c) {
    // Exercises the lookup itself over planes 0 and 1, stopping at the first disagreement.
    ASSERT_EQ(emoji::presentacion_emoji(c), bool(u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION)))
        << std::hex << uint32_t(c);
  }
}

}  // namespace
}  // namespace tessuri_text
