#include "tessuri_raster/huella.hpp"

#include <cstring>

namespace tessuri_raster::huella {

using hash::FixedHasher;

std::optional<uint64_t> huella_escena(const Scene& scene) {
  const Encoding& e = scene.encoding();
  FixedHasher h;
  h.write_u64(e.path_tags.size());
  for (uint8_t t : e.path_tags) h.write_u64(t);
  h.write_u64(e.path_data.size());
  for (uint32_t w : e.path_data) h.write_u64(w);
  h.write_u64(e.draw_tags.size());
  for (uint32_t w : e.draw_tags) h.write_u64(w);
  h.write_u64(e.draw_data.size());
  for (uint32_t w : e.draw_data) h.write_u64(w);
  h.write_u64(e.transforms.size());
  for (const Transform& t : e.transforms) hash_transform(t, h);
  h.write_u64(e.styles.size());
  for (const EncodedStyle& s : e.styles) {
    h.write_u64(s.flags_and_miter_limit);
    h.write_u64(s.line_width);
  }
  hash_resources(e.resources, h);
  for (uint32_t c : {e.n_paths, e.n_path_segments, e.n_clips, e.n_open_clips, e.flags}) h.write_u64(c);
  return h.finish();
}

std::array<std::pair<std::string_view, uint64_t>, 6> huella_por_tramo(const Scene& scene) {
  const Encoding& e = scene.encoding();
  auto de = [](const auto& stream) {
    FixedHasher h;
    for (auto v : stream) h.write_u64(v);
    return h.finish();
  };
  FixedHasher ht;
  for (const Transform& t : e.transforms) hash_transform(t, ht);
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
  if (!d.empty()) std::memcpy(out.data(), d.data(), d.size() * sizeof(float));
  return out;
}

}  // namespace tessuri_raster::huella
