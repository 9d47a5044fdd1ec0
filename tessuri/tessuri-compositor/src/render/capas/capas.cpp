// The area over layers and over painters can reach, and the checks the
// frame makes before it sets up any over or GPU work.
#include "tessuri_compositor/render/capas.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "tessuri_compositor/render/geometria.hpp"
#include "tessuri_compositor/render/pintado.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_hal/entorno.hpp"

namespace tessuri_compositor::render::capas {

namespace {

using montaje::MountedNode;

// Margin for antialiasing and rounding at the box's edges.
constexpr float MARGEN = 8;

struct Union {
  std::optional<OverBbox> caja;
  void sumar(float x0, float y0, float x1, float y1) {
    if (!caja) {
      caja = OverBbox{x0, y0, x1, y1};
      return;
    }
    caja->x0 = std::min(caja->x0, x0);
    caja->y0 = std::min(caja->y0, y0);
    caja->x1 = std::max(caja->x1, x1);
    caja->y1 = std::max(caja->y1, y1);
  }
};

// The node's rectangle grown by its box shadow's reach.
OverBbox extension(const MountedNode& n, const tessuri_layout::Rect& r) {
  OverBbox e{r.x, r.y, r.x + r.width, r.y + r.height};
  if (n.raros().shadow) {
    const auto& s = *n.raros().shadow;
    const float alcance = float(3 * s.blur + s.spread);
    const float ox = float(s.offset_x), oy = float(s.offset_y);
    e.x0 = std::min(e.x0, r.x + ox - alcance);
    e.y0 = std::min(e.y0, r.y + oy - alcance);
    e.x1 = std::max(e.x1, r.x + r.width + ox + alcance);
    e.y1 = std::max(e.y1, r.y + r.height + oy + alcance);
  }
  return e;
}

void sumar_transformada(Union& u, const OverBbox& e, const Affine& xf) {
  if (xf == Affine{}) {
    u.sumar(e.x0, e.y0, e.x1, e.y1);
    return;
  }
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool primera = true;
  for (auto [x, y] : {std::pair{e.x0, e.y0}, {e.x1, e.y0}, {e.x0, e.y1}, {e.x1, e.y1}}) {
    auto p = xf * tessuri_raster::Point{x, y};
    x0 = primera ? p.x : std::min(x0, p.x);
    y0 = primera ? p.y : std::min(y0, p.y);
    x1 = primera ? p.x : std::max(x1, p.x);
    y1 = primera ? p.y : std::max(y1, p.y);
    primera = false;
  }
  u.sumar(float(x0), float(y0), float(x1), float(y1));
}

struct Guardado {
  size_t fin;
  Affine xf;
};
struct Contenedor {
  size_t fin;
  std::array<float, 4> rect;
};
thread_local std::vector<Guardado> TRANSFORMES;
thread_local std::vector<Contenedor> CONTENEDORES;

// One over-layer subtree, under the geometry the range walk gives it: its
// ancestors', then each node's sticky shift and transform inside it.
void sumar_capa(Union& u, const Mounted& mounted, const tessuri_layout::ComputedLayout& layout, size_t i,
                size_t fin) {
  auto& pila = TRANSFORMES;
  auto& contenedores = CONTENEDORES;
  pila.clear();
  contenedores.clear();
  // The layer is painted in place, under its ancestors' geometry.
  const rango::Ancestros a = rango::ancestros_de(mounted, layout, i);
  Affine xf = a.xf;
  for (size_t k = i; k < fin; ++k) {
    while (!pila.empty() && k >= pila.back().fin) {
      xf = pila.back().xf;
      pila.pop_back();
    }
    while (!contenedores.empty() && k >= contenedores.back().fin) contenedores.pop_back();
    const MountedNode& n = mounted.nodes[k];
    auto r = layout.get(n.layout_node);
    if (!r) continue;
    const OverBbox e = extension(n, *r);
    if (n.raros().sticky) {
      auto c = contenedores.empty() ? a.contenedor : contenedores.back().rect;
      auto [dx, dy] = geometria::desplazamiento_sticky(*n.raros().sticky, c, r->x, r->y, r->width, r->height);
      if (dx != 0 || dy != 0) {
        pila.push_back({n.subtree_end, xf});
        xf = xf * Affine::translate(dx, dy);
      }
    }
    if (n.clip_children) contenedores.push_back({n.subtree_end, {r->x, r->y, r->width, r->height}});
    if (auto t = pintado::resolve_node_transform(n.raros().transform, n.raros().translate_fraction,
                                                 n.raros().transform_origin, {r->x, r->y, r->width, r->height})) {
      pila.push_back({n.subtree_end, xf});
      xf = xf * *t;
    }
    sumar_transformada(u, e, xf);
    // Its over painter draws untransformed.
    if (n.raros().over_painter && !(xf == Affine{})) u.sumar(e.x0, e.y0, e.x1, e.y1);
  }
}

}  // namespace

std::optional<OverBbox> over_bbox(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout) {
  Union u;
  const size_t total = mounted.nodes.size();
  for (size_t i = 0; i < total;) {
    const MountedNode& n = mounted.nodes[i];
    if (n.over_layer) {
      sumar_capa(u, mounted, layout, i, std::min(n.subtree_end, total));
      i = std::max(i + 1, n.subtree_end);
      continue;
    }
    if (n.raros().over_painter)
      if (auto r = layout.get(n.layout_node)) {
        const OverBbox e = extension(n, *r);
        u.sumar(e.x0, e.y0, e.x1, e.y1);
      }
    ++i;
  }
  if (!u.caja) return std::nullopt;
  const OverBbox& c = *u.caja;
  return OverBbox{c.x0 - MARGEN, c.y0 - MARGEN, c.x1 + MARGEN, c.y1 + MARGEN};
}

bool has_over_painter(const Mounted& mounted) {
  return std::any_of(mounted.nodes.begin(), mounted.nodes.end(),
                     [](const MountedNode& n) { return n.over_layer || n.raros().over_painter; });
}

bool has_gpu_painter(const Mounted& mounted) {
  return std::any_of(mounted.nodes.begin(), mounted.nodes.end(),
                     [](const MountedNode& n) { return bool(n.raros().gpu_painter); });
}

bool interruptor_over(const char* valor) { return tessuri_hal::entorno::interpretar(valor).has_value(); }

bool debug_over_enabled() {
  static const bool D = interruptor_over(std::getenv("TESSURI_DEBUG_OVER"));
  return D;
}

}  // namespace tessuri_compositor::render::capas
