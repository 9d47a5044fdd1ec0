#pragma once
// What the three compositing passes share: their bind group layout, their
// full-target vertex stage, the pipeline they build around a program, and
// the scratch upkeep of the blur and the colour filter.
#include <optional>
#include <string>

#include "tessuri_hal/compositor.hpp"

namespace tessuri_hal::compositor {

// Texture, filtering sampler and uniform buffer at bindings 0, 1, 2 of
// group 0; the uniform buffer is visible to `visibilidad_uniforme`.
gpu::BindGroupLayout crear_layout(const gpu::Device& device, const char* label, uint32_t visibilidad_uniforme);

// Three vertices at (-1, -1), (3, -1), (-1, 3): one triangle over the whole
// target, with the texture coordinate ((x + 1) / 2, (1 - y) / 2).
gpu::EntradaVertice vertice_pantalla();

struct Etiquetas {
  const char* layout;
  const char* pipeline;
};
// The pipeline of a compositor: one bind group layout at group 0, triangle
// list, counter-clockwise front, no culling, one Rgba8Unorm target with all
// channels written and the given blend. The pipeline layout is dropped on
// return; the caller drops the module.
gpu::RenderPipeline crear_pipeline(const gpu::Device& device, const gpu::ShaderModule& modulo, const Etiquetas& e,
                                   const gpu::BindGroupLayout& layout, std::optional<gpu::BlendState> blend);

// A scratch of exactly W × H unless the one held was made for that size.
void actualizar_scratch(const gpu::Device& device, std::optional<BlurScratch>& scratch, uint32_t& ancho,
                        uint32_t& alto, uint32_t w, uint32_t h, const char* label);

// A 32- or 80-byte uniform buffer, usage uniform and copy destination,
// written through the queue.
gpu::Buffer buffer_uniforme(const gpu::Device& device, const gpu::Queue& queue, const char* label,
                            std::span<const std::byte> bytes);

}  // namespace tessuri_hal::compositor
