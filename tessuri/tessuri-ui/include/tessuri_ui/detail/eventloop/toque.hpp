#pragma once
// One finger at a time is the primary window's left mouse button: the
// active touch's start is a cursor move and a press, its moves are cursor
// moves, its end or cancellation a cursor move and a release. Any other
// touch (a second finger, a move or end with no active touch) is ignored.
#include <cstdint>
#include <optional>
#include <vector>

#include "tessuri_ui/detail/eventloop/event_loop.hpp"

namespace tessuri_ui::eventloop {

std::vector<EventoVentana> emular_toque(std::optional<uint64_t>& active_touch, const ev::Touch& t);

}  // namespace tessuri_ui::eventloop
