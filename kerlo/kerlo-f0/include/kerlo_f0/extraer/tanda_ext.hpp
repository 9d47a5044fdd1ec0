#pragma once
// The extraction result of one batch: the detector input and how much of the
// change the reader saw.
#include "kerlo_f0/detectar/tanda_datos.hpp"
#include <vector>

#include "kerlo_f0/extraer/sintaxis.hpp"  // Cobertura, TextoLeido

namespace kerlo_f0::extraer {

struct TandaExt {
  detectar::TandaDatos datos;    // everything the detectors look at
  sintaxis::Cobertura cobertura;  // changed files visited, skipped and rejected by the reader
  // The changed files' texts after that the Rust reader read, with their
  // forms and uses: the cone takes them instead of parsing them again.
  std::vector<sintaxis::TextoLeido> leidos_rust;
  bool operator==(const TandaExt&) const = default;
};

}  // namespace kerlo_f0::extraer
