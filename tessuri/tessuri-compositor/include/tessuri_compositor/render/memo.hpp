#pragma once
// Memoised subtrees: a memo host mounts as a leaf sized by its own style;
// after layout its subtree is spliced in from an entry built in an earlier
// frame, rebuilt (builder called, laid out in the entry's own tree) only
// when the generation or the host's laid-out size changed.
//
//   std::vector<MemoItem> items;
//   take_memo_builders(vista, items);          // before mounting
//   Mounted m = mount(arbol, std::move(vista));
//   auto capa = arbol.compute_with_measure_reciclando(m.root, w, h, medir, {});
//   splice_memos(*capa, m, items, registro, ts);
//
// Spliced nodes carry substitute layout ids counting down from the largest
// u64, so they never meet the frame tree's ids and need no layout nodes.
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tessuri_compositor/render/claves.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_hash/hash.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_compositor::render::memo {

using montaje::Mounted;
using montaje::MountedNode;

struct MemoItem {
  uint64_t key = 0;
  uint64_t generation = 0;
  MemoBuilder builder{};
  tessuri_layout::motor::Estilo style{};  // the host's
};

struct MemoEntry {
  tessuri_layout::LayoutTree tree{};        // recycled on rebuild
  std::vector<MountedNode> nodes{};         // node 0 is the wrapper standing for the host
  std::vector<tessuri_layout::Rect> rects{};  // relative to the wrapper's origin, by node
  uint64_t generation = 0;
  std::pair<float, float> size{};           // the host size it was built for
};

struct MemoRegistry {
  std::unordered_map<uint64_t, MemoEntry, tessuri_hash::MapHash<uint64_t>> entries{};
  std::unordered_set<uint64_t, tessuri_hash::MapHash<uint64_t>> seen{};  // keys of this frame
  // A key held by two hosts in one frame belongs to the first.
  claves::ClavesUnicas claves{"memo", "las demás se construyen en cada cuadro sin memo"};
};

// Moves every present memo builder out of the tree (preorder), leaving its
// node without builder, and appends one item per builder.
void take_memo_builders(AnyView& view, std::vector<MemoItem>& out);

// Splices the items' subtrees after their hosts in `mounted` and their
// rectangles into `computed`, and forgets the keys this frame did not hold.
// The items come in the preorder of their hosts (as take_memo_builders
// gives them). A host missing from the mount or the layout is skipped; its
// key stays. A key already met in the frame is not memoised: that host's
// subtree is built and laid out anew each frame, with one notice on
// standard error while the repetition lasts.
// The subtrees are measured with their own text inputs through `ts`.
// Ends the program with "layout memo" when a subtree cannot be laid out.
void splice_memos(tessuri_layout::ComputedLayout& computed, Mounted& mounted, std::span<const MemoItem> items,
                  MemoRegistry& registry, tessuri_text::Typesetter& ts);

}  // namespace tessuri_compositor::render::memo
