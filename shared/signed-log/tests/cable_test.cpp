#include "signed_log/cable.hpp"

#include <gtest/gtest.h>

#include <pruebas/bytes.hpp>
#include "apoyo/hex.hpp"
#include "apoyo/logs.hpp"
#include "apoyo/sellos.hpp"

using namespace fork_proof;
using namespace fork_proof::cable;
using pruebas::carga;
using pruebas::concat;
using pruebas::lleno;
using pruebas::log_con;
using pruebas::rep;

namespace vw = fork_proof::cable::veredicto_wire;
namespace vs = fork_proof::testigo::veredicto_sello;

namespace {

Bytes de(const std::array<uint8_t, 32>& a) { return Bytes(a.begin(), a.end()); }

Respuesta atender_bytes(Servidor& s, const Bytes& peticion) {
  auto p = Peticion::desde_bytes(peticion);
  EXPECT_TRUE(p.has_value());
  auto r = s.atender(std::move(*p));
  // Every response survives its own wire form.
  auto b = r.a_bytes().value();
  EXPECT_EQ(Respuesta::desde_bytes(b).value(), r);
  return r;
}

}  // namespace

TEST(CableVectores, EntradaYLogVacio) {
  EntradaFirmada e{5, {}, {0x61, 0x62, 0x63}, {}};
  e.firma.fill(0x9F);
  auto b = EntradaMirror::de_entrada(e).a_bytes();
  EXPECT_EQ(b, concat({{0x05}, rep(32, 0), {0x03, 0x61, 0x62, 0x63, 0x40}, rep(64, 0x9F)}));
  EXPECT_EQ(b.size(), 102u);
  EXPECT_EQ(std::move(EntradaMirror::desde_bytes(b).value()).a_entrada().value(), e);

  LogFirmado vacio{lleno<32>(0x12), {}};
  EXPECT_EQ(exportar_log(vacio).value(), concat({rep(32, 0x12), {0x00}}));
  EXPECT_EQ(importar_log(concat({rep(32, 0x12), {0x00}})).value(), vacio);
}

TEST(CableVectores, PeticionesYRespuestas) {
  Peticion pc{peticion::PedirCheckpoint{lleno<32>(0x44)}};
  auto b = pc.a_bytes().value();
  EXPECT_EQ(b, concat({{0x01}, rep(32, 0x44)}));
  EXPECT_EQ(b.size(), 33u);

  struct Caso {
    const char* nombre;
    Respuesta r;
    Bytes bytes;
  } casos[] = {
      {"extendido 3", {respuesta::VeredictoLog{vw::Extendido{3}}}, {0x00, 0x02, 0x03}},
      {"checkpoint ausente", {respuesta::Checkpoint{}}, {0x01, 0x00}},
      {"error x", {respuesta::Error{"x"}}, {0x05, 0x01, 0x78}},
      {"fork", {respuesta::VeredictoLog{vw::Fork{}}}, {0x00, 0x03}},
      {"prueba ausente", {respuesta::Prueba{}}, {0x02, 0x00}},
      {"prueba presente", {respuesta::Prueba{Bytes{7, 8}}}, {0x02, 0x01, 0x02, 7, 8}},
      {"retrocede", {respuesta::VeredictoSello{vs::Retrocede{300, 1}}}, {0x03, 0x03, 0xAC, 0x02, 0x01}},
      {"avanza sin eslabon", {respuesta::VeredictoSello{vs::AvanzaSinEslabon{2}}}, {0x03, 0x06, 0x02}},
      {"sello ausente", {respuesta::Sello{}}, {0x04, 0x00}},
      {"checkpoint presente",
       {respuesta::Checkpoint{testigo::Checkpoint{lleno<32>(1), 2, lleno<32>(3)}}},
       concat({{0x01, 0x01}, rep(32, 1), {0x02}, rep(32, 3)})},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(c.r.a_bytes().value(), c.bytes) << c.nombre;
    EXPECT_EQ(Respuesta::desde_bytes(c.bytes).value(), c.r) << c.nombre;
  }
}

TEST(CableVectores, VueltasYFallosDeDecodificacion) {
  auto p = pruebas::par(1);
  std::vector<Peticion> peticiones = {
      {peticion::PublicarLog{Bytes{1, 2, 3}}},
      {peticion::PedirCheckpoint{lleno<32>(1)}},
      {peticion::PedirPrueba{lleno<32>(2)}},
      {peticion::PublicarSello{pruebas::sello(p, 1, 2, 3)}},
      {peticion::PedirSello{lleno<32>(3)}},
  };
  for (const auto& q : peticiones) {
    auto b = q.a_bytes().value();
    EXPECT_EQ(b[0], q.valor.index());
    EXPECT_EQ(Peticion::desde_bytes(b).value(), q);
    b.push_back(0xEE);
    EXPECT_EQ(Peticion::desde_bytes(b).value(), q) << "bytes sobrantes ignorados";
  }
  EXPECT_FALSE(Peticion::desde_bytes(Bytes{0x05}).has_value());
  EXPECT_FALSE(Peticion::desde_bytes(concat({{0x01}, rep(31, 0)})).has_value());
  EXPECT_FALSE(Respuesta::desde_bytes(Bytes{0x06, 0x00}).has_value());
  EXPECT_FALSE(Respuesta::desde_bytes(Bytes{0x01, 0x02}).has_value()) << "etiqueta de opcion 2";
  EXPECT_FALSE(Respuesta::desde_bytes(Bytes{0x00, 0x05}).has_value()) << "veredicto 5";
  EXPECT_FALSE(Respuesta::desde_bytes(Bytes{0x03, 0x07}).has_value()) << "veredicto de sello 7";

  auto c = testigo::Checkpoint{lleno<32>(4), 300, lleno<32>(5)};
  auto cb = checkpoint_a_bytes(c).value();
  EXPECT_EQ(cb, concat({rep(32, 4), {0xAC, 0x02}, rep(32, 5)}));
  EXPECT_EQ(checkpoint_desde_bytes(cb).value(), c);
  cb.pop_back();
  EXPECT_EQ(checkpoint_desde_bytes(cb).error().texto,
            format::compacto::texto(format::compacto::Error::FinInesperado));
}

TEST(CableLogs, FirmaDe63BytesYLogsSinVerificar) {
  auto log = log_con(1, {"a", "b"});
  auto m = LogMirror::de(log);
  m.entradas[1].firma.pop_back();
  auto r = importar_log(m.a_bytes());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().texto, "firma no es de 64 bytes");
  EXPECT_EQ(r.error().mostrar(), "codificacion o decodificacion de cable fallida: firma no es de 64 bytes");

  auto roto = log;
  roto.entradas[0].carga = carga("otra");
  EXPECT_EQ(importar_log(exportar_log(roto).value()).value(), roto) << "importing does not verify";
  EXPECT_EQ(importar_log(exportar_log(log).value()).value(), log);
}

TEST(CableLogs, PruebasIdaYVuelta) {
  auto p = *detectar_fork(log_con(1, {"a", "x"}), log_con(1, {"a", "y"}));
  auto b = exportar_prueba(p).value();
  EXPECT_EQ(b, concat({de(p.clave), {0x01}, de(p.previo), EntradaMirror::de_entrada(p.a).a_bytes(),
                       EntradaMirror::de_entrada(p.b).a_bytes()}));
  auto leida = importar_prueba(b).value();
  EXPECT_EQ(leida, p);
  EXPECT_TRUE(leida.verificar());
  auto m = PruebaMirror::de(p);
  m.b.firma.push_back(0);
  EXPECT_EQ(importar_prueba(m.a_bytes()).error().texto, "firma no es de 64 bytes");
}

TEST(Servidor, PublicarYPedir) {
  Servidor s;
  auto log = log_con(1, {"a", "b"});
  auto pub = Peticion::publicar(log).value().a_bytes().value();
  EXPECT_EQ(atender_bytes(s, pub), (Respuesta{respuesta::VeredictoLog{vw::Nuevo{}}}));
  EXPECT_EQ(atender_bytes(s, pub), (Respuesta{respuesta::VeredictoLog{vw::NoMasLargo{}}}));
  auto largo = Peticion::publicar(log_con(1, {"a", "b", "c"})).value().a_bytes().value();
  EXPECT_EQ(atender_bytes(s, largo), (Respuesta{respuesta::VeredictoLog{vw::Extendido{1}}}));

  auto roto = log_con(2, {"a"});
  roto.entradas[0].firma[1] ^= 1;
  EXPECT_EQ(atender_bytes(s, Peticion::publicar(roto).value().a_bytes().value()),
            (Respuesta{respuesta::VeredictoLog{vw::Invalido{}}}));

  // The request decodes; the log bytes it carries are cut short.
  auto interior = std::get<peticion::PublicarLog>(Peticion::desde_bytes(pub)->valor).log;
  interior.resize(interior.size() - 10);
  auto r = s.atender(Peticion{peticion::PublicarLog{interior}});
  auto* e = std::get_if<respuesta::Error>(&r.valor);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->texto.rfind("log ilegible: ", 0), 0u) << e->texto;
  EXPECT_EQ(e->texto, "log ilegible: codificacion o decodificacion de cable fallida: " +
                          std::string(format::compacto::texto(format::compacto::Error::FinInesperado)));

  auto nunca = log_con(9, {}).clave;
  EXPECT_EQ(s.atender(Peticion{peticion::PedirCheckpoint{nunca}}),
            (Respuesta{respuesta::Checkpoint{}}));
  auto vacio = LogFirmado{log_con(3, {}).clave, {}};
  s.atender(Peticion::publicar(vacio).value());
  EXPECT_EQ(s.atender(Peticion{peticion::PedirCheckpoint{vacio.clave}}),
            (Respuesta{respuesta::Checkpoint{testigo::Checkpoint{vacio.clave, 0, {}}}}));
  EXPECT_EQ(s.atender(Peticion{peticion::PedirCheckpoint{log.clave}}),
            (Respuesta{respuesta::Checkpoint{
                testigo::Checkpoint{log.clave, 3, log_con(1, {"a", "b", "c"}).cabeza()}}}));
}

TEST(Servidor, PruebasYSellos) {
  Servidor s;
  auto x = log_con(1, {"a", "x"});
  auto y = log_con(1, {"a", "y"});
  s.atender(Peticion::publicar(x).value());
  EXPECT_EQ(s.atender(Peticion::publicar(y).value()),
            (Respuesta{respuesta::VeredictoLog{vw::Fork{}}}));
  auto r = s.atender(Peticion{peticion::PedirPrueba{x.clave}});
  auto& bytes = std::get<respuesta::Prueba>(r.valor).prueba;
  ASSERT_TRUE(bytes.has_value());
  auto p = importar_prueba(*bytes).value();
  EXPECT_TRUE(p.verificar());
  EXPECT_EQ(p.a, x.entradas[1]);
  EXPECT_EQ(s.atender(Peticion{peticion::PedirPrueba{log_con(2, {}).clave}}),
            (Respuesta{respuesta::Prueba{}}));

  auto par = pruebas::par(4);
  auto sello = pruebas::sello(par, 1, 10, 0);
  EXPECT_EQ(s.atender(Peticion{peticion::PedirSello{par.publica()}}), (Respuesta{respuesta::Sello{}}));
  EXPECT_EQ(s.atender(Peticion{peticion::PublicarSello{sello}}),
            (Respuesta{respuesta::VeredictoSello{vs::Primero{}}}));
  EXPECT_EQ(s.atender(Peticion{peticion::PublicarSello{sello}}),
            (Respuesta{respuesta::VeredictoSello{vs::Igual{}}}));
  EXPECT_EQ(s.atender(Peticion{peticion::PedirSello{par.publica()}}),
            (Respuesta{respuesta::Sello{sello}}));
}

TEST(CableTestigo, ExportarEImportar) {
  testigo::Testigo t;
  auto a = log_con(1, {"a", "b"});
  auto b = log_con(2, {"c"});
  t.observar_log(b);
  t.observar_log(a);
  auto pa = pruebas::par(5);
  auto pb = pruebas::par(6);
  t.observar_sello(pruebas::sello(pb, 1, 2, 3));
  t.observar_sello(pruebas::sello(pa, 4, 5, 6));

  EXPECT_EQ(exportar_testigo(testigo::Testigo{}).value(), (Bytes{0x00, 0x00}));
  auto bytes = exportar_testigo(t).value();
  auto sello_bytes = [&](const fork_proof::ed25519::ParClaves& p) {
    format::compacto::Escritor w;
    t.sello(p.publica())->codificar(w);
    return w.tomar();
  };
  bool a_primero = a.clave < b.clave;
  bool pa_primero = pa.publica() < pb.publica();
  EXPECT_EQ(bytes, concat({{0x02}, LogMirror::de(a_primero ? a : b).a_bytes(),
                           LogMirror::de(a_primero ? b : a).a_bytes(), {0x02},
                           sello_bytes(pa_primero ? pa : pb), sello_bytes(pa_primero ? pb : pa)}))
      << "logs then seals, each list in key order";
  auto m = TestigoMirror::desde_bytes(bytes).value();
  ASSERT_EQ(m.logs.size(), 2u);
  EXPECT_LT(m.logs[0].clave, m.logs[1].clave) << "orden de claves";
  ASSERT_EQ(m.sellos.size(), 2u);
  EXPECT_LT(m.sellos[0].clave, m.sellos[1].clave);

  auto r = importar_testigo(bytes).value();
  EXPECT_EQ(r.logs(), t.logs());
  EXPECT_EQ(r.sellos(), t.sellos());

  // The earlier form: a bare list of logs.
  format::compacto::Escritor w;
  format::compacto::escribir(w, std::vector<LogMirror>{LogMirror::de(a), LogMirror::de(b)});
  auto antigua = importar_testigo(w.tomar()).value();
  EXPECT_EQ(antigua.logs(), t.logs());
  EXPECT_TRUE(antigua.sellos().empty());

  auto ilegible = importar_testigo(Bytes{0x05});
  ASSERT_FALSE(ilegible.has_value());
  EXPECT_EQ(ilegible.error().texto,
            format::compacto::texto(format::compacto::Error::FinInesperado));
}

TEST(CableTestigo, ImportarReproduceLoQueSeAceptaria) {
  auto primero = log_con(1, {"a", "x"});
  auto conflicto = log_con(1, {"a", "y", "z"});
  auto invalido = log_con(2, {"q"});
  invalido.entradas[0].firma[0] ^= 1;
  auto par = pruebas::par(3);
  auto malo = pruebas::sello(par, 1, 1, 1);
  malo.total = 2;
  TestigoMirror m{{LogMirror::de(primero), LogMirror::de(conflicto), LogMirror::de(invalido)},
                  {malo}};
  auto t = importar_testigo(m.a_bytes()).value();
  ASSERT_EQ(t.logs().size(), 1u);
  EXPECT_EQ(*t.log(primero.clave), primero);
  EXPECT_TRUE(t.sellos().empty());

  m.logs[2].entradas[0].firma.resize(10);
  EXPECT_EQ(importar_testigo(m.a_bytes()).error().texto, "firma no es de 64 bytes");
}

TEST(CableServidor, ElEstadoExportadoConservaLasPruebas) {
  Servidor s;
  auto x = log_con(1, {"a", "x"});
  s.atender(Peticion::publicar(x).value());
  s.atender(Peticion::publicar(log_con(1, {"a", "y"})).value());
  s.atender(Peticion::publicar(log_con(2, {"b"})).value());
  ASSERT_EQ(s.pruebas.size(), 1u);

  auto bytes = exportar_servidor(s).value();
  auto r = importar_servidor(bytes).value();
  EXPECT_EQ(r.testigo.logs(), s.testigo.logs());
  EXPECT_EQ(r.pruebas, s.pruebas);
  EXPECT_EQ(r.atender(Peticion{peticion::PedirPrueba{x.clave}}),
            s.atender(Peticion{peticion::PedirPrueba{x.clave}}));

  // The plain witness reader still reads the handler's form.
  auto t = importar_testigo(bytes).value();
  EXPECT_EQ(t.logs(), s.testigo.logs());

  // A witness form without proofs gives a handler without proofs.
  auto sin = importar_servidor(exportar_testigo(s.testigo).value()).value();
  EXPECT_TRUE(sin.pruebas.empty());
  EXPECT_EQ(sin.testigo.logs(), s.testigo.logs());

  // A proof that does not verify is not kept.
  Servidor falso = s;
  falso.pruebas.begin()->second.b = falso.pruebas.begin()->second.a;
  EXPECT_TRUE(importar_servidor(exportar_servidor(falso).value()).value().pruebas.empty());
}
