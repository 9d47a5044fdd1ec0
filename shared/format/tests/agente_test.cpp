#include "format/agente.hpp"

#include <gtest/gtest.h>

#include <pruebas/bytes.hpp>

using namespace format::agente;
using pruebas::ascii;
using pruebas::concat;
using pruebas::lleno32;
using pruebas::lleno64;
using pruebas::rep;

namespace {

ConcesionAgente concesion(std::string agente, uint64_t desde, std::optional<uint64_t> hasta,
                          uint32_t mascara = 0xFFFFFFFF) {
  return ConcesionAgente{std::move(agente), mascara, "t", desde, hasta, lleno32(1), lleno64(2)};
}

}  // namespace

TEST(Concede, VentanaYNombre) {
  struct Caso {
    const char* que;
    ConcesionAgente c;
    std::string_view agente;
    uint64_t instante;
    uint32_t bits;
  };
  const Caso casos[] = {
      {"comodin, nombre vacio", concesion("*", 10, std::nullopt), "", 10, 0x1ff},
      {"comodin, cualquier nombre", concesion("*", 10, std::nullopt), "zeta", 1'000'000, 0x1ff},
      {"antes de desde", concesion("*", 10, std::nullopt), "zeta", 9, 0},
      {"ultimo instante", concesion("*", 10, 20), "x", 19, 0x1ff},
      {"en hasta", concesion("*", 10, 20), "x", 20, 0},
      {"prefijo no basta", concesion("ab", 0, std::nullopt), "abc", 5, 0},
      {"mayusculas no", concesion("ab", 0, std::nullopt), "AB", 5, 0},
      {"exacto", concesion("ab", 0, std::nullopt), "ab", 5, 0x1ff},
      {"estrella dentro del nombre", concesion("a*", 0, std::nullopt), "a*", 5, 0x1ff},
      {"estrella dentro no es comodin", concesion("a*", 0, std::nullopt), "ab", 5, 0},
      {"solo los bits concedibles", concesion("x", 0, std::nullopt, 0x0F0F), "x", 0, 0x10F},
      {"hasta antes de desde", concesion("*", 10, 5), "x", 7, 0},
      {"hasta antes de desde, tarde", concesion("*", 10, 5), "x", 12, 0},
  };
  for (const auto& c : casos) EXPECT_EQ(c.c.concede(c.agente, c.instante), c.bits) << c.que;
}

TEST(Mensaje, LongitudesYCampos) {
  EXPECT_EQ(mensaje_concesion_agente("", 0, "", 0, std::nullopt).size(), 42u);
  EXPECT_EQ(mensaje_concesion_agente("", 0, "", 0, 7).size(), 50u);
  auto m = mensaje_concesion_agente("ag", 0xFFFFFE01, "xyz", 0x0102030405060708, 9);
  EXPECT_EQ(m, concat({ascii("morvelta-agent-grant"), {0x01}, {2, 0, 0, 0}, ascii("ag"),
                       {0x01, 0xFE, 0xFF, 0xFF}, {3, 0, 0, 0}, ascii("xyz"),
                       {8, 7, 6, 5, 4, 3, 2, 1}, {0x01}, {9, 0, 0, 0, 0, 0, 0, 0}}));
  auto c = concesion("ag", 0x0102030405060708, 9, 0xFFFFFE01);
  c.texto = "xyz";
  EXPECT_EQ(c.mensaje(), m);
  // Neither hash nor signature take part.
  auto otra = c;
  otra.hash = lleno32(9);
  otra.firma = lleno64(9);
  EXPECT_EQ(otra.mensaje(), m);
}

TEST(ConcesionAgente, BytesYLectura) {
  auto c = concesion("*", 300, 1, 0x1ff);
  auto b = c.serializar().value();
  EXPECT_EQ(b, concat({{0x01, '*'}, {0xFF, 0x03}, {0x01, 't'}, {0xAC, 0x02}, {0x01, 0x01},
                       rep(32, 1), rep(64, 2)}));
  // Decoding accepts a window that ends before it starts.
  EXPECT_EQ(ConcesionAgente::deserializar(concat({b, {0x42}})).value(), c);
  EXPECT_EQ(ConcesionAgente::deserializar(std::span<const uint8_t>(b).first(b.size() - 1)).error(),
            "concesion_agente :: deserializacion fallida");
  auto tag_malo = b;
  tag_malo[8] = 0x02;
  EXPECT_EQ(ConcesionAgente::deserializar(tag_malo).error(),
            "concesion_agente :: deserializacion fallida");
}
