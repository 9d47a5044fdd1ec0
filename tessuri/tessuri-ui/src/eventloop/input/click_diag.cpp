/*
 * Logs what a left press at a point meets, without acting on it. A first line gives the cursor and
 * the state of the cache, and with no cache it is the only one. Otherwise a tree is taken from the
 * cache and hit-tested for clicks, to name the winning node or report none. After that come the
 * over-layer nodes whose rectangle holds the point, winner or not, so the two results can be
 * compared.
 */
#include "eventloop/input/click_diag.hpp"

#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_hal/aviso.hpp"
#include "eventloop/redraw/interruptores.hpp"

#include "eventloop/hit_cache.hpp"

namespace tessuri_ui::eventloop::input {

namespace {
std::string rect_debug(const std::optional<tessuri_layout::Rect>& r) {
  if (!r) return "none";
  return fmt::format("Rect {{ x: {}, y: {}, width: {}, height: {} }}", r->x, r->y, r->width, r->height);
}
}  // namespace

bool click_diag_enabled() {
  static const bool activo = redraw::interruptor_presente(std::getenv("MEDIA_CLICK_DIAG"));
  return activo;
}

void diagnosticar_click(const std::optional<RenderCache>& cache, float x, float y, bool reconstruida) {
  namespace hit = tessuri_compositor::render::hit;
  namespace aviso = tessuri_hal::aviso;
  aviso::escribir("[click-diag] handle_left_press cursor=({:.0},{:.0}) cache={}", x, y,
                  reconstruida ? "frío→reconstruido" : "vigente");
  if (!cache) return;
  auto arbol = helpers::arbol_de_prueba(*cache);
  const auto& nodos = arbol.mounted.nodes;
  if (auto i = hit::hit_test_click(nodos, arbol.layout, x, y)) {
    const auto& n = nodos[*i];
    aviso::escribir("[click-diag] cursor=({:.0},{:.0}) GANA idx={} rect={} on_click={} on_click_screen={} over_layer={}",
                    x, y, *i, rect_debug(arbol.layout.get(n.layout_node)), n.on_click.has_value(),
                    n.raros().on_click_screen != nullptr, n.over_layer);
  } else {
    aviso::escribir("[click-diag] cursor=({:.0},{:.0}) sin hit", x, y);
  }
  for (std::size_t i = 0; i < nodos.size(); ++i) {
    if (!nodos[i].over_layer) continue;
    auto r = arbol.layout.get(nodos[i].layout_node);
    // The left and top edges count as inside, the right and bottom ones do not: a rectangle at x
    // 10 with width 20 holds x = 10 but not x = 30. A node without a laid-out rectangle is
    // skipped.
    if (!r || !(r->x <= x && x < r->x + r->width && r->y <= y && y < r->y + r->height)) continue;
    aviso::escribir("[click-diag]   over idx={} subtree_end={} rect=({:.0},{:.0},{:.0},{:.0}) → contiene el cursor", i,
                    nodos[i].subtree_end, r->x, r->y, r->width, r->height);
  }
}

}  // namespace tessuri_ui::eventloop::input
