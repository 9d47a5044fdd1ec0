#pragma once
// Node style of the flexbox and grid engine. A default `Estilo` is a
// `display:flex; box-sizing:border-box` element with every other property at
// its CSS initial value. Sizes are border-box; lengths are pixels.
#include <cstdint>
#include <optional>
#include <vector>

namespace tessuri_layout::motor {

template <class T>
struct Size {
  T width{};
  T height{};
  bool operator==(const Size&) const = default;
};

template <class T>
struct Point {
  T x{};
  T y{};
  bool operator==(const Point&) const = default;
};

template <class T>
struct Lados {
  T left{};
  T right{};
  T top{};
  T bottom{};
  bool operator==(const Lados&) const = default;
};

// A length, a percentage of the reference size, or auto. Percentages are
// fractions: 0.5 is 50 %. Where auto has no meaning (padding, border, gap)
// it counts as zero.
struct Dimension {
  enum class Tipo : uint8_t { Auto, Length, Percent };
  Tipo tipo = Tipo::Auto;
  float valor = 0;

  static constexpr Dimension automatica() { return {}; }
  static constexpr Dimension length(float v) { return {Tipo::Length, v}; }
  static constexpr Dimension percent(float f) { return {Tipo::Percent, f}; }
  constexpr bool es_auto() const { return tipo == Tipo::Auto; }
  // The value in pixels, or none for auto and for a percentage of an
  // indefinite reference.
  constexpr std::optional<float> resolver(std::optional<float> referencia) const {
    switch (tipo) {
      case Tipo::Length: return valor;
      case Tipo::Percent:
        if (referencia) return valor * *referencia;
        return std::nullopt;
      case Tipo::Auto: return std::nullopt;
    }
    return std::nullopt;
  }
  constexpr float resolver_o_cero(std::optional<float> referencia) const {
    return resolver(referencia).value_or(0.0f);
  }
  bool operator==(const Dimension&) const = default;
};

inline constexpr Dimension length(float v) { return Dimension::length(v); }
inline constexpr Dimension percent(float f) { return Dimension::percent(f); }
inline constexpr Dimension automatica() { return Dimension::automatica(); }

enum class Display : uint8_t { Flex, Grid, None };
enum class Position : uint8_t { Relative, Absolute };
enum class FlexDirection : uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : uint8_t { NoWrap, Wrap, WrapReverse };

// align-items, align-self, justify-items, justify-self. Absent is `normal`
// (stretch) for the -items properties and `auto` (the container's -items)
// for the -self properties.
enum class AlignItems : uint8_t { Start, End, FlexStart, FlexEnd, Center, Stretch };

// align-content, justify-content. Absent is `normal`: stretch for
// align-content, flex-start for a flex container's justify-content and
// stretch for a grid's.
enum class AlignContent : uint8_t {
  Start, End, FlexStart, FlexEnd, Center, Stretch, SpaceBetween, SpaceEvenly, SpaceAround
};

// Track sizing functions: a minimum (length, percent, auto) and a maximum
// (length, percent, auto, fr). A plain length is minmax(l, l); `1fr` is
// minmax(auto, 1fr).
struct MinTrack {
  enum class Tipo : uint8_t { Auto, Length, Percent };
  Tipo tipo = Tipo::Auto;
  float valor = 0;
  bool operator==(const MinTrack&) const = default;
};
struct MaxTrack {
  enum class Tipo : uint8_t { Auto, Length, Percent, Fr };
  Tipo tipo = Tipo::Auto;
  float valor = 0;
  bool operator==(const MaxTrack&) const = default;
};
struct Track {
  MinTrack min;
  MaxTrack max;
  bool operator==(const Track&) const = default;
};

inline constexpr Track track_length(float v) {
  return {{MinTrack::Tipo::Length, v}, {MaxTrack::Tipo::Length, v}};
}
inline constexpr Track track_percent(float f) {
  return {{MinTrack::Tipo::Percent, f}, {MaxTrack::Tipo::Percent, f}};
}
inline constexpr Track track_auto() { return {}; }
inline constexpr Track track_fr(float f) { return {{}, {MaxTrack::Tipo::Fr, f}}; }
inline constexpr Track minmax(MinTrack min, MaxTrack max) { return {min, max}; }

// One end of a grid item's placement: auto, a line number (1 is the first
// line, -1 the last line of the explicit grid), or a span.
struct GridLine {
  enum class Tipo : uint8_t { Auto, Line, Span };
  Tipo tipo = Tipo::Auto;
  int16_t valor = 0;
  bool operator==(const GridLine&) const = default;
};
inline constexpr GridLine linea(int16_t n) { return {GridLine::Tipo::Line, n}; }
inline constexpr GridLine span(int16_t n) { return {GridLine::Tipo::Span, n}; }

struct GridPlacement {
  GridLine start;
  GridLine end;
  bool operator==(const GridPlacement&) const = default;
};

struct Estilo {
  Display display = Display::Flex;
  Position position = Position::Relative;
  Lados<Dimension> inset;  // auto on every side
  Size<Dimension> size;
  Size<Dimension> min_size;
  Size<Dimension> max_size;
  Lados<Dimension> margin{length(0), length(0), length(0), length(0)};
  Lados<Dimension> padding{length(0), length(0), length(0), length(0)};
  Lados<Dimension> border{length(0), length(0), length(0), length(0)};
  Size<Dimension> gap{length(0), length(0)};  // width: column gap, height: row gap

  FlexDirection flex_direction = FlexDirection::Row;
  FlexWrap flex_wrap = FlexWrap::NoWrap;
  float flex_grow = 0;
  float flex_shrink = 1;
  Dimension flex_basis;  // auto

  std::optional<AlignItems> align_items;
  std::optional<AlignItems> align_self;
  std::optional<AlignContent> align_content;
  std::optional<AlignContent> justify_content;
  std::optional<AlignItems> justify_items;
  std::optional<AlignItems> justify_self;

  std::vector<Track> grid_template_rows;
  std::vector<Track> grid_template_columns;
  std::vector<Track> grid_auto_rows;     // empty: auto
  std::vector<Track> grid_auto_columns;  // empty: auto
  GridPlacement grid_row;
  GridPlacement grid_column;

  bool operator==(const Estilo&) const = default;
};

}  // namespace tessuri_layout::motor
