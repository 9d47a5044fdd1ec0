#pragma once
// Enter, transition and exit animations of nodes with an animation key.
// The registry keeps what must survive between frames: one tween per key,
// the latest snapshot of nodes that may exit or change content, and the
// ghosts those snapshots become.
//
//   // after layout:
//   bool moving = anims.reconcile(montado, ahora);
//   anims.prepare_underlays(montado, ahora);
//   // after the main paint:
//   for (auto [i, fin, key] : anims.live_exit_nodes(montado, ahora)) {
//     auto foto = snapshot_subtree(montado, layout, ts, i, fin);
//     anims.store_live_exit_en(key, foto.scene, foto.pivot[0], foto.pivot[1], *montado.nodes[i].anim, ahora);
//   }
//   anims.replay_ghosts(escena, ahora, ancho, alto);
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "tessuri_compositor/render/claves.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/render/tween.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_hash/hash.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_compositor::render::anim {

using tween::Instante;
using EscenaCompartida = std::shared_ptr<const tessuri_raster::Scene>;

// The animated properties of a node: read as targets, overwritten with the
// value of the moment.
struct AnimValues {
  std::optional<Affine> transform{};
  std::optional<float> opacity{};
  double corner_radius = 0;
  std::optional<Color> fill{};
  bool operator==(const AnimValues&) const = default;
};

struct AnimEntry {
  AnimValues from{};
  AnimValues to{};
  Instante start{};
  Duracion duration{0};
  Easing easing = ease_out_cubic;

  // A missing transform or opacity counts as the identity or 1 against a
  // present one; a fill set or removed jumps to the target.
  AnimValues value(Instante now) const;
  bool done(Instante now) const { return tween::terminado(start, duration, now); }
};

// The latest snapshot of a present node that may later exit.
struct LiveExit {
  std::optional<Affine> exit_transform{};
  EscenaCompartida scene{};  // the painted subtree, absolute coordinates
  Instante taken_at{};
  Duracion duration{0};
  Easing easing = ease_out_cubic;
  std::array<float, 2> pivot{};
  bool underlay = false;
  bool no_fade = false;
};

// A snapshot being replayed as an exit.
struct Ghost {
  std::optional<Affine> exit_transform{};
  EscenaCompartida scene{};
  Instante start{};
  Duracion duration{0};
  Easing easing = ease_out_cubic;
  std::array<float, 2> pivot{};
  bool underlay = false;
  bool no_fade = false;

  // The exit transform scaled by the eased progress, about the pivot;
  // absent without an exit transform.
  std::optional<Affine> xf(Instante now) const;
  // 1 − eased progress; with `no_fade` 1 until done, then 0.
  float alpha(Instante now) const;
  bool done(Instante now) const { return tween::terminado(start, duration, now); }
};

// What live_exit_nodes names: (mounted index, subtree_end, key).
using NodoFoto = std::tuple<size_t, size_t, uint64_t>;

template <class V>
using MapaClave = std::unordered_map<uint64_t, V, tessuri_hash::MapHash<uint64_t>>;

class AnimRegistry {
 public:
  // Updates tweens, snapshots and ghosts and writes the animated values
  // into the nodes; true while a tween runs or a ghost remains. A key is
  // the first node's that carries it: a later node with the same key loses
  // its AnimSpec in the mount (it is drawn unanimated, and the later calls of
  // the frame pass it over), with one notice while the repetition lasts.
  bool reconcile(montaje::Mounted& mounted, Instante now);
  // Composes the ghost of each node whose content-change ghost is drawn
  // under it into the node's underlay slot.
  void prepare_underlays(montaje::Mounted& mounted, Instante now);
  // The nodes whose snapshot is due this frame, in preorder.
  std::vector<NodoFoto> live_exit_nodes(const montaje::Mounted& mounted, Instante now) const;
  // No snapshot yet, or one taken 120 ms ago or more.
  bool toca_refrescar(uint64_t key, Instante now) const;
  void store_live_exit_en(uint64_t key, EscenaCompartida scene, float pivot_x, float pivot_y, const AnimSpec& ajustes,
                          Instante now);
  void store_live_exit(uint64_t key, EscenaCompartida scene, float pivot_x, float pivot_y, const AnimSpec& ajustes) {
    store_live_exit_en(key, std::move(scene), pivot_x, pivot_y, ajustes, std::chrono::steady_clock::now());
  }
  // Draws every ghost not drawn through an underlay, clipped to the frame.
  void replay_ghosts(tessuri_raster::Scene& scene, Instante now, float width, float height) const;
  void clear_exits() {
    ghosts.clear();
    live_exits.clear();
  }

  std::vector<uint64_t> underlay_keys{};
  MapaClave<AnimEntry> entries{};
  MapaClave<LiveExit> live_exits{};
  MapaClave<Ghost> ghosts{};
  MapaClave<uint64_t> content_keys{};

 private:
  // This frame's key lists, recycled.
  std::vector<uint64_t> present_, tracked_, returning_;
  claves::ClavesUnicas claves_{"animación", "las demás se muestran sin animar"};
};

// A snapshot for `store_live_exit_en`: the nodes [start, end) painted into a
// fresh scene under the identity, without hover or drop state and without
// the node's own underlay; the pivot is the centre of its rectangle, or
// (0, 0) without one.
struct Instantanea {
  EscenaCompartida scene{};
  std::array<float, 2> pivot{};
};
Instantanea snapshot_subtree(montaje::Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                             tessuri_text::Typesetter& ts, size_t start, size_t end);

}  // namespace tessuri_compositor::render::anim
