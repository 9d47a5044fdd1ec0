#pragma once
// One finger at a time is the primary window's left mouse button: the
// active touch's start is a cursor move and a press, its moves are cursor
// moves, its end or cancellation a cursor move and a release. Any other
// touch (a second finger, a move or end with no active touch) is ignored.
#include <cstdint>
#include <optional>
#include <vector>

#include "tessuri_ui/detail/motor_entrada.hpp"

// emular_toque is declared in detail/motor_entrada.hpp.
