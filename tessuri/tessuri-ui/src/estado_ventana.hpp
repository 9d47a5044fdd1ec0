#pragma once
// The per-window state of the runtime that does not depend on the
// application: everything RuntimeState<A> holds but the model.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/anim.hpp"
#include "tessuri_compositor/render/cache.hpp"
#include "tessuri_compositor/render/hero.hpp"
#include "tessuri_compositor/render/memo.hpp"
#include "tessuri_compositor/render/retenido.hpp"
#include "tessuri_compositor/render/ripple.hpp"
#include "tessuri_compositor/render/size_anim.hpp"
#include "tessuri_compositor/sugerencia.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_hal/compositor.hpp"
#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/surface.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_raster/renderer.hpp"
#include "tessuri_text/typesetter.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"

#include "estado.hpp"
#include "eventloop/a11y_rt.hpp"
#include "eventloop/over.hpp"
#include "eventloop/rueda_delta.hpp"
#include "eventloop/seleccion.hpp"
#include "eventloop/teclas.hpp"
#include "file_drop.hpp"

namespace tessuri_ui {

namespace eventloop {

namespace redraw {
// A full frame between its engine steps (src/eventloop/redraw/cuadro_en_curso.hpp).
struct CuadroEnCurso;
}  // namespace redraw

// A failed GPU-stack rebuild is retried after this wait, doubled after each
// further failure up to the last, so a device that stays unavailable is not
// asked again every turn of the loop.
inline constexpr auto ESPERA_RECONSTRUCCION_INICIAL = std::chrono::milliseconds(100);
inline constexpr auto ESPERA_RECONSTRUCCION_MAXIMA = std::chrono::milliseconds(2000);

}  // namespace eventloop

// Everything of the primary window but the application's model: the GPU
// stack, the compositor's caches and registries, the input bookkeeping.
// RuntimeState<A> adds the model; the steps that never touch the model work
// on this part alone.
struct EstadoVentana {
  // Owning fields, released in this order.

  // The primary window, shared with the GPU context and the surface.
  std::shared_ptr<tessuri_hal::Window> window;
  // GPU instance, adapter, device and queue of this window.
  std::optional<tessuri_hal::Hal> gpu;
  // The window's swap chain and intermediate textures.
  std::optional<tessuri_hal::WindowSurface> surface;
  // The vector-scene rasteriser.
  std::optional<tessuri_raster::Renderer> renderer;
  // The last full frame's scene, rendered again by the fast path.
  std::optional<tessuri_raster::Scene> scene;
  // The over-layer compositing pass.
  std::optional<tessuri_hal::OverlayCompositor> overlay_compositor;
  // Scratch target of the over layers.
  std::optional<eventloop::over::OverScratch> over_scratch;
  // The previous over-layer scene's path coordinates, for its diagnostic.
  std::vector<float> prev_path_coords;
  // The backdrop-blur pass.
  std::optional<tessuri_hal::BlurCompositor> blur_compositor;
  // The colour-matrix pass.
  std::optional<tessuri_hal::ColorFilterCompositor> color_filter_compositor;
  // This window's text shaping and measuring.
  std::optional<tessuri_text::Typesetter> typesetter;
  // The layout tree of the retained mount.
  std::optional<tessuri_layout::LayoutTree> layout_tree;
  // The frame pipeline's second layout tree.
  std::optional<tessuri_layout::LayoutTree> layout_tree_aux;
  // Mounted tree and layout of the last full frame; none after a message.
  std::optional<RenderCache> render_cache;
  // The dropped cache's mount, recycled by the next mount.
  std::optional<tessuri_compositor::render::montaje::Mounted> previous_mount;
  // The dropped cache's layout map, handed back to the next layout.
  std::optional<tessuri_layout::ComputedLayout> recycled_layout_map;
  // The active drag.
  std::optional<DragState> drag;
  // The platform accessibility adapter, made before the window is shown.
  std::unique_ptr<eventloop::AdaptadorAccesible> a11y_adapter;
  // The armed long press, fired by the timer step.
  std::optional<PendingLongPress> long_press;
  // The next software-repeat instant and the held key.
  std::optional<std::pair<Instante, eventloop::ev::KeyboardInput>> held_key;
  // State of the incremental mount.
  std::optional<tessuri_compositor::render::retenido::RetainedLayout> retained_layout;
  // Memoised subtrees.
  std::optional<tessuri_compositor::render::memo::MemoRegistry> memo_registry;
  // Enter and exit animations.
  std::optional<tessuri_compositor::render::anim::AnimRegistry> anim_registry;
  // Size animations.
  std::optional<tessuri_compositor::render::anim::SizeAnimRegistry> size_anim_registry;
  // Hero transitions.
  std::optional<tessuri_compositor::render::hero::HeroRegistry> hero_registry;
  // Press ripples.
  std::optional<tessuri_compositor::render::ripple::RippleRegistry> ripples;
  // Painted fragments of repaint boundaries.
  std::optional<tessuri_compositor::render::cache::RepaintCache> repaint_cache;
  // Present only while the boundary report is on.
  std::optional<tessuri_compositor::sugerencia::DetectorBoundaries> boundary_detector;
  // The full frame in progress, empty between frames; made with the first.
  std::unique_ptr<eventloop::redraw::CuadroEnCurso> cuadro_en_curso;

  // Plain fields.

  // The window system's id of the primary window.
  uint64_t id_ventana = 0;
  // Mounted index of the node under the pointer.
  std::optional<std::size_t> hover;
  // The on_hover_leave message of the hovered node, taken when it became
  // hovered: the mounted list may have changed under the index since.
  std::optional<tessuri_compositor::AnyMsg> salida_hover;
  // Focus key of the focused node.
  std::optional<uint64_t> focus;
  // The text selection.
  std::optional<TextSelection> selection;
  // The click waiting for its release or its hold-back.
  std::optional<PendingClick> pending_click;
  // The right click waiting for its release.
  std::optional<PendingClick> pending_right_click;
  // The last tap on a double-tap target, and where.
  std::optional<std::pair<Instante, Punto>> last_tap;
  // Last pointer position in physical window pixels.
  Punto cursor_position{};
  // Wheel delta summed while there was no render cache.
  std::optional<eventloop::DeltaRueda> early_wheel;
  // The keyboard modifiers held now.
  tessuri_entrada::Modifiers modifiers;
  // The window was in full screen at the last resize.
  bool fullscreen = false;
  // The current drag left the window.
  bool dragged_out = false;
  // The hand-over of a drag to the desktop; this platform has none.
  std::optional<file_drop::Puente> drag_bridge;
  // The platform repeats keys itself; the software repeat is off for good.
  bool os_repeats = false;
  // The held key's deadline was seen; the repeat fires next turn.
  bool repeat_primed = false;
  // The GPU stack is rebuilt after the current redraw.
  bool rebuild_pending = false;
  // The cursor a drag forces; CURSOR_NONE when none.
  uint8_t cursor_override = CURSOR_NONE;

  // Frame bookkeeping.

  // The last full frame's scene fingerprint and size.
  std::optional<HuellaEscena> last_scene_fingerprint;
  // The texture that holds that scene's pixels, while nothing else has
  // drawn into it: an idle frame presents it again as it is.
  std::weak_ptr<tessuri_hal::gpu::detalle::TextureImpl> destino_guardado;
  // The last frame's over-layer fingerprint.
  std::optional<uint64_t> last_over_fingerprint;
  // Per-stream over-layer fingerprints of the last frame.
  std::array<uint64_t, 6> prev_stream_hashes{};
  // Surface acquires failed in a row.
  uint32_t acquire_failures = 0;
  // The wait before the next retry of a failed rebuild, doubled each time.
  std::chrono::milliseconds espera_reconstruccion = eventloop::ESPERA_RECONSTRUCCION_INICIAL;
  // When a failed rebuild may run again.
  std::optional<Instante> reintento_reconstruccion;
  // The last full frame's size.
  std::pair<uint32_t, uint32_t> cached_frame_size{0, 0};
  // An animation of the last full frame goes on.
  bool still_moving = false;
  // A ripple of the last full frame goes on.
  bool ripples_running = false;
  // The last full frame had an overlay.
  bool overlay_present = false;
  // Whether the last full frame encoded GPU passes; none before the first.
  std::optional<bool> passes_encoded;
  // When the next frame of a running animation or ripple is due.
  std::optional<Instante> proximo_cuadro_pautado;
  // Repaint-cache hits.
  uint64_t aciertos_repintado = 0;
  // Repaint-cache misses.
  uint64_t fallos_repintado = 0;

  EstadoVentana();
  EstadoVentana(const EstadoVentana&) = delete;
  EstadoVentana& operator=(const EstadoVentana&) = delete;
  ~EstadoVentana();

  // The next redraw runs in full though the model did not change: what
  // changed (a selection, the focus, a ripple) is the frame's own to paint,
  // and the render cache stays for the later steps of the same gesture.
  void redibujar_completo() { passes_encoded.reset(); }

  // Hit tests never run against a tree drawn from an older model. The
  // cache's mount and layout stay for the next frame to recycle.
  void invalidar_render();

  // The fields released before the model: the window and its GPU stack go
  // first, the model after them, then the CPU side.
  void soltar_hasta_el_modelo();
};

}  // namespace tessuri_ui
