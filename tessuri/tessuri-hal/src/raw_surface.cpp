/*
 * Runs a swap chain on a surface built from raw window handles. Creation chooses the configuration
 * and allocates the intermediate textures and the blitter; each frame is then acquired, drawn, and
 * copied to its swap-chain texture as it is presented. Resizing changes the stored configuration,
 * and recovery applies it again: first to the existing surface, then to one recreated from the
 * kept handles, and if both fail acquire reports DeviceLost.
 */
#include "tessuri_hal/raw_surface.hpp"

#include "tessuri_hal/aviso.hpp"
#include "tessuri_hal/formato.hpp"
#include "marco.hpp"
#include "memoria_superficie.hpp"

namespace tessuri_hal {

namespace {

using T = SurfaceError::Tipo;
SurfaceError error(T t) { return {t, {}}; }

// Takes the first preferred mode that is offered, whatever the order of the offer: {Opaque,
// PostMultiplied} gives PostMultiplied. Without a match the first offered mode wins, so {Opaque}
// gives Opaque, and an empty list gives Auto.
gpu::CompositeAlphaMode elegir_alpha(const std::vector<gpu::CompositeAlphaMode>& ofrecidos) {
  using A = gpu::CompositeAlphaMode;
  for (A preferido : {A::PreMultiplied, A::PostMultiplied, A::Inherit, A::Auto})
    for (A a : ofrecidos)
      if (a == preferido) return a;
  return ofrecidos.empty() ? A::Auto : ofrecidos.front();
}

}  // namespace

std::expected<RawSurface, HalError> RawSurface::from_surface(const Hal& hal, gpu::Surface superficie,
                                                            RawDisplayHandle display, RawWindowHandle window,
                                                            uint32_t width, uint32_t height) {
  const auto caps = superficie.get_capabilities(hal.adapter);
  const auto& info = hal.adapter.get_info();
  const auto formato = formato_de_swapchain(caps.formats, "layer");
  // Unlike WindowSurface::from_surface, there is no fallback to the first offered format.
  if (!formato)
    return std::unexpected(HalError::create_surface(
        fmt::format("la superficie no expone formatos (adapter {}/{}): el compositor no la soporta por {} WSI",
                    gpu::texto(info.backend), gpu::texto(info.device_type), gpu::texto(info.backend))));
  RawSurface r;
  r.config_.usage = gpu::TextureUsage::RENDER_ATTACHMENT;
  r.config_.format = *formato;
  // A zero side becomes 1, so a 0x0 request is configured as 1x1.
  r.config_.width = std::max(width, 1u);
  r.config_.height = std::max(height, 1u);
  r.config_.present_mode = choose_present_mode(caps.present_modes);
  r.config_.desired_maximum_frame_latency = 2;
  r.config_.alpha_mode = elegir_alpha(caps.alpha_modes);
  r.config_.view_formats = {};
  // Checked before anything is allocated: a surface the device cannot hold
  // is refused whole.
  if (auto e = sin_memoria_para(hal.device, r.config_, 0)) return std::unexpected(HalError::create_surface(*e));
  if (auto e = configure_checked(hal.device, superficie, r.config_)) return std::unexpected(HalError::create_surface(*e));
  for (auto& i : r.inter_) i = create_intermediate(hal.device, r.config_.width, r.config_.height);
  r.blitter_ = gpu::TextureBlitter(hal.device, r.config_.format);
  // The surface is moved in after the last step that can return an error; an earlier return
  // destroys it with the parameter.
  r.superficie_ = std::move(superficie);
  r.device_ = hal.device;
  // The instance and both handles are kept for recreate, which needs them to build another
  // surface. The native window must therefore outlive this object.
  r.instance_ = hal.instance;
  r.display_ = display;
  r.window_ = window;
  return r;
}

// Returns nullopt on success and the error text on failure. The new surface replaces the old one
// only once it is configured, so a failure leaves superficie_ as it was.
std::optional<std::string> RawSurface::recreate() {
  auto nueva = instance_.create_surface_unsafe({display_, window_});
  if (!nueva) return "create_surface_unsafe: " + nueva.error();
  if (auto e = configure_checked(device_, *nueva, config_)) return e;
  superficie_ = std::move(*nueva);
  return std::nullopt;
}

void RawSurface::resize(uint32_t width, uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  // Compared after the clamp, so a resize to 0x0 of a 1x1 surface does nothing.
  if (width == config_.width && height == config_.height) return;
  gpu::SurfaceConfiguration nueva = config_;
  nueva.width = width;
  nueva.height = height;
  // The old swap-chain images go before the new ones come, the old
  // intermediates only after the new ones are made.
  if (auto e = sin_memoria_para(device_, nueva, bytes_de_cadena(config_))) {
    aviso::escribir("tessuri-hal: no se pudo crear la textura intermedia {}x{} ({}); me quedo en {}x{}", width, height,
                    *e, config_.width, config_.height);
    return;
  }
  // Stored only after the memory check, so a refused resize leaves configuration, surface and
  // intermediates at the same old size.
  config_ = nueva;
  // If recreating fails as well, the failure is just logged: config_ holds the new size, and an
  // acquire that finds the surface Outdated or Lost applies it again.
  if (auto a = configure_checked(device_, superficie_, config_)) {
    if (auto b = recreate())
      aviso::escribir("tessuri-hal: configure en resize falló ({}); recrear también falló ({})", *a, *b);
    else
      aviso::escribir("tessuri-hal: surface RECREADA en resize (reconfigure falló: {})", *a);
  }
  // Done whether or not configuring worked, so the intermediates follow the size in config_.
  for (auto& i : inter_) i = create_intermediate(device_, width, height);
}

std::expected<Frame, SurfaceError> RawSurface::acquire() {
  if (simulate_device_loss_trip()) return std::unexpected(error(T::DeviceLost));
  using S = gpu::SurfaceStatus;
  auto t = superficie_.get_current_texture();
  switch (t.status) {
    case S::Good:
    case S::Suboptimal: break;
    case S::Timeout: return std::unexpected(error(T::Timeout));
    case S::Occluded: return std::unexpected(error(T::Occluded));
    case S::Validation: return std::unexpected(SurfaceError{T::Other, "Validation"});
    case S::Outdated:
    case S::Lost: {
      const std::string_view estado = gpu::texto(t.status);
      // Lets go of the failed acquisition before the surface is configured again. The status name
      // was taken first because this assignment resets t.status.
      t = {};
      if (auto a = configure_checked(device_, superficie_, config_)) {
        if (auto b = recreate()) {
          aviso::escribir("tessuri-hal: reconfigurar tras {} falló ({}); recrear también falló ({}) → DeviceLost",
                          estado, *a, *b);
          return std::unexpected(error(T::DeviceLost));
        }
        aviso::escribir("tessuri-hal: surface RECREADA tras {} (reconfigure falló: {})", estado, *a);
      }
      // A single new attempt after the repair, not a loop.
      t = superficie_.get_current_texture();
      if (t.status != S::Good && t.status != S::Suboptimal) return std::unexpected(error(T::DeviceLost));
      break;
    }
  }
  return armar_frame(std::move(t), inter_, config_);
}

void RawSurface::present(Frame frame, const Hal& hal) {
  // The copy must come first: presenting consumes the swap-chain texture.
  copiar_intermedia(hal, blitter_, frame, "tessuri-blit-raw");
  std::move(frame.surface_texture).present();
}

}  // namespace tessuri_hal
