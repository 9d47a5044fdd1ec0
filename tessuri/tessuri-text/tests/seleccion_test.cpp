#include "tessuri_text/seleccion.hpp"

#include <gtest/gtest.h>

#include "apoyo/mono.hpp"

namespace tessuri_text {
namespace {

using prueba::avance;

const float A = avance(20);

// "abc def" at 4A: "abc " on the first line (0..24), "def" on the second.
class DosLineas : public ::testing::Test {
 protected:
  Typesetter ts = prueba::hermetico();
  Layout l = prueba::mono(ts, "abc def", 20, {.max_width = 4 * A});
};

TEST_F(DosLineas, CaretDesdeUnPunto) {
  ASSERT_EQ(l.lines().size(), 2u);
  struct Caso {
    const char* que;
    float x, y;
    size_t pos;
  };
  for (Caso c : {Caso{"near half of b", 1.2f * A, 5, 1}, Caso{"far half of b", 1.7f * A, 5, 2},
                 Caso{"left of the line", -10, 5, 0}, Caso{"past the first line's end", 30 * A, 5, 4},
                 Caso{"second line", 0.6f * A, 30, 5}, Caso{"below everything", 30 * A, 500, 7},
                 Caso{"above everything", 1.2f * A, -50, 1}}) {
    Selection s = Selection::from_point(l, c.x, c.y);
    EXPECT_TRUE(s.collapsed()) << c.que;
    EXPECT_EQ(s.focus(), c.pos) << c.que;
  }
}

TEST_F(DosLineas, ExtensionHaciaAtrasConservaElAncla) {
  Selection s = Selection::from_point(l, 2.6f * A, 30);  // after "f"
  EXPECT_EQ(s.anchor(), 7u);
  s = s.extend_to_point(l, 1.2f * A, 5);  // before "b"
  EXPECT_EQ(s.anchor(), 7u);
  EXPECT_EQ(s.focus(), 1u);
  EXPECT_EQ(s.text_range(), (std::pair<size_t, size_t>{1, 7}));
  auto g = s.geometry(l);
  ASSERT_EQ(g.size(), 2u) << "one rectangle per line";
  EXPECT_EQ(g[0], (RectSeleccion{A, 0, 4 * A, 24}));
  EXPECT_EQ(g[1], (RectSeleccion{0, 24, 3 * A, 48}));
  // Forwards over the same span: the same range and rectangles.
  Selection f = Selection::from_point(l, 1.2f * A, 5).extend_to_point(l, 2.6f * A, 30);
  EXPECT_EQ(f.text_range(), s.text_range());
  EXPECT_EQ(f.geometry(l), g);
}

TEST_F(DosLineas, CaretSinRectangulos) {
  EXPECT_TRUE(Selection::from_point(l, A, 5).geometry(l).empty());
}

TEST(Seleccion, LimitesDeGrafemaYSaltos) {
  Typesetter ts = prueba::hermetico();
  // "e" + combining acute is one grapheme: no caret between them.
  Layout l = prueba::mono(ts, "ae\u0301b\nc", 20);
  Selection s = Selection::from_point(l, 1.2f * A, 5);
  EXPECT_EQ(s.focus(), 1u);
  s = Selection::from_point(l, 1.8f * A, 5);
  EXPECT_EQ(s.focus(), 4u);
  // Past the end of a line that ends in a hard break: before the break.
  EXPECT_EQ(Selection::from_point(l, 50 * A, 5).focus(), 5u);
  auto g = Selection(0, 8).geometry(l);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_FLOAT_EQ(g[0].x1, 3 * A) << "the break itself is not highlighted";
}

}  // namespace
}  // namespace tessuri_text
