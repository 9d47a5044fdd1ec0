#pragma once
// Phase of a scale, rotate or touch gesture: the window's gesture events
// and the views' gesture handlers share it, and the window events need no
// view to name it.
#include <cstdint>

namespace tessuri_compositor {

enum class GesturePhase : uint8_t { Started = 0, Moved = 1, Ended = 2 };

}  // namespace tessuri_compositor
