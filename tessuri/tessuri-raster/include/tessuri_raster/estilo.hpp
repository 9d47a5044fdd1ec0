#pragma once
// How a shape is painted: filled under a fill rule, or stroked.
#include <cstdint>
#include <variant>
#include <vector>

namespace tessuri_raster {

enum class Fill : uint8_t { NonZero = 0, EvenOdd = 1 };
enum class Join : uint8_t { Bevel = 0, Miter = 1, Round = 2 };
enum class Cap : uint8_t { Butt = 0, Square = 1, Round = 2 };

struct Stroke {
  double width = 1.0;
  Join join = Join::Round;
  double miter_limit = 4.0;
  Cap start_cap = Cap::Round;
  Cap end_cap = Cap::Round;
  // Alternating on and off lengths; empty for a solid stroke.
  std::vector<double> dash_pattern;
  double dash_offset = 0.0;
  bool operator==(const Stroke&) const = default;
};

using Style = std::variant<Fill, Stroke>;

}  // namespace tessuri_raster
