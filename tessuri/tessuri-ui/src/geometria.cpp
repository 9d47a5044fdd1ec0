#include "tessuri_ui/geometria.hpp"

#include <utility>

namespace tessuri_ui::geometria {

std::optional<Rect> Geometria::rect(uint64_t clave) const {
  for (const Medido& m : medidos)
    if (m.clave == clave) return m.rect;
  return std::nullopt;
}

void publicar_de(const std::vector<tessuri_compositor::render::montaje::MountedNode>& nodes,
                 const tessuri_layout::ComputedLayout& layout) {
  std::vector<Medido> medidos;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].raros().measure_key) continue;
    if (auto r = layout.get(nodes[i].layout_node)) medidos.push_back(Medido{*r, *nodes[i].raros().measure_key, i});
  }
  // Once something was measured an empty list is published too, so keys
  // that disappeared stop resolving.
  if (medidos.empty() && CUADRO.load() == 0) return;
  publicar_geometria(std::move(medidos));
}

void publicar_geometria(std::vector<Medido> medidos) {
  auto g = std::make_shared<Geometria>();
  g->medidos = std::move(medidos);
  g->cuadro = CUADRO.fetch_add(1) + 1;
  std::shared_ptr<const Geometria> anterior;
  {
    std::lock_guard<std::mutex> l(GEOMETRIA.m);
    anterior = std::exchange(GEOMETRIA.actual, std::move(g));
  }
  // The previous snapshot's last holder frees it, outside the lock.
}

std::shared_ptr<const Geometria> geometria() {
  std::lock_guard<std::mutex> l(GEOMETRIA.m);
  return GEOMETRIA.actual;
}

}  // namespace tessuri_ui::geometria
