#include "format/unidad.hpp"

#include <gtest/gtest.h>

#include <pruebas/bytes.hpp>

using namespace format::unidad;
using pruebas::ascii;
using pruebas::concat;
using pruebas::lleno32;
using pruebas::lleno64;
using pruebas::rep;

TEST(Mensaje, LongitudesYCampos) {
  EXPECT_EQ(mensaje_concesion_unidad("", 0, 0, std::nullopt).size(), 37u);
  EXPECT_EQ(mensaje_concesion_unidad("", 0, 0, 1).size(), 45u);
  auto m = mensaje_concesion_unidad("uni", 0x80000200, 2, std::nullopt);
  EXPECT_EQ(m, concat({ascii("morvelta-unit-grant"), {0x01}, {3, 0, 0, 0}, ascii("uni"),
                       {0x00, 0x02, 0x00, 0x80}, {2, 0, 0, 0, 0, 0, 0, 0}, {0x00}}));
  ConcesionUnidad u{"uni", 0x80000200, 2, std::nullopt, lleno32(5), lleno64(6)};
  EXPECT_EQ(u.mensaje(), m);
}

TEST(ConcesionUnidad, BytesYLectura) {
  ConcesionUnidad u{"u", 5, 1, 128, lleno32(5), lleno64(6)};
  auto b = u.serializar().value();
  EXPECT_EQ(b, concat({{0x01, 'u', 0x05, 0x01, 0x01, 0x80, 0x01}, rep(32, 5), rep(64, 6)}));
  EXPECT_EQ(ConcesionUnidad::deserializar(concat({b, {0x00}})).value(), u);
  EXPECT_EQ(ConcesionUnidad::deserializar(std::span<const uint8_t>(b).first(40)).error(),
            "concesion_unidad :: deserializacion fallida");
  auto utf8_malo = b;
  utf8_malo[1] = 0xFF;
  EXPECT_EQ(ConcesionUnidad::deserializar(utf8_malo).error(),
            "concesion_unidad :: deserializacion fallida");
}
