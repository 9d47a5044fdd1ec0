/*
 * Hashes a scene's encoding, as one value or stream by stream, and copies its path data out as
 * floats. The whole-scene hash feeds one hasher in a fixed order, so reordering the writes changes
 * the result.
 */
#include "tessuri_raster/huella.hpp"

#include <cstring>

namespace tessuri_raster::huella {

using tessuri_hash::FixedHasher;

std::optional<uint64_t> huella_escena(const Scene& scene) {
  const Encoding& e = scene.encoding();
  FixedHasher h;
  auto lista = [&](const auto& v) {
    // The length goes first so that neighbouring streams cannot blend: [1, 2] [3] and [1] [2, 3]
    // hash different input.
    h.write_u64(v.size());
    h.write_each(v.data(), v.size());
  };
  lista(e.path_tags);
  lista(e.path_data);
  lista(e.draw_tags);
  lista(e.draw_data);
  // Transforms and styles are plain runs of 32-bit words in memory order.
  static_assert(sizeof(Transform) == 24 && sizeof(EncodedStyle) == 8);
  h.write_u64(e.transforms.size());
  h.write_each(reinterpret_cast<const uint32_t*>(e.transforms.data()), e.transforms.size() * 6);
  h.write_u64(e.styles.size());
  h.write_each(reinterpret_cast<const uint32_t*>(e.styles.data()), e.styles.size() * 2);
  hash_resources(e.resources, h);
  for (uint32_t c : {e.n_paths, e.n_path_segments, e.n_clips, e.n_open_clips, e.flags}) h.write_u64(c);
  return h.finish();
}

// Styles and the path counters are left out, so two scenes may agree on all six values and still
// differ in huella_escena.
std::array<std::pair<std::string_view, uint64_t>, 6> huella_por_tramo(const Scene& scene) {
  const Encoding& e = scene.encoding();
  auto de = [](const auto& stream) {
    FixedHasher h;
    h.write_each(stream.data(), stream.size());
    return h.finish();
  };
  FixedHasher ht;
  ht.write_each(reinterpret_cast<const uint32_t*>(e.transforms.data()), e.transforms.size() * 6);
  FixedHasher hr;
  hash_resources(e.resources, hr);
  return {{{"path_tags", de(e.path_tags)},
           {"path_data", de(e.path_data)},
           {"draw_tags", de(e.draw_tags)},
           {"draw_data", de(e.draw_data)},
           {"transforms", ht.finish()},
           {"resources", hr.finish()}}};
}

std::vector<float> coords_de_paths(const Scene& scene) {
  const auto& d = scene.encoding().path_data;
  std::vector<float> out(d.size());
  // Copies bits without converting numbers. The guard avoids passing memcpy a null pointer from an
  // empty vector.
  if (!d.empty()) std::memcpy(out.data(), d.data(), d.size() * sizeof(float));
  return out;
}

}  // namespace tessuri_raster::huella
