#pragma once
// One frame of the batch log read from memory: a whole valid entry, the torn
// tail a crash can leave at the end (the length bytes alone or not all of
// them, a length and part of its entry, or zeros to the end of the file), or
// a frame that holds no valid entry.
#include <cstdint>
#include <span>
#include <string>

#include "kerlo_store/historial.hpp"

namespace kerlo_store::marco {

enum class Tipo : uint8_t { Entrada, ColaRota, Invalido };

struct Leido {
  Tipo tipo = Tipo::ColaRota;
  Entrada entrada;    // for Tipo::Entrada
  uint64_t largo = 0; // the frame's bytes, length included, for Tipo::Entrada
  std::string error;  // for Tipo::Invalido, naming `desde`
};

// `resto` holds the file from the frame's first byte to the end of the file;
// `desde` is that byte's offset in the file, for the error text:
//   "marco de ceros en el byte {desde}"
//   "marco inválido en el byte {desde}: {qué}"
// A valid entry decodes from exactly the frame's bytes, with a non-empty id
// and a record that validates.
Leido leer(std::span<const uint8_t> resto, uint64_t desde);

}  // namespace kerlo_store::marco
