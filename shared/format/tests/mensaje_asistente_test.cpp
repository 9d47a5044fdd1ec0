#include "format/mensaje_asistente.hpp"

#include <gtest/gtest.h>

#include <pruebas/bytes.hpp>

using namespace format::cable;
using format::compacto::Error;
using pruebas::concat;
using pruebas::lleno32;
using pruebas::rep;
namespace m = format::cable::mensaje_asistente;
namespace a = format::cable::accion_propuesta;

TEST(MensajeAsistente, VectoresDeBytes) {
  struct Caso {
    const char* que;
    MensajeAsistente mensaje;
    std::vector<uint8_t> bytes;
  };
  const Caso casos[] = {
      {"error", {m::Error{5, ""}}, {0x02, 0x05, 0x00}},
      {"consulta vacia", {m::Consulta{1, "", {}}}, {0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"propuesta", {m::Propuesta{0, a::LanzarApp{300}, "", 1.0f}},
       {0x01, 0x00, 0x00, 0xAC, 0x02, 0x00, 0x00, 0x00, 0x80, 0x3F}},
      {"consulta con contexto",
       {m::Consulta{2, "q", Contexto{{"ab", ""}, std::nullopt, lleno32(7)}}},
       concat({{0x00, 0x02, 0x01, 'q', 0x02, 0x02, 'a', 'b', 0x00, 0x00, 0x01}, rep(32, 7)})},
      {"notar", {m::Propuesta{1, a::Notar{"n"}, "t", -0.0f}},
       {0x01, 0x01, 0x03, 0x01, 'n', 0x01, 't', 0x00, 0x00, 0x00, 0x80}},
      {"instalar", {m::Propuesta{1, a::InstalarApp{lleno32(3)}, "", 0.0f}},
       concat({{0x01, 0x01, 0x01}, rep(32, 3), {0x00, 0x00, 0x00, 0x00, 0x00}})},
      {"cambiar", {m::Propuesta{1, a::CambiarConfiguracion{lleno32(4)}, "", 0.0f}},
       concat({{0x01, 0x01, 0x02}, rep(32, 4), {0x00, 0x00, 0x00, 0x00, 0x00}})},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(c.mensaje.serializar().value(), c.bytes) << c.que;
    EXPECT_EQ(MensajeAsistente::deserializar(c.bytes).value(), c.mensaje) << c.que;
    EXPECT_EQ(MensajeAsistente::deserializar(concat({c.bytes, {0x07, 0x08}})).value(), c.mensaje) << c.que;
  }
}

TEST(MensajeAsistente, ErroresSonLaClaseDeLaCodificacion) {
  struct Caso {
    const char* que;
    std::vector<uint8_t> bytes;
    Error error;
  };
  const Caso casos[] = {
      {"variante 3", {0x03}, Error::ErrorDeserializar},
      {"accion 4", {0x01, 0x00, 0x04}, Error::ErrorDeserializar},
      {"cortado en valor", {0x01, 0x00, 0x00, 0xAC, 0x02, 0x00, 0x00, 0x00, 0x80}, Error::FinInesperado},
      {"vacio", {}, Error::FinInesperado},
      {"texto no utf-8", {0x02, 0x00, 0x02, 0xC3, 0x28}, Error::Utf8Malo},
      {"opcion 2", {0x00, 0x00, 0x00, 0x00, 0x02}, Error::OpcionMala},
      {"varint largo", {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, Error::VarintMalo},
  };
  for (const auto& c : casos) EXPECT_EQ(MensajeAsistente::deserializar(c.bytes).error(), c.error) << c.que;
}
