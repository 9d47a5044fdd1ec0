#pragma once
// Where the nodes marked with a `measure_key` ended up: after every full
// frame their laid-out rectangles are published as one immutable snapshot,
// numbered, in a process-wide slot. Any thread may take the snapshot and
// keep it as long as it likes.
//
//   if (auto g = geometria()) if (auto r = g->rect(CLAVE)) ... r->x ...
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"

namespace tessuri_ui::geometria {

using tessuri_layout::Rect;

struct Medido {
  Rect rect;          // absolute, window pixels
  uint64_t clave = 0;  // the node's measure_key
  size_t indice = 0;   // in the mounted list
  bool operator==(const Medido&) const = default;
};

struct Geometria {
  std::vector<Medido> medidos;  // mounted preorder
  uint64_t cuadro = 0;          // publication number
  // The first measured node with the key.
  std::optional<Rect> rect(uint64_t clave) const;
};

struct Ranura {
  std::mutex m;
  std::shared_ptr<const Geometria> actual;
};
inline Ranura GEOMETRIA;
// Publications so far; 0 before the first.
inline std::atomic<uint64_t> CUADRO{0};

// After a full frame: the marked nodes with a layout entry; nothing is
// published while nothing has ever been measured.
void publicar_de(const std::vector<tessuri_compositor::render::montaje::MountedNode>& nodes,
                 const tessuri_layout::ComputedLayout& layout);
// Numbers the snapshot and makes it the current one.
void publicar_geometria(std::vector<Medido> medidos);
// The current snapshot; none before the first publication.
std::shared_ptr<const Geometria> geometria();

}  // namespace tessuri_ui::geometria
