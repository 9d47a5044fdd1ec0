/*
 * Turns the mounted node list and its layout into one accessibility tree update, and turns a
 * client's request on one of those nodes back into an application message. build_tree walks the
 * list once in preorder, grafting in the tree of a node that carries one; accion_propia and
 * accion_externa do the reverse for mounted and grafted nodes. Identities are computed from
 * positions in the list, so a request resolves correctly only against the same node order that the
 * tree was built from. The functions keep no state between calls.
 */
#include "a11y.hpp"

#include <algorithm>

#include "tessuri_compositor/accesible.hpp"

namespace tessuri_ui::a11y {

using tessuri_compositor::TRI_FALSE;
using tessuri_compositor::TRI_TRUE;
using tessuri_compositor::TRI_UNSET;
using tessuri_wire_escena::accesible::NodoAccesible;

namespace {

bool oculto(const MountedNode& n) { return n.semantics && n.semantics->es_oculto(); }

bool pulsable(const MountedNode& n) { return n.on_click.has_value() || n.raros().on_click_at != nullptr; }

// A value that is neither TRI_TRUE nor TRI_FALSE gives none, which keeps "not stated" apart from
// "false".
std::optional<bool> tri(uint8_t v) {
  if (v == TRI_TRUE) return true;
  if (v == TRI_FALSE) return false;
  return std::nullopt;
}

// The node a press on node i goes to: itself when it is pressable, else,
// with a role of its own, its single pressable plain descendant.
std::optional<size_t> objetivo_de_pulsacion(const std::vector<MountedNode>& nodes, size_t i) {
  const MountedNode& n = nodes[i];
  if (pulsable(n)) return i;
  if (!n.semantics || n.semantics->es_generico()) return std::nullopt;
  std::optional<size_t> unico;
  const size_t fin = std::min(n.subtree_end, nodes.size());
  for (size_t j = i + 1; j < fin; ++j) {
    const MountedNode& d = nodes[j];
    // A descendant with a role of its own is passed over, but the walk still enters its subtree,
    // so a plain pressable node below it counts.
    if ((d.semantics && !d.semantics->es_generico()) || !pulsable(d)) continue;
    // Two candidates make the target ambiguous, so neither is chosen.
    if (unico) return std::nullopt;
    unico = j;
  }
  return unico;
}

// Whether [a0, a1] overlaps [b0, b1) by some length; a side of no length
// counts when it lies inside.
bool cruza(double a0, double a1, double b0, double b1) { return a0 < b1 && (a1 > b0 || (a1 == a0 && a0 >= b0)); }

// The clipping boxes above the walk's node, each cut to the ones above it.
class Recortes {
 public:
  // Drops the clips whose subtree ended at or before i. Must run before ve for node i, or a
  // finished sibling's clip would still apply.
  void salir_antes_de(size_t i) {
    while (!pila_.empty() && pila_.back().fin <= i) pila_.pop_back();
  }
  // Whether bounds lie in sight of every clip; unknown bounds do.
  bool ve(const std::optional<eventloop::Limites>& l) const {
    if (pila_.empty() || !l) return true;
    // The top box alone is enough, since entrar already cut it to the boxes below it in the stack.
    const Recorte& c = pila_.back();
    return !c.vacio && cruza(l->x0, l->x1, c.caja.x0, c.caja.x1) && cruza(l->y0, l->y1, c.caja.y0, c.caja.y1);
  }
  // A node that clips its subtree, which ends before `fin`.
  void entrar(size_t fin, const eventloop::Limites& caja) {
    Recorte r{fin, caja, false};
    if (!pila_.empty()) {
      const Recorte& p = pila_.back();
      r.caja = {std::max(caja.x0, p.caja.x0), std::max(caja.y0, p.caja.y0), std::min(caja.x1, p.caja.x1),
                std::min(caja.y1, p.caja.y1)};
      // The flag is needed because cruza misreads an inverted box. An outer clip 0 to 100 and an
      // inner one 120 to 150 give 120 to 100, and a node from 0 to 200 would pass against that.
      r.vacio = p.vacio || r.caja.x1 < r.caja.x0 || r.caja.y1 < r.caja.y0;
    }
    pila_.push_back(r);
  }

 private:
  struct Recorte {
    size_t fin;
    eventloop::Limites caja;
    bool vacio;
  };
  // Outermost clip first. Subtrees nest, so the innermost clip ends first and popping from the
  // back is sufficient.
  std::vector<Recorte> pila_;
};

}  // namespace

// The cast relies on RolAccesible listing its roles in the same order as the compositor's indices
// below ROLE_GENERIC.
RolAccesible rol_de(uint8_t indice) {
  if (indice >= tessuri_compositor::ROLE_GENERIC) return RolAccesible::Generic;
  return static_cast<RolAccesible>(indice);
}

// The host is widened before the shift and k must stay below MAX_INJERTO. Host 2 with k 5 gives
// BASE_INJERTO + 2 * 2^24 + 5; accion_externa undoes exactly this.
uint64_t id_injertado(size_t host, uint64_t k) { return BASE_INJERTO + (uint64_t{host} << BITS_INJERTO) + k; }

// Texts that are absent leave the node's own untouched, while the state flags are overwritten each
// time. A stated checked hides pressed: checked false with pressed true gives marcado false.
void apply_semantics(NodoA11y& nodo, const SemanticsSpec& s) {
  if (s.label) nodo.etiqueta = *s.label;
  if (s.description) nodo.descripcion = *s.description;
  if (s.value) nodo.valor = *s.value;
  nodo.marcado = s.checked != TRI_UNSET ? tri(s.checked) : tri(s.pressed);
  nodo.expandido = tri(s.expanded);
  nodo.deshabilitado = s.disabled == TRI_TRUE;
  nodo.solo_lectura = s.read_only == TRI_TRUE;
  nodo.requerido = s.required == TRI_TRUE;
}

// Appends the graft's reachable nodes to nodos and returns whether the graft reports a focus, with
// its identity. Their en_vista is left to build_tree, which knows the clips.
std::pair<bool, uint64_t> injertar_externo(std::vector<std::pair<uint64_t, NodoA11y>>& nodos, size_t host,
                                           const ArbolAccesible& arbol, float ox, float oy, bool con_scroll) {
  // Nodes from 2^24 on are left out: their identities would be the next
  // host's.
  const size_t cuenta = std::min<size_t>(arbol.nodos.size(), MAX_INJERTO);
  if (cuenta == 0) return {false, 0};
  std::vector<uint8_t> alcanzable(cuenta, 0);
  alcanzable[0] = 1;
  // One forward pass settles reachability because only links to a higher index count, which also
  // rules out cycles. If node 0 lists 2 and node 2 lists 1, node 1 is left out.
  for (size_t k = 0; k < cuenta; ++k) {
    if (!alcanzable[k]) continue;
    for (uint32_t c : arbol.nodos[k].hijos)
      if (c > k && c < cuenta) alcanzable[c] = 1;
  }
  for (size_t k = 0; k < cuenta; ++k) {
    if (!alcanzable[k]) continue;
    const NodoAccesible& g = arbol.nodos[k];
    NodoA11y nodo;
    nodo.rol = g.con_rol ? rol_de(g.rol) : RolAccesible::Generic;
    // Graft coordinates are relative to the host, so the host's origin is added to reach the
    // layout's coordinates.
    nodo.limites = eventloop::Limites{double(ox) + double(g.x), double(oy) + double(g.y),
                                      double(ox) + double(g.x) + double(g.ancho),
                                      double(oy) + double(g.y) + double(g.alto)};
    nodo.etiqueta = g.etiqueta;
    nodo.descripcion = g.descripcion;
    nodo.valor = g.valor;
    nodo.marcado = tri(g.marcado);
    nodo.expandido = tri(g.expandido);
    nodo.deshabilitado = g.deshabilitado;
    nodo.solo_lectura = g.solo_lectura;
    nodo.requerido = g.requerido;
    if (g.pulsable) nodo.ofrecer(AccionAccesible::Click);
    if (g.enfocable || es_campo(g.con_rol, g.rol)) nodo.ofrecer(AccionAccesible::Focus);
    if (g.pulsable && g.expandido != TRI_UNSET)
      nodo.ofrecer(g.expandido == TRI_TRUE ? AccionAccesible::Collapse : AccionAccesible::Expand);
    if (con_scroll) nodo.ofrecer(AccionAccesible::ScrollIntoView);
    // The same filter as in the reachability pass, so each child listed here is also emitted as a
    // node.
    for (uint32_t c : g.hijos)
      if (c > k && c < cuenta) nodo.hijos.push_back(id_injertado(host, c));
    nodos.emplace_back(id_injertado(host, k), std::move(nodo));
  }
  if (arbol.foco && *arbol.foco < cuenta && alcanzable[*arbol.foco]) return {true, id_injertado(host, *arbol.foco)};
  return {false, 0};
}

ActualizacionArbol build_tree(const std::vector<MountedNode>& nodes, const ComputedLayout& layout,
                              std::optional<size_t> foco, const std::string& titulo,
                              const std::array<uint8_t, 16>& id_arbol) {
  ActualizacionArbol u;
  u.nodos.reserve(nodes.size() + 1);
  {
    NodoA11y raiz;
    raiz.rol = RolAccesible::Window;
    raiz.etiqueta = titulo;
    if (!nodes.empty() && !oculto(nodes[0])) raiz.hijos.push_back(BASE_MONTADO);
    u.nodos.emplace_back(ID_RAIZ, std::move(raiz));
  }
  std::optional<size_t> foco_semantico;
  std::optional<std::pair<size_t, uint64_t>> foco_injerto;
  // Nodes below this index belong to a hidden subtree. A hidden node 3 with subtree_end 7 skips 3
  // to 6 and the walk resumes at 7.
  size_t salto = 0;
  Recortes recortes;
  const size_t total = nodes.size();
  for (size_t i = 0; i < total; ++i) {
    const MountedNode& n = nodes[i];
    if (i < salto || oculto(n)) {
      salto = std::max(salto, n.subtree_end);
      continue;
    }
    recortes.salir_antes_de(i);
    NodoA11y nodo;
    nodo.rol = n.semantics ? rol_de(n.semantics->role) : RolAccesible::Generic;
    const auto r = layout.get(n.layout_node);
    if (r)
      nodo.limites = eventloop::Limites{double(r->x), double(r->y), double(r->x) + double(r->width),
                                        double(r->y) + double(r->height)};
    // Tested before the node's own clip is pushed, so that a node is judged by its ancestors'
    // clips and not by its own.
    nodo.en_vista = recortes.ve(nodo.limites);
    if (n.clip_children && nodo.limites) recortes.entrar(n.subtree_end, *nodo.limites);
    if (n.semantics) apply_semantics(nodo, *n.semantics);
    // The compositor's accessible label (the semantic one first) wins.
    if (auto e = tessuri_compositor::accesible::etiqueta(n)) nodo.etiqueta = std::move(*e);
    if (n.focus_key) nodo.ofrecer(AccionAccesible::Focus);
    // Click is offered on a node with a role even when the handler sits on its plain descendant;
    // accion_propia finds the target by the same search.
    if (objetivo_de_pulsacion(nodes, i)) {
      nodo.ofrecer(AccionAccesible::Click);
      if (n.semantics && n.semantics->expanded == TRI_FALSE) nodo.ofrecer(AccionAccesible::Expand);
      if (n.semantics && n.semantics->expanded == TRI_TRUE) nodo.ofrecer(AccionAccesible::Collapse);
    }
    // The direct children that are not hidden (a hidden one goes with its
    // subtree).
    const size_t fin = std::min(n.subtree_end, total);
    // Jumps from sibling to sibling by subtree_end. The j + 1 floor keeps the loop advancing if
    // subtree_end does not lie past j.
    for (size_t j = i + 1; j < fin; j = std::max(nodes[j].subtree_end, j + 1))
      if (!oculto(nodes[j])) nodo.hijos.push_back(j + BASE_MONTADO);
    if (n.raros().accessibility && !n.raros().accessibility->nodos.empty()) {
      const float ox = r ? r->x : 0.f, oy = r ? r->y : 0.f;
      // Grafted nodes are appended before their host, so this marks where they start for the
      // visibility pass below.
      const size_t desde = u.nodos.size();
      auto [informa, id] =
          injertar_externo(u.nodos, i, *n.raros().accessibility, ox, oy, n.raros().on_accessibility_scroll != nullptr);
      // The graft lies inside its host, under the host's clips.
      for (size_t k = desde; k < u.nodos.size(); ++k)
        u.nodos[k].second.en_vista = recortes.ve(u.nodos[k].second.limites);
      if (informa && !foco_injerto) foco_injerto = std::pair{i, id};
      nodo.hijos.push_back(id_injertado(i, 0));
    }
    if (!foco_semantico && n.semantics && n.semantics->focused == TRI_TRUE) foco_semantico = i;
    u.nodos.emplace_back(i + BASE_MONTADO, std::move(nodo));
  }
  // The caller's focus wins over the first node whose semantics claim it. A graft's focus replaces
  // the host's only when that host is the focused node, or when nothing else is focused; only the
  // first graft reporting one is remembered.
  const std::optional<size_t> enfocado = foco ? foco : foco_semantico;
  if (enfocado)
    u.foco = foco_injerto && foco_injerto->first == *enfocado ? foco_injerto->second : *enfocado + BASE_MONTADO;
  else
    u.foco = foco_injerto ? foco_injerto->second : ID_RAIZ;
  u.arbol = eventloop::ArbolA11y{ID_RAIZ, std::nullopt, std::nullopt};
  u.id_arbol = id_arbol;
  return u;
}

// Gives the message for a request on a mounted node, or none when it does not apply. Collapse and
// Expand are ordinary presses, let through only in the opposite state, so a repeated Expand does
// not close the node again.
std::optional<AnyMsg> accion_propia(const std::vector<MountedNode>& nodes, const ComputedLayout& layout,
                                    size_t indice, AccionAccesible accion) {
  if (indice >= nodes.size()) return std::nullopt;
  const MountedNode& n = nodes[indice];
  switch (accion) {
    case AccionAccesible::Click: break;
    case AccionAccesible::Collapse:
      if (!n.semantics || n.semantics->expanded != TRI_TRUE) return std::nullopt;
      break;
    case AccionAccesible::Expand:
      if (!n.semantics || n.semantics->expanded != TRI_FALSE) return std::nullopt;
      break;
    default: return std::nullopt;
  }
  auto objetivo = objetivo_de_pulsacion(nodes, indice);
  if (!objetivo) return std::nullopt;
  const MountedNode& t = nodes[*objetivo];
  // The positional handler is preferred over on_click and gets the centre of the target, not of
  // the requested node: an 80 by 20 target receives (40, 10, 80, 20). Without a layout entry there
  // is no message.
  if (t.raros().on_click_at) {
    auto r = layout.get(t.layout_node);
    if (!r) return std::nullopt;
    return (*t.raros().on_click_at)(r->width / 2, r->height / 2, r->width, r->height);
  }
  return t.on_click;
}

// Splits the identity back into host and graft index, and bounds-checks both since the id comes
// from outside. A graft node has no handler of its own, so its requests go through the host's
// callbacks.
std::optional<AnyMsg> accion_externa(const std::vector<MountedNode>& nodes, const ComputedLayout& layout,
                                     uint64_t id, AccionAccesible accion) {
  if (id < BASE_INJERTO) return std::nullopt;
  const uint64_t resto = id - BASE_INJERTO;
  const uint64_t host = resto >> BITS_INJERTO;
  const uint64_t k = resto & (MAX_INJERTO - 1);
  if (host >= nodes.size()) return std::nullopt;
  const MountedNode& h = nodes[host];
  if (!h.raros().accessibility || k >= h.raros().accessibility->nodos.size()) return std::nullopt;
  const NodoAccesible& g = h.raros().accessibility->nodos[k];
  bool pulsar = false;
  switch (accion) {
    case AccionAccesible::Click: pulsar = g.pulsable; break;
    // A press is how the host gives a text field the focus; on any other
    // node it would activate a control when only the focus was to move.
    case AccionAccesible::Focus: pulsar = es_campo(g.con_rol, g.rol); break;
    case AccionAccesible::Collapse: pulsar = g.pulsable && g.expandido == TRI_TRUE; break;
    case AccionAccesible::Expand: pulsar = g.pulsable && g.expandido == TRI_FALSE; break;
    case AccionAccesible::ScrollIntoView:
      if (!h.raros().on_accessibility_scroll) return std::nullopt;
      return (*h.raros().on_accessibility_scroll)(static_cast<uint32_t>(k));
    default: return std::nullopt;
  }
  if (!pulsar || !h.raros().on_click_at) return std::nullopt;
  auto r = layout.get(h.layout_node);
  if (!r) return std::nullopt;
  // The press lands on the graft node's centre in host coordinates, held inside the host's box.
  // With x 90 and width 40 in a host 100 wide, the centre 110 becomes 100.
  const float px = std::clamp(g.x + g.ancho / 2, 0.f, r->width);
  const float py = std::clamp(g.y + g.alto / 2, 0.f, r->height);
  return (*h.raros().on_click_at)(px, py, r->width, r->height);
}

// Inverse of the BASE_MONTADO offset. The result is not checked against a list, so the caller must
// still bound it, as accion_propia does.
std::optional<size_t> mounted_idx_for(uint64_t id) {
  if (id >= BASE_MONTADO && id < BASE_INJERTO) return static_cast<size_t>(id - BASE_MONTADO);
  return std::nullopt;
}

// Shared by injertar_externo, which offers Focus on such nodes, and accion_externa, which answers
// it with a press; both must agree. Without con_rol the role index is ignored.
bool es_campo(bool con_rol, uint8_t rol) { return con_rol && (rol == 1 || rol == 29); }

}  // namespace tessuri_ui::a11y
