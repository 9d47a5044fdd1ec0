#pragma once
// The one stop of the layout walks for a tree deeper than they take: a panic
// that names the limit, before the recursion could overflow the stack.
#include <fmt/format.h>

#include "panico/panico.hpp"
#include "tessuri_layout/profundidad.hpp"

namespace tessuri_layout {

[[noreturn]] inline void demasiado_profundo() {
  panico::panic(fmt::format("layout: árbol de más de {} niveles", PROFUNDIDAD_MAXIMA));
}

}  // namespace tessuri_layout
