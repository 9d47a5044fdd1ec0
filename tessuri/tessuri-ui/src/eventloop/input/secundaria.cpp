// The input steps of a secondary window over its own state: hover and
// pointer-move handlers, the scroll chain, left-button clicks and drags.
#include <array>
#include <utility>
#include <variant>

#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_entrada/rueda.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"

#include "estado.hpp"
#include "estado_ventana.hpp"
#include "eventloop/input/arrastre.hpp"
#include "eventloop/hit_cache.hpp"
#include "eventloop/teclas.hpp"
#include "opaco.hpp"
#include "velocidad.hpp"

namespace tessuri_ui::eventloop::input {

namespace {
namespace hit = tessuri_compositor::render::hit;
using tessuri_compositor::AnyMsg;
}  // namespace

// A drag in progress takes the whole move: its handler alone is called, and the stored hover stays
// as it was until a move comes without a drag. The position is stored first because the wheel,
// press and drop steps read it from the state.
PasoSecundaria mover_en_secundaria(SecondaryState& sec, EventLoop& bucle, Punto p) {
  PasoSecundaria r;
  sec.cursor_position = p;
  if (sec.drag) {
    DragState& d = *sec.drag;
    const float dx = static_cast<float>(p[0] - d.last_position[0]);
    const float dy = static_cast<float>(p[1] - d.last_position[1]);
    // Stored on each move, so a delta spans two successive events and not the distance from the
    // press: from (10,10) to (14,9) the handler gets dx = 4, dy = -1.
    d.last_position = p;
    // An event that does not displace the pointer adds no velocity sample and calls no handler,
    // but the step still asks for painting.
    if (dx != 0 || dy != 0) {
      registrar_muestra(d, bucle.ahora(), dx, dy);
      auto msg = llamar_arrastre(d.handler, tessuri_compositor::DragPhase::Move, dx, dy, {0, 0});
      if (msg && msg->has_value()) r.mensaje = std::move(*msg);
    }
    r.pintar = true;
    return r;
  }
  const float x = static_cast<float>(p[0]), y = static_cast<float>(p[1]);
  std::optional<std::size_t> hover;
  if (sec.render_cache) hover = hit::hit_test_hover(sec.render_cache->mounted.nodes, sec.render_cache->layout, x, y);
  // Both sides are optionals, so entering a node, leaving to none and passing from one node to
  // another all count as a change. Without a cache the hover becomes none.
  const bool cambio = hover != sec.hover;
  sec.hover = hover;
  if (sec.render_cache) {
    const auto& c = *sec.render_cache;
    if (auto i = hit::hit_test_pointer_move(c.mounted.nodes, c.layout, x, y)) {
      const auto& nodo = c.mounted.nodes[*i];
      if (auto rect = c.layout.get(nodo.layout_node); rect && nodo.raros().on_pointer_move) {
        // The handler gets the pointer relative to the node's corner, then the node's size:
        // (130,60) over a rectangle at (100,50) arrives as (30,10).
        auto msg = (*nodo.raros().on_pointer_move)(x - rect->x, y - rect->y, rect->width, rect->height);
        if (msg && msg->has_value()) {
          r.mensaje = std::move(*msg);
          r.con_cuadro = true;
          // A message ends the step here, marked by con_cuadro; pintar is assigned from the hover
          // change only when there is no message.
          return r;
        }
      }
    }
  }
  r.pintar = cambio;
  return r;
}

std::vector<AnyMsg> mensajes_de_rueda_secundaria(const SecondaryState& sec, const ev::MouseWheel& e) {
  const auto [dx, dy] = delta_de_rueda(e, tessuri_entrada::politica_rueda());
  // With no tree to hit-test the delta is dropped, whereas delta_a_desplazar adds it up for later.
  if (!sec.render_cache) return {};
  const float x = static_cast<float>(sec.cursor_position[0]), y = static_cast<float>(sec.cursor_position[1]);
  const auto cadena = hit::hit_test_scroll_chain(sec.render_cache->mounted.nodes, sec.render_cache->layout, x, y);
  auto mensajes = hit::consume_scroll_chain(sec.render_cache->mounted.nodes, cadena, dx, dy);
  // The chain's messages go out up to the first empty one.
  for (std::size_t i = 0; i < mensajes.size(); ++i) {
    // Whatever follows the empty message is cut too, even if it has a value: with the second of
    // three empty, only the first is returned.
    if (!mensajes[i].has_value()) {
      mensajes.resize(i);
      break;
    }
  }
  return mensajes;
}

// The state is const here: a drag that starts is handed back in arrastre and takes effect through
// empezar_arrastre_secundario. The first matching branch wins, in the order fling, grab, simple
// drag, click with position, plain click, so a draggable node's on_click sends nothing.
PasoSecundaria pulsar_en_secundaria(const SecondaryState& sec) {
  PasoSecundaria r;
  const float x = static_cast<float>(sec.cursor_position[0]), y = static_cast<float>(sec.cursor_position[1]);
  if (!sec.render_cache) return r;
  const auto& c = *sec.render_cache;
  const auto i = hit::hit_test_click(c.mounted.nodes, c.layout, x, y);
  if (!i) return r;
  const auto& nodo = c.mounted.nodes[*i];
  const auto rect = c.layout.get(nodo.layout_node);
  // Collects in the drag what later steps need from the node. Starting last_position at the press
  // makes the first move's delta count from there.
  auto empezar = [&](DragHandlerKind k) {
    DragState d;
    d.payload = nodo.raros().drag_payload;
    d.drag_data = nodo.raros().drag_data;
    d.handler = std::move(k);
    d.last_position = sec.cursor_position;
    r.arrastre = hacer_opaco<DragState>(std::move(d));
    r.pintar = true;
  };
  if (nodo.raros().draggable_fling) {
    // Grabbing needs the node's rectangle; without one the node falls through to the branches
    // below.
    empezar({DragHandlerKind::Fling{nodo.raros().draggable_fling}});
  } else if (nodo.raros().draggable_grab && rect) {
    // The grab offset is the press relative to the node's corner, and on_click_at receives the
    // same pair. A press at (130,60) on a rectangle at (100,50) gives {30,10}.
    const std::array<float, 2> agarre{x - rect->x, y - rect->y};
    DragHandlerKind k{DragHandlerKind::Grab{nodo.raros().draggable_grab, agarre}};
    // The handler may be gone with the cache the message drops: the drag
    // keeps what it needs from before the message.
    if (nodo.raros().on_click_at) {
      auto msg = (*nodo.raros().on_click_at)(agarre[0], agarre[1], rect->width, rect->height);
      if (msg && msg->has_value()) r.mensaje = std::move(*msg);
    }
    empezar(std::move(k));
  } else if (nodo.raros().draggable) {
    empezar({DragHandlerKind::Simple{nodo.raros().draggable}});
  } else if (nodo.raros().on_click_at && rect) {
    auto msg = (*nodo.raros().on_click_at)(x - rect->x, y - rect->y, rect->width, rect->height);
    if (msg && msg->has_value()) {
      r.mensaje = std::move(*msg);
      r.con_cuadro = true;
    }
  } else if (nodo.on_click && nodo.on_click->has_value()) {
    r.mensaje = *nodo.on_click;
    r.con_cuadro = true;
  }
  return r;
}

// Takes the drag out of the state, so a second release gets null. The reset is needed because an
// optional still holds a value after being moved from.
Opaco<DragState> soltar_en_secundaria(SecondaryState& sec) {
  if (!sec.drag) return nullptr;
  Opaco<DragState> d = hacer_opaco<DragState>(std::move(*sec.drag));
  sec.drag.reset();
  return d;
}

// The pointer must not be null: pulsar_en_secundaria fills arrastre only when a drag starts. A
// drag already held is replaced.
void empezar_arrastre_secundario(SecondaryState& sec, Opaco<DragState> d) { sec.drag = std::move(*d); }

void fijar_modificadores(SecondaryState& sec, const tessuri_entrada::Modifiers& m) { sec.modifiers = m; }

tessuri_entrada::KeyEvent tecla_de_secundaria(const SecondaryState& sec, const ev::KeyboardInput& e) {
  return helpers::evento_de_tecla(e, sec.modifiers);
}

// Needs a payload, a cache and a node with on_drop under the last stored pointer position; lacking
// one of them, or given an empty message, the result is none.
std::optional<AnyMsg> mensaje_de_soltar_secundaria(const SecondaryState& sec, const DragState& d) {
  if (!d.payload || !sec.render_cache) return std::nullopt;
  const float x = static_cast<float>(sec.cursor_position[0]), y = static_cast<float>(sec.cursor_position[1]);
  const auto& c = *sec.render_cache;
  auto t = hit::hit_test_drop(c.mounted.nodes, c.layout, x, y);
  if (!t || !c.mounted.nodes[*t].raros().on_drop) return std::nullopt;
  auto msg = (*c.mounted.nodes[*t].raros().on_drop)(*d.payload);
  if (!msg || !msg->has_value()) return std::nullopt;
  return msg;
}

std::optional<AnyMsg> fin_de_arrastre_secundario(const DragState& d, EventLoop& bucle) {
  std::array<float, 2> fin{0, 0};
  // Only a fling gets a release velocity, computed from the samples that mover_en_secundaria
  // recorded; the other kinds end with {0,0}.
  if (std::holds_alternative<DragHandlerKind::Fling>(d.handler.v)) fin = compute_drag_velocity(d.samples, bucle.ahora());
  auto msg = llamar_arrastre(d.handler, tessuri_compositor::DragPhase::End, 0, 0, fin);
  if (!msg || !msg->has_value()) return std::nullopt;
  return msg;
}

}  // namespace tessuri_ui::eventloop::input
