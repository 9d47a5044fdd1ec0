#pragma once
// Platform surfaces: what a window system offers to present into.
//
// `Surface` is the API object an instance makes for a window (or for raw
// handles). It checks configurations against the capabilities, keeps the
// swap-chain textures (reused frame after frame: acquiring allocates nothing)
// and hands the presented texels to its `SuperficiePlataforma`, the window
// system's side (SDL, X11, or the scripted fake of superficie_guionada.hpp).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessuri_hal/gpu/dispositivo.hpp"
#include "tessuri_hal/gpu/programa.hpp"
#include "tessuri_hal/gpu/recursos.hpp"
#include "tessuri_hal/gpu/tipos.hpp"
#include "tessuri_hal/zona.hpp"

namespace tessuri_hal::gpu {

class Adapter;

namespace detalle {
struct SurfaceImpl;
}

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;
  std::vector<PresentMode> present_modes;
  std::vector<CompositeAlphaMode> alpha_modes;
  uint32_t usages = TextureUsage::RENDER_ATTACHMENT;
  // The largest swap chain the window system takes (not the device's limit).
  Extent3d max_extent{16384, 16384, 1};
  bool operator==(const SurfaceCapabilities&) const = default;
};

struct SurfaceConfiguration {
  uint32_t usage = TextureUsage::RENDER_ATTACHMENT;
  TextureFormat format = TextureFormat::Bgra8Unorm;
  uint32_t width = 1;
  uint32_t height = 1;
  PresentMode present_mode = PresentMode::Fifo;
  uint32_t desired_maximum_frame_latency = 2;
  CompositeAlphaMode alpha_mode = CompositeAlphaMode::Opaque;
  std::vector<TextureFormat> view_formats;
  bool operator==(const SurfaceConfiguration&) const = default;
};

// What asking for the current texture gave.
enum class SurfaceStatus : uint8_t { Good, Suboptimal, Timeout, Occluded, Outdated, Lost, Validation };
std::string_view texto(SurfaceStatus s);  // the enumerator's name

// The window system's side of a surface.
class SuperficiePlataforma {
 public:
  virtual ~SuperficiePlataforma() = default;
  // What the window system offers; the Surface adds what the adapter allows.
  virtual SurfaceCapabilities capacidades(const AdapterInfo& adaptador) const = 0;
  // Takes a checked configuration; a failure's text becomes a validation error.
  virtual std::optional<std::string> configurar(const SurfaceConfiguration& config) = 0;
  // Whether a texture can be handed out now (Good or Suboptimal), or why not.
  virtual SurfaceStatus adquirir() = 0;
  // Shows the texels (the configured size and format).
  virtual void presentar(const Texeles& texeles) = 0;
  // Whether the window still shows the last texels presented, whole, so
  // that only a zone of the next ones need be shown (and hold the new
  // pixels): none can tell, by default.
  virtual bool presenta_zonas() const { return false; }
  // Shows `zona` of the texels over what the window shows; asked for only
  // right after `presenta_zonas` said yes.
  virtual void presentar_zona(const Texeles& texeles, Zona zona) {
    (void)zona;
    presentar(texeles);
  }
};

struct SurfaceTexture {
  Texture texture;  // absent unless the status is Good or Suboptimal
  SurfaceStatus status = SurfaceStatus::Validation;
  std::shared_ptr<detalle::SurfaceImpl> origen;  // the surface it came from
  bool suboptimal() const { return status == SurfaceStatus::Suboptimal; }
  // Presents on the surface it came from, which it keeps alive.
  void present() &&;
  // Only `zona` of it, over the last present (see Surface::presenta_zonas).
  void present_zona(Zona zona) &&;
};

class Surface {
 public:
  Surface() = default;
  explicit Surface(std::shared_ptr<detalle::SurfaceImpl> impl) : impl_(std::move(impl)) {}

  // Empty lists for an adapter that cannot present.
  SurfaceCapabilities get_capabilities(const Adapter& adaptador) const;
  // A configuration the capabilities do not allow, one for a device of
  // another instance, or one that the platform refuses, is a validation
  // error on the device.
  void configure(const Device& device, const SurfaceConfiguration& config) const;
  // Validation when not configured.
  SurfaceTexture get_current_texture() const;
  void present(SurfaceTexture textura) const;
  // Whether the platform can show a zone of the next texture over the last
  // one it presented; only then may present_zona follow, with the texture
  // holding the new pixels in that zone at least.
  bool presenta_zonas() const;
  void present_zona(SurfaceTexture textura, Zona zona) const;

  const std::shared_ptr<SuperficiePlataforma>& plataforma() const;
  const std::shared_ptr<detalle::SurfaceImpl>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<detalle::SurfaceImpl> impl_;
};

}  // namespace tessuri_hal::gpu
