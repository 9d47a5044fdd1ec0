/*
 * Keeps a square, one-byte-per-texel atlas in a GPU texture and refreshes it from a CPU array.
 * create builds the texture, its view and the bind group that exposes it with a sampler; subir
 * then uploads just the changed rectangle, reading rows of side_ bytes.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "tessuri_raster/gpu_atlas.hpp"

namespace tessuri_raster::gpu_atlas {

using namespace tessuri_hal::gpu;

AtlasTextura AtlasTextura::create(const Device& device, const BindGroupLayout& layout, const Sampler& sampler,
                                  uint32_t side) {
  AtlasTextura a;
  a.side_ = side == 0 ? 1 : side;
  TextureDescriptor d;
  d.label = "tessuri-raster-gpu-atlas";
  d.size = {a.side_, a.side_, 1};
  d.mip_level_count = 1;
  d.sample_count = 1;
  d.dimension = TextureDimension::D2;
  d.format = TextureFormat::R8Unorm;
  d.usage = TextureUsage::COPY_DST | TextureUsage::TEXTURE_BINDING;
  a.texture_ = device.create_texture(d);
  a.view_ = a.texture_.create_view();
  a.bind_group_ = device.create_bind_group({"tessuri-raster-gpu-atlas-bg", layout, {{0, a.view_}, {1, sampler}}});
  return a;
}

void AtlasTextura::subir(const Queue& queue, std::span<const uint8_t> atlas, const RectanguloSucio& r) const {
  if (r.width == 0 || r.height == 0) return;
  // Must precede the unsigned subtractions, which would wrap. With side 256, x = 250 and width 10,
  // 6 columns remain.
  if (r.x >= side_ || r.y >= side_) return;
  const uint32_t columnas = std::min(side_ - r.x, r.width);
  const uint32_t filas = std::min(side_ - r.y, r.height);
  // The last byte the clipped rows reach must lie inside the array.
  const uint64_t alcance = (uint64_t{r.y} + filas - 1) * side_ + r.x + columnas;
  // An array too short leaves the texture as it was, with no error reported.
  if (atlas.size() < alcance) return;
  // The queue stages only the rectangle's rows, packed, straight from the atlas.
  const ImageDataLayout filas_del_atlas{uint64_t{r.y} * side_ + r.x, side_, filas};
  queue.write_texture({texture_, {r.x, r.y, 0}}, std::as_bytes(atlas), filas_del_atlas, {columnas, filas, 1});
}

}  // namespace tessuri_raster::gpu_atlas
