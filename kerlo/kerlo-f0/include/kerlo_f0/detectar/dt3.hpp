#pragma once
// DT-3: churn across a series of batches: a file in which at least two
// batches put back lines that an earlier batch of the series had removed.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kerlo_f0/detectar/tanda_datos.hpp"  // DiffLineas
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::detectar::dt3 {

// One batch of the series.
struct ChurnTanda {
  std::string sha;
  std::string autor;
  std::unordered_map<std::string, DiffLineas> diff_por_archivo;
  uint64_t ts = 0;
};

// At most one "Aviso" finding per file, ascending by file path.
std::vector<Hallazgo> run(const std::vector<ChurnTanda>& tandas);

}  // namespace kerlo_f0::detectar::dt3
