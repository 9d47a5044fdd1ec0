#pragma once
// What the input handlers look up in the render cache of the last frame:
// the click record of a press and one small lookup per kind of target,
// each pairing a compositor hit test with what the runtime needs from the
// node it finds. Every lookup on a RenderCache tests its overlay part when
// it has one, its main part otherwise.
//
//   if (auto hit = input::lookup_click_hit(cache.mounted, cache.layout, x, y)) ... hit->on_click ...
//   if (auto g = helpers::scale_hit_from_cache(cache, x, y)) (*g->handler)(fase, valor, g->x, g->y);
//
// Handlers come back as shared references to the node's callbacks, so they
// outlive the cache.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "tessuri_compositor/any_msg.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_text/typesetter.hpp"

#include "estado.hpp"

namespace tessuri_ui::eventloop {

namespace input {

struct ClickHit {
  std::optional<uint64_t> drag_payload;
  std::optional<tessuri_compositor::AnyMsg> on_click;
  tessuri_compositor::DragHandler draggable;
  tessuri_compositor::DragExtHandler draggable_grab;
  tessuri_compositor::DragExtHandler draggable_fling;
  // Called with the press point relative to the node and the node's size.
  tessuri_compositor::PointHandler on_click_at;
  std::optional<tessuri_layout::Rect> rect;
  // The node's drag data, for a drag that starts at this press.
  std::shared_ptr<const tessuri_compositor::CargaArrastre> drag_data;
};

// The topmost node with a click message, a press handler or a drag handler.
std::optional<ClickHit> lookup_click_hit(const tessuri_compositor::render::montaje::Mounted& mounted,
                                         const tessuri_layout::ComputedLayout& layout, float x, float y);

}  // namespace input

namespace helpers {

// The tree the input handlers hit-test: the overlay part when present.
struct ArbolDePrueba {
  const tessuri_compositor::render::montaje::Mounted& mounted;
  const tessuri_layout::ComputedLayout& layout;
};
ArbolDePrueba arbol_de_prueba(const RenderCache& cache);

// Mounts and lays out a view in a tree of its own (the overlay's, the
// ghost's, a press's fresh tree); no hover. A layout failure is a panic
// "{que}: {error}".
OverlayCache montar_overlay(tessuri_compositor::AnyView vista, float width, float height,
                            tessuri_text::Typesetter& ts, std::string_view que = "layout");

// The node's rectangle in the layout, if it has one.
std::optional<tessuri_layout::Rect> rect_de(const tessuri_compositor::render::montaje::MountedNode& nodo,
                                const tessuri_layout::ComputedLayout& layout);

// x and y are relative to the node's origin.
struct GestureHit {
  tessuri_compositor::GestureHandler handler;
  float x = 0, y = 0;
};
// The node's callback, or its message when it has none.
using AccionDePunto = std::variant<tessuri_compositor::PointHandler, tessuri_compositor::AnyMsg>;
struct DoubleTapHit {
  AccionDePunto action;
  float x = 0, y = 0, width = 0, height = 0;
  bool holds_click = false;
};
struct LongPressHit {
  AccionDePunto action;
  float x = 0, y = 0, width = 0, height = 0;
};
struct RippleHit {
  tessuri_compositor::RippleSpec ripple;
  float x = 0, y = 0;
};
struct SelectableHit {
  tessuri_compositor::TextSpec text;
  uint64_t key = 0;
  tessuri_layout::Rect rect;
};

std::optional<GestureHit> scale_hit_from_cache(const RenderCache& cache, float x, float y);
std::optional<GestureHit> rotate_hit_from_cache(const RenderCache& cache, float x, float y);
std::optional<DoubleTapHit> double_tap_hit_from_cache(const RenderCache& cache, float x, float y);
std::optional<LongPressHit> long_press_hit_from_cache(const RenderCache& cache, float x, float y);
// None when the node's ripple has no duration.
std::optional<RippleHit> ripple_hit_from_cache(const RenderCache& cache, float x, float y);
// A node with a selectable key, plain text (no runs, no spans) and a rectangle.
std::optional<SelectableHit> selectable_hit_from_cache(const RenderCache& cache, float x, float y);

}  // namespace helpers

}  // namespace tessuri_ui::eventloop
