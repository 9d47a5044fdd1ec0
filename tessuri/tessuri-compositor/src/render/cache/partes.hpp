#pragma once
// What the cached painting asks of the hash: one pass that also tells an
// uncacheable subtree.
#include <optional>

#include "tessuri_compositor/render/cache.hpp"

namespace tessuri_compositor::render::cache {

// The boundary hash of [start, end), or nothing when the subtree is not
// cacheable.
std::optional<uint64_t> hash_si_cacheable(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                                          size_t start, size_t end, float ox, float oy);

}  // namespace tessuri_compositor::render::cache
