/*
 * Animates mounted nodes from one frame to the next, matching them by the key in their anim spec.
 * reconcile compares each node's values with the stored entry, starts or redirects its tween and
 * writes the values in between back into the node. Snapshots kept in live_exits become ghosts when
 * their key disappears or its content changes, and ghosts fade or move until done. In a frame,
 * reconcile comes first, then prepare_underlays, then replay_ghosts, which skips the keys already
 * placed under a node.
 */
#include "tessuri_compositor/render/anim.hpp"

#include <algorithm>

#include "tessuri_compositor/render/rango.hpp"

namespace tessuri_compositor::render::anim {

namespace {

float identidad(float t) { return t; }

AnimValues objetivo(const montaje::MountedNode& n) { return {n.raros().transform, n.opacity, n.corner_radius, n.fill}; }

void escribir(montaje::MountedNode& n, const AnimValues& v) {
  n.raro().transform = v.transform;
  n.opacity = v.opacity;
  n.corner_radius = v.corner_radius;
  n.fill = v.fill;
}

// The list must be sorted, or the binary search can miss keys that are there.
bool contiene(const std::vector<uint64_t>& ordenados, uint64_t k) {
  return std::binary_search(ordenados.begin(), ordenados.end(), k);
}

// Duration and easing are those saved with the snapshot, since the node may no longer exist to
// supply them; only the start is new.
Ghost fantasma_de(const LiveExit& le, Instante start) {
  return {le.exit_transform, le.scene, start, le.duration, le.easing, le.pivot, le.underlay, le.no_fade};
}

float progreso_de(const Ghost& g, Instante now) {
  return tween::progreso_suavizado(g.start, g.duration, g.easing, now);
}

// Serves as the clip of underlay layers, which have no canvas size at hand.
const tessuri_raster::Rect LIENZO_ENTERO{-1'000'000, -1'000'000, 1'000'000, 1'000'000};

}  // namespace

// Blends each value by the eased progress. A missing transform counts as the default one and a
// missing opacity as 1, so going from none to 0 gives 0.75 at progress 0.25. A fill is blended
// only when both ends have one; otherwise the target's fill applies at once.
AnimValues AnimEntry::value(Instante now) const {
  float e = tween::progreso_suavizado(start, duration, easing, now);
  AnimValues v;
  if (from.transform || to.transform) {
    Affine a = from.transform.value_or(Affine{});
    Affine b = to.transform.value_or(Affine{});
    Affine r;
    for (size_t i = 0; i < 6; ++i) r.m[i] = a.m[i] + (b.m[i] - a.m[i]) * double(e);
    v.transform = r;
  }
  if (from.opacity || to.opacity) {
    float a = from.opacity.value_or(1.0f), b = to.opacity.value_or(1.0f);
    v.opacity = a + (b - a) * e;
  }
  v.corner_radius = from.corner_radius + (to.corner_radius - from.corner_radius) * double(e);
  if (from.fill && to.fill) {
    const Color& a = *from.fill;
    const Color& b = *to.fill;
    v.fill = Color{a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e, a.a + (b.a - a.a) * e};
  } else {
    v.fill = to.fill;
  }
  return v;
}

std::optional<Affine> Ghost::xf(Instante now) const {
  if (!exit_transform) return std::nullopt;
  double g = progreso_de(*this, now);
  const auto& m = exit_transform->m;
  double l0 = 1 + (m[0] - 1) * g, l1 = m[1] * g, l2 = m[2] * g, l3 = 1 + (m[3] - 1) * g;
  double px = pivot[0], py = pivot[1];
  // The translation is chosen so that the pivot stays put while the linear part changes, before
  // the exit's own shift is added. With a scale of 0.5, pivot (100, 50) and progress 0.5, the
  // scale is 0.75 and the translation (25, 12.5), which maps (100, 50) to itself.
  return Affine{{l0, l1, l2, l3, px - (l0 * px + l2 * py) + m[4] * g, py - (l1 * px + l3 * py) + m[5] * g}};
}

float Ghost::alpha(Instante now) const {
  if (no_fade) return done(now) ? 0.0f : 1.0f;
  return 1.0f - progreso_de(*this, now);
}

bool AnimRegistry::reconcile(montaje::Mounted& mounted, Instante now) {
  present_.clear();
  tracked_.clear();
  returning_.clear();
  bool running = false;
  claves_.empezar();
  for (auto& n : mounted.nodes) {
    if (!n.raros().anim) continue;
    // A later node with a key already met is unkeyed from here on: it
    // shows its own values and takes no snapshot, underlay or ghost.
    if (!claves_.primera(n.raros().anim->key)) {
      n.raro().anim.reset();
      continue;
    }
    const AnimSpec& ajustes = *n.raros().anim;
    present_.push_back(ajustes.key);
    AnimValues target = objetivo(n);
    bool restart = false;
    // An exit takes precedence: with one set, the content key is not looked at. Keys in returning_
    // lose their ghost at the end, because the node is back.
    if (ajustes.exit) {
      tracked_.push_back(ajustes.key);
      returning_.push_back(ajustes.key);
    } else if (ajustes.content_key) {
      tracked_.push_back(ajustes.key);
      auto [it, nueva] = content_keys.try_emplace(ajustes.key, *ajustes.content_key);
      // The first sight of a key just records its content; only a later change restarts the
      // animation.
      if (!nueva && it->second != *ajustes.content_key) {
        it->second = *ajustes.content_key;
        restart = true;
        if (auto le = live_exits.find(ajustes.key); le != live_exits.end()) {
          Ghost g = fantasma_de(le->second, now);
          // How the old content leaves is decided by the new spec, while duration and easing stay
          // those of the snapshot.
          g.exit_transform = ajustes.exit_transform;
          g.underlay = ajustes.underlay;
          g.no_fade = ajustes.no_fade;
          ghosts.insert_or_assign(ajustes.key, std::move(g));
          // With the snapshot gone, toca_refrescar reports the key as due, so the new content can
          // be captured without waiting.
          live_exits.erase(le);
        }
      }
    }
    auto it = entries.find(ajustes.key);
    if (it == entries.end()) {
      // Both ends are equal, so a node without an enter animation shows its target from the first
      // frame.
      AnimEntry e{target, target, now, Duracion{0}, identidad};
      if (ajustes.enter) {
        e.from.transform = ajustes.enter_transform ? ajustes.enter_transform : target.transform;
        e.from.opacity = 0.0f;
        e.duration = ajustes.duration;
        e.easing = ajustes.easing;
      }
      it = entries.emplace(ajustes.key, e).first;
    }
    AnimEntry& e = it->second;
    if (restart) {
      // New content starts from its own values and enter transform, not from what the old content
      // was showing.
      e.from = target;
      e.from.transform = ajustes.enter_transform ? ajustes.enter_transform : target.transform;
      if (ajustes.fade_in) e.from.opacity = 0.0f;
      e.to = target;
      e.start = now;
      e.duration = ajustes.duration;
      e.easing = ajustes.easing;
    } else if (target != e.to) {
      // The current value must be read before to and start change. An opacity halfway from 0 to 1
      // that is redirected to 0.2 then continues from 0.5 with no jump.
      e.from = e.value(now);
      e.to = target;
      e.start = now;
      e.duration = ajustes.duration;
      e.easing = ajustes.easing;
    }
    bool done = e.done(now);
    // `to` is the node's own values by now: a settled node keeps them.
    if (!done) escribir(n, e.value(now));
    running |= !done;
  }
  claves_.terminar();
  // The key lists are sorted only when a purge or an exit needs them.
  const bool purgar_entradas = entries.size() != present_.size();
  const bool purgar_contenidos = !content_keys.empty() && content_keys.size() != present_.size();
  // Each present key has an entry by now, so a different count means that some entries have lost
  // their node.
  if (purgar_entradas || purgar_contenidos) std::sort(present_.begin(), present_.end());
  if (purgar_entradas) std::erase_if(entries, [&](const auto& kv) { return !contiene(present_, kv.first); });
  if (purgar_contenidos)
    std::erase_if(content_keys, [&](const auto& kv) { return !contiene(present_, kv.first); });
  if (!live_exits.empty()) std::sort(tracked_.begin(), tracked_.end());
  for (auto le = live_exits.begin(); le != live_exits.end();) {
    if (contiene(tracked_, le->first)) {
      ++le;
      continue;
    }
    // The key is no longer tracked by any node, so its last snapshot starts leaving now.
    ghosts.insert_or_assign(le->first, fantasma_de(le->second, now));
    le = live_exits.erase(le);
  }
  // Only exit nodes cancel their ghost; one left by a content change must go on beside the new
  // content.
  for (uint64_t k : returning_) ghosts.erase(k);
  std::erase_if(ghosts, [&](const auto& kv) { return kv.second.done(now); });
  return running || !ghosts.empty();
}

void AnimRegistry::prepare_underlays(montaje::Mounted& mounted, Instante now) {
  // Cleared even when there are no ghosts, because replay_ghosts reads this list to decide what to
  // skip.
  underlay_keys.clear();
  if (ghosts.empty()) return;
  for (auto& n : mounted.nodes) {
    if (!n.raros().anim || !n.raros().anim->content_key) continue;
    auto g = ghosts.find(n.raros().anim->key);
    if (g == ghosts.end() || !g->second.underlay) continue;
    float a = g->second.alpha(now);
    if (a <= 0) continue;
    auto s = std::make_shared<tessuri_raster::Scene>();
    s->push_layer(tessuri_raster::BlendMode{}, std::min(a, 1.0f), Affine{}, LIENZO_ENTERO);
    if (g->second.scene) s->append(*g->second.scene, g->second.xf(now));
    s->pop_layer();
    n.underlay = std::move(s);
    // Only ghosts really placed are noted; one whose node is absent is still drawn by
    // replay_ghosts.
    underlay_keys.push_back(n.raros().anim->key);
  }
}

bool AnimRegistry::toca_refrescar(uint64_t key, Instante now) const {
  auto it = live_exits.find(key);
  if (it == live_exits.end()) return true;
  return tween::segundos(tween::transcurrido(it->second.taken_at, now)) >= 0.120f;
}

std::vector<NodoFoto> AnimRegistry::live_exit_nodes(const montaje::Mounted& mounted, Instante now) const {
  std::vector<NodoFoto> out;
  for (size_t i = 0; i < mounted.nodes.size(); ++i) {
    const auto& n = mounted.nodes[i];
    if (!n.raros().anim || !(n.raros().anim->content_key || n.raros().anim->exit)) continue;
    // Index, subtree end and key are what snapshot_subtree and store_live_exit_en need. Nested
    // animated nodes are listed separately, so their ranges can overlap.
    if (toca_refrescar(n.raros().anim->key, now)) out.emplace_back(i, n.subtree_end, n.raros().anim->key);
  }
  return out;
}

void AnimRegistry::store_live_exit_en(uint64_t key, EscenaCompartida scene, float pivot_x, float pivot_y,
                                      const AnimSpec& ajustes, Instante now) {
  live_exits.insert_or_assign(key, LiveExit{ajustes.exit_transform, std::move(scene), now, ajustes.duration, ajustes.easing,
                                            {pivot_x, pivot_y}, ajustes.underlay, ajustes.no_fade});
}

void AnimRegistry::replay_ghosts(tessuri_raster::Scene& scene, Instante now, float width, float height) const {
  for (const auto& [key, g] : ghosts) {
    if (std::find(underlay_keys.begin(), underlay_keys.end(), key) != underlay_keys.end()) continue;
    float a = 1.0f;
    if (g.no_fade) {
      if (g.done(now)) continue;
    } else {
      a = 1.0f - progreso_de(g, now);
      if (a <= 0) continue;
    }
    // An easing that dips below 0 would push the opacity past 1; the clamp holds 1.1 at 1.
    scene.push_layer(tessuri_raster::BlendMode{}, std::clamp(a, 0.0f, 1.0f), Affine{},
                     tessuri_raster::Rect{0, 0, double(width), double(height)});
    if (g.scene) scene.append(*g.scene, g.xf(now));
    scene.pop_layer();
  }
}

Instantanea snapshot_subtree(montaje::Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                             tessuri_text::Typesetter& ts, size_t start, size_t end) {
  auto s = std::make_shared<tessuri_raster::Scene>();
  // The node's own ghost must not end up inside its next snapshot.
  auto apartado = std::move(mounted.nodes[start].underlay);
  mounted.nodes[start].underlay.reset();
  Affine xf;
  // The snapshot moves with the animation: it holds the whole subtree.
  rango::VisibleClip entero(std::nullopt);
  rango::paint_range(*s, mounted, layout, ts, false, 0, false, 0, start, end, xf);
  // Put back after painting, so the node keeps its underlay for the frame itself.
  mounted.nodes[start].underlay = std::move(apartado);
  std::array<float, 2> pivot{};
  // The pivot is the centre of the node's rectangle: x 20 and width 100 give 70. Without a
  // rectangle it stays at the origin.
  if (auto r = layout.get(mounted.nodes[start].layout_node)) pivot = {r->x + r->width / 2, r->y + r->height / 2};
  return {std::move(s), pivot};
}

}  // namespace tessuri_compositor::render::anim
