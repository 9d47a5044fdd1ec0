/*
 * Carries the last full frame's tree to the accessibility adapter and turns a client's action back
 * into a state change or an application message. Both directions read the nodes and layout in the
 * render cache, and do nothing while there is none.
 */
#include "tessuri_ui/detail/motor_cuadro.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "a11y.hpp"

#include "estado_ventana.hpp"
#include "eventloop/hit_cache.hpp"

namespace tessuri_ui::eventloop {

namespace {

// The accessibility tree of the last full frame, focus and title included.
// The render cache must exist.
ActualizacionArbol arbol_accesible(const EstadoVentana& st, const std::string& titulo) {
  const auto& nodos = st.render_cache->mounted.nodes;
  std::optional<std::size_t> foco;
  // The focus is kept as a key that outlives a remount, while the tree builder takes an index. A
  // key that no mounted node carries leaves the focus empty.
  if (st.focus)
    for (std::size_t i = 0; i < nodos.size(); ++i)
      if (nodos[i].focus_key == st.focus) {
        foco = i;
        break;
      }
  return a11y::build_tree(nodos, st.render_cache->layout, foco, titulo, a11y::ID_ARBOL);
}

}  // namespace

void entregar_arbol_accesible(EstadoVentana& st, std::string (*titulo)()) {
  if (!st.render_cache || !st.a11y_adapter) return;
  // The tree and the title are built inside the callback, so an inactive adapter costs neither.
  st.a11y_adapter->update_if_active([&] { return arbol_accesible(st, titulo()); });
}

std::optional<tessuri_compositor::AnyMsg> accion_accesible(EstadoVentana& st, EventLoop& bucle,
                                                           const AccionPedida& p) {
  if (!st.render_cache) return std::nullopt;
  const auto& nodos = st.render_cache->mounted.nodes;
  // Identities below BASE_INJERTO stand for mounted nodes. A client may still hold one from a
  // larger, earlier tree, hence the bounds test on the index.
  if (p.objetivo < a11y::BASE_INJERTO) {
    auto i = a11y::mounted_idx_for(p.objetivo);
    if (!i || *i >= nodos.size()) return std::nullopt;
    switch (p.accion) {
      case AccionAccesible::Focus:
        // The key is read first, because invalidar_render moves the mount away and nodos must not
        // be used after it.
        st.focus = nodos[*i].focus_key;
        st.invalidar_render();
        bucle.pedir_redibujo(st.id_ventana);
        return std::nullopt;
      case AccionAccesible::Click:
      case AccionAccesible::Expand:
      case AccionAccesible::Collapse:
        return a11y::accion_propia(nodos, st.render_cache->layout, *i, p.accion);
      default: return std::nullopt;
    }
  }
  return a11y::accion_externa(nodos, st.render_cache->layout, p.objetivo, p.accion);
}

}  // namespace tessuri_ui::eventloop
