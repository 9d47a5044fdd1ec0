/*
 * Ends the program with a message naming the walk that went too deep and the limit it passed.
 */
#include "profundidad.hpp"

#include <fmt/format.h>

#include "panico/panico.hpp"

namespace tessuri_compositor::profundidad {

void demasiado_profundo(std::string_view paso) {
  panico::panic(fmt::format("{}: árbol de vistas de más de {} niveles (tessuri_layout::PROFUNDIDAD_MAXIMA)", paso,
                            tessuri_layout::PROFUNDIDAD_MAXIMA));
}

}  // namespace tessuri_compositor::profundidad
