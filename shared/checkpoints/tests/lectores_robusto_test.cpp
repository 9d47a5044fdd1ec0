// Every truncation and many single-byte changes of valid encodings go
// through the readers of the fuzz target without a crash; what is accepted
// re-encodes stably.
#include <gtest/gtest.h>

#include <pruebas/bytes.hpp>

#include "../fuzz/lectores_cuerpo.hpp"

using namespace quonda_checkpoint;

namespace {

using pruebas::lleno32;

std::vector<std::vector<uint8_t>> semillas() {
  namespace ct = format::concesion_tejido;
  namespace rc = format::recado;
  namespace ma = format::cable::mensaje_asistente;
  namespace g = format::grafo;
  auto evento = quonda_core::Evento::checkpoint("@h/k", "tanda", "R", hex(lleno32(1)), hex(lleno32(2)), 9)
                    .con_causa(lleno32(3));
  Checkpoint c{"kerlo", "tanda", "x", lleno32(4), lleno32(5), 6, {autor::Ia{"m"}}};
  Propuesta p{lleno32(6), lleno32(7), "a", "b", Veredicto{1, {2, 3}}, 4};
  rc::CuerpoRecado cuerpo{1, lleno32(8), {rc::destino::Nombre{"d"}}, "a.b", {1, 2}, 3, lleno32(9), std::nullopt};
  std::vector<std::vector<uint8_t>> v;
  v.push_back(quonda_core::a_binario(evento));
  v.push_back(format::compacto::codificar(quonda_core::EventoV1{
      lleno32(1), quonda_core::Clase::Clip,
      1, "o", "r", "d", {quonda_core::payload::Archivo{"p", "s"}}}));
  v.push_back(Registro{c}.canonizar());
  v.push_back(Registro{p}.canonizar());
  v.push_back(ct::ConcesionTejido{{1, lleno32(1), "a.*", 1, 2, lleno32(2)}, {}}.serializar().value());
  v.push_back(rc::Recado{cuerpo, {}}.serializar().value());
  v.push_back(format::agente::ConcesionAgente{"*", 0x1ff, "t", 1, 2, lleno32(1), {}}.serializar().value());
  v.push_back(format::unidad::ConcesionUnidad{"u", 3, 1, std::nullopt, lleno32(1), {}}.serializar().value());
  v.push_back(format::cable::MensajeAsistente{ma::Consulta{1, "q", {{"a"}, lleno32(1), std::nullopt}}}
                  .serializar()
                  .value());
  v.push_back(format::cable::MensajeAsistente{
      ma::Propuesta{2, format::cable::accion_propuesta::Notar{"n"}, "t", 0.5f}}
                  .serializar()
                  .value());
  v.push_back(g::objeto_arbol({{"b", g::ModoEntrada::Enlace, lleno32(1)}, {"a", {}, lleno32(2)}})->datos);
  v.push_back(g::ValorConflictuado::de_tres(std::nullopt, g::TerminoConflicto{{}, lleno32(1)}, std::nullopt)
                  .serializar()
                  .value());
  v.push_back(g::serializar_celdas(std::vector<g::CeldaMavu>{{1, lleno32(1), lleno32(2), -5, true}}).value());
  return v;
}

}  // namespace

TEST(LectoresRobustos, TruncadosYBytesCambiados) {
  size_t entradas = 0;
  for (const auto& base : semillas()) {
    for (size_t n = 0; n <= base.size(); ++n) {
      fuzz::leer_todo(std::span<const uint8_t>(base.data(), n));
      ++entradas;
    }
    for (size_t i = 0; i < base.size(); i += 3) {
      for (uint8_t x : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        auto b = base;
        b[i] ^= x;
        fuzz::leer_todo(b);
        ++entradas;
      }
    }
  }
  EXPECT_GT(entradas, 1000u);
}
