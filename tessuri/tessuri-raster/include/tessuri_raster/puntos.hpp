#pragma once
// How many points each kind of path element carries.
#include "tessuri_raster/geometria.hpp"

namespace tessuri_raster {

constexpr int puntos_de(PathEl::Kind k) {
  switch (k) {
    case PathEl::Kind::MoveTo:
    case PathEl::Kind::LineTo: return 1;
    case PathEl::Kind::QuadTo: return 2;
    case PathEl::Kind::CurveTo: return 3;
    case PathEl::Kind::ClosePath: return 0;
  }
  return 0;
}

}  // namespace tessuri_raster
