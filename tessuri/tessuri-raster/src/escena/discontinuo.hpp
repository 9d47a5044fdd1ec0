#pragma once
// Dashing: a path cut into its "on" pieces, each an open subpath, so the
// encoding carries dashes as plain geometry.
#include <span>
#include <vector>

#include "tessuri_raster/geometria.hpp"

namespace tessuri_raster {

// Appends to `out` the dashes of `entrada`. A pattern with a negative
// length or a zero total leaves the path solid (copied as it is). Dashing
// restarts at every subpath; odd patterns repeat twice. Subpaths with a
// non-finite point are dropped. Only the dashes that `a_escena` brings
// into `limites` (scene coordinates) are emitted: the pattern runs on over
// the pieces outside without cutting them, so a path far longer than any
// target costs no more than the part that can show.
void discontinuar(const std::vector<PathEl>& entrada, std::span<const double> patron, double offset,
                  const Affine& a_escena, const Rect& limites, std::vector<PathEl>& out);

}  // namespace tessuri_raster
