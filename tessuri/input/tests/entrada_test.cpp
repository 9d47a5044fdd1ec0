/*
 * Checks the names desde_id accepts, the index arithmetic of destino_diente, the NamedKey names in
 * both directions and the reading of the two wheel bytes. The first two loop over tables of cases
 * and print the failing input. The wheel test changes process-wide atomics, so it puts them back
 * to zero at the end.
 */
#include "tessuri_entrada/entrada.hpp"

#include <gtest/gtest.h>

#include "tessuri_entrada/rueda.hpp"

namespace {

using namespace tessuri_entrada;

TEST(SentidoRueda, DesdeIdLeeSoloLosNombresExactos) {
  struct Caso {
    const char* id;
    std::optional<SentidoRueda> esperado;
  };
  const Caso casos[] = {
      {"natural", SentidoRueda::Natural},   {"reverso", SentidoRueda::Natural},
      {"invertido", SentidoRueda::Natural}, {"invertida", SentidoRueda::Natural},
      {"clasico", SentidoRueda::Clasico},   {"clásico", SentidoRueda::Clasico},
      {"directo", SentidoRueda::Clasico},   {"no-reverso", SentidoRueda::Clasico},
      {"no_reverso", SentidoRueda::Clasico}, {" natural", std::nullopt},
      {"Natural", std::nullopt},            {"natural ", std::nullopt},
      {"", std::nullopt},                   {"no reverso", std::nullopt},
  };
  // The quotes make stray spaces visible when a case such as "natural " fails.
  for (const auto& c : casos) EXPECT_EQ(desde_id(c.id), c.esperado) << "'" << c.id << "'";
}

TEST(DestinoDiente, CiclaPorLaFilaDePestanas) {
  using P = PeticionDiente;
  struct Caso {
    P peticion;
    std::size_t index, current, count;
    std::optional<std::size_t> esperado;
  };
  // Siguiente and Anterior wrap, so 4 of 5 goes to 0, whereas AIndice clamps, so 9 of 5 gives 4.
  // With a count of 0, the four requests give nullopt.
  const Caso casos[] = {
      {P::Siguiente, 0, 4, 5, 0},  {P::Siguiente, 0, 1, 5, 2},  {P::Anterior, 0, 0, 5, 4},
      {P::Anterior, 0, 3, 5, 2},   {P::AIndice, 9, 0, 5, 4},    {P::AIndice, 2, 0, 5, 2},
      {P::Ultimo, 0, 1, 5, 4},     {P::Siguiente, 0, 0, 0, std::nullopt},
      {P::Anterior, 0, 0, 0, std::nullopt}, {P::AIndice, 3, 0, 0, std::nullopt},
      {P::Ultimo, 0, 0, 0, std::nullopt},   {P::Siguiente, 0, 0, 1, 0},
  };
  for (const auto& c : casos)
    EXPECT_EQ(destino_diente(c.peticion, c.index, c.current, c.count), c.esperado)
        << int(c.peticion) << " " << c.index << " " << c.current << " " << c.count;
}

TEST(NamedKey, TreintaYTresNombresEnOrden) {
  EXPECT_EQ(texto(NamedKey::Enter), "Enter");
  EXPECT_EQ(texto(NamedKey::Space), "Space");
  EXPECT_EQ(texto(NamedKey::CapsLock), "CapsLock");
  EXPECT_EQ(texto(NamedKey::F12), "F12");
  EXPECT_EQ(static_cast<int>(NamedKey::Other), 32);
  // The round trip also catches a repeated name, since parse_NamedKey returns the first match and
  // the later key would come back as the earlier one.
  for (std::size_t i = 0; i < NAMED_KEYS; ++i) {
    auto k = static_cast<NamedKey>(i);
    EXPECT_EQ(parse_NamedKey(texto(k)), k);
  }
  EXPECT_EQ(parse_NamedKey("enter"), std::nullopt);
}

TEST(PoliticaRueda, LosDosBytesSeLeenComoSeFijan) {
  fijar_politica_rueda(true, false);
  EXPECT_EQ(RUEDA_RATON.load(), 1);
  EXPECT_EQ(RUEDA_TOUCHPAD.load(), 0);
  EXPECT_EQ(politica_rueda(), (PoliticaRueda{SentidoRueda::Natural, SentidoRueda::Clasico}));
  // Stored directly because fijar_politica_rueda writes only 0 or 1.
  RUEDA_TOUCHPAD.store(2);  // only exactly 1 is natural
  EXPECT_EQ(politica_rueda(), (PoliticaRueda{SentidoRueda::Natural, SentidoRueda::Clasico}));
  fijar_politica_rueda(false, true);
  EXPECT_EQ(politica_rueda(), (PoliticaRueda{SentidoRueda::Clasico, SentidoRueda::Natural}));
  // The atomics outlive the test, so their initial zeros are restored.
  fijar_politica_rueda(false, false);
}

}  // namespace
