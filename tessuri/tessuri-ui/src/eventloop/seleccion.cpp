#include "tessuri_ui/eventloop/seleccion.hpp"

#include <SDL.h>

#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_text/seleccion.hpp"
#include "tessuri_ui/seleccion.hpp"

namespace tessuri_ui::eventloop::helpers {

namespace {

bool es_limite(const std::string& t, size_t i) {
  if (i == t.size()) return true;
  if (i > t.size()) return false;
  // Not a UTF-8 continuation byte.
  return (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80;
}

// The node with the key in one list: the first one decides.
std::optional<SeleccionableDeClave> primero_con_clave(const std::vector<MountedNode>& nodes,
                                                      const ComputedLayout& layout, uint64_t key) {
  for (const MountedNode& n : nodes) {
    if (n.selectable_key != key) continue;
    auto r = rect_seleccionable(n, layout);
    if (!r) return std::nullopt;
    return SeleccionableDeClave{*n.text, *r};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Rect> rect_seleccionable(const MountedNode& n, const ComputedLayout& layout) {
  if (!n.selectable_key || !n.text || n.text->runs || n.text->spans) return std::nullopt;
  return layout.get(n.layout_node);
}

std::optional<Seleccionable> selectable_hit_from_cache(const RenderCache& cache, float x, float y) {
  const auto& nodes = cache.overlay ? cache.overlay->mounted.nodes : cache.mounted.nodes;
  const auto& layout = cache.overlay ? cache.overlay->layout : cache.layout;
  auto i = tessuri_compositor::render::hit::hit_test_selectable(nodes, layout, x, y);
  if (!i) return std::nullopt;
  const MountedNode& n = nodes[*i];
  auto r = rect_seleccionable(n, layout);
  if (!r) return std::nullopt;
  return Seleccionable{*n.text, *n.selectable_key, *r};
}

std::optional<SeleccionableDeClave> selectable_by_key(const RenderCache& cache, uint64_t key) {
  if (cache.overlay) {
    // The overlay's node answers only when it is selectable; the main part
    // is asked otherwise.
    if (auto r = primero_con_clave(cache.overlay->mounted.nodes, cache.overlay->layout, key)) return r;
  }
  return primero_con_clave(cache.mounted.nodes, cache.layout, key);
}

std::optional<SeleccionableDeClave> selectable_node_in(const std::vector<MountedNode>& nodes,
                                                       const ComputedLayout& layout, uint64_t key) {
  return primero_con_clave(nodes, layout, key);
}

std::optional<std::string> recorte_en_caracteres(const std::string& texto, size_t inicio, size_t fin) {
  if (fin < inicio || !es_limite(texto, inicio) || !es_limite(texto, fin)) return std::nullopt;
  return texto.substr(inicio, fin - inicio);
}

std::optional<std::string> texto_de_seleccion(const RenderCache& cache, const TextSelection& sel) {
  auto nodo = selectable_by_key(cache, sel.key);
  if (!nodo) return std::nullopt;
  auto [a, b] = sel.selection.text_range();
  return recorte_en_caracteres(nodo->spec.text, a, b);
}

tessuri_text::Layout build_selectable_layout(tessuri_text::Typesetter& ts, const TextSpec& spec, float width) {
  std::optional<std::string_view> familia;
  if (spec.family) familia = *spec.family;
  return ts.layout(spec.text, spec.size, width, spec.alignment, spec.line_height, spec.italic, familia, spec.weight,
                   spec.underline, spec.strikethrough, spec.letter_spacing, spec.word_spacing);
}

bool iniciar_seleccion(std::optional<TextSelection>& selection, const RenderCache& cache,
                       tessuri_text::Typesetter& ts, float x, float y) {
  auto hit = selectable_hit_from_cache(cache, x, y);
  if (!hit) {
    if (!selection) return false;
    selection.reset();
    publicar_seleccion(std::nullopt);
    return true;
  }
  auto layout = build_selectable_layout(ts, hit->spec, hit->rect.width);
  auto caret = tessuri_text::Selection::from_point(layout, x - hit->rect.x, y - hit->rect.y);
  selection = TextSelection{caret, hit->key, true};
  publicar_seleccion(std::nullopt);
  return true;
}

bool extender_seleccion(std::optional<TextSelection>& selection, const std::optional<RenderCache>& cache,
                        tessuri_text::Typesetter& ts, float x, float y) {
  if (!selection || !selection->selecting || !cache) return false;
  auto nodo = selectable_by_key(*cache, selection->key);
  if (!nodo) return false;
  auto layout = build_selectable_layout(ts, nodo->spec, nodo->rect.width);
  selection->selection = selection->selection.extend_to_point(layout, x - nodo->rect.x, y - nodo->rect.y);
  auto [a, b] = selection->selection.text_range();
  publicar_seleccion(recorte_en_caracteres(nodo->spec.text, a, b));
  return true;
}

void terminar_seleccion(std::optional<TextSelection>& selection, const std::optional<RenderCache>& cache) {
  if (!selection) return;
  selection->selecting = false;
  publicar_seleccion(cache ? texto_de_seleccion(*cache, *selection) : std::nullopt);
}

std::vector<Rect> rects_de_seleccion(tessuri_text::Typesetter& ts, const TextSelection& sel,
                                     const std::vector<MountedNode>& nodes, const ComputedLayout& layout,
                                     const std::vector<MountedNode>* overlay_nodes,
                                     const ComputedLayout* overlay_layout) {
  std::optional<SeleccionableDeClave> nodo;
  if (overlay_nodes && overlay_layout) nodo = primero_con_clave(*overlay_nodes, *overlay_layout, sel.key);
  if (!nodo) nodo = primero_con_clave(nodes, layout, sel.key);
  if (!nodo) return {};
  auto l = build_selectable_layout(ts, nodo->spec, nodo->rect.width);
  std::vector<Rect> r;
  for (const auto& g : sel.selection.geometry(l))
    r.push_back(Rect{nodo->rect.x + g.x0, nodo->rect.y + g.y0, g.x1 - g.x0, g.y1 - g.y0});
  return r;
}

void pintar_seleccion(tessuri_raster::Scene& escena, const std::vector<Rect>& rects) {
  for (const Rect& r : rects)
    escena.fill(tessuri_raster::Fill::NonZero, tessuri_raster::Affine{}, COLOR_SELECCION, std::nullopt,
                tessuri_raster::Rect{r.x, r.y, double(r.x) + r.width, double(r.y) + r.height});
}

void copy_to_clipboard(const std::string& texto) {
  const std::string copia = texto;
  (void)SDL_SetClipboardText(copia.c_str());
}

}  // namespace tessuri_ui::eventloop::helpers
