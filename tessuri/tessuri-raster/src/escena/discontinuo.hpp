#pragma once
// Dashing: a path cut into its "on" pieces, each an open subpath, so the
// encoding carries dashes as plain geometry.
#include <span>
#include <vector>

#include "tessuri_raster/geometria.hpp"

namespace tessuri_raster {

// Appends to `out` the dashes of `entrada`. A pattern with a negative
// length or a zero total leaves the path solid (copied as it is). Dashing
// restarts at every subpath; odd patterns repeat twice.
void discontinuar(const std::vector<PathEl>& entrada, std::span<const double> patron, double offset,
                  std::vector<PathEl>& out);

}  // namespace tessuri_raster
