#pragma once
// How deep a view tree the compositor's walks take. Each walk over a view
// tree recurses once per level, so a tree deeper than the stack holds would
// end the program with no message; past tessuri_layout::PROFUNDIDAD_MAXIMA
// levels every walk stops it with one that names the limit instead. The
// mount checks it too, so the layout tree it fills and the mounted list
// meet a bounded depth in every later walk.
#include <cstddef>
#include <string_view>

#include "tessuri_layout/profundidad.hpp"

namespace tessuri_compositor::profundidad {

// Ends the program: "{paso}: árbol de vistas de más de 1024 niveles
// (tessuri_layout::PROFUNDIDAD_MAXIMA)".
[[noreturn]] void demasiado_profundo(std::string_view paso);

// `nivel` counts the walk's root as 1.
inline void exigir(std::size_t nivel, std::string_view paso) {
  if (nivel > tessuri_layout::PROFUNDIDAD_MAXIMA) [[unlikely]]
    demasiado_profundo(paso);
}

}  // namespace tessuri_compositor::profundidad
