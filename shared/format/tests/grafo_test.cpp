#include "format/grafo.hpp"

#include <gtest/gtest.h>

#include <pruebas/bytes.hpp>

using namespace format::grafo;
using pruebas::concat;
using pruebas::lleno32;
using pruebas::rep;

namespace {

EntradaArbol entrada(std::string nombre, uint8_t relleno, ModoEntrada modo = ModoEntrada::Archivo) {
  return EntradaArbol{std::move(nombre), modo, lleno32(relleno)};
}

TerminoConflicto termino(uint8_t relleno) { return TerminoConflicto{ModoEntrada::Enlace, lleno32(relleno)}; }

}  // namespace

TEST(ObjetoArbol, VacioSonDosBytesSinReferencias) {
  auto o = objeto_arbol({});
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->datos, (std::vector<uint8_t>{0x01, 0x00}));
  EXPECT_TRUE(o->referencias.empty());
}

TEST(ObjetoArbol, OrdenPorBytesEstableConDuplicados) {
  // "é" (0xC3 0xA9) sorts after every ASCII name when bytes compare unsigned.
  auto o = objeto_arbol({entrada("b", 1), entrada("\xC3\xA9", 2), entrada("a", 3), entrada("ab", 4),
                         entrada("a", 5)});
  ASSERT_TRUE(o.has_value());
  auto arbol = Arbol::deserializar(o->datos);
  ASSERT_TRUE(arbol.has_value());
  std::vector<std::string> nombres;
  for (const auto& e : arbol->entradas) nombres.push_back(e.nombre);
  EXPECT_EQ(nombres, (std::vector<std::string>{"a", "a", "ab", "b", "\xC3\xA9"}));
  EXPECT_EQ(o->referencias, (std::vector<Hash32>{lleno32(3), lleno32(5), lleno32(4), lleno32(1),
                                                 lleno32(2)}));
}

TEST(ObjetoArbol, BytesDeUnaEntrada) {
  auto o = objeto_arbol({entrada("x", 7, ModoEntrada::Submodulo)});
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->datos, concat({{0x01, 0x01, 0x01, 'x', 0x04}, rep(32, 7)}));
  EXPECT_EQ(o->referencias, (std::vector<Hash32>{lleno32(7)}));
}

TEST(Arbol, BytesSobrantesSeIgnoranYVersionSeComprueba) {
  Arbol a{1, {entrada("n", 9)}};
  auto b = a.serializar().value();
  auto con_cola = concat({b, {0xFF, 0x00, 0x13}});
  EXPECT_EQ(Arbol::deserializar(con_cola).value(), a);

  Arbol v2{2, {}};
  EXPECT_EQ(Arbol::deserializar(v2.serializar().value()).error(),
            "arbol :: version de format desconocida");
  EXPECT_EQ(Arbol::deserializar(std::vector<uint8_t>{0x01}).error(), "arbol :: deserializacion fallida");
  // Mode index 5 does not exist.
  auto malo = concat({{0x01, 0x01, 0x00, 0x05}, rep(32, 0)});
  EXPECT_EQ(Arbol::deserializar(malo).error(), "arbol :: deserializacion fallida");
}

TEST(ValorConflictuado, DeTresAusentesSonSeisBytes) {
  auto v = ValorConflictuado::de_tres(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(v.serializar().value(), (std::vector<uint8_t>{0x01, 0x02, 0x00, 0x00, 0x01, 0x00}));
  auto o = objeto_conflicto(v);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->datos, v.serializar().value());
  EXPECT_TRUE(o->referencias.empty());
}

TEST(ValorConflictuado, DeTresColocaYReferenciaEnOrden) {
  auto v = ValorConflictuado::de_tres(termino(1), termino(2), termino(2));
  EXPECT_EQ(v.negativos, (std::vector<std::optional<TerminoConflicto>>{termino(1)}));
  EXPECT_EQ(v.positivos, (std::vector<std::optional<TerminoConflicto>>{termino(2), termino(2)}));
  auto o = objeto_conflicto(v);
  ASSERT_TRUE(o.has_value());
  // Positives first, repeated digests kept.
  EXPECT_EQ(o->referencias, (std::vector<Hash32>{lleno32(2), lleno32(2), lleno32(1)}));
  EXPECT_EQ(ValorConflictuado::deserializar(o->datos).value(), v);
}

TEST(ValorConflictuado, OrdenDeLasComprobaciones) {
  ValorConflictuado par{1, {termino(1)}, {termino(2)}};
  auto escrito = par.serializar();
  ASSERT_TRUE(escrito.has_value());
  EXPECT_EQ(objeto_conflicto(par).error(), "conflicto :: invariante impar violado");
  EXPECT_EQ(ValorConflictuado::deserializar(*escrito).error(), "conflicto :: invariante impar violado");

  ValorConflictuado v2{2, {std::nullopt}, {}};
  auto o = objeto_conflicto(v2);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->datos, (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x00}));
  EXPECT_EQ(ValorConflictuado::deserializar(o->datos).error(),
            "conflicto :: version de format desconocida");

  // Another version that also breaks the invariant reports the version.
  ValorConflictuado ambos{3, {}, {}};
  EXPECT_EQ(ValorConflictuado::deserializar(ambos.serializar().value()).error(),
            "conflicto :: version de format desconocida");
  EXPECT_EQ(ValorConflictuado::deserializar(std::vector<uint8_t>{0x01, 0x01, 0x02}).error(),
            "conflicto :: deserializacion fallida");
}

TEST(Celdas, IdaYVueltaYBanderaMala) {
  std::vector<CeldaMavu> celdas{CeldaMavu{300, lleno32(1), lleno32(2), -1, true},
                                CeldaMavu{0, lleno32(3), std::nullopt, std::nullopt, false}};
  auto b = serializar_celdas(celdas).value();
  EXPECT_EQ(b, concat({{0x02, 0xAC, 0x02}, rep(32, 1), {0x01}, rep(32, 2), {0x01, 0x01, 0x01},
                       {0x00}, rep(32, 3), {0x00, 0x00, 0x00}}));
  EXPECT_EQ(deserializar_celdas(b).value(), celdas);

  auto mala = b;
  mala.back() = 0x02;
  EXPECT_EQ(deserializar_celdas(mala).error(), "celdas :: deserializacion fallida");
}

TEST(MensajesDeFirma, AlcanzablesDesdeGrafo) {
  // The builders of format/firma.hpp, reached through this module's namespace.
  EXPECT_EQ(mensaje_capacidad(lleno32(1), 2).size(), 36u);
  EXPECT_EQ(mensaje_rotacion_clave(lleno32(1), lleno32(2), 3).size(), 91u);
  EXPECT_EQ(mensaje_revocacion_clave(lleno32(1), 2, 3, std::nullopt).size(), 59u);
  EXPECT_EQ(mensaje_a_firmar(std::vector<uint8_t>{1, 2}, 3, lleno32(4)).size(), 42u);
}
