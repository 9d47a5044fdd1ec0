#pragma once
// What every surface does the same way with an acquired swap-chain texture:
// the frame handed to the renderer, and the blit of the intermediate into the
// swap-chain texture before presenting.
#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/surface.hpp"

namespace tessuri_hal {

inline Frame armar_frame(gpu::SurfaceTexture t, const Intermedia (&inter)[2], const gpu::SurfaceConfiguration& c) {
  Frame f;
  f.view = t.texture.create_view();
  f.surface_texture = std::move(t);
  f.intermediate_view = inter[0].view;
  f.intermediate2_view = inter[1].view;
  f.width = c.width;
  f.height = c.height;
  return f;
}

// The intermediate drawn into the frame's swap-chain texture (or only its
// `zona`), submitted.
inline void copiar_intermedia(const Hal& hal, gpu::TextureBlitter& blitter, const Frame& frame, const char* etiqueta,
                              std::optional<Zona> zona = std::nullopt) {
  auto enc = hal.device.create_command_encoder({etiqueta});
  blitter.copy(hal.device, enc, frame.intermediate_view, frame.view, zona);
  hal.queue.submit(enc.finish());
}

}  // namespace tessuri_hal
