#pragma once
// Repaint-boundary suggestions: subtrees that are not boundaries yet but
// have painted exactly the same content for many frames in a row, watched
// by their place in the mounted list (start index, subtree end).
//
//   DetectorBoundaries d;                       // 16 nodes, 30 frames
//   for (auto& s : d.observar(montado, layout, hover_set, hover, false, 0))
//     std::puts(describir(s).c_str());
//
// Candidates follow the repaint cache's rules (outside nodes that open a
// layer, cacheable, no hover or drop target inside) and its hash; over-layer
// roots are never candidates, as they are not painted in the main scene.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"

namespace tessuri_compositor::sugerencia {

struct SugerenciaBoundary {
  std::optional<std::string> label{};  // the first text of the subtree, in preorder
  size_t start = 0;
  size_t nodes = 0;  // subtree end − start
  float x = 0, y = 0, width = 0, height = 0;  // the root's rectangle, or zeros
  uint32_t stable_frames = 0;
  bool operator==(const SugerenciaBoundary&) const = default;
};

class DetectorBoundaries {
 public:
  struct HashPar {
    size_t operator()(const std::pair<size_t, size_t>& p) const {
      return std::hash<size_t>{}(p.first * 0x9E3779B97F4A7C15ull ^ p.second);
    }
  };
  // (hash, stable frames) by (start, subtree end).
  using Mapa = std::unordered_map<std::pair<size_t, size_t>, std::pair<uint64_t, uint32_t>, HashPar>;

  DetectorBoundaries() = default;
  static DetectorBoundaries con(size_t min_nodes, uint32_t min_frames);

  void clear();
  // The suggestions of this frame, in preorder of their roots.
  std::vector<SugerenciaBoundary> observar(const render::montaje::Mounted& mounted,
                                           const tessuri_layout::ComputedLayout& layout, bool hover_set,
                                           size_t hover, bool drop_set, size_t drop);

  Mapa previous;
  Mapa current;
  size_t min_nodes = 16;
  uint32_t min_frames = 30;
};

// "  nodo {start} · {n} nodos · ({x},{y} {w}×{h}) · {frames} cuadros quieto",
// then " «label»" with the label's first 28 characters when it has one.
std::string describir(const SugerenciaBoundary& s);

}  // namespace tessuri_compositor::sugerencia
