#pragma once
// The retained mount: from one frame to the next the view tree usually has
// the same shape, so the layout nodes of the last mount are reused in
// preorder, restyled where the style changed and marked dirty only where
// the style or the measured text changed; the engine's caches stay valid
// for the rest. Any other shape clears the tree and mounts afresh.
//
//   std::optional<RetainedLayout> ret;      // kept between frames
//   std::optional<Mounted> anterior;         // last frame's mount
//   auto r = mount_incremental_reciclando(arbol, std::move(vista), std::move(ret),
//                                         std::move(anterior));
//   ret = std::move(r.retained);             // r.mounted is this frame's
//
// The previous `Mounted` lends its storage: the node list keeps its
// capacity, the two maps their buckets and seeds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"

namespace tessuri_compositor::render::retenido {

using montaje::Mounted;
using montaje::MountedNode;
using tessuri_layout::NodeId;

struct RetainedLayout {
  std::vector<NodeId> node_ids{};                          // layout node of each preorder position
  std::vector<size_t> child_counts{};                      // the shape: children of each view, preorder
  std::vector<std::optional<uint64_t>> measure_sigs{};     // of each mounted node
  std::vector<size_t> spare_child_counts{};                // emptied and refilled next frame
  std::vector<std::optional<uint64_t>> spare_measure_sigs{};
  std::vector<NodeId> child_stack{};                       // the mount's child stack
  NodeId root = 0;
};

struct MontajeRetenido {
  Mounted mounted;
  RetainedLayout retained;
  bool reused = false;  // whether the layout nodes were reused
};

MontajeRetenido mount_incremental_reciclando(tessuri_layout::LayoutTree& tree, AnyView view,
                                             std::optional<RetainedLayout> retained,
                                             std::optional<Mounted> previous);

// Appends the number of children of `view`, then of each descendant in
// preorder: the children the mount mounts, so a view with a memo node
// counts as childless and its own children are not visited.
void view_child_counts(const AnyView& view, std::vector<size_t>& out);

// 0 for a node without text measure (no text, or coloured runs); none for
// rich spans (such a node counts as changed every frame); else a fixed-seed
// hash of the inputs that decide the text's size, colour and decorations
// excluded.
std::optional<uint64_t> measure_sig_of(const MountedNode& node);

// Installs the new vectors; the old ones become the spare buffers.
void intercambiar_retenido(RetainedLayout& retained, std::vector<size_t>&& new_counts,
                           std::vector<std::optional<uint64_t>>&& new_sigs);

}  // namespace tessuri_compositor::render::retenido
