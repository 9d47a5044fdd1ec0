#include "quonda_core/evento.hpp"

#include <gtest/gtest.h>

#include <pruebas/bytes.hpp>
#include "format/blake3.hpp"

using namespace quonda_core;
using format::compacto::Error;
using pruebas::ascii;
using pruebas::concat;
using pruebas::lleno32;
using pruebas::rep;

namespace {

// The id input of the smallest checkpoint event, written out by hand.
const std::vector<uint8_t> ENTRADA_39 = {
    0x04,                                            // class tag of "checkpoint"
    0, 0, 0, 0, 0, 0, 0, 1,                          // tiempo
    0, 0, 0, 0, 0, 0, 0, 1, 0x61,                    // origen "a"
    0, 0, 0, 0, 0, 0, 0, 0,                          // resumen ""
    0, 0, 0, 0, 0, 0, 0, 1, 0x74,                    // detalle "t"
    0x03, 0x78, 0x00, 0x00,                          // Estado "x", no anterior
};

Evento minimo() { return Evento::checkpoint("a", "t", "", "x", std::nullopt, 1); }

Evento con_archivo() {
  Evento e;
  e.clase = Clase::Clip;
  e.tiempo = 300;
  e.origen = "@h/app";
  e.resumen = "r";
  e.detalle = "d";
  e.payload = Payload{payload::Archivo{"p", "s"}};
  e.id = e.id_plano();
  return e;
}

std::vector<uint8_t> legado(const EventoV1& v) { return format::compacto::codificar(v); }

}  // namespace

TEST(IdPlano, EntradaDe39Bytes) {
  ASSERT_EQ(ENTRADA_39.size(), 39u);
  auto e = minimo();
  EXPECT_EQ(e.id, format::blake3::hash(ENTRADA_39));
  EXPECT_EQ(e.clase, Clase::Checkpoint);
  EXPECT_EQ(e.origen, "a");
  EXPECT_EQ(e.detalle, "t");
  EXPECT_EQ(e.resumen, "");
  EXPECT_EQ(e.payload, (Payload{payload::Estado{"x", std::nullopt}}));
  EXPECT_EQ(e.causa, std::nullopt);
  EXPECT_EQ(e.version, 1);
}

TEST(IdPlano, EntradaDeCadaPayload) {
  struct Caso {
    const char* que;
    Payload payload;
    std::vector<uint8_t> cola;
  };
  const Caso casos[] = {
      {"vacio", {payload::Vacio{}}, {0x00}},
      {"texto", {payload::Texto{"hola"}}, concat({{0x01}, ascii("hola")})},
      {"archivo", {payload::Archivo{"p", "s"}}, {0x02, 'p', 0x00, 's'}},
      {"estado con anterior", {payload::Estado{"x", "yz"}}, {0x03, 'x', 0x00, 0x01, 'y', 'z'}},
  };
  for (const auto& c : casos) {
    Evento e;
    e.clase = Clase::Medida;
    e.tiempo = 0x0102030405060708;
    e.origen = "o";
    e.payload = c.payload;
    auto entrada = concat({{0x0F, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 0, 0, 0, 1, 'o'},
                           rep(16, 0), c.cola});
    EXPECT_EQ(e.id_plano(), format::blake3::hash(entrada)) << c.que;
    format::blake3::Hasher h;
    c.payload.hash_en(h);
    EXPECT_EQ(h.finalizar(), format::blake3::hash(c.cola)) << c.que;
  }
}

TEST(IdPlano, TextosLargosYCortesDeBloque) {
  // Inputs around and far beyond any internal piece size hash the same as
  // their bytes laid out in one buffer.
  for (size_t n : {0u, 1u, 63u, 64u, 65u, 400u, 511u, 512u, 513u, 1024u, 3000u}) {
    std::string largo(n, 'q');
    auto e = Evento::checkpoint("o", largo, largo, largo, largo + "z", 2);
    auto texto = [](std::string_view s) {
      std::vector<uint8_t> v{0, 0, 0, 0, 0, 0, uint8_t(s.size() >> 8), uint8_t(s.size())};
      v.insert(v.end(), s.begin(), s.end());
      return v;
    };
    auto entrada = concat({{0x04, 0, 0, 0, 0, 0, 0, 0, 2}, texto("o"), texto(largo), texto(largo),
                           {0x03}, ascii(largo), {0x00, 0x01}, ascii(largo + "z")});
    EXPECT_EQ(e.id, format::blake3::hash(entrada)) << n;
    EXPECT_EQ(e.id_con_causa(lleno32(1)),
              format::blake3::hash(concat({{0x02}, entrada, {0, 0, 0, 0, 0, 0, 0, 0x20}, rep(32, 1)})))
        << n;
  }
}

TEST(ConCausa, MarcoDeLaEntradaYReemplazo) {
  auto base = minimo();
  auto causa = lleno32(0xC0);
  auto e = Evento(base).con_causa(causa);
  EXPECT_EQ(e.id, format::blake3::hash(concat({{0x02}, ENTRADA_39, {0, 0, 0, 0, 0, 0, 0, 0x20},
                                              std::vector<uint8_t>(causa.begin(), causa.end())})));
  EXPECT_NE(e.id, base.id);
  EXPECT_EQ(e.version, 2);
  EXPECT_EQ(e.causa, causa);
  // Everything else unchanged.
  auto sin = e;
  sin.id = base.id;
  sin.causa = std::nullopt;
  sin.version = 1;
  EXPECT_EQ(sin, base);

  // A second cause replaces the first; the id is that of the new cause alone.
  auto otra = lleno32(0x0D);
  auto dos = std::move(e).con_causa(otra);
  EXPECT_EQ(dos.causa, otra);
  EXPECT_EQ(dos.id, base.id_con_causa(otra));
  EXPECT_EQ(dos.id, Evento(base).con_causa(otra).id);
}

TEST(IdHex, MinusculasEnOrdenDeBytes) {
  Evento e;
  for (size_t i = 0; i < 32; ++i) e.id[i] = uint8_t(i * 8 + 0x0A);
  EXPECT_EQ(e.id_hex(), "0a121a222a323a424a525a626a727a828a929aa2aab2bac2cad2dae2eaf2fa02");
}

TEST(Codificacion, BytesDelEventoActual) {
  auto e = con_archivo().con_causa(lleno32(9));
  auto b = a_binario(e);
  EXPECT_EQ(b, concat({std::vector<uint8_t>(e.id.begin(), e.id.end()), {0x02, 0xAC, 0x02}, {0x06}, ascii("@h/app"), {0x01, 'r'},
                       {0x01, 'd'}, {0x02, 0x01, 'p', 0x01, 's'}, {0x01}, rep(32, 9), {0x02}}));
  EXPECT_EQ(desde_binario(b).value(), e);
}

TEST(DesdeBinario, IdaYVueltaConCualquierVersion) {
  for (uint8_t v : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(255)}) {
    auto e = con_archivo();
    e.version = v;
    e.payload = Payload{payload::Estado{"a", "b"}};
    EXPECT_EQ(desde_binario(concat({a_binario(e), {0xEE}})).value(), e) << int(v);
  }
}

TEST(DesdeBinario, LegadoConservaElIdGuardado) {
  EventoV1 v{lleno32(0xAB), Clase::Correo, 7, "o", "r", "d", Payload{payload::Texto{"t"}}};
  auto e = desde_binario(legado(v));
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->id, lleno32(0xAB));
  EXPECT_EQ(e->causa, std::nullopt);
  EXPECT_EQ(e->version, 1);
  EXPECT_EQ(e->clase, Clase::Correo);
  EXPECT_EQ(e->payload, (Payload{payload::Texto{"t"}}));
}

TEST(DesdeBinario, LegadoConBytesDeMasSeLeeComoActual) {
  EventoV1 v{lleno32(1), Clase::Hueco, 0, "", "", "", Payload{payload::Vacio{}}};
  auto e = desde_binario(concat({legado(v), {0x00, 0x07}}));
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->version, 7);
  EXPECT_EQ(e->causa, std::nullopt);
}

TEST(DesdeBinario, CausaConEtiqueta2CaeAlLegado) {
  auto e = con_archivo().con_causa(lleno32(3));
  auto b = a_binario(e);
  size_t pos_causa = b.size() - 1 - 32 - 1;
  ASSERT_EQ(b[pos_causa], 0x01);
  b[pos_causa] = 0x02;
  auto leido = desde_binario(b);
  ASSERT_TRUE(leido.has_value());
  EXPECT_EQ(leido->causa, std::nullopt);
  EXPECT_EQ(leido->version, 1);
  EXPECT_EQ(leido->id, e.id);
  EXPECT_EQ(leido->payload, e.payload);
}

TEST(DesdeBinario, FallosDelIntentoActual) {
  auto base = a_binario(minimo());
  auto clase_15 = base;
  clase_15[32] = 15;
  auto payload_4 = a_binario(con_archivo());
  payload_4[32 + 3 + 7 + 2 + 2] = 0x04;
  auto utf8 = concat({rep(32, 0), {0x00, 0x00, 0x02, 0xC3, 0x28}});
  auto anterior_2 = concat({rep(32, 0), {0x03, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02}});
  struct Caso {
    const char* que;
    std::vector<uint8_t> bytes;
    Error error;
  };
  const Caso casos[] = {
      {"vacio", {}, Error::FinInesperado},
      {"solo el id", rep(32, 0), Error::FinInesperado},
      {"clase 15", clase_15, Error::ErrorDeserializar},
      {"payload 4", payload_4, Error::ErrorDeserializar},
      {"texto no utf-8", utf8, Error::Utf8Malo},
      {"anterior con etiqueta 2", anterior_2, Error::OpcionMala},
      {"varint de tiempo sin fin", concat({rep(32, 0), {0x00}, rep(10, 0xFF)}), Error::VarintMalo},
  };
  for (const auto& c : casos) EXPECT_EQ(desde_binario(c.bytes).error(), c.error) << c.que;
}
