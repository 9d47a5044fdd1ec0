/*
 * Follows a family name from text to a concrete face: picking the monospace stack, parsing stacks,
 * feature and variation strings, and the fonts a Typesetter ends up with. The first tests call the
 * parsing and style functions directly, while the later ones build a Typesetter and ask it for
 * families, fallbacks and layouts. The hermetic one gives exact family lists; the one that sees
 * the system's fonts can only be held to what comes first. Faces are told apart by the address of
 * their embedded data, not by their names.
 */
#include <gtest/gtest.h>

#include "apoyo/mono.hpp"
#include "embebidas.hpp"
#include "tessuri_text/estilo.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_text {
namespace {

using prueba::hermetico;

// The result starts with Liberation Mono and gains at most one Nerd Font family. A name ending in
// "Nerd Font Mono" ranks first, then one ending in "Nerd Font", then one with a further word. Rank
// goes before byte order: "Y Nerd Font" beats "X Nerd Font Propo" although X sorts first.
TEST(StackMonospace, Tabla) {
  struct Caso {
    const char* que;
    std::vector<std::string> familias;
    std::string stack;
  };
  const std::vector<Caso> casos = {
      {"no families", {}, "Liberation Mono"},
      {"no Nerd Font family", {"DejaVu Sans", "Inter"}, "Liberation Mono"},
      {"Mono beats plain beats a further word",
       {"Hack Nerd Font Propo", "Hack Nerd Font", "Hack Nerd Font Mono"},
       "Liberation Mono, Hack Nerd Font Mono"},
      {"same rank: byte-wise smallest", {"Fira Nerd Font Mono", "Caskaydia Nerd Font Mono"},
       "Liberation Mono, Caskaydia Nerd Font Mono"},
      {"ending in Nerd Font before a further word", {"X Nerd Font Propo", "Y Nerd Font"},
       "Liberation Mono, Y Nerd Font"},
      {"only a further word", {"Z Nerd Font Propo"}, "Liberation Mono, Z Nerd Font Propo"},
      {"byte order: upper case first", {"b Nerd Font", "B Nerd Font"}, "Liberation Mono, B Nerd Font"},
  };
  for (const Caso& c : casos) EXPECT_EQ(stack_monospace(c.familias), c.stack) << c.que;
}

FontStack familia_plana(std::string_view familia, const std::string& stack) {
  ShapeKey k;
  k.text = "x";
  k.family = std::string(familia);
  return estilo_plano(k, stack).defecto.family;
}

// Replacement by the stack is an exact, case-sensitive match on the whole string. "liberation
// mono" stays a single family as written, and "Liberation Mono, x" is parsed as its own two
// families, without the Nerd Font.
TEST(StackMonospace, SoloElNombreExactoSeReemplaza) {
  const std::string stack = "Liberation Mono, Z Nerd Font Mono";
  EXPECT_EQ(familia_plana("Liberation Mono", stack), FontStack::parse(stack));
  EXPECT_EQ(familia_plana("Liberation Mono", stack).familias.size(), 2u);
  EXPECT_EQ(familia_plana("liberation mono", stack), (FontStack{{{"liberation mono", std::nullopt}}}));
  EXPECT_EQ(familia_plana("Liberation Mono, x", stack),
            (FontStack{{{"Liberation Mono", std::nullopt}, {"x", std::nullopt}}}));
}

TEST(FontStackParse, ComillasYGenericas) {
  // Five commas, one of them inside quotes, leave four families: the quoted comma does not split,
  // and the empty entry between the two adjacent commas is dropped.
  FontStack s = FontStack::parse(" \"Liberation Mono\" , 'A, B' ,monospace,, emoji ");
  ASSERT_EQ(s.familias.size(), 4u);
  EXPECT_EQ(s.familias[0], (NombreFamilia{"Liberation Mono", std::nullopt}));
  EXPECT_EQ(s.familias[1], (NombreFamilia{"A, B", std::nullopt}));
  EXPECT_EQ(s.familias[2], (NombreFamilia{"", Generica::Monospace}));
  EXPECT_EQ(s.familias[3], (NombreFamilia{"", Generica::Emoji}));
  // Quotes turn a generic keyword into an ordinary family name.
  EXPECT_EQ(FontStack::parse("\"serif\"").familias[0], (NombreFamilia{"serif", std::nullopt}));
}

TEST(Ajustes, FeaturesYVariaciones) {
  // A tag without a number gets the value 1, and a malformed entry is dropped without losing its
  // neighbours.
  auto f = parse_features("\"liga\" 0, kern, nonsense!!");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].tag, HB_TAG('l', 'i', 'g', 'a'));
  EXPECT_EQ(f[0].value, 0u);
  EXPECT_EQ(f[1].tag, HB_TAG('k', 'e', 'r', 'n'));
  EXPECT_EQ(f[1].value, 1u);
  auto v = parse_variations("\"wght\" 650, wdth 80");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].tag, HB_TAG('w', 'g', 'h', 't'));
  EXPECT_FLOAT_EQ(v[0].value, 650);
  EXPECT_FLOAT_EQ(v[1].value, 80);
}

TEST(Construccion, SinFuentesDelSistemaExistenLasEmbebidas) {
  Typesetter ts = hermetico();
  EXPECT_EQ(ts.familias_disponibles(), (std::vector<std::string>{"DejaVu Sans", "Inter", "Liberation Mono"}));
  EXPECT_EQ(ts.monospace_stack(), "Liberation Mono");
  // Lookup ignores case but needs the whole name, so a prefix is not enough.
  EXPECT_TRUE(ts.hay_familia("liberation MONO"));
  EXPECT_FALSE(ts.hay_familia("Liberation"));
  EXPECT_FALSE(ts.hay_fuente_de_emoji());
  FontContext& fc = ts.font_context_mut();
  auto& sans = fc.generic_family(Generica::SansSerif);
  ASSERT_EQ(sans.size(), 1u);
  EXPECT_EQ(fc.family_name(sans[0]), "Inter");
  // Zyyy is the ISO 15924 code for the common script: symbols and punctuation shared between
  // scripts.
  auto& comunes = fc.fallback("Zyyy");
  ASSERT_EQ(comunes.size(), 1u);
  EXPECT_EQ(fc.family_name(comunes[0]), "DejaVu Sans");
}

TEST(Construccion, ConElSistemaInterVaPrimero) {
  Typesetter ts;
  FontContext& fc = ts.font_context_mut();
  auto& sans = fc.generic_family(Generica::SansSerif);
  // The installed fonts vary by machine, so the list's length is left open and just its first
  // entry is fixed.
  ASSERT_FALSE(sans.empty());
  EXPECT_EQ(fc.family_name(sans[0]), "Inter");
  EXPECT_TRUE(ts.hay_familia("Liberation Mono"));
}

// The face of each run, told apart by the embedded data it points at.
const uint8_t* datos(const Layout& l) { return l.runs(l.lines()[0])[0].font.data().data(); }

TEST(Caras, TextoSinFamiliaEnInterYNegritaEnLiberationMonoBold) {
  Typesetter ts = hermetico();
  Layout sin = ts.layout("abc", 16, std::nullopt, 0, 1.2f, false, std::nullopt, 400, false, false, 0, 0);
  // Comparing pointers works because the run's font refers to the embedded bytes in place; a copy
  // of the same font would fail here.
  EXPECT_EQ(datos(sin), embebidas::inter().data());
  Layout normal = prueba::mono(ts, "abc", 16);
  EXPECT_EQ(datos(normal), embebidas::liberation_mono().data());
  Layout negrita = prueba::mono(ts, "abc", 16, {.weight = 700});
  EXPECT_EQ(datos(negrita), embebidas::liberation_mono_bold().data());
  // No synthetic slant: italic falls back to the nearest face, upright.
  Layout italica = ts.layout("abc", 16, std::nullopt, 0, 1.2f, true, "Liberation Mono", 400, false, false, 0, 0);
  EXPECT_EQ(datos(italica), embebidas::liberation_mono().data());
}

}  // namespace
}  // namespace tessuri_text
