#include "quonda_checkpoint/registro.hpp"

#include <gtest/gtest.h>

#include <pruebas/bytes.hpp>

using namespace quonda_checkpoint;
using format::compacto::Error;
using fork_proof::ErrorVerificacion;
using quonda_core::Evento;

namespace {

using pruebas::concat;
using pruebas::rep;
using pruebas::lleno32;

Checkpoint checkpoint(uint8_t raiz, std::optional<uint8_t> previo, Autor autor = {autor::Humano{}}) {
  Checkpoint c{"kerlo", "tanda", "lote 7", lleno32(raiz), std::nullopt, 1'700'000'000'000'000, autor};
  if (previo) c.previo = lleno32(*previo);
  return c;
}

Propuesta propuesta() {
  return Propuesta{lleno32(0xA1), lleno32(0xB2), "a", "b", Veredicto{3, {0, 300, UINT64_MAX}}, 42};
}

fork_proof::Escritor escritor(uint8_t semilla = 7) {
  std::array<uint8_t, 32> s;
  s.fill(semilla);
  return fork_proof::Escritor::desde_semilla(s);
}

}  // namespace

TEST(Registro, BytesDeUnCheckpoint) {
  Checkpoint c{"k", "t", "", lleno32(0x11), lleno32(0x22), 300, {autor::Ia{"m1"}}};
  EXPECT_EQ(Registro{c}.canonizar(),
            concat({{0x00, 0x01, 'k', 0x01, 't', 0x00}, rep(32, 0x11), {0x01}, rep(32, 0x22),
                    {0xAC, 0x02}, {0x01, 0x02, 'm', '1'}}));
  Checkpoint sin{"", "", "", lleno32(0), std::nullopt, 0, {autor::Humano{}}};
  EXPECT_EQ(Registro{sin}.canonizar(), concat({{0x00, 0x00, 0x00, 0x00}, rep(32, 0), {0x00, 0x00, 0x00}}));
}

TEST(Registro, IdaYVuelta) {
  const Registro registros[] = {
      {checkpoint(1, std::nullopt)},
      {checkpoint(2, 1, {autor::Ia{"modelo-x"}})},
      {propuesta()},
      {Propuesta{}},
  };
  for (const auto& r : registros) {
    auto b = r.canonizar();
    EXPECT_EQ(Registro::desde_carga(b).value(), r);
    b.push_back(0x5A);
    EXPECT_EQ(Registro::desde_carga(b).value(), r);
  }
}

TEST(Registro, FallosDeLectura) {
  auto bueno = Registro{checkpoint(1, 2)}.canonizar();
  // The author's index is the last byte of a Humano checkpoint.
  auto autor_2 = concat({std::vector<uint8_t>(bueno.begin(), bueno.end() - 1), {0x02}});
  auto previo_2 = bueno;
  previo_2[1 + 6 + 6 + 7 + 32] = 0x02;
  struct Caso {
    const char* que;
    std::vector<uint8_t> bytes;
    Error error;
  };
  const Caso casos[] = {
      {"vacio", {}, Error::FinInesperado},
      {"registro 2", {0x02}, Error::ErrorDeserializar},
      {"autor 2", autor_2, Error::ErrorDeserializar},
      {"previo con etiqueta 2", previo_2, Error::OpcionMala},
      {"cortado", std::vector<uint8_t>(bueno.begin(), bueno.end() - 1), Error::FinInesperado},
      {"texto no utf-8", {0x00, 0x02, 0xC3, 0x28}, Error::Utf8Malo},
      {"propuesta con veredicto 2", concat({{0x01}, rep(64, 0), {0x00, 0x00, 0x02}}), Error::OpcionMala},
  };
  for (const auto& c : casos) EXPECT_EQ(Registro::desde_carga(c.bytes).error(), c.error) << c.que;
}

TEST(Autor, Slug) {
  EXPECT_EQ(Autor{autor::Humano{}}.slug(), "humano");
  EXPECT_EQ(Autor{autor::Ia{"gpt"}}.slug(), "ia:gpt");
  EXPECT_EQ(Autor{autor::Ia{""}}.slug(), "ia:");
}

TEST(Hex, MinusculasEnOrden) {
  Hash32 h{};
  h[0] = 0xAB;
  h[1] = 0x01;
  h[31] = 0xF0;
  EXPECT_EQ(hex(h), "ab01" + std::string(58, '0') + "f0");
}

TEST(AEvento, CamposYVuelta) {
  auto c = checkpoint(0xAB, 0xCD, {autor::Ia{"m"}});
  auto e = c.a_evento();
  EXPECT_EQ(e, Evento::checkpoint("kerlo", "tanda", "lote 7", hex(lleno32(0xAB)), hex(lleno32(0xCD)),
                                  c.tiempo));
  EXPECT_EQ(e.origen, "kerlo");
  EXPECT_EQ(e.detalle, "tanda");
  EXPECT_EQ(e.payload, (quonda_core::Payload{quonda_core::payload::Estado{hex(lleno32(0xAB)), hex(lleno32(0xCD))}}));
  auto vuelta = Checkpoint::desde_evento(e);
  ASSERT_TRUE(vuelta.has_value());
  auto esperado = c;
  esperado.autor = Autor{autor::Humano{}};
  EXPECT_EQ(*vuelta, esperado);

  auto primero = checkpoint(1, std::nullopt).a_evento();
  EXPECT_EQ(std::get<quonda_core::payload::Estado>(primero.payload.valor).anterior, std::nullopt);
  EXPECT_EQ(Checkpoint::desde_evento(primero)->previo, std::nullopt);
}

TEST(DesdeEvento, Tabla) {
  const std::string bueno = hex(lleno32(0x3C));
  std::string mayus = bueno;
  for (auto& ch : mayus) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  std::string con_g = bueno;
  con_g[10] = 'g';
  auto evento = [](std::string actual, std::optional<std::string> anterior) {
    return Evento::checkpoint("o", "t", "r", std::move(actual), std::move(anterior), 5);
  };
  Evento otra_clase = evento(bueno, std::nullopt);
  otra_clase.clase = quonda_core::Clase::Clip;
  Evento otro_payload = evento(bueno, std::nullopt);
  otro_payload.payload = quonda_core::Payload{quonda_core::payload::Texto{bueno}};
  struct Caso {
    const char* que;
    Evento e;
    std::optional<Hash32> raiz;
    std::optional<Hash32> previo;
  };
  const Caso casos[] = {
      {"minusculas", evento(bueno, std::nullopt), lleno32(0x3C), std::nullopt},
      {"mayusculas", evento(mayus, mayus), lleno32(0x3C), lleno32(0x3C)},
      {"63 digitos", evento(bueno.substr(1), std::nullopt), std::nullopt, std::nullopt},
      {"65 digitos", evento(bueno + "0", std::nullopt), std::nullopt, std::nullopt},
      {"una g", evento(con_g, std::nullopt), std::nullopt, std::nullopt},
      {"anterior malo junto a actual bueno", evento(bueno, con_g), std::nullopt, std::nullopt},
      {"anterior vacio", evento(bueno, ""), std::nullopt, std::nullopt},
      {"otra clase", otra_clase, std::nullopt, std::nullopt},
      {"otro payload", otro_payload, std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    auto r = Checkpoint::desde_evento(c.e);
    if (!c.raiz) {
      EXPECT_EQ(r, std::nullopt) << c.que;
      continue;
    }
    ASSERT_TRUE(r.has_value()) << c.que;
    EXPECT_EQ(r->raiz, *c.raiz) << c.que;
    EXPECT_EQ(r->previo, c.previo) << c.que;
    EXPECT_EQ(r->espacio, "o");
    EXPECT_EQ(r->tipo, "t");
    EXPECT_EQ(r->resumen, "r");
    EXPECT_EQ(r->tiempo, 5u);
    EXPECT_EQ(r->autor, Autor{autor::Humano{}});
  }
}

TEST(Hilo, VacioDaListasVacias) {
  auto e = escritor();
  EXPECT_TRUE(leer_hilo(e.log()).value().empty());
  EXPECT_TRUE(eventos_del_hilo(e.log()).value().empty());
}

TEST(Hilo, RegistrarYLeer) {
  auto e = escritor();
  Registro primero{checkpoint(1, std::nullopt)};
  Registro segundo{checkpoint(2, 1, {autor::Ia{"m"}})};
  registrar(e, primero);
  registrar(e, segundo);
  ASSERT_EQ(e.log().entradas.size(), 2u);
  EXPECT_EQ(e.log().entradas[1].carga, segundo.canonizar());
  auto leidos = leer_hilo(e.log());
  ASSERT_TRUE(leidos.has_value());
  EXPECT_EQ(*leidos, (std::vector<Registro>{primero, segundo}));
}

TEST(Hilo, PropuestaYCheckpointDanDosRegistrosYUnEvento) {
  auto e = escritor();
  auto c = checkpoint(9, 8);
  registrar(e, Registro{propuesta()});
  registrar(e, Registro{c});
  EXPECT_EQ(leer_hilo(e.log()).value().size(), 2u);
  auto eventos = eventos_del_hilo(e.log());
  ASSERT_TRUE(eventos.has_value());
  EXPECT_EQ(*eventos, (std::vector<Evento>{c.a_evento()}));
}

TEST(Hilo, CargaIlegible) {
  auto vacia = escritor();
  vacia.anexar({});
  EXPECT_EQ(leer_hilo(vacia.log()).error(), ErrorHilo{error_hilo::RegistroIlegible{}});
  EXPECT_EQ(eventos_del_hilo(vacia.log()).error(), ErrorHilo{error_hilo::RegistroIlegible{}});

  // One bad payload among good ones gives no partial list.
  auto mixta = escritor();
  registrar(mixta, Registro{checkpoint(1, std::nullopt)});
  mixta.anexar({0x07});
  registrar(mixta, Registro{checkpoint(2, 1)});
  EXPECT_EQ(leer_hilo(mixta.log()).error(), ErrorHilo{error_hilo::RegistroIlegible{}});
}

TEST(Hilo, FallosDeVerificacion) {
  std::array<uint8_t, 32> s;
  s.fill(3);
  auto otra_raiz = fork_proof::Escritor::desde_semilla_con_raiz(s, lleno32(1));
  registrar(otra_raiz, Registro{checkpoint(1, std::nullopt)});
  EXPECT_EQ(leer_hilo(otra_raiz.log()).error(),
            ErrorHilo{error_hilo::Verificacion{ErrorVerificacion::PrevioInesperado}});
  EXPECT_EQ(eventos_del_hilo(otra_raiz.log()).error(),
            ErrorHilo{error_hilo::Verificacion{ErrorVerificacion::PrevioInesperado}});

  // Verification comes first: a bad payload behind a bad signature reports
  // the signature.
  auto e = escritor();
  e.anexar({});
  auto log = e.log();
  log.entradas[0].firma[0] ^= 0x01;
  EXPECT_EQ(leer_hilo(log).error(), ErrorHilo{error_hilo::Verificacion{ErrorVerificacion::FirmaInvalida}});
  log = e.log();
  log.entradas[0].indice = 1;
  EXPECT_EQ(leer_hilo(log).error(),
            ErrorHilo{error_hilo::Verificacion{ErrorVerificacion::IndiceInesperado}});
}
