#pragma once
// Text selection over the render cache of the last full frame: finding a
// selectable node (a `selectable_key`, a plain `TextSpec` without runs or
// spans, a laid-out rectangle) under a point or by its key, the selected
// text, the three steps of a left-button selection, the highlight, and
// the clipboard.
//
//   if (iniciar_seleccion(st.selection, *st.render_cache, ts, x, y)) { drop cache; redraw; }
//   if (extender_seleccion(st.selection, st.render_cache, ts, x, y)) { ... }
//   terminar_seleccion(st.selection, st.render_cache);   // publishes the text
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_text/layout.hpp"
#include "tessuri_text/typesetter.hpp"

#include "estado.hpp"
#include "eventloop/hit_cache.hpp"

namespace tessuri_ui {
struct EstadoVentana;
}  // namespace tessuri_ui

namespace tessuri_ui::eventloop::helpers {

using tessuri_compositor::TextSpec;
using tessuri_compositor::render::montaje::MountedNode;
using tessuri_layout::ComputedLayout;
using tessuri_layout::Rect;

struct SeleccionableDeClave {
  TextSpec contenido;
  Rect rect;
};

// Whether the node can hold a selection, and its rectangle when it can.
std::optional<Rect> rect_seleccionable(const MountedNode& n, const ComputedLayout& layout);

// (The node under a press is found by selectable_hit_from_cache, with the
// other hit-cache lookups.)
// The overlay's first node with the key when that one is selectable, else
// the main part's first node with the key (none unless selectable).
std::optional<SeleccionableDeClave> selectable_by_key(const RenderCache& cache, uint64_t key);
std::optional<SeleccionableDeClave> selectable_node_in(const std::vector<MountedNode>& nodes,
                                                       const ComputedLayout& layout, uint64_t key);

// The selected bytes of the node's text; none when the node is gone, the
// range is reversed or an end is off a character boundary (the length
// counts as one).
std::optional<std::string> texto_de_seleccion(const RenderCache& cache, const TextSelection& sel);
// The range's bytes of `texto` under the same rules.
std::optional<std::string> recorte_en_caracteres(const std::string& texto, size_t inicio, size_t fin);
std::optional<std::string_view> vista_en_caracteres(std::string_view texto, size_t inicio, size_t fin);

// The typesetter's plain layout of the text with its font settings,
// wrapped at `width`, lent from its cache: valid until the typesetter's next
// layout call.
const tessuri_text::Layout& build_selectable_layout(tessuri_text::Typesetter& ts, const TextSpec& contenido,
                                                    float width);

// Left press at (x, y): a caret in the selectable node there (publishes
// none), or the end of the selection when there is none there (publishes
// none). True when the selection changed: the caller drops the render
// cache and asks for a redraw.
bool iniciar_seleccion(std::optional<TextSelection>& selection, const RenderCache& cache,
                       tessuri_text::Typesetter& ts, float x, float y);
// Pointer move while selecting: the focus goes to the point, the text is
// published. True when it did (same caller duty).
bool extender_seleccion(std::optional<TextSelection>& selection, const std::optional<RenderCache>& cache,
                        tessuri_text::Typesetter& ts, float x, float y);
// Left release: selecting ends and the selection's text is published (none
// without a render cache); the selection stays.
void terminar_seleccion(std::optional<TextSelection>& selection, const std::optional<RenderCache>& cache);

// The highlight colour of a selection, RGBA (86, 148, 246, 80).
inline constexpr tessuri_raster::Color COLOR_SELECCION{86.f / 255.f, 148.f / 255.f, 246.f / 255.f, 80.f / 255.f};
// The highlight rectangles of the selection in window pixels, found again
// by key in this frame's main lists; none when the node is gone.
std::vector<Rect> rects_de_seleccion(tessuri_text::Typesetter& ts, const TextSelection& sel,
                                     const std::vector<MountedNode>& nodes, const ComputedLayout& layout);
// Fills those rectangles into the scene in the highlight colour.
void pintar_seleccion(tessuri_raster::Scene& escena, const std::vector<Rect>& rects);

// A copy of the text on the system clipboard; failures are ignored.
void copy_to_clipboard(const std::string& texto);

}  // namespace tessuri_ui::eventloop::helpers

namespace tessuri_ui::eventloop::redraw {

// In a full frame's paint, after the exit animations' ghosts: paints the
// highlight of the window's selection into the scene, over the node found again by its key in this frame's list.
void pintar_seleccion(EstadoVentana& st, tessuri_raster::Scene& escena,
                      const tessuri_compositor::render::montaje::Mounted& mounted,
                      const tessuri_layout::ComputedLayout& layout);

}  // namespace tessuri_ui::eventloop::redraw
