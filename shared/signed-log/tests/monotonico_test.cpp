/*
 * Pins down how an account's spends become signed log entries and how a seal sums them up. An
 * account's log starts from a root derived from the epoch, the base total and a link hash; a spend
 * appends a 48-byte payload, and a seal signs the running total with the log's length and head.
 * reconstruir_gasto must be given the same epoch, base and link to get the total back from the
 * log, and otherwise gives nothing. Successive seals then go to a witness, which judges each
 * against the last one it kept.
 */
#include "signed_log/monotonico.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <pruebas/bytes.hpp>
#include "apoyo/hex.hpp"
#include "apoyo/logs.hpp"
#include "format/cable.hpp"
#include "signed_log/publicacion.hpp"
#include "signed_log/testigo.hpp"

using namespace fork_proof;
using namespace fork_proof::monotonico;
using pruebas::ascii;
using pruebas::concat;
using pruebas::lleno;
using pruebas::semilla;

namespace vs = fork_proof::testigo::veredicto_sello;

TEST(Avance, Carga48Bytes) {
  Avance a{0x0102, 7, lleno<32>(0xAB)};
  auto c = a.a_carga();
  // Both integers are 8 bytes, little-endian: 0x0102 goes out as 02 01 and six zeros. With the
  // 32-byte hash that makes 8 + 8 + 32 = 48.
  EXPECT_EQ(c, concat({{0x02, 0x01, 0, 0, 0, 0, 0, 0}, {7, 0, 0, 0, 0, 0, 0, 0},
                       std::vector<uint8_t>(32, 0xAB)}));
  EXPECT_EQ(Avance::de_carga(c), a);
  // 47 and 49 sit on either side of the one accepted length, so neither a short nor a padded
  // payload decodes.
  for (size_t n : {size_t(0), size_t(47), size_t(49)})
    EXPECT_FALSE(Avance::de_carga(std::vector<uint8_t>(n, 1)).has_value()) << n;
}

TEST(RaizCuenta, MensajeGenesisDe85Bytes) {
  // 35 bytes of text, 2 fixed bytes and 48 bytes for epoch, base and link make 85. The text has no
  // terminating zero.
  auto m = concat({ascii("fork-proof::cuenta-soberana:genesis"), {0x01, 0x00},
                   std::vector<uint8_t>(48, 0)});
  ASSERT_EQ(m.size(), 85u);
  EXPECT_EQ(raiz_cuenta(0, 0, {}), format::cable::hash(m));

  // With a different value in each field, a swap of epoch and base would change the hash; the
  // all-zero message above could not show it.
  auto m2 = concat({ascii("fork-proof::cuenta-soberana:genesis"), {0x01, 0x00},
                    {1, 0, 0, 0, 0, 0, 0, 0}, {100, 0, 0, 0, 0, 0, 0, 0},
                    std::vector<uint8_t>(32, 0x5E)});
  EXPECT_EQ(raiz_cuenta(1, 100, lleno<32>(0x5E)), format::cable::hash(m2));
  EXPECT_NE(raiz_cuenta(1, 100, {}), raiz_cuenta(0, 0, {}));

  auto c = CuentaSoberana::reanudar(semilla(1), 1, 100);
  c.gastar(1);
  // An account resumed without a link has the zero link in its root, and its log verifies from
  // that root and not from the one of epoch 0 and base 0.
  EXPECT_TRUE(c.escritor().log().verificar_desde(raiz_cuenta(1, 100, {})).has_value());
  EXPECT_FALSE(c.escritor().log().verificar_desde(raiz_cuenta(0, 0, {})).has_value());
}

TEST(CuentaSoberana, SelloDeUnaCuentaNueva) {
  auto c = CuentaSoberana::nueva(semilla(1), 3);
  auto s = c.sellar();
  EXPECT_EQ(s.epoca, 3u);
  EXPECT_EQ(s.total, 0u);
  EXPECT_EQ(s.longitud, 0u);
  // With no entries the head is the root itself, so even an empty account's seal commits to its
  // epoch and base.
  EXPECT_EQ(s.cabeza, raiz_cuenta(3, 0, {}));
  EXPECT_EQ(s.eslabon, Hash32{});
  EXPECT_EQ(s.clave, Escritor::desde_semilla(semilla(1)).clave());
  EXPECT_TRUE(verificar_sello(s));
  EXPECT_EQ(c.sellar(), s) << "deterministic";
}

TEST(CuentaSoberana, CincoMasSieteSonDoce) {
  auto c = CuentaSoberana::nueva(semilla(2), 4);
  auto R = lleno<32>(0x77);
  c.gastar(5);
  c.gastar_por(R, 7);
  EXPECT_EQ(c.gastado(), 12u);
  const auto& log = c.escritor().log();
  ASSERT_EQ(log.entradas.size(), 2u);
  // An entry carries the amount of its own spend, 5 and then 7, not the running total. A plain
  // gastar leaves the hash field zero, while gastar_por fills it with R.
  EXPECT_EQ(log.entradas[0].carga, (Avance{4, 5, {}}.a_carga()));
  EXPECT_EQ(log.entradas[1].carga, (Avance{4, 7, R}.a_carga()));
  EXPECT_EQ(reconstruir_gasto(log, 4, 0, {}), 12u);
  // Epoch and link both feed the root, so a wrong one gives no total at all rather than a wrong
  // total.
  EXPECT_EQ(reconstruir_gasto(log, 5, 0, {}), std::nullopt) << "otra epoca";
  EXPECT_EQ(reconstruir_gasto(log, 4, 0, lleno<32>(1)), std::nullopt) << "otro eslabon";

  auto s = c.sellar();
  EXPECT_EQ(s.total, 12u);
  EXPECT_EQ(s.longitud, 2u);
  EXPECT_EQ(s.cabeza, log.cabeza());
  EXPECT_TRUE(sello_concuerda(s, 4, 12, s.clave));
  // One argument is off in each of these three calls: total, epoch, then key.
  EXPECT_FALSE(sello_concuerda(s, 4, 13, s.clave));
  EXPECT_FALSE(sello_concuerda(s, 5, 12, s.clave));
  EXPECT_FALSE(sello_concuerda(s, 4, 12, lleno<32>(3)));
  auto roto = s;
  roto.firma[5] ^= 1;
  EXPECT_FALSE(sello_concuerda(roto, 4, 12, s.clave));
  EXPECT_FALSE(verificar_sello(roto));
  // Starting again from s undoes the flipped signature bit, so the key is the only difference in
  // this last check.
  roto = s;
  roto.clave = Hash32{};
  EXPECT_FALSE(verificar_sello(roto));
}

TEST(CuentaSoberana, Base100Frente99) {
  auto c = CuentaSoberana::reanudar(semilla(3), 1, 100);
  c.gastar(1);
  EXPECT_EQ(c.sellar().total, 101u);
  EXPECT_EQ(reconstruir_gasto(c.escritor().log(), 1, 100, {}), 101u);
  // The base is part of the root too: 99 gives nothing, not 100.
  EXPECT_EQ(reconstruir_gasto(c.escritor().log(), 1, 99, {}), std::nullopt);
}

TEST(CuentaSoberana, EntradasAjenasNoCuentan) {
  // A log from the right root whose entry is not a 48-byte spend of the epoch.
  auto e = Escritor::desde_semilla_con_raiz(semilla(4), raiz_cuenta(2, 0, {}));
  // One byte short of a spend, so it fails on its size alone.
  e.anexar(std::vector<uint8_t>(47, 0));
  EXPECT_EQ(reconstruir_gasto(e.log(), 2, 0, {}), std::nullopt);
  auto f = Escritor::desde_semilla_con_raiz(semilla(4), raiz_cuenta(2, 0, {}));
  // This payload has the right size, but it names epoch 3 in a log whose root is for epoch 2.
  f.anexar(Avance{3, 1, {}}.a_carga());
  EXPECT_EQ(reconstruir_gasto(f.log(), 2, 0, {}), std::nullopt);
}

TEST(CuentaSoberana, Saturacion) {
  constexpr uint64_t MAX = std::numeric_limits<uint64_t>::max();
  // Base MAX - 1 leaves room for exactly 1: the first spend lands on MAX without overflow and can
  // still be rebuilt.
  auto c = CuentaSoberana::reanudar(semilla(5), 0, MAX - 1);
  c.gastar(1);
  EXPECT_EQ(reconstruir_gasto(c.escritor().log(), 0, MAX - 1, {}), MAX);
  c.gastar(5);
  EXPECT_EQ(c.gastado(), MAX);
  EXPECT_EQ(c.sellar().total, MAX);
  // The account clamps at MAX, but rebuilding does not: MAX - 1 + 1 + 5 overflows, and the result
  // is nothing. After saturation the seal's total can no longer be confirmed from the log.
  EXPECT_EQ(reconstruir_gasto(c.escritor().log(), 0, MAX - 1, {}), std::nullopt);
  c.gastar(0);
  EXPECT_EQ(c.gastado(), MAX);
}

TEST(CuentaSoberana, CadenaDeSellosEntreEpocas) {
  testigo::Testigo t;
  auto c0 = CuentaSoberana::nueva(semilla(6), 0);
  auto s0 = c0.sellar();
  EXPECT_EQ(t.observar_sello(s0), testigo::VeredictoSello{vs::Primero{}});
  c0.gastar(10);
  auto s1 = c0.sellar();
  // The verdict carries the growth in total since the stored seal, 10 - 0, and the same seal seen
  // again is Igual.
  EXPECT_EQ(t.observar_sello(s1), testigo::VeredictoSello{vs::Avanza{10}});
  EXPECT_EQ(t.observar_sello(s1), testigo::VeredictoSello{vs::Igual{}});

  // The new epoch starts a new log, so the old total (10) and the hash of the last seal are what
  // tie it to the previous epoch.
  auto c1 = CuentaSoberana::reanudar_tras(semilla(6), 1, s1.total, s1.hash());
  c1.gastar(4);
  auto s2 = c1.sellar();
  EXPECT_EQ(s2.eslabon, s1.hash());
  EXPECT_EQ(s2.total, 14u);
  EXPECT_EQ(reconstruir_gasto(c1.escritor().log(), 1, 10, s1.hash()), 14u);
  EXPECT_EQ(t.observar_sello(s2), testigo::VeredictoSello{vs::Avanza{4}});

  // Resuming without the previous seal's hash leaves the link empty. The witness still takes the
  // seal, with growth 14 - 14 = 0, but its verdict reports the missing link.
  auto c2 = CuentaSoberana::reanudar(semilla(6), 2, s2.total);
  auto s3 = c2.sellar();
  EXPECT_EQ(t.observar_sello(s3), testigo::VeredictoSello{vs::AvanzaSinEslabon{0}});
  EXPECT_EQ(*t.sello(s3.clave), s3);

  // Followed by seals, not as a log: its root is not the all-zero root.
  EXPECT_EQ(t.observar_log(c1.escritor().log()),
            testigo::Veredicto{testigo::veredicto::Invalido{ErrorVerificacion::PrevioInesperado}});
}

TEST(Publicacion, TextoDelError) {
  EXPECT_EQ(publicacion::ErrorPublicacion{"sin red"}.mostrar(),
            "no se pudo publicar el sello: sin red");
}
