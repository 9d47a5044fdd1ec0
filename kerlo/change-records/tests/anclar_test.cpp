#include "kerlo_core/anclar.hpp"

#include <gtest/gtest.h>
#include <pruebas/bytes.hpp>

#include <variant>

using kerlo_core::anclar_tanda;
using kerlo_core::Tanda;
using namespace quonda_checkpoint;

namespace {

fork_proof::Escritor escritor() {
  std::array<uint8_t, 32> s;
  s.fill(7);
  return fork_proof::Escritor::desde_semilla(s);
}

Tanda tanda(std::string etiqueta, uint64_t ts, std::string mensaje = "  primera línea \r\nresto") {
  Tanda t;
  t.etiqueta = std::move(etiqueta);
  t.autor = "Ana <ana@example.com>";
  t.ts = ts;
  t.mensaje = std::move(mensaje);
  return t;
}

// The register's entries; the test fails when it does not read back.
std::vector<Registro> leer(const fork_proof::Escritor& e) {
  auto r = leer_hilo(e.log());
  EXPECT_TRUE(r.has_value());
  return r.value_or(std::vector<Registro>{});
}

// The checkpoint of the last payload, decoded by hand (for logs that do not verify).
Checkpoint ultimo(const fork_proof::Escritor& e) {
  const auto& entradas = e.log().entradas;
  auto r = Registro::desde_carga(entradas.back().carga);
  EXPECT_TRUE(r.has_value());
  return std::get<Checkpoint>(r->valor);
}

}  // namespace

TEST(Anclar, RegistroVacio) {
  auto e = escritor();
  const auto t = tanda("commit abc", 1'700'000'000);
  const auto raiz = anclar_tanda(e, t, {autor::Ia{"modelo-1"}});
  EXPECT_EQ(raiz, t.raiz());
  const auto rs = leer(e);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0], (Registro{Checkpoint{"kerlo", "tanda", "primera línea", t.raiz(), std::nullopt,
                                         1'700'000'000'000'000, {autor::Ia{"modelo-1"}}}}));
}

TEST(Anclar, EncadenaConLaTandaAnteriorPasandoPorOtrasEntradas) {
  auto e = escritor();
  const auto a = tanda("commit a", 1);
  const auto b = tanda("commit b", 2);
  anclar_tanda(e, a, {autor::Humano{}});
  registrar(e, Registro{Propuesta{pruebas::lleno32(1), pruebas::lleno32(2), "x", "y", std::nullopt, 3}});
  registrar(e, Registro{Checkpoint{"kerlo", "otro", "", pruebas::lleno32(9), std::nullopt, 0, {}}});
  registrar(e, Registro{Checkpoint{"otra", "tanda", "", pruebas::lleno32(8), std::nullopt, 0, {}}});
  registrar(e, Registro{Checkpoint{"kerlo ", "tanda", "", pruebas::lleno32(7), std::nullopt, 0, {}}});
  anclar_tanda(e, b, {autor::Humano{}});
  const auto rs = leer(e);
  ASSERT_EQ(rs.size(), 6u);
  const auto& c = std::get<Checkpoint>(rs.back().valor);
  EXPECT_EQ(c.raiz, b.raiz());
  EXPECT_EQ(c.previo, a.raiz());
  EXPECT_EQ(c.tiempo, 2'000'000u);
}

TEST(Anclar, LaMismaTandaDosVeces) {
  auto e = escritor();
  const auto a = tanda("commit a", 1);
  anclar_tanda(e, a, {autor::Humano{}});
  anclar_tanda(e, a, {autor::Humano{}});
  const auto rs = leer(e);
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(std::get<Checkpoint>(rs[1].valor).previo, a.raiz());
}

TEST(Anclar, TiempoYResumen) {
  struct Caso {
    const char* que;
    uint64_t ts;
    std::string mensaje;
    uint64_t tiempo;
    std::string resumen;
  };
  const Caso casos[] = {
      {"largest ts that fits", 18446744073709ull, "m", 18446744073709000000ull, "m"},
      {"one above saturates", 18446744073710ull, "m", 18446744073709551615ull, "m"},
      {"largest ts", UINT64_MAX, "m", UINT64_MAX, "m"},
      {"zero", 0, "m", 0, "m"},
      {"empty message: the label", 5, "", 5'000'000, " commit x "},
  };
  for (const auto& c : casos) {
    auto e = escritor();
    anclar_tanda(e, tanda(" commit x ", c.ts, c.mensaje), {autor::Humano{}});
    const auto rs = leer(e);
    ASSERT_EQ(rs.size(), 1u) << c.que;
    const auto& cp = std::get<Checkpoint>(rs[0].valor);
    EXPECT_EQ(cp.tiempo, c.tiempo) << c.que;
    EXPECT_EQ(cp.resumen, c.resumen) << c.que;
  }
}

// A register that does not read back gives no previous root; the entry is
// appended after what is there all the same.
TEST(Anclar, RegistroIlegibleNoDetieneElAnclaje) {
  const auto a = tanda("commit a", 1);
  const auto b = tanda("commit b", 2);
  {
    auto e = escritor();
    anclar_tanda(e, a, {autor::Humano{}});
    e.anexar({0xFF, 0xFF});  // a payload that is no record
    anclar_tanda(e, b, {autor::Humano{}});
    ASSERT_EQ(e.log().entradas.size(), 3u);
    EXPECT_EQ(ultimo(e).previo, std::nullopt);
    EXPECT_EQ(ultimo(e).raiz, b.raiz());
  }
  {
    std::array<uint8_t, 32> s;
    s.fill(7);
    auto e = fork_proof::Escritor::desde_semilla_con_raiz(s, pruebas::lleno32(1));
    anclar_tanda(e, a, {autor::Humano{}});
    anclar_tanda(e, b, {autor::Humano{}});
    ASSERT_EQ(e.log().entradas.size(), 2u);
    EXPECT_EQ(ultimo(e).previo, std::nullopt) << "a log from another root never verifies";
  }
}
