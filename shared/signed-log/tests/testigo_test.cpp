/*
 * Exercises the witness, which keeps one log and one seal per key and judges what arrives against
 * its copy. A log is new, no longer, extended, forked or invalid, and only new and extended ones
 * change the copy; checkpoints are then compared with it. For seals, cotejar_sello is first tested
 * alone as an ordered list of rules. The witness tests then check the verdicts built on it,
 * together with whether the stored seal was replaced.
 */
#include "signed_log/testigo.hpp"

#include <gtest/gtest.h>

#include "apoyo/hex.hpp"
#include "apoyo/logs.hpp"
#include "apoyo/sellos.hpp"

using namespace fork_proof;
using namespace fork_proof::testigo;
using pruebas::carga;
using pruebas::log_con;

namespace vs = fork_proof::testigo::veredicto_sello;
namespace cs = fork_proof::testigo::cotejo_sello;

TEST(TestigoLogs, NuevoNoMasLargoYPrefijo) {
  Testigo t;
  auto log = log_con(1, {"a", "b", "c"});
  EXPECT_EQ(t.observar_log(log), Veredicto{veredicto::Nuevo{}});
  EXPECT_EQ(t.observar_log(log), Veredicto{veredicto::NoMasLargo{}});
  // A shorter log that is a prefix of the copy is no conflict, and it must not shorten what is
  // stored.
  EXPECT_EQ(t.observar_log(log_con(1, {"a"})), Veredicto{veredicto::NoMasLargo{}});
  EXPECT_EQ(*t.log(log.clave), log);
  EXPECT_EQ(t.observar_log(LogFirmado{log_con(2, {}).clave, {}}), Veredicto{veredicto::Nuevo{}})
      << "an empty log of a new key is stored";
}

TEST(TestigoLogs, ExtendidoHaceCrecerElCheckpoint) {
  Testigo t;
  auto corto = log_con(1, {"a"});
  t.observar_log(corto);
  // Dereferencing into auto takes a copy, so the old checkpoint stays available for comparison
  // after the log grows.
  auto antes = *t.checkpoint(corto.clave);
  auto largo = log_con(1, {"a", "b", "c", "d"});
  // The verdict counts the added entries: 4 - 1 = 3.
  EXPECT_EQ(t.observar_log(largo), Veredicto{veredicto::Extendido{3}});
  auto despues = *t.checkpoint(corto.clave);
  EXPECT_EQ(despues.longitud, antes.longitud + 3);
  EXPECT_EQ(despues.cabeza, largo.cabeza());
  EXPECT_EQ(*t.log(corto.clave), largo);
}

TEST(TestigoLogs, ForkNoCambiaLaCopia) {
  Testigo t;
  auto x = log_con(1, {"a", "b", "c-x"});
  // Longer than x on purpose: extra length must not make a log that diverges at index 2 pass for
  // an extension.
  auto y = log_con(1, {"a", "b", "c-y", "d"});
  t.observar_log(x);
  // The second round must give the same proof, which shows that detecting the fork did not replace
  // x with y.
  for (int vez = 0; vez < 2; ++vez) {
    auto v = t.observar_log(y);
    auto* f = std::get_if<veredicto::Fork>(&v);
    ASSERT_NE(f, nullptr) << vez;
    EXPECT_EQ(f->prueba.indice, 2u);
    EXPECT_EQ(f->prueba.a, x.entradas[2]);
    EXPECT_EQ(f->prueba.b, y.entradas[2]);
    EXPECT_TRUE(f->prueba.verificar());
    EXPECT_EQ(*t.log(x.clave), x);
  }
}

TEST(TestigoLogs, InvalidoNoGuardaNada) {
  Testigo t;
  auto roto = log_con(1, {"a", "b"});
  // Only the second entry is damaged; the valid first one must not be stored on its own.
  roto.entradas[1].firma[3] ^= 1;
  EXPECT_EQ(t.observar_log(roto),
            Veredicto{veredicto::Invalido{ErrorVerificacion::FirmaInvalida}});
  EXPECT_EQ(t.log(roto.clave), nullptr);
  EXPECT_FALSE(t.checkpoint(roto.clave).has_value());

  // The signatures here are good, but the log starts from a root that is not all zero, and
  // observar_log accepts only the zero root.
  auto e = Escritor::desde_semilla_con_raiz(pruebas::semilla(3), pruebas::lleno<32>(5));
  e.anexar(carga("x"));
  EXPECT_EQ(t.observar_log(e.log()),
            Veredicto{veredicto::Invalido{ErrorVerificacion::PrevioInesperado}});

  // With a good log of the same key already stored, the longer broken one is still reported as
  // invalid and leaves the copy at one entry.
  t.observar_log(log_con(1, {"a"}));
  EXPECT_EQ(t.observar_log(roto),
            Veredicto{veredicto::Invalido{ErrorVerificacion::FirmaInvalida}});
  EXPECT_EQ(t.log(roto.clave)->entradas.size(), 1u);
}

TEST(TestigoLogs, Cotejos) {
  Testigo t;
  auto log = log_con(1, {"a", "b", "c"});
  t.observar_log(log);
  t.observar_log(LogFirmado{log_con(2, {}).clave, {}});
  auto ajena = log_con(7, {}).clave;
  // A checkpoint of length n names the hash of entry n - 1, so length 2 is compared with
  // entradas[1]. Length 0 has no entry to compare and matches only the zero head. Beyond the
  // copy's three entries the witness cannot tell, which is a separate answer from a mismatch.
  struct Caso {
    const char* nombre;
    Checkpoint c;
    Cotejo esperado;
  } casos[] = {
      {"clave desconocida", {ajena, 0, {}}, Cotejo::Desconocida},
      {"longitud 0, cabeza cero", {log.clave, 0, {}}, Cotejo::Coincide},
      {"longitud 0 de un log vacio", {log_con(2, {}).clave, 0, {}}, Cotejo::Coincide},
      {"longitud 0, otra cabeza", {log.clave, 0, pruebas::lleno<32>(1)}, Cotejo::Difiere},
      {"prefijo", {log.clave, 2, log.entradas[1].hash()}, Cotejo::Coincide},
      {"completo", {log.clave, 3, log.cabeza()}, Cotejo::Coincide},
      {"otra cabeza", {log.clave, 2, log.cabeza()}, Cotejo::Difiere},
      {"mas alla de la copia", {log.clave, 4, log.cabeza()}, Cotejo::MasAllaDeLaCopia},
  };
  for (const auto& c : casos) EXPECT_EQ(t.cotejar(c.c), c.esperado) << c.nombre;
  EXPECT_EQ(t.checkpoint(log.clave), (Checkpoint{log.clave, 3, log.cabeza()}));
  // An empty stored log still has a checkpoint, unlike an unknown key.
  EXPECT_EQ(t.checkpoint(log_con(2, {}).clave), (Checkpoint{log_con(2, {}).clave, 0, {}}));
  EXPECT_FALSE(t.checkpoint(ajena).has_value());
}

TEST(CotejarSello, CadaReglaEnOrden) {
  auto p = pruebas::par(1);
  auto q = pruebas::par(2);
  auto K = p.publica();
  // The reference seal: epoch 5, total 100, length 10, head filled with 0xAA, link filled with
  // 0xE0. The cases change a field or two of it, so the expected numbers read against these.
  auto S = pruebas::sello(p, 5, 100, 10, 0xAA, pruebas::lleno<32>(0xE0));
  // The seal comes in by value, so the flipped bit stays in the copy and S remains valid.
  auto mal_firmado = [](format::tipos::SelloEpoca s) {
    s.firma[0] ^= 1;
    return s;
  };
  // Changes a copy of S and signs it again with the same key. Without the new signature every such
  // case would stop at rule 2 and never reach the rule it is meant for.
  auto con = [&](auto cambiar) {
    auto n = S;
    cambiar(n);
    return pruebas::refirmar(n, p);
  };
  struct Caso {
    const char* nombre;
    format::tipos::SelloEpoca s, n;
    Hash32 k;
    CotejoSello esperado;
  };
  // The number in a name is the rule that decides. Rows that break two rules fix the order: total
  // 50 in epoch 6 is Retrocede{100, 50} although the epoch advanced. The pair holds the old and
  // new value of whichever field went back: total, epoch or length. The link is compared with
  // S.hash() only for the very next epoch; from 5 to 7 the seal in between is unknown, so any link
  // passes. Within one epoch the link must stay the same, and length is checked before it.
  std::vector<Caso> casos = {
      {"1: S de otra clave", pruebas::refirmar(S, q), S, K, cs::ClaveAjena{}},
      {"1: N de otra clave", S, pruebas::refirmar(S, q), K, cs::ClaveAjena{}},
      {"1: K ajena", S, S, q.publica(), cs::ClaveAjena{}},
      {"1 antes que 2", mal_firmado(S), pruebas::refirmar(S, q), K, cs::ClaveAjena{}},
      {"2: S mal firmado", mal_firmado(S), S, K, cs::FirmaInvalida{}},
      {"2: N mal firmado", S, mal_firmado(S), K, cs::FirmaInvalida{}},
      {"3: total menor", S, con([](auto& n) { n.total = 99; }), K, cs::Retrocede{100, 99}},
      {"3 antes que 4: epoca posterior con total menor", S,
       con([](auto& n) { n.total = 50, n.epoca = 6; }), K, cs::Retrocede{100, 50}},
      {"4: epoca anterior", S, con([](auto& n) { n.epoca = 4, n.total = 200; }), K,
       cs::Retrocede{5, 4}},
      {"5: epoca siguiente enlazada", S,
       con([&](auto& n) { n.epoca = 6, n.longitud = 0, n.eslabon = S.hash(); }), K, cs::Avanza{}},
      {"5: epoca siguiente sin eslabon", S,
       con([](auto& n) { n.epoca = 6, n.longitud = 0, n.eslabon = {}; }), K, cs::SinEslabon{}},
      {"5: dos epocas despues, eslabon cualquiera", S,
       con([](auto& n) { n.epoca = 7, n.eslabon = pruebas::lleno<32>(3); }), K, cs::Avanza{}},
      {"6: longitud menor", S, con([](auto& n) { n.longitud = 9, n.eslabon = {}; }), K,
       cs::Retrocede{10, 9}},
      {"7: otro eslabon", S, con([](auto& n) { n.longitud = 11, n.eslabon = {}; }), K,
       cs::Contradice{}},
      {"8: mas larga", S, con([](auto& n) { n.longitud = 11, n.cabeza.fill(0xBB); }), K,
       cs::Avanza{}},
      {"9: misma longitud y cabeza, mas total", S, con([](auto& n) { n.total = 150; }), K,
       cs::Avanza{}},
      {"9: misma longitud, otra cabeza", S, con([](auto& n) { n.cabeza.fill(0xBB); }), K,
       cs::Contradice{}},
  };
  // The older seal goes first: swapping the two would turn advances into retreats.
  for (const auto& c : casos)
    EXPECT_EQ(monotonico::cotejar_sello(c.s, c.n, c.k), c.esperado) << c.nombre;
}

TEST(TestigoSellos, Veredictos) {
  auto p = pruebas::par(1);
  auto S = pruebas::sello(p, 5, 100, 10, 0xAA);
  struct Caso {
    const char* nombre;
    format::tipos::SelloEpoca nuevo;
    VeredictoSello esperado;
    // Whether the witness must hold the new seal afterwards; otherwise it must still hold S.
    bool reemplaza;
  };
  // A total of 101 would count as an advance over S, so this case shows that the signature is
  // checked before any progress is accepted.
  auto malo = S;
  malo.total = 101;  // signature no longer covers the message
  std::vector<Caso> casos = {
      {"igual", S, vs::Igual{}, false},
      {"avanza en la epoca", pruebas::sello(p, 5, 130, 12, 0xAB), vs::Avanza{30}, true},
      {"epoca siguiente enlazada", pruebas::sello(p, 6, 140, 0, 0x01, S.hash()), vs::Avanza{40},
       true},
      {"epoca siguiente sin eslabon", pruebas::sello(p, 6, 140, 0, 0x01), vs::AvanzaSinEslabon{40},
       true},
      {"dos epocas despues", pruebas::sello(p, 7, 100, 0, 0x01, pruebas::lleno<32>(9)),
       vs::Avanza{0}, true},
      {"total menor", pruebas::sello(p, 5, 90, 11), vs::Retrocede{100, 90}, false},
      {"epoca anterior", pruebas::sello(p, 4, 100, 11), vs::Retrocede{5, 4}, false},
      {"longitud menor", pruebas::sello(p, 5, 100, 9), vs::Retrocede{10, 9}, false},
      {"misma longitud, otra cabeza", pruebas::sello(p, 5, 100, 10, 0xBB), vs::Contradice{}, false},
      {"otro eslabon", pruebas::sello(p, 5, 100, 11, 0xAA, pruebas::lleno<32>(4)), vs::Contradice{},
       false},
      {"firma que no verifica", malo, vs::Invalido{}, false},
  };
  for (const auto& c : casos) {
    // A fresh witness per case, since an accepted seal would become the reference for the next
    // one.
    Testigo t;
    ASSERT_EQ(t.observar_sello(S), VeredictoSello{vs::Primero{}});
    EXPECT_EQ(t.observar_sello(c.nuevo), c.esperado) << c.nombre;
    // A missing link is reported but does not block replacement, while a retreat, a contradiction
    // or a bad signature leaves S in place.
    EXPECT_EQ(*t.sello(S.clave), c.reemplaza ? c.nuevo : S) << c.nombre;
  }
  // Having no earlier seal does not skip the checks: an invalid first seal is refused and nothing
  // is stored for its key.
  Testigo vacio;
  EXPECT_EQ(vacio.observar_sello(malo), VeredictoSello{vs::Invalido{}});
  EXPECT_EQ(vacio.sello(S.clave), nullptr);
  auto sin_clave = S;
  sin_clave.clave = Hash32{};
  EXPECT_EQ(vacio.observar_sello(sin_clave), VeredictoSello{vs::Invalido{}});
}
