#pragma once
// The click diagnostic of a left press, on while MEDIA_CLICK_DIAG is set.
#include <optional>

#include "estado.hpp"

namespace tessuri_ui::eventloop::input {

// MEDIA_CLICK_DIAG set to valid UTF-8 (the empty value included), read once.
bool click_diag_enabled();

// The "[click-diag] " lines of a left press at (x, y).
void diagnosticar_click(const std::optional<RenderCache>& cache, float x, float y, bool reconstruida);

}  // namespace tessuri_ui::eventloop::input
