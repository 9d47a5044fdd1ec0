#pragma once
// The records the runtime state holds for input and the last frame: what a
// press, a drag or a selection leaves pending between events, the render
// cache of the last full frame, and a secondary window's state.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "tessuri_compositor/any_msg.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_entrada/entrada.hpp"
#include "tessuri_hal/surface.hpp"
#include "tessuri_hal/window.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_text/seleccion.hpp"
#include "tessuri_text/typesetter.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"

namespace tessuri_ui {

// The click of a press, waiting for the release or the end of its hold-back
// window. Its message stays boxed, as the node gave it, until it is applied.
struct PendingClick {
  std::optional<tessuri_compositor::AnyMsg> message;
  std::optional<Instante> deadline;  // none: the message goes out at the release
  Punto press_position{};
  bool released = false;  // the button went up while the deadline still ran
};

// A long press armed by a press on a node that has one.
struct PendingLongPress {
  // The node's callback, called with the point relative to the node and its
  // size, or the node's message.
  std::variant<tessuri_compositor::PointHandler, tessuri_compositor::AnyMsg> action;
  std::array<float, 2> relative{};
  float width = 0;
  float height = 0;
  Punto press_position{};
  Instante deadline{};
};

// The drag callback of a node, by the slot it came from.
struct DragHandlerKind {
  struct Simple {
    tessuri_compositor::DragHandler f;
  };
  struct Grab {
    tessuri_compositor::DragExtHandler f;
    std::array<float, 2> grab{};  // press position minus the node's origin
  };
  struct Fling {
    tessuri_compositor::DragExtHandler f;
  };
  std::variant<Simple, Grab, Fling> v;
};

struct MuestraArrastre {
  Instante cuando{};
  double dx = 0;
  double dy = 0;
};

struct DragHold {
  Instante inicio{};
  std::size_t objetivo = 0;  // mounted index of the drop target
  bool disparado = false;
};

struct DragState {
  std::optional<uint64_t> payload;
  std::deque<MuestraArrastre> samples;  // at most 8, fling drags only
  DragHandlerKind handler;
  std::optional<DragHold> drag_hold;
  Punto last_position{};
  std::shared_ptr<const tessuri_compositor::CargaArrastre> drag_data;
  bool over_target = false;
};

struct TextSelection {
  tessuri_text::Selection selection;
  uint64_t key = 0;  // the selectable_key of the node holding it
  bool selecting = false;
};

struct OverlayCache {
  std::optional<std::size_t> hover;
  tessuri_compositor::render::montaje::Mounted mounted;
  tessuri_layout::ComputedLayout layout;
};

// What the last full frame of the primary window produced.
struct RenderCache {
  std::optional<std::size_t> drop_target;
  std::optional<OverlayCache> overlay;
  tessuri_compositor::render::montaje::Mounted mounted;
  tessuri_layout::ComputedLayout layout;
};

// The mounted tree and layout of a secondary window's last frame.
struct SecRenderCache {
  tessuri_compositor::render::montaje::Mounted mounted;
  tessuri_layout::ComputedLayout layout;
};

struct SecondaryState {
  // Owning, released in this order.
  std::shared_ptr<tessuri_hal::Window> window;
  std::optional<tessuri_hal::WindowSurface> surface;
  std::optional<tessuri_raster::Scene> scene;
  std::optional<tessuri_text::Typesetter> typesetter;
  std::optional<tessuri_layout::LayoutTree> layout_tree;
  std::optional<SecRenderCache> render_cache;
  std::optional<DragState> drag;
  // Plain.
  uint64_t key = 0;
  uint64_t id_ventana = 0;
  std::optional<std::size_t> hover;
  Punto cursor_position{};
  tessuri_entrada::Modifiers modifiers;

  SecondaryState() = default;
  SecondaryState(SecondaryState&&) = default;
  SecondaryState& operator=(SecondaryState&&) = default;
  ~SecondaryState() {
    window.reset();
    surface.reset();
    scene.reset();
    typesetter.reset();
    layout_tree.reset();
    render_cache.reset();
    drag.reset();
  }
};

// The fingerprint of a frame's scene and the frame's size.
struct HuellaEscena {
  uint64_t huella = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const HuellaEscena&) const = default;
};

// The value of cursor_override when no drag forces the cursor.
using tessuri_compositor::CURSOR_NONE;

namespace eventloop::input {

// A drag a press starts.
struct ArrastreNuevo {
  DragHandlerKind handler;
  std::optional<uint64_t> payload;
  std::shared_ptr<const tessuri_compositor::CargaArrastre> datos;
  Punto pos{};
};

}  // namespace eventloop::input

}  // namespace tessuri_ui
