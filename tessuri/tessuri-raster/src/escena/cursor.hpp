#pragma once
// Where a reader of an encoded scene stands in its path tags, and the
// transform and style those tags have stepped to. The replay and the change
// summary both read a path through it, so an object is keyed under the very
// transform and style the replay draws it with.
//
//   CursorDeTrazado c;
//   while (auto tag = c.siguiente(enc)) { ... c.actual, c.style ... }
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tessuri_raster/codificacion.hpp"

namespace tessuri_raster {

struct CursorDeTrazado {
  std::size_t pt = 0, ti = 0, si = 0;  // next path tag, transform, style
  Affine actual{};                     // the transform stream's current transform
  EncodedStyle style{};                // the style stream's current style

  // The current path's next segment tag, after taking the transforms and
  // styles before it as current; none at the path's end tag or the stream's.
  std::optional<uint8_t> siguiente(const Encoding& e) {
    while (pt < e.path_tags.size()) {
      const uint8_t tag = e.path_tags[pt++];
      if (tag == path_tag::PATH) return std::nullopt;
      if (tag == path_tag::TRANSFORM) {
        if (ti < e.transforms.size()) actual = e.transforms[ti++].to_affine();
        continue;
      }
      if (tag == path_tag::STYLE) {
        if (si < e.styles.size()) style = e.styles[si++];
        continue;
      }
      return tag;
    }
    return std::nullopt;
  }
};

}  // namespace tessuri_raster
