#pragma once
// What a surface holds in device memory (its swap-chain images and the two
// intermediates), checked before anything of it is allocated.
#include <cstdint>
#include <optional>
#include <string>

#include "tessuri_hal/gpu/dispositivo.hpp"
#include "tessuri_hal/gpu/superficie.hpp"

namespace tessuri_hal {

// The bytes of the swap-chain images of a configuration.
uint64_t bytes_de_cadena(const gpu::SurfaceConfiguration& c);

// The bytes a surface of this configuration holds: its swap-chain images
// and the two intermediates.
uint64_t bytes_de_superficie(const gpu::SurfaceConfiguration& c);

// The device's out-of-memory error text when a surface of `c` does not fit
// beside what the device holds, less `se_liberan` bytes the surface gives
// back on the way; none when it fits.
std::optional<std::string> sin_memoria_para(const gpu::Device& device, const gpu::SurfaceConfiguration& c,
                                            uint64_t se_liberan);

}  // namespace tessuri_hal
