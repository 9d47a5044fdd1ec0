#include "format/recado.hpp"

#include <gtest/gtest.h>

#include <pruebas/bytes.hpp>
#include "format/blake3.hpp"

using namespace format::recado;
using pruebas::ascii;
using pruebas::concat;
using pruebas::lleno32;
using pruebas::lleno64;
using pruebas::rep;

namespace {

CuerpoRecado cuerpo(std::string nombre = "a.b", uint32_t numero = 1, uint8_t version = 1) {
  CuerpoRecado c;
  c.version = version;
  c.hash = lleno32(0x11);
  c.destino = Destino{destino::Ninguno{}};
  c.nombre = std::move(nombre);
  c.datos = {0xDE, 0xAD};
  c.numero = numero;
  return c;
}

}  // namespace

TEST(Validar, Tabla) {
  struct Caso {
    const char* que;
    CuerpoRecado c;
    std::optional<ErrorRecado> error;
  };
  const Caso casos[] = {
      {"valido", cuerpo(), std::nullopt},
      {"version antes que el numero", cuerpo("a.b", 0, 2), ErrorRecado::version_desconocida(2)},
      {"numero nulo antes que el nombre", cuerpo("a", 0), ErrorRecado::numero_nulo()},
      {"sin punto", cuerpo("a"), ErrorRecado::nombre_invalido()},
      {"punto inicial", cuerpo(".a"), ErrorRecado::nombre_invalido()},
      {"punto final unico", cuerpo("a."), ErrorRecado::nombre_invalido()},
      {"vacio", cuerpo(""), ErrorRecado::nombre_invalido()},
      {"estrella tras el punto", cuerpo("a.*"), std::nullopt},
      {"dos puntos seguidos", cuerpo("a..b"), std::nullopt},
      {"punto final tras nombre con punto", cuerpo("a.b."), std::nullopt},
  };
  for (const auto& c : casos) {
    auto r = c.c.validar();
    if (c.error) EXPECT_EQ(r.error(), *c.error) << c.que;
    else EXPECT_TRUE(r.has_value()) << c.que;
  }
}

TEST(Recado, BytesConDestinoNinguno) {
  Recado r{cuerpo(), lleno64(0xAB)};
  r.cuerpo.hash_opcional_b = lleno32(0x22);
  auto b = r.serializar().value();
  EXPECT_EQ(b, concat({{0x01}, rep(32, 0x11), {0x02}, {0x03}, ascii("a.b"), {0x02, 0xDE, 0xAD},
                       {0x01}, {0x00}, {0x01}, rep(32, 0x22), rep(64, 0xAB)}));
  EXPECT_EQ(Recado::deserializar(concat({b, {0x00, 0x01}})).value(), r);
}

TEST(Recado, DestinosIdaYVuelta) {
  for (const Destino& d : {Destino{destino::Hash{lleno32(3)}}, Destino{destino::Nombre{"casa"}},
                           Destino{destino::Ninguno{}}}) {
    Recado r{cuerpo(), lleno64(1)};
    r.cuerpo.destino = d;
    EXPECT_EQ(Recado::deserializar(r.serializar().value()).value(), r);
  }
  Recado h{cuerpo(), {}};
  h.cuerpo.destino = Destino{destino::Nombre{"xy"}};
  auto b = h.serializar().value();
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 33, b.begin() + 37), (std::vector<uint8_t>{0x01, 0x02, 'x', 'y'}));
}

TEST(Recado, ErroresDeLectura) {
  auto b = Recado{cuerpo(), {}}.serializar().value();
  auto destino3 = b;
  destino3[33] = 0x03;
  EXPECT_EQ(Recado::deserializar(destino3).error(), ErrorRecado::codificacion());
  EXPECT_EQ(Recado::deserializar(std::span<const uint8_t>(b).first(b.size() - 1)).error(),
            ErrorRecado::codificacion());
  EXPECT_EQ(Recado::deserializar(Recado{cuerpo("a.b", 0), {}}.serializar().value()).error(),
            ErrorRecado::numero_nulo());
  EXPECT_EQ(Recado::deserializar(Recado{cuerpo("a.b", 1, 7), {}}.serializar().value()).error(),
            ErrorRecado::version_desconocida(7));
}

TEST(Recado, IdCubreSoloElCuerpo) {
  Recado a{cuerpo(), lleno64(1)};
  Recado b{cuerpo(), lleno64(2)};
  EXPECT_EQ(a.id().value(), b.id().value());
  auto bytes = a.serializar().value();
  EXPECT_EQ(a.id().value(), format::blake3::hash(std::span<const uint8_t>(bytes).first(bytes.size() - 64)));
  b.cuerpo.numero = 2;
  EXPECT_NE(a.id().value(), b.id().value());
}
