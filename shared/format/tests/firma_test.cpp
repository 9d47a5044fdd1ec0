#include "format/firma.hpp"

#include <gtest/gtest.h>

#include <pruebas/bytes.hpp>

using namespace format::firma;
using namespace format::grafo;

namespace {

using pruebas::ascii;
using pruebas::concat;
using pruebas::lleno32;
using pruebas::lleno64;
using pruebas::rep;

}  // namespace

TEST(Mensajes, RotacionDeClaveSiempre91Bytes) {
  auto m = mensaje_rotacion_clave(lleno32(0xAA), lleno32(0xBB), 0x0102030405060708ULL);
  auto esperado = concat({ascii("kolvi-key-rotation"), {0x01}, rep(32, 0xAA), rep(32, 0xBB),
                          {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}});
  EXPECT_EQ(m.size(), 91u);
  EXPECT_EQ(m, esperado);
  EXPECT_EQ(mensaje_rotacion_clave({}, {}, 0).size(), 91u);
  EXPECT_EQ(mensaje_rotacion_clave({}, {}, UINT64_MAX).size(), 91u);
}

TEST(Mensajes, RevocacionDeClave59O67Bytes) {
  auto sin = mensaje_revocacion_clave(lleno32(0x11), 0xFE, 300, std::nullopt);
  EXPECT_EQ(sin, concat({ascii("kolvi-revocation"), {0x01}, rep(32, 0x11), {0xFE},
                         {0x2C, 0x01, 0, 0, 0, 0, 0, 0}, {0x00}}));
  EXPECT_EQ(sin.size(), 59u);
  EXPECT_EQ(sin.back(), 0x00);

  auto con = mensaje_revocacion_clave(lleno32(0x11), 0xFE, 300, 7);
  EXPECT_EQ(con.size(), 67u);
  EXPECT_EQ(con[58], 0x01);
  EXPECT_EQ(std::vector<uint8_t>(con.begin() + 59, con.end()),
            (std::vector<uint8_t>{7, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(con.begin(), con.begin() + 58),
            std::vector<uint8_t>(sin.begin(), sin.begin() + 58));
}

TEST(Mensajes, CapacidadYMensajeAFirmar) {
  auto c = mensaje_capacidad(lleno32(0x33), 1);
  EXPECT_EQ(c.size(), 36u);
  EXPECT_EQ(std::vector<uint8_t>(c.begin(), c.end()), concat({rep(32, 0x33), {1, 0, 0, 0}}));

  auto vacio = mensaje_a_firmar({}, 1, lleno32(0x44));
  EXPECT_EQ(vacio.size(), 40u);
  EXPECT_EQ(vacio, concat({{1, 0, 0, 0, 0, 0, 0, 0}, rep(32, 0x44)}));
  std::vector<uint8_t> datos = {0x61, 0x62};
  EXPECT_EQ(mensaje_a_firmar(datos, 0, lleno32(0)), concat({datos, rep(40, 0)}));
}

TEST(RaizFirmada, Numero300Da98Bytes) {
  RaizFirmada r{300, lleno32(0x55), lleno64(0x66)};
  format::compacto::Escritor w;
  r.codificar(w);
  auto b = w.tomar();
  EXPECT_EQ(b, concat({{0xAC, 0x02}, rep(32, 0x55), rep(64, 0x66)}));
  EXPECT_EQ(b.size(), 98u);
  format::compacto::Lector l(b);
  EXPECT_EQ(RaizFirmada::decodificar(l).value(), r);
}

TEST(ConcesionCapacidad, BytesYVueltaCompleta) {
  ConcesionCapacidad c{lleno32(1), 300, lleno32(2), lleno64(3)};
  auto b = c.serializar().value();
  EXPECT_EQ(b, concat({rep(32, 1), {0xAC, 0x02}, rep(32, 2), rep(64, 3)}));
  EXPECT_EQ(ConcesionCapacidad::deserializar(b).value(), c);
  b.push_back(0x99);
  EXPECT_EQ(ConcesionCapacidad::deserializar(b).value(), c) << "bytes sobrantes ignorados";
  b.resize(129);
  EXPECT_EQ(ConcesionCapacidad::deserializar(b).error(),
            "concesion_capacidad :: deserializacion fallida");
}

TEST(CuadernoFirmado, Siempre128Bytes) {
  CuadernoFirmado c{lleno32(7), lleno32(8), lleno64(9)};
  auto b = c.serializar().value();
  EXPECT_EQ(b, concat({rep(32, 7), rep(32, 8), rep(64, 9)}));
  auto corto = std::vector<uint8_t>(b.begin(), b.end() - 1);
  EXPECT_EQ(CuadernoFirmado::deserializar(corto).error(),
            "cuaderno_firmado :: deserializacion fallida");
  auto largo = b;
  largo.push_back(0xEE);
  EXPECT_EQ(CuadernoFirmado::deserializar(largo).value(), c);
}

TEST(OverlayRevocacion, BytesVersionYVuelta) {
  OverlayRevocacion vacio;
  EXPECT_EQ(vacio.serializar().value(), (std::vector<uint8_t>{0x01, 0x00}));

  OverlayRevocacion o;
  o.revocaciones.push_back(RevocacionFirmada{lleno32(0xA1), 255, 300, 5,
                                             {FirmaRevocacion{lleno32(0xB2), lleno64(0xC3)}}});
  o.revocaciones.push_back(RevocacionFirmada{lleno32(0xA2), 0, 0, std::nullopt, {}});
  auto b = o.serializar().value();
  auto esperado = concat({{0x01, 0x02}, rep(32, 0xA1), {0xFF, 0xAC, 0x02, 0x01, 0x05, 0x01},
                          rep(32, 0xB2), rep(64, 0xC3), rep(32, 0xA2), {0x00, 0x00, 0x00, 0x00}});
  EXPECT_EQ(b, esperado);
  auto leido = OverlayRevocacion::deserializar(b).value();
  EXPECT_EQ(leido, o);
  EXPECT_EQ(leido.revocaciones[0].codigo, 255);

  struct Caso {
    const char* nombre;
    std::vector<uint8_t> bytes;
    const char* error;
  } casos[] = {
      {"version 2", {0x02, 0x00}, "overlay_revocacion :: version de format desconocida"},
      {"vacio", {}, "overlay_revocacion :: deserializacion fallida"},
      {"lista cortada", {0x01, 0x01, 0x00}, "overlay_revocacion :: deserializacion fallida"},
      {"opcion con etiqueta 2", concat({{0x01, 0x01}, rep(32, 0), {0x00, 0x00, 0x02}}),
       "overlay_revocacion :: deserializacion fallida"},
      // Decoding runs whole before the version is looked at.
      {"version 2 cortada", {0x02, 0x01}, "overlay_revocacion :: deserializacion fallida"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(OverlayRevocacion::deserializar(c.bytes).error(), c.error) << c.nombre;
}
