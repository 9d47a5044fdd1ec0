/*
 * Computes a surface's memory from its size, format and image count, and tests it against the
 * device's budget.
 */
#include "memoria_superficie.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace tessuri_hal {

uint64_t bytes_de_cadena(const gpu::SurfaceConfiguration& c) {
  // Latencies 0 and 1 both give 2 images, and 2 gives 3: at 800x600 and 4 bytes per texel, 5760000
  // bytes.
  const uint64_t imagenes = std::max(c.desired_maximum_frame_latency, 1u) + 1;
  return uint64_t{c.width} * c.height * imagenes * gpu::bytes_por_texel(c.format);
}

uint64_t bytes_de_superficie(const gpu::SurfaceConfiguration& c) {
  return bytes_de_cadena(c) + uint64_t{c.width} * c.height * 2 * gpu::bytes_por_texel(gpu::TextureFormat::Rgba8Unorm);
}

std::optional<std::string> sin_memoria_para(const gpu::Device& device, const gpu::SurfaceConfiguration& c,
                                            uint64_t se_liberan) {
  const uint64_t usado = device.memoria_en_uso(), falta = bytes_de_superficie(c);
  // Capped so the subtraction stops at zero. Below, falta is tested first for the same reason: the
  // budget minus falta must not wrap.
  const uint64_t queda = usado - std::min(usado, se_liberan);
  if (falta <= device.presupuesto_memoria() && queda <= device.presupuesto_memoria() - falta) return std::nullopt;
  return gpu::texto(gpu::Error{gpu::ErrorFilter::OutOfMemory,
                               fmt::format("no caben {} bytes para «tessuri-surface {}x{}» en la memoria del adapter",
                                           falta, c.width, c.height)});
}

}  // namespace tessuri_hal
