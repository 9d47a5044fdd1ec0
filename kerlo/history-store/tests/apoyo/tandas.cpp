/*
 * Builds sample records and encodes them as log frames without using the history, so that tests
 * can compare a log's bytes with an expectation made separately.
 */
#include "apoyo/tandas.hpp"

#include <kerlo_store/historial.hpp>

namespace pruebas::historial {

kerlo_core::Tanda tanda(uint64_t n, std::vector<kerlo_core::SimboloTocado> simbolos) {
  kerlo_core::Tanda t;
  t.etiqueta = "commit " + std::to_string(n);
  t.autor = "Ana <ana@example.com>";
  t.ts = 1700000000 + n;
  t.mensaje = "cambio " + std::to_string(n) + "\n\ncuerpo";
  t.simbolos_tocados = std::move(simbolos);
  t.delta_evidencia = {"d" + std::to_string(n)};
  t.trailers = {};
  return t;
}

std::string marco(const std::string& id, uint64_t ordinal, const kerlo_core::Tanda& t) {
  format::compacto::Escritor w;
  kerlo_store::Entrada{id, ordinal, t}.codificar(w);
  const auto& b = w.datos();
  std::string out;
  const auto n = static_cast<uint32_t>(b.size());
  // Low byte first: a 300-byte entry gets the length bytes 2c 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(n >> (8 * i)));
  out.append(b.begin(), b.end());
  return out;
}

}  // namespace pruebas::historial
