#include "tessuri_compositor/render/size_anim.hpp"

#include <algorithm>

#include "profundidad.hpp"

namespace tessuri_compositor::render::anim {

using tessuri_layout::motor::Dimension;

std::pair<float, float> SizeAnimEntry::value(Instante now) const {
  float e = tween::progreso_suavizado(start, duration, easing, now);
  return {from.first + (to.first - from.first) * e, from.second + (to.second - from.second) * e};
}

bool SizeAnimRegistry::is_animating(uint64_t key, Instante now) const {
  auto it = entries.find(key);
  return it != entries.end() && !it->second.done(now);
}

namespace {

bool reconciliar(AnyView& view, SizeAnimRegistry& registry, Instante now, std::vector<uint64_t>& seen,
                 size_t nivel) {
  profundidad::exigir(nivel, "size anim");
  bool running = false;
  auto& size = view.style.size;
  if (view.rare && view.rare->size_anim && view.rare->size_anim->duration &&
      size.width.tipo == Dimension::Tipo::Length && size.height.tipo == Dimension::Tipo::Length &&
      registry.claves.primera(view.rare->size_anim->key)) {
    const SizeAnimSpec& ajustes = *view.rare->size_anim;
    std::pair<float, float> target{size.width.valor, size.height.valor};
    seen.push_back(ajustes.key);
    auto it = registry.entries.try_emplace(ajustes.key, SizeAnimEntry{target, target, ajustes.easing, now, Duracion{0}}).first;
    SizeAnimEntry& e = it->second;
    if (target != e.to) {
      e.from = e.value(now);
      e.to = target;
      e.start = now;
      e.duration = *ajustes.duration;
      e.easing = ajustes.easing;
    }
    bool done = e.done(now);
    auto [w, h] = done ? e.to : e.value(now);
    size.width = Dimension::length(w);
    size.height = Dimension::length(h);
    running = !done;
  }
  for (AnyView& hijo : view.children) running |= reconciliar(hijo, registry, now, seen, nivel + 1);
  return running;
}

}  // namespace

bool reconcile_size_anim_inner(AnyView& view, SizeAnimRegistry& registry, Instante now,
                               std::vector<uint64_t>& seen) {
  return reconciliar(view, registry, now, seen, 1);
}

bool reconcile_size_anim(AnyView& tree, SizeAnimRegistry& registry, Instante now) {
  std::vector<uint64_t> seen;
  registry.claves.empezar();
  bool running = reconcile_size_anim_inner(tree, registry, now, seen);
  registry.claves.terminar();
  if (registry.entries.size() != seen.size()) {
    std::sort(seen.begin(), seen.end());
    std::erase_if(registry.entries,
                  [&](const auto& kv) { return !std::binary_search(seen.begin(), seen.end(), kv.first); });
  }
  return running;
}

}  // namespace tessuri_compositor::render::anim
