#pragma once
// How much of a changed file's text the extraction reads.
#include <cstdint>
#include <string_view>
#include <vector>

#include <kerlo_lengua/deteccion.hpp>

#include "kerlo_f0/extraer/sintaxis.hpp"

namespace kerlo_f0::extraer {

// The most bytes of one side of a changed file that are read; a side over
// it is judged by its size alone: left unread (its content never held),
// counted in `omitidos`, kept out of the patch's lines. Every changed file
// goes through the Rust reader, whatever its extension, and one of a
// detected language through its front-end too: each stops at
// sintaxis::LIMITE_BYTES, so no path is read past it, and a front-end never
// parses a text the Rust reader would skip.
inline uint64_t limite_de_lectura([[maybe_unused]] std::string_view ruta,
                                  [[maybe_unused]] const std::vector<kerlo_lengua::deteccion::Deteccion>& detecciones) {
  return sintaxis::LIMITE_BYTES;
}

}  // namespace kerlo_f0::extraer
