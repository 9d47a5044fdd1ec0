#include "tessuri_compositor/render/memo.hpp"

#include <limits>

#include "panico/panico.hpp"
#include "profundidad.hpp"
#include "tessuri_compositor/render/medicion.hpp"

namespace tessuri_compositor::render::memo {

namespace {

using tessuri_layout::Rect;

MemoItem tomar(AnyView& v) {
  if (!v.rare || !v.rare->memo) panico::panic("memo");
  MemoNode& m = *v.rare->memo;
  if (!m.builder) panico::panic("builder");
  return MemoItem{m.key, m.generation, std::move(m.builder), v.style};
}

// The wrapper stands for the host as already laid out: it keeps how the
// host arranges its content (direction, alignment, gaps, padding, grid)
// but its box is the host's laid-out size. With the host's style as it is,
// its size, limits and margins would resolve again against that size (a
// 50% host would halve once more) or shrink to the content (a growing
// host).
tessuri_layout::motor::Estilo estilo_de_envoltura(const tessuri_layout::motor::Estilo& host, float w, float h) {
  using namespace tessuri_layout::motor;
  Estilo s = host;
  s.size = {length(w), length(h)};
  s.min_size = {};
  s.max_size = {};
  s.margin = {length(0), length(0), length(0), length(0)};
  s.inset = {};
  s.position = Position::Relative;
  return s;
}

// Builds the item's subtree under a wrapper standing for the host, in the
// entry's own tree (cleared by the caller).
void construir(MemoEntry& e, const MemoItem& item, float w, float h, tessuri_text::Typesetter& ts) {
  AnyView envoltura;
  envoltura.style = estilo_de_envoltura(item.style, w, h);
  envoltura.children.push_back((*item.builder)());

  Mounted m = montaje::mount(e.tree, std::move(envoltura));
  // Its own text inputs: the frame's measure map is keyed by the frame
  // tree's ids, which this tree's ids would meet.
  medicion::MedidaTexto medir{ts, m.text_measures};
  auto capa = e.tree.compute_with_measure_reciclando(m.root, w, h, medir, std::nullopt);
  if (!capa) panico::panic("layout memo");
  const Rect origen = capa->get(m.root).value_or(Rect{});
  e.rects.clear();
  e.rects.reserve(m.nodes.size());
  for (const MountedNode& n : m.nodes) {
    if (auto r = capa->get(n.layout_node))
      e.rects.push_back(Rect{r->x - origen.x, r->y - origen.y, r->width, r->height});
    else
      e.rects.push_back(Rect{-origen.x, -origen.y, 0, 0});
  }
  e.nodes = std::move(m.nodes);
  e.generation = item.generation;
  e.size = {w, h};
}

void empalmar(tessuri_layout::ComputedLayout& computed, std::vector<MountedNode>& nodos, size_t hi, Rect host,
              const MemoEntry& e, uint64_t& sustituto) {
  const size_t k = e.nodes.size() - 1;
  if (k == 0) return;
  for (MountedNode& n : nodos)
    if (n.subtree_end > hi) n.subtree_end += k;
  nodos.insert(nodos.begin() + std::ptrdiff_t(hi + 1), e.nodes.begin() + 1, e.nodes.end());
  for (size_t j = 1; j <= k; ++j) {
    MountedNode& c = nodos[hi + j];
    c.layout_node = sustituto--;
    c.subtree_end = e.nodes[j].subtree_end + hi;
    const Rect& r = e.rects[j];
    computed.insertar(c.layout_node, Rect{host.x + r.x, host.y + r.y, r.width, r.height});
  }
}

}  // namespace

namespace {

void tomar_todos(AnyView& view, std::vector<MemoItem>& out, size_t nivel) {
  profundidad::exigir(nivel, "memo");
  if (view.rare && view.rare->memo && view.rare->memo->builder) out.push_back(tomar(view));
  for (AnyView& h : view.children) tomar_todos(h, out, nivel + 1);
}

}  // namespace

void take_memo_builders(AnyView& view, std::vector<MemoItem>& out) { tomar_todos(view, out, 1); }

void splice_memos(tessuri_layout::ComputedLayout& computed, Mounted& mounted, std::span<const MemoItem> items,
                  MemoRegistry& registry, tessuri_text::Typesetter& ts) {
  registry.seen.clear();
  registry.claves.empezar();
  uint64_t sustituto = std::numeric_limits<uint64_t>::max();
  auto& nodos = mounted.nodes;
  // Items come in the preorder of their hosts: each host is looked for
  // after the last one, so a repeated key finds its own host. A nested
  // host lies in the subtree just spliced after its outer host.
  size_t desde = 0;
  for (const MemoItem& item : items) {
    registry.seen.insert(item.key);
    const bool propia = registry.claves.primera(item.key);
    size_t hi = desde;
    while (hi < nodos.size() && nodos[hi].memo_key != item.key) ++hi;
    if (hi == nodos.size()) continue;
    desde = hi + 1;
    auto host = computed.get(nodos[hi].layout_node);
    if (!host) continue;
    const float w = host->width, h = host->height;

    if (!propia) {
      // A repeated key is not memoised: its subtree is built for this
      // frame alone and the key's entry stays the first host's.
      MemoEntry suelta;
      construir(suelta, item, w, h, ts);
      empalmar(computed, nodos, hi, *host, suelta, sustituto);
      continue;
    }

    auto it = registry.entries.find(item.key);
    const bool reusar = it != registry.entries.end() && it->second.generation == item.generation &&
                        it->second.size.first == w && it->second.size.second == h;
    if (!reusar) {
      MemoEntry e;
      if (auto viejo = registry.entries.extract(item.key)) {
        e.tree = std::move(viejo.mapped().tree);
        e.tree.clear();
      }
      construir(e, item, w, h, ts);
      registry.entries.insert_or_assign(item.key, std::move(e));
      it = registry.entries.find(item.key);
      if (it == registry.entries.end()) panico::panic("insertado o reusado");
    }
    empalmar(computed, nodos, hi, *host, it->second, sustituto);
  }
  registry.claves.terminar();
  std::erase_if(registry.entries, [&](const auto& par) { return !registry.seen.contains(par.first); });
}

}  // namespace tessuri_compositor::render::memo
