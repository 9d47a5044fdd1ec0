#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "apoyo/mono.hpp"

namespace tessuri_text {
namespace {

using prueba::avance;
using prueba::mono;

const float A = avance(20);

class Cache : public ::testing::Test {
 protected:
  Typesetter ts = prueba::hermetico();
  const ShapeCache& c() { return ts.shape_cache(); }
};

TEST_F(Cache, RotaEnLaFalta513YPromueveSinTopes) {
  for (int i = 0; i < 512; ++i) mono(ts, fmt::format("t{}", i), 20);
  EXPECT_EQ(c().current.size(), 512u);
  EXPECT_EQ(c().previous.size(), 0u);
  EXPECT_EQ(c().misses, 512u);
  mono(ts, "t512", 20);
  EXPECT_EQ(c().current.size(), 1u);
  EXPECT_EQ(c().previous.size(), 512u);
  EXPECT_EQ(c().misses, 513u);
  EXPECT_EQ(c().hits, 0u);
  Layout l = mono(ts, "t7", 20);
  EXPECT_EQ(c().hits, 1u);
  EXPECT_EQ(c().previous.size(), 511u);
  EXPECT_EQ(c().current.size(), 2u);
  EXPECT_FLOAT_EQ(l.width(), 2 * A);
  mono(ts, "t7", 20);
  EXPECT_EQ(c().hits, 2u);
  EXPECT_EQ(c().current.size(), 2u);
}

TEST_F(Cache, UnAciertoDevuelveLoMismoQueUnaFalta) {
  Layout a = mono(ts, "abc def", 20, {.max_width = 4 * A, .alignment = 1});
  Layout b = mono(ts, "abc def", 20, {.max_width = 4 * A, .alignment = 1});
  EXPECT_EQ(c().hits, 1u);
  ASSERT_EQ(a.lines().size(), b.lines().size());
  for (size_t i = 0; i < a.lines().size(); ++i) {
    EXPECT_EQ(a.lines()[i].offset, b.lines()[i].offset);
    EXPECT_EQ(a.lines()[i].text_end, b.lines()[i].text_end);
  }
  EXPECT_EQ(a.width(), b.width());
}

TEST_F(Cache, CeroYMenosCeroSonDosEntradas) {
  mono(ts, "x", 20, {.letter_spacing = 0.0f});
  mono(ts, "x", 20, {.letter_spacing = -0.0f});
  mono(ts, "x", 20, {.word_spacing = -0.0f});
  EXPECT_EQ(c().misses, 3u);
  EXPECT_EQ(c().current.size(), 3u);
  ShapeKey k1, k2;
  k1.max_width = std::bit_cast<uint32_t>(0.0f);
  k2.max_width = std::bit_cast<uint32_t>(-0.0f);
  EXPECT_NE(k1, k2);
}

TEST_F(Cache, FontContextMutVaciaAmbasYGuardaContadores) {
  for (int i = 0; i < 513; ++i) mono(ts, fmt::format("t{}", i), 20);
  mono(ts, "t0", 20);
  ts.font_context_mut();
  EXPECT_EQ(c().current.size(), 0u);
  EXPECT_EQ(c().previous.size(), 0u);
  EXPECT_EQ(c().misses, 513u);
  EXPECT_EQ(c().hits, 1u);
  mono(ts, "t0", 20);
  EXPECT_EQ(c().misses, 514u);
}

TEST(AnchoDeFuente, SoloMasDeUnaCentesima) {
  struct Caso {
    float pct;
    float width;
  };
  for (Caso caso : {Caso{100.0f, 1.0f}, Caso{100.005f, 1.0f}, Caso{99.995f, 1.0f}, Caso{100.02f, 1.0002f},
                    Caso{75.0f, 0.75f}}) {
    ShapeKey k;
    k.text = "x";
    k.width_pct = std::bit_cast<uint32_t>(caso.pct);
    EXPECT_FLOAT_EQ(estilo_plano(k, "Liberation Mono").defecto.width, caso.width) << caso.pct;
  }
}

struct Clamp {
  Typesetter& ts;
  float max;
  Layout operator()(std::string_view t, std::optional<size_t> m, bool elipsis) {
    return ts.layout_clamped(t, 20, max, 0, 1.2f, false, "Liberation Mono", 400, m, elipsis, false, false, 0, 0,
                             false, "", "", 100.0f);
  }
};

TEST_F(Cache, ClampedSinRecorte) {
  Clamp cl{ts, 100 * A};
  for (std::optional<size_t> m : {std::optional<size_t>{}, std::optional<size_t>{0}, std::optional<size_t>{4},
                                  std::optional<size_t>{9}}) {
    Layout l = cl("a\nb\nc\nd", m, true);
    EXPECT_EQ(l.lines().size(), 4u);
    EXPECT_EQ(l.text_length(), 7u);
  }
  EXPECT_EQ(c().misses, 1u);
}

TEST_F(Cache, ClampedCortaYRecorta) {
  Clamp cl{ts, 100 * A};
  // Line 2 ends after "b \n": the cut drops the break and the space.
  Layout l = cl("a\nb \nc\nd", 2, false);
  EXPECT_EQ(l.lines().size(), 2u);
  EXPECT_EQ(l.text_length(), 3u);
  EXPECT_EQ(c().misses, 2u);
  // A cut at a line end inside the text, on a character start.
  Clamp estrecho{ts, 4 * A};
  Layout e = estrecho("\u00E9\u00E9\u00E9 bbb ccc", 1, false);
  EXPECT_EQ(e.text_length(), 6u);
  EXPECT_EQ(e.lines().size(), 1u);
}

TEST_F(Cache, ClampedConElipsisProbandoCandidatos) {
  // "aaa bbb ccc" at 7A: "aaa bbb " / "ccc". For one line: "aaa bbb…" is 8A
  // and wraps; "aaa bb…" is 7A and fits.
  Clamp cl{ts, 7 * A};
  Layout l = cl("aaa bbb ccc", 1, true);
  EXPECT_EQ(l.lines().size(), 1u);
  EXPECT_EQ(l.text_length(), std::string("aaa bb\u2026").size());
  EXPECT_FLOAT_EQ(l.width(), 7 * A);
  EXPECT_EQ(c().misses, 3u) << "the whole text, then two candidates";
  // The same again is served from the cache, candidates included.
  cl("aaa bbb ccc", 1, true);
  EXPECT_EQ(c().misses, 3u);
  EXPECT_EQ(c().hits, 3u);
  // Trailing white space goes with the removed character: "aaa b" + "…"
  // would come after "aaa " + "…" only if it did not fit.
  Clamp c5{ts, 5 * A};
  Layout l5 = c5("aaa bbb", 1, true);
  EXPECT_EQ(l5.text_length(), std::string("aaa\u2026").size());
  // When the text runs out, "…" alone.
  Layout solo = cl("\n\nabc", 1, true);
  EXPECT_EQ(solo.text_length(), 3u);
  EXPECT_EQ(solo.lines().size(), 1u);
}

TEST_F(Cache, TextWidthVacioSinLayout) {
  EXPECT_EQ(text_width_with(ts, "", 20), 0.0f);
  EXPECT_EQ(c().misses, 0u);
  EXPECT_EQ(c().hits, 0u);
  EXPECT_EQ(text_width("", 20), 0.0f);
  EXPECT_GT(text_width("abc", 20), 0.0f);
  EXPECT_FLOAT_EQ(text_width_with(ts, "abc", 20),
                  ts.layout("abc", 20, std::nullopt, 0, 1.2f, false, std::nullopt, 400, false, false, 0, 0).width());
  EXPECT_EQ(c().hits, 1u);
}

TEST_F(Cache, BloquesYMedidas) {
  TextBlock b;
  b.family = "Liberation Mono";
  b.text = "abc def";
  b.font_size = 20;
  b.max_width = 4 * A;
  auto [w, h] = measure(ts, b);
  EXPECT_FLOAT_EQ(w, 3 * A);
  EXPECT_FLOAT_EQ(h, 48);
  EXPECT_EQ(layout_block(ts, b).lines().size(), 2u);
  EXPECT_EQ(c().hits, 1u);
}

// The lent layouts are the cache's own entries: the same object on a hit,
// and the same layout the copying calls give, clamps and ellipsis included.
TEST_F(Cache, PrestadoEsLaEntradaDeLaCacheYDaLoMismoQueLaCopia) {
  auto prestado = [&](std::string_view t, std::optional<size_t> m, bool elipsis) -> const Layout& {
    return ts.layout_clamped_prestado(t, 20, 7 * A, 0, 1.2f, false, "Liberation Mono", 400, m, elipsis, false, false,
                                      0, 0, false, "", "", 100.0f);
  };
  const Layout* primero = &prestado("aaa bbb", std::nullopt, false);
  EXPECT_EQ(c().misses, 1u);
  EXPECT_EQ(&prestado("aaa bbb", std::nullopt, false), primero);
  EXPECT_EQ(c().misses, 1u);
  EXPECT_EQ(c().hits, 1u);

  struct Caso {
    std::string texto;
    std::optional<size_t> lineas;
    bool elipsis;
  };
  const std::vector<Caso> casos = {
      {"aaa bbb ccc", std::nullopt, false},  // whole: two lines
      {"aaa bbb ccc", 1, false},             // cut after the first line
      {"aaa bbb ccc", 1, true},              // "aaa bb…" after trying "aaa bbb…"
  };
  Clamp cl{ts, 7 * A};
  for (const Caso& k : casos) {
    const Layout& l = prestado(k.texto, k.lineas, k.elipsis);
    const size_t largo = l.text_length(), lineas = l.lines().size();
    const float ancho = l.width();
    Layout copia = cl(k.texto, k.lineas, k.elipsis);
    EXPECT_EQ(copia.text_length(), largo) << k.texto;
    EXPECT_EQ(copia.lines().size(), lineas) << k.texto;
    EXPECT_FLOAT_EQ(copia.width(), ancho) << k.texto;
  }
  EXPECT_EQ(prestado("aaa bbb ccc", 1, true).text_length(), std::string_view("aaa bb\u2026").size());
}

}  // namespace
}  // namespace tessuri_text

namespace tessuri_text {
namespace {

// A line's and its glyphs' placement, to compare two layouts by.
std::string colocacion(const Layout& l) {
  std::string s = fmt::format("{} {} {} {}|", l.lines().size(), l.width(), l.full_width(), l.height());
  for (const Line& li : l.lines()) {
    s += fmt::format("{} {} {} {} {}:", li.offset, li.width, li.full_width, li.baseline, li.rtl);
    for (const GlyphRun& r : l.runs(li))
      for (const Glyph& g : l.glyphs(r)) s += fmt::format("{},{},{},{};", g.id, g.advance, g.x_offset, g.y_offset);
  }
  return s;
}

// A title laid out to be measured and again to be painted, one pixel wider,
// at a size no frame had before: shaped once, and laid out at each width
// as a typesetter that never met it lays it out, whether or not it may break
// anywhere. Texts that break, or that are not at their start edge, are laid
// out for each width.
TEST(CacheUnaLinea, UnTextoQueCabeEnUnaLineaSeFormaUnaVezParaCadaAncho) {
  struct Caso {
    const char* que;
    std::string texto;
    uint8_t alineacion;
    std::vector<float> anchos;
    uint64_t faltas;
    bool en_cualquier_punto = false;
  };
  const std::vector<Caso> casos{
      {"un título, medido y pintado", "kerlo_f0::extraer::sintaxis", 0, {240.0f, 241.0f}, 1},
      {"un título a tres anchos", "tanda_del_hilo", 0, {300.0f, 180.5f, 120.25f}, 1},
      {"un texto que no cabe se parte en cada ancho", "aaa bbb ccc ddd eee", 0, {60.0f, 61.0f}, 2},
      {"centrado: cada ancho lo coloca", "tanda_del_hilo", 1, {300.0f, 301.0f}, 2},
      {"un título que se parte en cualquier punto, medido y pintado", "kerlo_f0::extraer::sintaxis", 0,
       {240.0f, 241.0f}, 1, true},
      {"una palabra que no cabe se parte en cualquier punto en cada ancho", "kerlo_f0::extraer::sintaxis", 0,
       {40.0f, 41.0f}, 2, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Typesetter ts = prueba::hermetico();
    const float tam = 11.0f * 0.8731f;  // the title's size at a zoom no frame had
    for (float w : c.anchos) {
      Layout l = ts.layout_inner(c.texto, tam, w, c.alineacion, 1.2f, false, std::nullopt, 400, false, false, 0, 0,
                                 c.en_cualquier_punto, "", "", 100.0f);
      Typesetter nuevo = prueba::hermetico();
      Layout esperado = nuevo.layout_inner(c.texto, tam, w, c.alineacion, 1.2f, false, std::nullopt, 400, false,
                                           false, 0, 0, c.en_cualquier_punto, "", "", 100.0f);
      EXPECT_EQ(colocacion(l), colocacion(esperado)) << "ancho " << w;
    }
    EXPECT_EQ(ts.shape_cache().misses, c.faltas);
  }
}

}  // namespace
}  // namespace tessuri_text
