#include "format/concesion_tejido.hpp"

#include <gtest/gtest.h>

#include <pruebas/bytes.hpp>
#include "format/blake3.hpp"

using namespace format::concesion_tejido;
using pruebas::ascii;
using pruebas::concat;
using pruebas::lleno32;
using pruebas::lleno64;
using pruebas::rep;
using Tipo = ErrorConcesion::Tipo;

namespace {

CuerpoConcesion cuerpo(std::string patron = "a.*", uint64_t desde = 10, uint64_t hasta = 20) {
  return CuerpoConcesion{1, lleno32(0x5A), std::move(patron), desde, hasta, lleno32(0x77)};
}

}  // namespace

TEST(PatronCubre, Tabla) {
  struct Caso {
    std::string_view patron, nombre;
    bool cubre;
  };
  const Caso casos[] = {
      {"*", "", true},       {"*", "a", true},        {"*", "a.b.c", true},
      {"a.*", "a.b", true},  {"a.*", "a.b.c", true},  {"a.*", "a", false},
      {"a.*", "a.", false},  {"a.*", "ab.c", false},  {"a.*", "b.a", false},
      {"a.b", "a.b", true},  {"a.b", "a.bc", false},  {"a.b", "a", false},
      {"", "", true},        {"", "a", false},        {"**", "a", false},
      {".*", ".x", true},    {".*", ".", false},      {"a.*", "a.*", true},
  };
  for (const auto& c : casos)
    EXPECT_EQ(patron_cubre(c.patron, c.nombre), c.cubre) << c.patron << " / " << c.nombre;
}

TEST(PatronBienFormado, Tabla) {
  struct Caso {
    std::string_view patron;
    bool bien;
  };
  const Caso casos[] = {
      {"*", true},    {"a.*", true},   {"a.b", true},   {"a.b.c", true}, {"a..b", true},
      {"", false},    {"a", false},    {".a", false},   {"a.", false},   {".*", false},
      {"a.b.*", false}, {"*.*", false}, {"**", false},  {"a.*.b", false}, {"a*.b", false},
  };
  for (const auto& c : casos) EXPECT_EQ(patron_bien_formado(c.patron), c.bien) << c.patron;
}

TEST(Permite, BordesDeLaVentanaClaveYPatron) {
  auto c = cuerpo();
  struct Caso {
    uint64_t instante;
    bool permite;
  };
  for (auto [instante, permite] : {Caso{9, false}, Caso{10, true}, Caso{19, true}, Caso{20, false}})
    EXPECT_EQ(c.permite(lleno32(0x5A), "a.b", instante), permite) << instante;
  auto otra = lleno32(0x5A);
  otra[31] = 0x5B;
  EXPECT_FALSE(c.permite(otra, "a.b", 15));
  EXPECT_FALSE(c.permite(lleno32(0x5A), "b.a", 15));
  // Nothing is validated: a bad version and an ill-formed pattern still permit.
  auto raro = cuerpo("a");
  raro.version = 9;
  EXPECT_TRUE(raro.permite(lleno32(0x5A), "a", 10));
}

TEST(Validar, OrdenDeLasComprobaciones) {
  struct Caso {
    const char* que;
    CuerpoConcesion c;
    std::optional<ErrorConcesion> error;
  };
  auto v2 = cuerpo("", 5, 5);
  v2.version = 2;
  const Caso casos[] = {
      {"valido", cuerpo(), std::nullopt},
      {"version antes que todo", v2, ErrorConcesion::version_desconocida(2)},
      {"ventana vacia", cuerpo("a.*", 7, 7), ErrorConcesion::ventana_invalida()},
      {"ventana invertida y patron malo", cuerpo("a", 8, 7), ErrorConcesion::ventana_invalida()},
      {"patron", cuerpo("a"), ErrorConcesion::patron_invalido()},
  };
  for (const auto& c : casos) {
    auto r = c.c.validar();
    if (c.error) EXPECT_EQ(r.error(), *c.error) << c.que;
    else EXPECT_TRUE(r.has_value()) << c.que;
  }
  EXPECT_EQ(ErrorConcesion::version_desconocida(2).tipo, Tipo::VersionDesconocida);
  EXPECT_EQ(ErrorConcesion::version_desconocida(2).version, 2);
}

TEST(ConcesionTejido, BytesIdYLectura) {
  ConcesionTejido g{cuerpo(), lleno64(0xEE)};
  auto b = g.serializar().value();
  EXPECT_EQ(b, concat({{0x01}, rep(32, 0x5A), {0x03}, ascii("a.*"), {0x0A, 0x14}, rep(32, 0x77),
                       rep(64, 0xEE)}));
  EXPECT_EQ(g.id().value(), format::blake3::hash(std::span<const uint8_t>(b).first(b.size() - 64)));

  auto otra = g;
  otra.firma = lleno64(0x01);
  EXPECT_EQ(otra.id().value(), g.id().value());

  EXPECT_EQ(ConcesionTejido::deserializar(concat({b, {0x99}})).value(), g);
  EXPECT_EQ(ConcesionTejido::deserializar(std::span<const uint8_t>(b).first(b.size() - 1)).error(),
            ErrorConcesion::codificacion());
  ConcesionTejido mal_patron{cuerpo("a"), {}};
  EXPECT_EQ(ConcesionTejido::deserializar(mal_patron.serializar().value()).error(),
            ErrorConcesion::patron_invalido());
  auto v3 = mal_patron;
  v3.cuerpo.version = 3;
  EXPECT_EQ(ConcesionTejido::deserializar(v3.serializar().value()).error(),
            ErrorConcesion::version_desconocida(3));
}
