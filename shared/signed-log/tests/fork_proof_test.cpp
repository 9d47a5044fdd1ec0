#include "signed_log/fork_proof.hpp"

#include <gtest/gtest.h>

#include "apoyo/hex.hpp"
#include "apoyo/logs.hpp"
#include "format/cable.hpp"

using namespace fork_proof;
using pruebas::carga;
using pruebas::escritor_con;
using pruebas::lleno;
using pruebas::log_con;
using pruebas::semilla;

TEST(EntradaFirmada, ResumenSobreIndicePrevioYCarga) {
  std::vector<uint8_t> m = {1, 0, 0, 0, 0, 0, 0, 0};
  m.resize(40, 0);
  m.insert(m.end(), {0x61, 0x62, 0x63});
  ASSERT_EQ(m.size(), 43u);
  auto r = EntradaFirmada::resumen(1, RAIZ_CERO, carga("abc"));
  EXPECT_EQ(r, format::cable::hash(m));

  std::vector<uint8_t> grande(40, 0);
  grande[7] = 1;  // index big-endian
  grande.insert(grande.end(), {0x61, 0x62, 0x63});
  EXPECT_NE(r, format::cable::hash(grande));
  std::vector<uint8_t> carga_primero = {0x61, 0x62, 0x63, 1, 0, 0, 0, 0, 0, 0, 0};
  carga_primero.resize(43, 0);
  EXPECT_NE(r, format::cable::hash(carga_primero));

  EntradaFirmada e{1, RAIZ_CERO, carga("abc"), {}};
  EXPECT_EQ(e.hash(), r);
}

TEST(LogFirmado, VacioYCabezas) {
  LogFirmado vacio{lleno<32>(9), {}};
  EXPECT_TRUE(vacio.verificar_desde(lleno<32>(3)).has_value());
  EXPECT_TRUE(vacio.verificar().has_value());
  EXPECT_EQ(vacio.cabeza(), RAIZ_CERO);
  auto e = Escritor::desde_semilla_con_raiz(semilla(1), lleno<32>(3));
  EXPECT_EQ(e.cabeza(), lleno<32>(3));
  EXPECT_EQ(e.log().cabeza(), RAIZ_CERO);
  e.anexar(carga("x"));
  EXPECT_EQ(e.cabeza(), e.log().entradas[0].hash());
  EXPECT_EQ(e.log().cabeza(), e.cabeza());
}

TEST(LogFirmado, AnexarEncadenaYFirma) {
  auto e = escritor_con(1, {"a", "", "ccc"});
  const auto& log = e.log();
  ASSERT_EQ(log.entradas.size(), 3u);
  EXPECT_EQ(log.clave, e.clave());
  EXPECT_EQ(log.entradas[0].previo, RAIZ_CERO);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log.entradas[i].indice, i);
    if (i > 0) {
      EXPECT_EQ(log.entradas[i].previo, log.entradas[i - 1].hash());
    }
    EXPECT_TRUE(log.entradas[i].verificar_firma(log.clave));
    EXPECT_TRUE(ed25519::verificar(log.clave, log.entradas[i].hash(), log.entradas[i].firma));
  }
  EXPECT_TRUE(log.verificar().has_value());
}

TEST(LogFirmado, FallosEnOrden) {
  auto base = log_con(1, {"a", "b", "c"});
  struct Caso {
    const char* nombre;
    LogFirmado log;
    Hash32 raiz;
    ErrorVerificacion esperado;
  };
  std::vector<Caso> casos;
  {
    auto l = base;
    l.entradas[1].carga = carga("B");
    casos.push_back({"carga alterada en k", l, RAIZ_CERO, ErrorVerificacion::FirmaInvalida});
  }
  {
    auto l = base;
    std::swap(l.entradas[0], l.entradas[1]);
    casos.push_back({"entradas cambiadas", l, RAIZ_CERO, ErrorVerificacion::IndiceInesperado});
  }
  {
    auto e = Escritor::desde_semilla_con_raiz(pruebas::semilla(1), lleno<32>(7));
    e.anexar(carga("a"));
    casos.push_back({"raiz no cero leida con verificar", e.log(), RAIZ_CERO,
                     ErrorVerificacion::PrevioInesperado});
  }
  {
    auto l = base;
    l.entradas[2].firma[10] ^= 1;
    casos.push_back({"firma alterada", l, RAIZ_CERO, ErrorVerificacion::FirmaInvalida});
  }
  {
    auto l = base;
    l.clave = Hash32{};
    casos.push_back({"clave toda cero", l, RAIZ_CERO, ErrorVerificacion::FirmaInvalida});
  }
  {
    auto l = base;
    l.entradas[2].previo = lleno<32>(1);
    casos.push_back({"previo roto", l, RAIZ_CERO, ErrorVerificacion::PrevioInesperado});
  }
  casos.push_back({"raiz equivocada", base, lleno<32>(1), ErrorVerificacion::PrevioInesperado});
  for (const auto& c : casos) {
    auto r = c.log.verificar_desde(c.raiz);
    ASSERT_FALSE(r.has_value()) << c.nombre;
    EXPECT_EQ(r.error(), c.esperado) << c.nombre;
  }
  auto e = Escritor::desde_semilla_con_raiz(pruebas::semilla(1), lleno<32>(7));
  e.anexar(carga("a"));
  EXPECT_TRUE(e.log().verificar_desde(lleno<32>(7)).has_value());
}

TEST(Escritor, DosEscritoresDeUnaSemillaDanLogsIdenticos) {
  auto a = log_con(4, {"uno", "dos", "tres"});
  auto b = log_con(4, {"uno", "dos", "tres"});
  EXPECT_EQ(a, b);
  EXPECT_NE(a, log_con(5, {"uno", "dos", "tres"}));
}

TEST(Escritor, ReanudarSoloConLaSemillaYUnLogValido) {
  auto log = log_con(2, {"a", "b"});
  EXPECT_FALSE(Escritor::reanudar(semilla(3), log).has_value()) << "otra semilla";
  auto roto = log;
  roto.entradas[0].firma[0] ^= 0x40;
  EXPECT_FALSE(Escritor::reanudar(semilla(2), roto).has_value()) << "firma corrupta";
  EXPECT_FALSE(Escritor::reanudar_desde(semilla(2), log, lleno<32>(1)).has_value()) << "otra raiz";

  auto cabeza = log.cabeza();
  auto e = Escritor::reanudar(semilla(2), log);
  ASSERT_TRUE(e.has_value());
  e->anexar(carga("c"));
  const auto& nueva = e->log().entradas.back();
  EXPECT_EQ(nueva.indice, 2u);
  EXPECT_EQ(nueva.previo, cabeza);
  EXPECT_EQ(e->log(), log_con(2, {"a", "b", "c"}));

  auto con_raiz = Escritor::desde_semilla_con_raiz(semilla(2), lleno<32>(8));
  con_raiz.anexar(carga("x"));
  EXPECT_TRUE(Escritor::reanudar_desde(semilla(2), con_raiz.log(), lleno<32>(8)).has_value());
}

TEST(Escritor, SemillaEstandarFrenteADerivada) {
  auto derivado = Escritor::desde_semilla(semilla(6));
  auto estandar = Escritor::desde_semilla_estandar_con_raiz(semilla(6), lleno<32>(5));
  ASSERT_TRUE(estandar.has_value());
  EXPECT_NE(derivado.clave(), estandar->clave());
  EXPECT_EQ(estandar->raiz(), lleno<32>(5));
  EXPECT_FALSE(Escritor::desde_semilla_estandar_con_raiz(semilla(0), RAIZ_CERO).has_value());

  // The standard form is the RFC 8032 key pair of the 32 bytes themselves.
  auto rfc = pruebas::arr_hex<32>("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  auto e = Escritor::desde_semilla_estandar_con_raiz(rfc, RAIZ_CERO);
  EXPECT_EQ(pruebas::a_hex(e->clave()),
            "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  // The derived form uses BLAKE3 of the seed as the RFC 8032 private key.
  auto d = format::cable::hash(semilla(6));
  auto par = ed25519::ParClaves::desde_semilla(ed25519::Semilla(d));
  EXPECT_EQ(derivado.clave(), par.publica());
}

TEST(Escritor, FirmarMensajeRechazaMensajesDe32Bytes) {
  auto e = escritor_con(1, {"a"});
  const auto& entrada = e.log().entradas[0];
  // Signing an entry digest would hand out an entry signature.
  auto digest = entrada.hash();
  EXPECT_FALSE(e.firmar_mensaje(digest).has_value());
  EXPECT_FALSE(e.firmar_mensaje(std::vector<uint8_t>(32, 0)).has_value());
  for (size_t n : {size_t(0), size_t(31), size_t(33), size_t(139)}) {
    std::vector<uint8_t> m(n, 0x5A);
    auto f = e.firmar_mensaje(m);
    ASSERT_TRUE(f.has_value()) << n;
    EXPECT_TRUE(ed25519::verificar(e.clave(), m, *f)) << n;
  }
  EXPECT_EQ(e.log().entradas.size(), 1u) << "nothing is appended";
}

TEST(Fork, DetectarYVerificar) {
  auto x = log_con(1, {"a", "b", "c-x", "d"});
  auto y = log_con(1, {"a", "b", "c-y"});
  EXPECT_FALSE(detectar_fork(x, log_con(1, {"a", "b"})).has_value()) << "prefijo";
  EXPECT_FALSE(detectar_fork(x, x).has_value()) << "iguales";
  EXPECT_FALSE(detectar_fork(x, LogFirmado{x.clave, {}}).has_value()) << "vacio";
  EXPECT_FALSE(detectar_fork(x, log_con(2, {"a", "b", "c-y"})).has_value()) << "otra clave";

  auto p = detectar_fork(x, y);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->indice, 2u);
  EXPECT_EQ(p->clave, x.clave);
  EXPECT_EQ(p->previo, x.entradas[1].hash());
  EXPECT_EQ(p->a, x.entradas[2]);
  EXPECT_EQ(p->b, y.entradas[2]);
  EXPECT_TRUE(p->verificar());

  // First difference between entries with different predecessors: nothing,
  // and the later positions are not looked at.
  auto otra_raiz = Escritor::desde_semilla_con_raiz(semilla(1), lleno<32>(7));
  otra_raiz.anexar(carga("a"));
  otra_raiz.anexar(carga("b"));
  ASSERT_EQ(otra_raiz.log().clave, x.clave);
  EXPECT_FALSE(detectar_fork(x, otra_raiz.log()).has_value());
}

TEST(Fork, ComprobacionesDeLaPruebaEnOrden) {
  auto x = log_con(1, {"a", "x"});
  auto y = log_con(1, {"a", "y"});
  auto buena = *detectar_fork(x, y);
  ASSERT_TRUE(buena.verificar());

  // An entry with the same position and predecessor, signed by another key.
  auto ajena = x.entradas[1];
  ajena.carga = carga("z");
  auto par9 = ed25519::ParClaves::desde_semilla(ed25519::Semilla(format::cable::hash(semilla(9))));
  ajena.firma = par9.firmar(ajena.hash());

  struct Caso {
    const char* nombre;
    ForkProof prueba;
  };
  std::vector<Caso> casos;
  {
    auto p = buena;
    p.indice = 2;
    casos.push_back({"1: indice distinto", p});
  }
  {
    auto p = buena;
    p.b.indice = 2;
    casos.push_back({"1: indice de b distinto", p});
  }
  {
    auto p = buena;
    p.previo = Hash32{};
    casos.push_back({"2: previo distinto", p});
  }
  {
    auto p = buena;
    p.b = p.a;
    casos.push_back({"3: la misma entrada dos veces", p});
  }
  {
    auto p = buena;
    p.a.firma[0] ^= 1;
    casos.push_back({"4: a mal firmada", p});
  }
  {
    auto p = buena;
    p.b = ajena;
    casos.push_back({"5: b firmada por otra clave", p});
  }
  {
    auto p = buena;
    p.clave = Hash32{};
    casos.push_back({"clave no decodificable", p});
  }
  for (const auto& c : casos) EXPECT_FALSE(c.prueba.verificar()) << c.nombre;
}
