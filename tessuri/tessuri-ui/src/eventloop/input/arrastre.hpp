#pragma once
// What the drag steps of the primary and the secondary windows share.
#include <array>
#include <optional>

#include "tessuri_compositor/any_msg.hpp"
#include "tessuri_compositor/view.hpp"

#include "estado.hpp"

namespace tessuri_ui::eventloop::input {

// The drag callback with its kind's arguments.
std::optional<tessuri_compositor::AnyMsg> llamar_arrastre(const DragHandlerKind& h, tessuri_compositor::DragPhase fase,
                                                          float dx, float dy, std::array<float, 2> velocidad);

}  // namespace tessuri_ui::eventloop::input
