// The mouse buttons' steps over the window's state: presses, clicks, double
// taps and long presses, and where drags start.
//
// A left click goes out at the release, or, on a target that holds clicks
// for a double tap, once 400 ms have passed since its press (the timer of
// about_to_wait); a right click at the right release; a middle click at
// the press.
#include <array>
#include <utility>
#include <variant>

#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"

#include "doble_toque.hpp"
#include "estado_ventana.hpp"
#include "eventloop/cursor.hpp"
#include "eventloop/hit_cache.hpp"
#include "eventloop/input/click_diag.hpp"
#include "eventloop/seleccion.hpp"
#include "opaco.hpp"
#include "seleccion_publicada.hpp"

namespace tessuri_ui::eventloop::input {

namespace {

namespace hit = tessuri_compositor::render::hit;
using tessuri_compositor::AnyMsg;

// The text selection's step of the left press: start or clear a selection
// under the pointer. Without a render cache no node can be found under the
// press, so a selection there is cleared. The model did not change: the
// render cache stays for the moves and the release that follow.
void seleccion_al_pulsar(EstadoVentana& st, EventLoop& bucle) {
  bool cambio = false;
  if (st.render_cache) {
    cambio = helpers::iniciar_seleccion(st.selection, *st.render_cache, *st.typesetter,
                                        float(st.cursor_position[0]), float(st.cursor_position[1]));
  } else if (st.selection) {
    st.selection.reset();
    publicar_seleccion(std::nullopt);
    cambio = true;
  }
  if (!cambio) return;
  st.redibujar_completo();
  bucle.pedir_redibujo(st.id_ventana);
}

// The node a hit test finds under the cursor in the render cache; none
// when there is no cache or no such node.
struct NodoBajoCursor {
  helpers::ArbolDePrueba arbol;
  std::size_t indice = 0;
};

template <typename Prueba>
std::optional<NodoBajoCursor> nodo_bajo_cursor(const EstadoVentana& st, Prueba prueba) {
  if (!st.render_cache) return std::nullopt;
  auto arbol = helpers::arbol_de_prueba(*st.render_cache);
  auto i = prueba(arbol.mounted.nodes, arbol.layout, float(st.cursor_position[0]), float(st.cursor_position[1]));
  if (!i) return std::nullopt;
  return NodoBajoCursor{arbol, *i};
}

// The click record under (x, y) in the render cache.
std::optional<ClickHit> click_en_cache(const RenderCache& cache, float x, float y) {
  auto arbol = helpers::arbol_de_prueba(cache);
  return lookup_click_hit(arbol.mounted, arbol.layout, x, y);
}

// The click record under (x, y) in a tree of its own mounted from the view
// at the surface's size.
std::optional<ClickHit> click_en_vista(EstadoVentana& st, tessuri_compositor::AnyView vista, float x, float y) {
  OverlayCache t = helpers::montar_overlay(std::move(vista), float(st.surface->width()), float(st.surface->height()),
                                           *st.typesetter);
  return lookup_click_hit(t.mounted, t.layout, x, y);
}

// The click record of the press: a drag, a pending click, or a press
// message of a grab drag with neither payload nor hold-back, applied at
// once. `datos` is the drag data of a cached frame's node only.
ClickResuelto resolver_click(EstadoVentana& st, const PulsacionIzquierda& p, ClickHit click,
                             std::shared_ptr<const tessuri_compositor::CargaArrastre> datos) {
  const float x = float(p.pos[0]), y = float(p.pos[1]);
  ClickResuelto r;
  auto pendiente = [&](std::optional<AnyMsg> m) {
    if (!m || !m->has_value() || p.consumida) return;
    st.pending_click = PendingClick{std::move(*m), p.plazo, p.pos, false};
  };
  auto arrastre = [&](DragHandlerKind h) {
    r.arrastre = hacer_opaco<ArrastreNuevo>(ArrastreNuevo{std::move(h), click.drag_payload, std::move(datos), p.pos});
  };
  if (click.draggable_fling) {
    arrastre(DragHandlerKind{DragHandlerKind::Fling{click.draggable_fling}});
  } else if (click.draggable_grab && click.rect) {
    const std::array<float, 2> agarre{x - click.rect->x, y - click.rect->y};
    if (click.on_click_at) {
      auto m = (*click.on_click_at)(agarre[0], agarre[1], click.rect->width, click.rect->height);
      if (click.drag_payload || p.plazo) {
        pendiente(std::move(m));
      } else if (m && m->has_value() && !p.consumida) {
        r.mensaje = std::move(*m);
      }
    }
    arrastre(DragHandlerKind{DragHandlerKind::Grab{click.draggable_grab, agarre}});
  } else if (click.draggable) {
    arrastre(DragHandlerKind{DragHandlerKind::Simple{click.draggable}});
  } else if (click.on_click_at && click.rect) {
    pendiente((*click.on_click_at)(x - click.rect->x, y - click.rect->y, click.rect->width, click.rect->height));
  } else if (click.on_click) {
    pendiente(std::move(click.on_click));
  }
  return r;
}

}  // namespace

std::optional<PulsacionIzquierda> empezar_pulsacion_izquierda(EstadoVentana& st, EventLoop& bucle,
                                                              bool reconstruida) {
  const Punto pos = st.cursor_position;
  const float x = float(pos[0]), y = float(pos[1]);
  if (click_diag_enabled()) diagnosticar_click(st.render_cache, x, y, reconstruida);

  // A screen-rectangle click ends the press here.
  if (st.render_cache) {
    auto arbol = helpers::arbol_de_prueba(*st.render_cache);
    if (auto i = hit::hit_test_click(arbol.mounted.nodes, arbol.layout, x, y)) {
      const auto& nodo = arbol.mounted.nodes[*i];
      if (nodo.raros().on_click_screen) {
        auto r = helpers::rect_de(nodo, arbol.layout);
        auto m = r && r->width > 0.5f ? (*nodo.raros().on_click_screen)(r->x, r->y, r->width, r->height)
                                      : (*nodo.raros().on_click_screen)(x, y, 0, 0);
        if (m && m->has_value()) st.pending_click = PendingClick{std::move(*m), std::nullopt, pos, false};
        return std::nullopt;
      }
    }
  }

  // Focus moves without a redraw: nothing shows it until the next frame.
  // The tree under the pointer is the same, so the press goes on with it.
  if (st.render_cache) {
    auto arbol = helpers::arbol_de_prueba(*st.render_cache);
    auto clave = hit::hit_test_focusable(arbol.mounted.nodes, arbol.layout, x, y);
    if (clave && clave != st.focus) {
      st.focus = clave;
      st.redibujar_completo();
    }
  }

  seleccion_al_pulsar(st, bucle);

  PulsacionIzquierda p;
  p.pos = pos;
  p.ahora = bucle.ahora();
  if (st.render_cache) {
    if (auto d = helpers::double_tap_hit_from_cache(*st.render_cache, x, y)) {
      if (double_tap_qualifies(st.last_tap, p.ahora, pos[0], pos[1])) {
        st.last_tap.reset();
        if (d->holds_click) {
          st.pending_click.reset();
          p.consumida = true;
        }
        std::optional<AnyMsg> m;
        if (auto* f = std::get_if<tessuri_compositor::PointHandler>(&d->action)) {
          if (*f) m = (**f)(d->x, d->y, d->width, d->height);
        } else {
          m = std::get<AnyMsg>(std::move(d->action));
        }
        if (m && m->has_value()) p.doble_toque = std::move(*m);
      } else {
        st.last_tap = std::pair{p.ahora, pos};
        if (d->holds_click) p.plazo = p.ahora + DOBLE_TOQUE_VENTANA;
      }
    }
  }
  return p;
}

void armar_pulsacion_izquierda(EstadoVentana& st, EventLoop& bucle, const PulsacionIzquierda& p) {
  const float x = float(p.pos[0]), y = float(p.pos[1]);
  if (st.render_cache) {
    if (auto l = helpers::long_press_hit_from_cache(*st.render_cache, x, y))
      st.long_press = PendingLongPress{std::move(l->action), {l->x, l->y}, l->width, l->height, p.pos,
                                       p.ahora + LONG_PRESS_ESPERA};
  }
  if (st.render_cache) {
    if (auto r = helpers::ripple_hit_from_cache(*st.render_cache, x, y)) {
      if (st.ripples && r->ripple.duration) {
        st.ripples->trigger(r->ripple.key, r->x, r->y, r->ripple.color, *r->ripple.duration, p.ahora);
        st.redibujar_completo();
        bucle.pedir_redibujo(st.id_ventana);
      }
    }
  }
}

std::optional<ClickResuelto> resolver_click_en_cache(EstadoVentana& st, const PulsacionIzquierda& p, float x,
                                                     float y) {
  std::optional<ClickHit> click = click_en_cache(*st.render_cache, x, y);
  if (!click) return std::nullopt;
  std::shared_ptr<const tessuri_compositor::CargaArrastre> datos = click->drag_data;
  return resolver_click(st, p, std::move(*click), std::move(datos));
}

std::optional<ClickResuelto> resolver_click_en_vista(EstadoVentana& st, const PulsacionIzquierda& p,
                                                     tessuri_compositor::AnyView vista, float x, float y) {
  std::optional<ClickHit> click = click_en_vista(st, std::move(vista), x, y);
  if (!click) return std::nullopt;
  return resolver_click(st, p, std::move(*click), nullptr);
}

std::optional<AnyMsg> soltar_izquierdo(EstadoVentana& st, EventLoop& bucle) {
  const float x = float(st.cursor_position[0]), y = float(st.cursor_position[1]);

  // The drag's cursor gives way to the one of the node under the pointer.
  const uint8_t forzado = st.cursor_override;
  st.cursor_override = CURSOR_NONE;
  if (forzado != CURSOR_NONE) {
    uint8_t c = CURSOR_NONE;
    if (st.render_cache) {
      auto arbol = helpers::arbol_de_prueba(*st.render_cache);
      c = hit::hit_test_cursor(arbol.mounted.nodes, arbol.layout, x, y);
    }
    st.window->set_cursor(cursor_css(c));
  }

  st.long_press.reset();
  st.dragged_out = false;

  if (!st.pending_click) return std::nullopt;
  PendingClick p = std::move(*st.pending_click);
  st.pending_click.reset();
  if (p.deadline && *p.deadline > bucle.ahora()) {
    p.released = true;
    st.pending_click = std::move(p);
    return std::nullopt;
  }
  return std::move(p.message);
}

void pulsar_derecho(EstadoVentana& st) {
  auto bajo = nodo_bajo_cursor(st, hit::hit_test_right_click);
  if (!bajo) return;
  const float x = float(st.cursor_position[0]), y = float(st.cursor_position[1]);
  const auto& nodo = bajo->arbol.mounted.nodes[bajo->indice];
  const auto r = helpers::rect_de(nodo, bajo->arbol.layout).value_or(tessuri_layout::Rect{});
  std::optional<AnyMsg> m;
  if (nodo.raros().on_right_click_screen) m = (*nodo.raros().on_right_click_screen)(x, y, r.width, r.height);
  else if (nodo.raros().on_right_click_at) m = (*nodo.raros().on_right_click_at)(x - r.x, y - r.y, r.width, r.height);
  else m = nodo.raros().on_right_click;
  if (m && m->has_value()) st.pending_right_click = PendingClick{std::move(*m), std::nullopt, st.cursor_position, false};
}

std::optional<AnyMsg> soltar_derecho(EstadoVentana& st) {
  if (!st.pending_right_click) return std::nullopt;
  PendingClick p = std::move(*st.pending_right_click);
  st.pending_right_click.reset();
  return std::move(p.message);
}

std::optional<AnyMsg> pulsar_medio(EstadoVentana& st) {
  auto bajo = nodo_bajo_cursor(st, hit::hit_test_middle_click);
  if (!bajo) return std::nullopt;
  std::optional<AnyMsg> m = bajo->arbol.mounted.nodes[bajo->indice].raros().on_middle_click;
  if (!m || !m->has_value()) return std::nullopt;
  return m;
}

}  // namespace tessuri_ui::eventloop::input
