/*
 * Carries a text selection from the pointer's press through its drag to its release, and gives the
 * rectangles to paint for it. The selection keeps its node's key, not the node, so each step finds
 * the node again in the nodes and layout of the moment. The text is then laid out at the node's
 * width in the caller's typesetter, and points are taken relative to the node's corner. The
 * selected text is published during the drag and at its end; a new press clears what was
 * published.
 */
#include "eventloop/seleccion.hpp"

#include <SDL.h>

#include "tessuri_text/seleccion.hpp"

#include "estado_ventana.hpp"
#include "seleccion_publicada.hpp"

namespace tessuri_ui::eventloop::helpers {

namespace {

// The end of the text counts as a boundary and anything beyond it does not; testing both first
// keeps t[i] in range. In "ñ", bytes C3 B1, 0 and 2 are boundaries but 1 is not, since B1 & C0 is
// 80.
bool es_limite(std::string_view t, size_t i) {
  if (i == t.size()) return true;
  if (i > t.size()) return false;
  // Not a UTF-8 continuation byte.
  return (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80;
}

// The node with the key in one list (the first one decides), without
// copying its text: a pointer movement looks it up on every move.
struct Hallado {
  // Points into the list that was searched, so it is good only while that list stays unchanged.
  const MountedNode* nodo = nullptr;
  Rect rect;
};

std::optional<Hallado> hallar_en(const std::vector<MountedNode>& nodes, const ComputedLayout& layout, uint64_t key) {
  for (const MountedNode& n : nodes) {
    if (n.raros().selectable_key != key) continue;
    auto r = rect_seleccionable(n, layout);
    if (!r) return std::nullopt;
    return Hallado{&n, *r};
  }
  return std::nullopt;
}

std::optional<Hallado> hallar(const RenderCache& cache, uint64_t key) {
  if (cache.overlay) {
    // The overlay's node answers only when it is selectable; the main part
    // is asked otherwise.
    if (auto r = hallar_en(cache.overlay->mounted.nodes, cache.overlay->layout, key)) return r;
  }
  return hallar_en(cache.mounted.nodes, cache.layout, key);
}

std::optional<SeleccionableDeClave> copia(const std::optional<Hallado>& h) {
  if (!h) return std::nullopt;
  return SeleccionableDeClave{*h->nodo->text, h->rect};
}

}  // namespace

// The rectangle doubles as the test for selectable: only a node with a key and plain text, without
// runs or spans, gets one, and only if the layout has it.
std::optional<Rect> rect_seleccionable(const MountedNode& n, const ComputedLayout& layout) {
  if (!n.raros().selectable_key || !n.text || n.text->runs || n.text->spans) return std::nullopt;
  return layout.get(n.layout_node);
}

std::optional<SeleccionableDeClave> selectable_by_key(const RenderCache& cache, uint64_t key) {
  return copia(hallar(cache, key));
}

std::optional<SeleccionableDeClave> selectable_node_in(const std::vector<MountedNode>& nodes,
                                                       const ComputedLayout& layout, uint64_t key) {
  return copia(hallar_en(nodes, layout, key));
}

// Offsets are bytes. The boundary tests also keep both within the text, so substr cannot throw. In
// "año", 1 to 3 gives "ñ" and 1 to 2 gives nothing; equal offsets on a boundary give an empty
// view, not nullopt. The view lives no longer than the text behind it.
std::optional<std::string_view> vista_en_caracteres(std::string_view texto, size_t inicio, size_t fin) {
  if (fin < inicio || !es_limite(texto, inicio) || !es_limite(texto, fin)) return std::nullopt;
  return texto.substr(inicio, fin - inicio);
}

std::optional<std::string> recorte_en_caracteres(const std::string& texto, size_t inicio, size_t fin) {
  if (auto v = vista_en_caracteres(texto, inicio, fin)) return std::string(*v);
  return std::nullopt;
}

// The offsets are applied to the node's present text: if that has changed and they no longer fall
// on its character boundaries, the result is nullopt and not a cut character.
std::optional<std::string> texto_de_seleccion(const RenderCache& cache, const TextSelection& sel) {
  auto h = hallar(cache, sel.key);
  if (!h) return std::nullopt;
  auto [a, b] = sel.selection.text_range();
  return recorte_en_caracteres(h->nodo->text->text, a, b);
}

// Finding the caret and painting the highlight both come through here with the node's width, so
// they agree on where the lines break. The layout is borrowed: each caller here is done with it
// before asking the typesetter for another.
const tessuri_text::Layout& build_selectable_layout(tessuri_text::Typesetter& ts, const TextSpec& contenido,
                                                    float width) {
  std::optional<std::string_view> familia;
  if (contenido.family) familia = *contenido.family;
  return ts.layout_inner_prestado(contenido.text, contenido.size, width, contenido.alignment, contenido.line_height,
                                  contenido.italic, familia, contenido.weight, contenido.underline,
                                  contenido.strikethrough, contenido.letter_spacing, contenido.word_spacing, false,
                                  "", "", 100.0f);
}

// True means the selection changed: a press off any selectable text clears an existing one, and
// gives false when there was none.
bool iniciar_seleccion(std::optional<TextSelection>& selection, const RenderCache& cache,
                       tessuri_text::Typesetter& ts, float x, float y) {
  auto hit = selectable_hit_from_cache(cache, x, y);
  if (!hit) {
    if (!selection) return false;
    selection.reset();
    publicar_seleccion(std::nullopt);
    return true;
  }
  const auto& layout = build_selectable_layout(ts, hit->text, hit->rect.width);
  // The point is made relative to the node: with the node at x 40, a press at x 55 looks for the
  // caret at 15.
  auto caret = tessuri_text::Selection::from_point(layout, x - hit->rect.x, y - hit->rect.y);
  selection = TextSelection{caret, hit->key, true};
  publicar_seleccion(std::nullopt);
  return true;
}

// The node comes from the selection's key and not from what is under the pointer, so a drag that
// leaves the node goes on extending the selection in it.
bool extender_seleccion(std::optional<TextSelection>& selection, const std::optional<RenderCache>& cache,
                        tessuri_text::Typesetter& ts, float x, float y) {
  if (!selection || !selection->selecting || !cache) return false;
  auto h = hallar(*cache, selection->key);
  if (!h) return false;
  const TextSpec& contenido = *h->nodo->text;
  const auto& layout = build_selectable_layout(ts, contenido, h->rect.width);
  selection->selection = selection->selection.extend_to_point(layout, x - h->rect.x, y - h->rect.y);
  auto [a, b] = selection->selection.text_range();
  publicar_seleccion_de(vista_en_caracteres(contenido.text, a, b));
  return true;
}

// The selection itself stays and only the drag ends, so extender_seleccion ignores later moves.
// Without a cache, or with the node gone from it, nullopt is published.
void terminar_seleccion(std::optional<TextSelection>& selection, const std::optional<RenderCache>& cache) {
  if (!selection) return;
  selection->selecting = false;
  publicar_seleccion(cache ? texto_de_seleccion(*cache, *selection) : std::nullopt);
}

// Searches just the list it is given, unlike hallar, so a selection whose node is not in that list
// gives no rectangles.
std::vector<Rect> rects_de_seleccion(tessuri_text::Typesetter& ts, const TextSelection& sel,
                                     const std::vector<MountedNode>& nodes, const ComputedLayout& layout) {
  std::optional<Hallado> nodo = hallar_en(nodes, layout, sel.key);
  if (!nodo) return {};
  const auto& l = build_selectable_layout(ts, *nodo->nodo->text, nodo->rect.width);
  std::vector<Rect> r;
  // The geometry is relative to the text and given as edges: x0 4 and x1 30 in a node at x 100
  // become x 104 and width 26.
  for (const auto& g : sel.selection.geometry(l))
    r.push_back(Rect{nodo->rect.x + g.x0, nodo->rect.y + g.y0, g.x1 - g.x0, g.y1 - g.y0});
  return r;
}

// The raster's rectangle takes two corners, so width and height are added to the origin, in
// double.
void pintar_seleccion(tessuri_raster::Scene& escena, const std::vector<Rect>& rects) {
  for (const Rect& r : rects)
    escena.fill(tessuri_raster::Fill::NonZero, tessuri_raster::Affine{}, COLOR_SELECCION, std::nullopt,
                tessuri_raster::Rect{r.x, r.y, double(r.x) + r.width, double(r.y) + r.height});
}

void copy_to_clipboard(const std::string& texto) { (void)SDL_SetClipboardText(texto.c_str()); }

}  // namespace tessuri_ui::eventloop::helpers

namespace tessuri_ui::eventloop::redraw {

// Nodes and layout come from the caller and not from a cache, so the highlight matches the pair
// being painted.
void pintar_seleccion(EstadoVentana& st, tessuri_raster::Scene& escena,
                      const tessuri_compositor::render::montaje::Mounted& mounted,
                      const tessuri_layout::ComputedLayout& layout) {
  if (!st.selection) return;
  helpers::pintar_seleccion(escena,
                            helpers::rects_de_seleccion(*st.typesetter, *st.selection, mounted.nodes, layout));
}

}  // namespace tessuri_ui::eventloop::redraw
