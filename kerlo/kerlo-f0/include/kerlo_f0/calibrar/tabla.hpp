#pragma once
// The calibration table: the findings people labelled (campaign register,
// then retro register; the campaign label wins) joined with what DT-1, DT-2a
// and DT-2b find today in the same batches with every suppression off.
#include <expected>
#include <string>
#include <vector>

#include "kerlo_f0/calibrar/rasgos.hpp"
#include "kerlo_f0/extraer/git.hpp"

namespace kerlo_f0::calibrar {

struct Tabla {
  // One row per labelled finding that fires today, stably sorted by
  // detector text, sha and unit.
  std::vector<Rasgos> rasgos;
  // "{sha10} {detector} {unit}" per labelled key no detector produces today,
  // in key order (DT-2c and DT-3 never run here, so their keys land here).
  std::vector<std::string> fuera;
  // "{sha10} no extrae ({error})" per labelled batch that does not extract.
  std::vector<std::string> mudas;
  bool operator==(const Tabla&) const = default;
};

// Each labelled batch is extracted once, in ascending sha order. Error: the
// register reader's text, unchanged.
std::expected<Tabla, std::string> tabla(const extraer::git::GitCliente& git);

}  // namespace kerlo_f0::calibrar
