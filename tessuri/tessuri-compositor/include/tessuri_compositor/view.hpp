#pragma once
// The application's description of one screen: a tree of views built by
// value with chained builders.
//
//   View<Msg> boton = View<Msg>()
//       .style(estilo)
//       .fill(Color::from_rgba8(0x20, 0x40, 0x80))
//       .text("Abrir", 14, blanco)
//       .on_click(Msg::Abrir);
//
// `View<Msg>` is only the typed face: its builders take `Msg` values and
// handlers returning `std::optional<Msg>`, and box them as `AnyMsg` into one
// untyped record, `AnyView`, that the mount and every later walk read.
// Frequent properties are inline; the rest live in `ViewRare`, made on
// first use by `raro()`.
#include <algorithm>
#include <array>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessuri_compositor/any_msg.hpp"
#include "tessuri_compositor/gesture_phase.hpp"
#include "tessuri_compositor/pintura.hpp"
#include "tessuri_compositor/semantics.hpp"
#include "tessuri_layout/motor/estilo.hpp"
#include "tessuri_raster/geometria.hpp"
#include "tessuri_raster/pincel.hpp"
#include "tessuri_text/rico.hpp"
#include "tessuri_wire_escena/accesible.hpp"

namespace tessuri_raster {
class Scene;
}
namespace tessuri_text {
class Typesetter;
}
namespace tessuri_hal::gpu {
class Device;
class Queue;
class CommandEncoder;
class TextureView;
}  // namespace tessuri_hal::gpu

namespace tessuri_compositor {

struct AnyView;

using Affine = tessuri_raster::Affine;
using Duracion = std::chrono::nanoseconds;
// Maps linear progress in [0, 1] to eased progress.
using Easing = float (*)(float);
// Input outside [0, 1] (an overshooting caller) is taken at the nearest end,
// so the eased value never leaves [0, 1] either.
inline float ease_out_cubic(float t) {
  float u = 1.0f - std::clamp(t, 0.0f, 1.0f);
  return 1.0f - u * u * u;
}

// A handler: a shared callback the UI thread may call any number of times.
template <class Sig>
using Handler = std::shared_ptr<const std::function<Sig>>;
// A message slot: the message an event sends, if any.
using MsgSlot = std::optional<AnyMsg>;

// Phase of a drag: 0 while moving (with the deltas), 1 at the end.
enum class DragPhase : uint8_t { Move = 0, End = 1 };

// What a rest-aware scroll handler gives back: its message and the part of
// the delta it did not use, which goes on along the scroll chain.
template <class M>
struct ScrollRest {
  std::optional<M> msg{};
  float rest_x = 0;
  float rest_y = 0;
};

using Painter = Handler<void(tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect)>;
using GpuPainter =
    Handler<void(tessuri_hal::gpu::Device&, tessuri_hal::gpu::Queue&, tessuri_hal::gpu::CommandEncoder&,
                 const tessuri_hal::gpu::TextureView&, PaintRect, std::pair<uint32_t, uint32_t>)>;
// (x, y, width, height): local point and node size, or a screen rectangle.
using PointHandler = Handler<std::optional<AnyMsg>(float, float, float, float)>;
// (phase, dx, dy).
using DragHandler = Handler<std::optional<AnyMsg>(DragPhase, float, float)>;
// (phase, dx, dy, grab x, grab y) or (phase, dx, dy, vx, vy).
using DragExtHandler = Handler<std::optional<AnyMsg>(DragPhase, float, float, float, float)>;
using DropHandler = Handler<std::optional<AnyMsg>(uint64_t)>;
using ScrollHandler = Handler<std::optional<AnyMsg>(float, float)>;
using ScrollRestHandler = Handler<ScrollRest<AnyMsg>(float, float)>;
// (phase, scale factor or angle in radians, local x, local y).
using GestureHandler = Handler<std::optional<AnyMsg>(GesturePhase, float, float, float)>;
using LayoutBuilder = Handler<AnyView(float, float)>;
using MemoBuilder = Handler<AnyView()>;
using A11yScrollHandler = Handler<std::optional<AnyMsg>(uint32_t)>;

// A node's cursor, named for the CSS keyword of the same name, and kept as
// its byte (`uint8_t cursor`); CURSOR_NONE sets none.
enum Cursor : uint8_t {
  CURSOR_DEFAULT = 0,
  CURSOR_POINTER = 1,
  CURSOR_TEXT = 2,
  CURSOR_CROSSHAIR = 3,
  CURSOR_MOVE = 4,
  CURSOR_GRAB = 5,
  CURSOR_GRABBING = 6,
  CURSOR_NOT_ALLOWED = 7,
  CURSOR_COPY = 8,
  CURSOR_NO_DROP = 9,
  CURSOR_WAIT = 10,
  CURSOR_PROGRESS = 11,
  CURSOR_HELP = 12,
  CURSOR_COL_RESIZE = 13,
  CURSOR_ROW_RESIZE = 14,
  CURSOR_EW_RESIZE = 15,
  CURSOR_NS_RESIZE = 16,
  CURSOR_NESW_RESIZE = 17,
  CURSOR_NWSE_RESIZE = 18,
  CURSOR_ZOOM_IN = 19,
  CURSOR_ZOOM_OUT = 20,
  CURSOR_NONE = 21,
};

// The text inputs the layout's measure takes: every field that can change
// a text's size, and the two decorations, which change none but go with
// them because the measure shapes the very layout painting reuses.
struct TextMeasure {
  std::string text{};
  float size = 0;
  uint8_t alignment = 1;  // 0 start, 1 centre (also vertically), 2 end, 3 justified
  bool italic = false;
  std::optional<std::string> family{};  // "Liberation Mono" selects the monospace stack
  float weight = 400;
  float line_height = 1.2f;  // a factor of the size
  std::optional<uint32_t> max_lines{};
  bool ellipsis = false;
  bool underline = false;
  bool strikethrough = false;
  std::optional<std::vector<tessuri_text::TextSpan>> spans{};
  float letter_spacing = 0;
  float word_spacing = 0;
  bool no_wrap = false;
  bool break_anywhere = false;
  std::string font_features{};
  std::string font_variations{};
  float font_width = 100;  // percent
  bool operator==(const TextMeasure&) const = default;
};

// Calls `f(field, changes_size)` on every field of `m`, in order;
// `changes_size` is false for the decorations. What hashes a measure or
// tests one walks it here: the binding names every field, so a field added
// to TextMeasure and not here does not compile.
template <class M, class F>
  requires std::same_as<std::remove_const_t<M>, TextMeasure>
void recorrer_medida(M& m, F&& f) {
  auto& [text, size, alignment, italic, family, weight, line_height, max_lines, ellipsis, underline, strikethrough,
         spans, letter_spacing, word_spacing, no_wrap, break_anywhere, font_features, font_variations, font_width] =
      m;
  f(text, true);
  f(size, true);
  f(alignment, true);
  f(italic, true);
  f(family, true);
  f(weight, true);
  f(line_height, true);
  f(max_lines, true);
  f(ellipsis, true);
  f(underline, false);
  f(strikethrough, false);
  f(spans, true);
  f(letter_spacing, true);
  f(word_spacing, true);
  f(no_wrap, true);
  f(break_anywhere, true);
  f(font_features, true);
  f(font_variations, true);
  f(font_width, true);
}

// A text: its measure, and what only its painting reads.
struct TextSpec : TextMeasure {
  Color colour{};
  // Coloured runs: such a text is laid out with them and has no measure.
  std::optional<std::vector<tessuri_text::BrushedRun>> runs{};
  bool operator==(const TextSpec&) const = default;
};

struct Shadow {
  Color color{};
  double blur = 0;
  double offset_x = 0;
  double offset_y = 0;
  double spread = 0;
  bool operator==(const Shadow&) const = default;
};

struct Border {
  Color color{};
  double width = 0;
  bool operator==(const Border&) const = default;
};

// Centre coordinates as (pixels, percent of the box side); radii as
// (pixels, % of width, % of height, % of the normalised diagonal, mode).
struct ClipEllipse {
  std::array<float, 2> cx{};
  std::array<float, 2> cy{};
  std::array<float, 5> rx{};
  std::array<float, 5> ry{};
  bool operator==(const ClipEllipse&) const = default;
};

struct ClipPoint {
  float x_px = 0;
  float x_pct = 0;
  float y_px = 0;
  float y_pct = 0;
  bool operator==(const ClipPoint&) const = default;
};

struct Sticky {
  std::optional<float> top{};
  std::optional<float> right{};
  std::optional<float> bottom{};
  std::optional<float> left{};
  bool operator==(const Sticky&) const = default;
};

struct AnimSpec {
  std::optional<Affine> enter_transform{};
  std::optional<uint64_t> content_key{};
  std::optional<Affine> exit_transform{};
  Duracion duration{0};
  Easing easing = ease_out_cubic;
  uint64_t key = 0;
  bool enter = false;
  bool exit = false;
  bool fade_in = false;
  bool underlay = false;
  bool no_fade = false;
  bool operator==(const AnimSpec&) const = default;
};

// Size animation and hero: no duration means none.
struct SizeAnimSpec {
  uint64_t key = 0;
  Easing easing = ease_out_cubic;
  std::optional<Duracion> duration{};
  bool operator==(const SizeAnimSpec&) const = default;
};
struct HeroSpec {
  uint64_t key = 0;
  Easing easing = ease_out_cubic;
  std::optional<Duracion> duration{};
  bool operator==(const HeroSpec&) const = default;
};
struct RippleSpec {
  Color color{};
  uint64_t key = 0;
  std::optional<Duracion> duration{};
  bool operator==(const RippleSpec&) const = default;
};

// Origin = node origin + offset + fraction × size.
struct TransformOrigin {
  double offset_x = 0;
  double offset_y = 0;
  double fraction_x = 0.5;
  double fraction_y = 0.5;
  bool operator==(const TransformOrigin&) const = default;
};

struct IntrinsicSize {
  float width = 0;
  float height = 0;
  bool operator==(const IntrinsicSize&) const = default;
};

// Drag data shared by the view, its mounted node and the active drag.
struct CargaArrastre {
  std::string label{};               // shown by the drag ghost
  std::vector<std::string> files{};  // handed to the desktop on a drag-out
  uint64_t count = 0;              // a badge from 2 on
  bool operator==(const CargaArrastre&) const = default;
};

struct MemoNode {
  uint64_t key = 0;
  uint64_t generation = 0;
  MemoBuilder builder{};
};

using Mask = std::pair<tessuri_raster::Image, MaskCompose>;

// The properties few views carry, as the mounted node keeps them: the
// mount moves them from a view's rare part into its node whole. "Local" is
// relative to the node's laid-out origin; "size" is its laid-out width and
// height.
struct CamposRaros {
  std::optional<std::array<double, 4>> corner_radii{};  // tl, tr, br, bl
  std::optional<Shadow> shadow{};
  std::optional<tessuri_raster::Gradient> gradient{};
  std::optional<Border> border{};
  std::optional<tessuri_raster::Image> image{};
  std::optional<tessuri_raster::Image> mask_image{};
  std::optional<MaskPlacement> mask_placement{};
  std::vector<Mask> masks{};
  GpuPainter gpu_painter{};
  Painter over_painter{};
  PointHandler on_click_at;      // (local x, local y, width, height)
  PointHandler on_click_screen;  // (left, top, width, height)
  MsgSlot on_right_click{};
  PointHandler on_right_click_at;      // (local x, local y, width, height)
  PointHandler on_right_click_screen;  // (pointer x, pointer y, width, height)
  MsgSlot on_middle_click{};
  DragHandler draggable{};
  DragExtHandler draggable_grab{};   // with the grab offset
  DragExtHandler draggable_fling{};  // with the fling velocity at the end
  std::optional<uint64_t> drag_payload{};
  std::optional<Color> drop_hover_fill{};
  std::shared_ptr<const CargaArrastre> drag_data{};
  DropHandler on_drop{};
  MsgSlot on_drag_hold{};
  std::optional<Insets> clip_inset{};
  std::optional<ClipEllipse> clip_ellipse{};
  std::optional<std::vector<ClipPoint>> clip_polygon{};
  uint8_t clip_polygon_fill_rule = 0;
  std::optional<std::string> clip_path{};  // SVG path data
  uint8_t clip_path_fill_rule = 0;
  std::optional<Insets> clip_box{};
  std::optional<float> backdrop_blur{};
  std::optional<Sticky> sticky{};
  MsgSlot on_hover_enter{};
  MsgSlot on_hover_leave{};
  PointHandler on_pointer_move{};
  ScrollHandler on_scroll{};
  ScrollRestHandler on_scroll_rest{};
  GestureHandler on_scale{};
  GestureHandler on_rotate{};
  MsgSlot on_double_tap{};
  PointHandler on_double_tap_at{};
  MsgSlot on_long_press{};
  PointHandler on_long_press_at{};
  std::optional<uint64_t> selectable_key{};
  std::optional<AnimSpec> anim{};
  std::optional<SizeAnimSpec> size_anim{};
  std::optional<HeroSpec> hero{};
  std::optional<uint64_t> measure_key{};
  std::optional<Affine> transform{};
  std::optional<std::array<double, 2>> translate_fraction{};
  std::optional<TransformOrigin> transform_origin{};
  std::optional<std::string> title{};
  bool gradient_absolute = false;
  std::optional<RippleSpec> ripple{};
  std::vector<FilterOp> filters{};
  std::optional<tessuri_raster::BlendMode> blend{};
  std::optional<uint64_t> boundary_key{};
  std::shared_ptr<const tessuri_wire_escena::accesible::ArbolAccesible> accessibility{};
  A11yScrollHandler on_accessibility_scroll{};
  std::optional<uint8_t> image_fit{};  // 0 contain, 1 cover, 2 fill, 3 natural
  uint8_t cursor = CURSOR_NONE;
  bool double_tap_holds_click = false;
};

// The rare part of a view: the fields its mounted node keeps, and the three
// the mount reduces or keeps elsewhere (the node keeps whether there was a
// layout builder and the memo's key; the intrinsic size goes to a side map).
struct ViewRare : CamposRaros {
  LayoutBuilder layout_builder{};
  std::optional<MemoNode> memo{};
  std::optional<IntrinsicSize> intrinsic_size{};
};

// One view with its messages boxed: what the mount consumes.
struct AnyView {
  tessuri_layout::motor::Estilo style{};
  std::vector<AnyView> children{};
  std::optional<TextSpec> text{};
  std::optional<float> opacity{};
  MsgSlot on_click{};
  Painter painter{};
  std::optional<SemanticsSpec> semantics{};
  double corner_radius = 0;
  std::optional<Color> fill{};
  std::optional<Color> hover_fill{};
  // Inline although few views of a screen take focus: a long list whose
  // every entry Tab reaches would otherwise give each entry a rare part.
  std::optional<uint64_t> focus_key{};
  bool over_layer = false;
  bool clip_children = false;
  std::unique_ptr<ViewRare> rare{};

  AnyView() = default;
  AnyView(AnyView&&) noexcept = default;
  AnyView& operator=(AnyView&&) noexcept = default;
  ~AnyView() = default;

  // The rare part, made with every field at its default on first use.
  ViewRare& raro() {
    if (!rare) rare = std::make_unique<ViewRare>();
    return *rare;
  }
};

// The builders whose rules go beyond setting a field.
void poner_texto(AnyView& v, std::string text, float size, Color colour, uint8_t alignment);
void poner_elipsis(AnyView& v, uint32_t lines);
void poner_rol(AnyView& v, uint8_t role);
void poner_aria_label(AnyView& v, std::string_view label);
void poner_aria_checked(AnyView& v, bool checked);

// Views of a tree, and those among them that carry a rare part.
struct CensoVistas {
  uint64_t vistas = 0;
  uint64_t con_raro = 0;
  bool operator==(const CensoVistas&) const = default;
};
void censo_rec(const AnyView& view, CensoVistas& counts);

namespace detalle {
template <class Msg>
std::optional<AnyMsg> encajar(std::optional<Msg>&& m) {
  if (!m) return std::nullopt;
  return AnyMsg(std::move(*m));
}
template <class Msg, class... A>
Handler<std::optional<AnyMsg>(A...)> envolver(std::function<std::optional<Msg>(A...)> f) {
  if (!f) return nullptr;
  return std::make_shared<const std::function<std::optional<AnyMsg>(A...)>>(
      [f = std::move(f)](A... a) -> std::optional<AnyMsg> { return encajar<Msg>(f(a...)); });
}
}  // namespace detalle

template <class Msg>
class View {
 public:
  template <class... A>
  using Fn = std::function<std::optional<Msg>(A...)>;

  AnyView datos;

  View() = default;
  explicit View(AnyView v) : datos(std::move(v)) {}

  ViewRare& raro() { return datos.raro(); }
  AnyView into_any() && { return std::move(datos); }

  // Text.
  View text(std::string t, float size, Color colour) && {
    poner_texto(datos, std::move(t), size, colour, 1);
    return std::move(*this);
  }
  View text_aligned(std::string t, float size, Color colour, uint8_t alignment) && {
    poner_texto(datos, std::move(t), size, colour, alignment);
    return std::move(*this);
  }
  View text_spec(TextSpec ajustes) && {
    datos.text = std::move(ajustes);
    return std::move(*this);
  }
  View ellipsis(uint32_t lines) && {
    poner_elipsis(datos, lines);
    return std::move(*this);
  }

  // Inline fields.
  View style(tessuri_layout::motor::Estilo s) && {
    datos.style = std::move(s);
    return std::move(*this);
  }
  View children(std::vector<View> hijos) && {
    datos.children.clear();
    datos.children.reserve(hijos.size());
    for (auto& h : hijos) datos.children.push_back(std::move(h.datos));
    return std::move(*this);
  }
  View opacity(float o) && {
    datos.opacity = o;
    return std::move(*this);
  }
  View on_click(Msg m) && {
    datos.on_click = AnyMsg(std::move(m));
    return std::move(*this);
  }
  View paint_with(std::function<void(tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect)> f) && {
    datos.painter = hacer<void(tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect)>(std::move(f));
    return std::move(*this);
  }
  View semantics(SemanticsSpec s) && {
    datos.semantics = std::move(s);
    return std::move(*this);
  }
  View role(uint8_t r) && {
    poner_rol(datos, r);
    return std::move(*this);
  }
  View aria_label(std::string_view l) && {
    poner_aria_label(datos, l);
    return std::move(*this);
  }
  View aria_checked(bool c) && {
    poner_aria_checked(datos, c);
    return std::move(*this);
  }
  View corner_radius(double r) && {
    datos.corner_radius = r;
    return std::move(*this);
  }
  View fill(Color c) && {
    datos.fill = c;
    return std::move(*this);
  }
  View hover_fill(Color c) && {
    datos.hover_fill = c;
    return std::move(*this);
  }
  View over_layer(bool on = true) && {
    datos.over_layer = on;
    return std::move(*this);
  }
  View clip_children(bool on = true) && {
    datos.clip_children = on;
    return std::move(*this);
  }

  // Rare fields: paint.
  View corner_radii(double tl, double tr, double br, double bl) && {
    raro().corner_radii = std::array<double, 4>{tl, tr, br, bl};
    return std::move(*this);
  }
  View shadow(Shadow s) && {
    raro().shadow = s;
    return std::move(*this);
  }
  View gradient(tessuri_raster::Gradient g) && {
    raro().gradient = std::move(g);
    return std::move(*this);
  }
  View gradient_absolute(bool on = true) && {
    raro().gradient_absolute = on;
    return std::move(*this);
  }
  View border(Color c, double width) && {
    raro().border = Border{c, width};
    return std::move(*this);
  }
  View image(tessuri_raster::Image img) && {
    raro().image = std::move(img);
    return std::move(*this);
  }
  View image_fit(uint8_t fit) && {
    raro().image_fit = fit;
    return std::move(*this);
  }
  View mask_image(tessuri_raster::Image img) && {
    raro().mask_image = std::move(img);
    return std::move(*this);
  }
  View mask_placement(MaskPlacement p) && {
    raro().mask_placement = std::move(p);
    return std::move(*this);
  }
  View masks(std::vector<Mask> m) && {
    raro().masks = std::move(m);
    return std::move(*this);
  }
  View gpu_painter(GpuPainter p) && {
    raro().gpu_painter = std::move(p);
    return std::move(*this);
  }
  View over_painter(std::function<void(tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect)> f) && {
    raro().over_painter = hacer<void(tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect)>(std::move(f));
    return std::move(*this);
  }
  View filters(std::vector<FilterOp> f) && {
    raro().filters = std::move(f);
    return std::move(*this);
  }
  View blend(tessuri_raster::BlendMode b) && {
    raro().blend = b;
    return std::move(*this);
  }
  View backdrop_blur(float sigma) && {
    raro().backdrop_blur = sigma;
    return std::move(*this);
  }

  // Rare fields: clips, placement and transforms.
  View clip_inset(Insets i) && {
    raro().clip_inset = i;
    return std::move(*this);
  }
  View clip_ellipse(ClipEllipse e) && {
    raro().clip_ellipse = e;
    return std::move(*this);
  }
  View clip_polygon(std::vector<ClipPoint> puntos, uint8_t fill_rule = 0) && {
    raro().clip_polygon = std::move(puntos);
    raro().clip_polygon_fill_rule = fill_rule;
    return std::move(*this);
  }
  View clip_path(std::string svg, uint8_t fill_rule = 0) && {
    raro().clip_path = std::move(svg);
    raro().clip_path_fill_rule = fill_rule;
    return std::move(*this);
  }
  View clip_box(Insets i) && {
    raro().clip_box = i;
    return std::move(*this);
  }
  View sticky(Sticky s) && {
    raro().sticky = s;
    return std::move(*this);
  }
  View transform(Affine t) && {
    raro().transform = t;
    return std::move(*this);
  }
  View translate_fraction(double tx, double ty) && {
    raro().translate_fraction = std::array<double, 2>{tx, ty};
    return std::move(*this);
  }
  View transform_origin(TransformOrigin o) && {
    raro().transform_origin = o;
    return std::move(*this);
  }

  // Rare fields: pointer handlers and message slots.
  View on_click_at(Fn<float, float, float, float> f) && {
    raro().on_click_at = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View on_click_screen(Fn<float, float, float, float> f) && {
    raro().on_click_screen = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View on_right_click(Msg m) && {
    raro().on_right_click = AnyMsg(std::move(m));
    return std::move(*this);
  }
  View on_right_click_at(Fn<float, float, float, float> f) && {
    raro().on_right_click_at = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View on_right_click_screen(Fn<float, float, float, float> f) && {
    raro().on_right_click_screen = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View on_middle_click(Msg m) && {
    raro().on_middle_click = AnyMsg(std::move(m));
    return std::move(*this);
  }
  View on_hover_enter(Msg m) && {
    raro().on_hover_enter = AnyMsg(std::move(m));
    return std::move(*this);
  }
  View on_hover_leave(Msg m) && {
    raro().on_hover_leave = AnyMsg(std::move(m));
    return std::move(*this);
  }
  View on_pointer_move(Fn<float, float, float, float> f) && {
    raro().on_pointer_move = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View on_double_tap(Msg m) && {
    raro().on_double_tap = AnyMsg(std::move(m));
    return std::move(*this);
  }
  View on_double_tap_at(Fn<float, float, float, float> f) && {
    raro().on_double_tap_at = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View double_tap_holds_click(bool on = true) && {
    raro().double_tap_holds_click = on;
    return std::move(*this);
  }
  View on_long_press(Msg m) && {
    raro().on_long_press = AnyMsg(std::move(m));
    return std::move(*this);
  }
  View on_long_press_at(Fn<float, float, float, float> f) && {
    raro().on_long_press_at = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View on_scroll(Fn<float, float> f) && {
    raro().on_scroll = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View on_scroll_rest(std::function<ScrollRest<Msg>(float, float)> f) && {
    if (!f) {
      raro().on_scroll_rest = nullptr;
    } else {
      raro().on_scroll_rest = std::make_shared<const std::function<ScrollRest<AnyMsg>(float, float)>>(
          [f = std::move(f)](float dx, float dy) -> ScrollRest<AnyMsg> {
            ScrollRest<Msg> r = f(dx, dy);
            return {detalle::encajar<Msg>(std::move(r.msg)), r.rest_x, r.rest_y};
          });
    }
    return std::move(*this);
  }
  View on_scale(Fn<GesturePhase, float, float, float> f) && {
    raro().on_scale = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View on_rotate(Fn<GesturePhase, float, float, float> f) && {
    raro().on_rotate = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View cursor(uint8_t kind) && {
    raro().cursor = kind;
    return std::move(*this);
  }

  // Rare fields: drag and drop.
  View draggable(Fn<DragPhase, float, float> f) && {
    raro().draggable = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View draggable_grab(Fn<DragPhase, float, float, float, float> f) && {
    raro().draggable_grab = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View draggable_fling(Fn<DragPhase, float, float, float, float> f) && {
    raro().draggable_fling = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View drag_payload(uint64_t p) && {
    raro().drag_payload = p;
    return std::move(*this);
  }
  View drop_hover_fill(Color c) && {
    raro().drop_hover_fill = c;
    return std::move(*this);
  }
  View drag_data(std::shared_ptr<const CargaArrastre> d) && {
    raro().drag_data = std::move(d);
    return std::move(*this);
  }
  View on_drop(Fn<uint64_t> f) && {
    raro().on_drop = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View on_drag_hold(Msg m) && {
    raro().on_drag_hold = AnyMsg(std::move(m));
    return std::move(*this);
  }

  View focus_key(uint64_t k) && {
    datos.focus_key = k;
    return std::move(*this);
  }

  // Rare fields: keys, animations and builders.
  View selectable_key(uint64_t k) && {
    raro().selectable_key = k;
    return std::move(*this);
  }
  View measure_key(uint64_t k) && {
    raro().measure_key = k;
    return std::move(*this);
  }
  View repaint_boundary(uint64_t k) && {
    raro().boundary_key = k;
    return std::move(*this);
  }
  View anim(AnimSpec a) && {
    raro().anim = a;
    return std::move(*this);
  }
  View size_anim(SizeAnimSpec a) && {
    raro().size_anim = a;
    return std::move(*this);
  }
  View hero(HeroSpec h) && {
    raro().hero = h;
    return std::move(*this);
  }
  View ripple(RippleSpec r) && {
    raro().ripple = r;
    return std::move(*this);
  }
  View title(std::string t) && {
    raro().title = std::move(t);
    return std::move(*this);
  }
  View layout_builder(std::function<View(float, float)> f) && {
    if (!f) {
      raro().layout_builder = nullptr;
    } else {
      raro().layout_builder = std::make_shared<const std::function<AnyView(float, float)>>(
          [f = std::move(f)](float w, float h) { return f(w, h).into_any(); });
    }
    return std::move(*this);
  }
  View memo(uint64_t key, uint64_t generation, std::function<View()> builder) && {
    MemoNode m{key, generation, nullptr};
    if (builder)
      m.builder = std::make_shared<const std::function<AnyView()>>(
          [f = std::move(builder)] { return f().into_any(); });
    raro().memo = std::move(m);
    return std::move(*this);
  }
  View accessibility(std::shared_ptr<const tessuri_wire_escena::accesible::ArbolAccesible> a) && {
    raro().accessibility = std::move(a);
    return std::move(*this);
  }
  View on_accessibility_scroll(Fn<uint32_t> f) && {
    raro().on_accessibility_scroll = detalle::envolver<Msg>(std::move(f));
    return std::move(*this);
  }
  View intrinsic_size(float w, float h) && {
    raro().intrinsic_size = IntrinsicSize{w, h};
    return std::move(*this);
  }

 private:
  template <class Sig>
  static Handler<Sig> hacer(std::function<Sig> f) {
    if (!f) return nullptr;
    return std::make_shared<const std::function<Sig>>(std::move(f));
  }
};

// A list of views for `children`: views move, so a braced list cannot hold
// them.  V().children(vistas(V().fill(a), V().fill(b)))
template <class Msg, class... Resto>
std::vector<View<Msg>> vistas(View<Msg> primera, Resto... resto) {
  std::vector<View<Msg>> l;
  l.reserve(1 + sizeof...(Resto));
  l.push_back(std::move(primera));
  (l.push_back(std::move(resto)), ...);
  return l;
}

}  // namespace tessuri_compositor
