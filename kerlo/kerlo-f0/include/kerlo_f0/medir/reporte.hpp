#pragma once
// The measurement report: one Spanish Markdown text archiving a corpus
// run: the gate (at least 2 incidents detected and a batch p99 of at most
// 5000 ms), recall per incident, precision, latency, the reader's coverage,
// the DT-2c results, the standing limitations and how to reproduce the run.
#include <string>
#include <vector>

#include "kerlo_f0/extraer/corpus.hpp"
#include "kerlo_f0/medir/metricas.hpp"

namespace kerlo_f0::medir::reporte {

// Every line ends with a line feed. Never fails.
std::string render(const metricas::Metricas& m,
                   const std::vector<extraer::corpus::IncidenteF0>& incidentes,
                   const std::vector<std::string>& corpus);

// The first 10 bytes of a longer sha when the 11th begins a character;
// otherwise the whole text.
std::string_view sha_corto(std::string_view sha);

}  // namespace kerlo_f0::medir::reporte
