#pragma once
// The four font files assembled into the library (static data, never copied).
#include <cstdint>
#include <span>

namespace tessuri_text::embebidas {

std::span<const uint8_t> inter();
std::span<const uint8_t> dejavu_sans();
std::span<const uint8_t> liberation_mono();
std::span<const uint8_t> liberation_mono_bold();

}  // namespace tessuri_text::embebidas
