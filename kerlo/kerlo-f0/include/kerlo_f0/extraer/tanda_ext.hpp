#pragma once
// The extraction result of one batch: the detector input and how much of the
// change the reader saw.
#include "kerlo_f0/detectar/tanda_datos.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"  // Cobertura

namespace kerlo_f0::extraer {

struct TandaExt {
  detectar::TandaDatos datos;    // everything the detectors look at
  sintaxis::Cobertura cobertura;  // changed files visited, skipped and rejected by the reader
  bool operator==(const TandaExt&) const = default;
};

}  // namespace kerlo_f0::extraer
