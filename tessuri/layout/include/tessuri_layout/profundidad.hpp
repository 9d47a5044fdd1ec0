#pragma once
// How deep a tree the UI stack takes. Layout, mounting and the tree walks
// recurse once per level; past this depth they stop with a panic that names
// the limit instead of overflowing the stack with no message. Real screens
// stay far below it.
#include <cstddef>

namespace tessuri_layout {

inline constexpr std::size_t PROFUNDIDAD_MAXIMA = 1024;

}  // namespace tessuri_layout
