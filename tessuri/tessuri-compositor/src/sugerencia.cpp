/*
 * Finds subtrees that stay unchanged long enough to be worth a repaint boundary, and describes
 * them as text. observar runs once per frame, hashes the candidate subtrees and compares them with
 * the previous frame's hashes. The counts live in previous and current, which swap roles at the
 * end of each call.
 */
#include "tessuri_compositor/sugerencia.hpp"

#include <fmt/format.h>

#include "tessuri_compositor/render/cache.hpp"

namespace tessuri_compositor::sugerencia {

namespace {

constexpr size_t LARGO_ETIQUETA = 28;

// The first `n` code points of a UTF-8 text.
std::string_view primeros(std::string_view s, size_t n) {
  size_t i = 0, vistos = 0;
  for (; i < s.size(); ++i) {
    // Only bytes that start a code point are counted, so the cut falls before the next start and
    // never inside a character.
    if ((uint8_t(s[i]) & 0xC0) != 0x80) {
      if (vistos == n) break;
      ++vistos;
    }
  }
  return s.substr(0, i);
}

}  // namespace

DetectorBoundaries DetectorBoundaries::con(size_t min_nodes, uint32_t min_frames) {
  DetectorBoundaries d;
  d.min_nodes = min_nodes;
  d.min_frames = min_frames;
  return d;
}

void DetectorBoundaries::clear() {
  previous.clear();
  current.clear();
}

std::vector<SugerenciaBoundary> DetectorBoundaries::observar(const render::montaje::Mounted& mounted,
                                                             const tessuri_layout::ComputedLayout& layout,
                                                             bool hover_set, size_t hover, bool drop_set,
                                                             size_t drop) {
  std::vector<SugerenciaBoundary> out;
  current.clear();
  // Stacks of subtree ends: open layers, and subtrees already under a boundary or a suggestion.
  // Preorder nesting keeps the nearest end at the back.
  std::vector<size_t> capas, cubiertos;
  const auto& nodos = mounted.nodes;
  for (size_t i = 0; i < nodos.size(); ++i) {
    const auto& n = nodos[i];
    const size_t fin = n.subtree_end;
    while (!capas.empty() && capas.back() <= i) capas.pop_back();
    const bool libre = capas.empty();
    while (!cubiertos.empty() && cubiertos.back() <= i) cubiertos.pop_back();

    if (!cubiertos.empty()) {
      if (n.raros().boundary_key) cubiertos.push_back(fin);
    } else if (n.raros().boundary_key) {
      cubiertos.assign(1, fin);
    } else {
      // A subtree holding the hover or drop target is not counted, and so starts again from 1
      // afterwards.
      const bool objetivo = (hover_set && hover >= i && hover < fin) || (drop_set && drop >= i && drop < fin);
      if (libre && !n.over_layer && fin - i >= min_nodes && !objetivo &&
          render::cache::cacheable(mounted, i, fin)) {
        auto r = layout.get(n.layout_node);
        const uint64_t h = render::cache::boundary_hash(mounted, layout, i, fin, r ? r->x : 0, r ? r->y : 0);
        uint32_t cuadros = 1;
        auto it = previous.find({i, fin});
        // With min_frames = 3, equal hashes in three consecutive frames count 1, 2, 3 and the
        // third one suggests the subtree.
        if (it != previous.end() && it->second.first == h) cuadros = it->second.second + 1;
        current.insert_or_assign({i, fin}, std::pair{h, cuadros});
        if (cuadros >= min_frames) {
          SugerenciaBoundary s;
          for (size_t j = i; j < fin; ++j)
            if (nodos[j].text) {
              s.label = nodos[j].text->text;
              break;
            }
          s.start = i;
          s.nodes = fin - i;
          if (r) s.x = r->x, s.y = r->y, s.width = r->width, s.height = r->height;
          s.stable_frames = cuadros;
          out.push_back(std::move(s));
          // Covers the descendants, so only the outermost stable subtree is suggested.
          cubiertos.assign(1, fin);
        }
      }
    }
    // Pushed after the test above: a node that opens a layer can itself qualify, its descendants
    // cannot.
    if (render::cache::abre_capa(n)) capas.push_back(fin);
  }
  std::swap(previous, current);
  return out;
}

std::string describir(const SugerenciaBoundary& s) {
  std::string linea = fmt::format("  nodo {} · {} nodos · ({:.0f},{:.0f} {:.0f}×{:.0f}) · {} cuadros quieto", s.start,
                                  s.nodes, s.x, s.y, s.width, s.height, s.stable_frames);
  if (s.label) linea += fmt::format(" «{}»", primeros(*s.label, LARGO_ETIQUETA));
  return linea;
}

}  // namespace tessuri_compositor::sugerencia
