// Drags over the window's state: their start at a left press, the move
// while the pointer moves with the button held (drop targets, drag-hold,
// drag cursor, hand-over to the desktop) and the end at the release.
#include <chrono>
#include <type_traits>
#include <utility>
#include <variant>

#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"

#include "estado_ventana.hpp"
#include "eventloop/input/arrastre.hpp"
#include "eventloop/cursor.hpp"
#include "eventloop/hit_cache.hpp"
#include "velocidad.hpp"

namespace tessuri_ui::eventloop::input {

namespace {

using tessuri_compositor::AnyMsg;

// Compared only when seguir_arrastre runs; no timer is set here. A target entered at 1000 ms fires
// on the first call at or after 1550 ms.
constexpr auto DRAG_HOLD_ESPERA = std::chrono::milliseconds(550);

// Tests the main tree even when the cache has an overlay, unlike the lookups that go through
// arbol_de_prueba.
std::optional<std::size_t> drop_en(const RenderCache& c, const Punto& p) {
  return tessuri_compositor::render::hit::hit_test_drop(c.mounted.nodes, c.layout, float(p[0]), float(p[1]));
}

}  // namespace

// Each kind gets the phase and the movement; a grab adds the point where the node was seized, and
// the remaining kind, the fling, adds the velocity. An unset callback yields no message.
std::optional<AnyMsg> llamar_arrastre(const DragHandlerKind& h, tessuri_compositor::DragPhase fase, float dx,
                                      float dy, std::array<float, 2> velocidad) {
  return std::visit(
      [&](const auto& k) -> std::optional<AnyMsg> {
        using K = std::decay_t<decltype(k)>;
        if (!k.f) return std::nullopt;
        if constexpr (std::is_same_v<K, DragHandlerKind::Simple>) return (*k.f)(fase, dx, dy);
        else if constexpr (std::is_same_v<K, DragHandlerKind::Grab>) return (*k.f)(fase, dx, dy, k.grab[0], k.grab[1]);
        else return (*k.f)(fase, dx, dy, velocidad[0], velocidad[1]);
      },
      h.v);
}

void empezar_arrastre(EstadoVentana& st, EventLoop& bucle, Opaco<ArrastreNuevo> caja) {
  ArrastreNuevo& nuevo = *caja;
  // Must be read before the handler is moved out of nuevo below.
  const bool simple = std::holds_alternative<DragHandlerKind::Simple>(nuevo.handler.v);
  DragState d;
  d.payload = nuevo.payload;
  d.handler = std::move(nuevo.handler);
  d.last_position = nuevo.pos;
  d.drag_data = std::move(nuevo.datos);
  st.drag = std::move(d);
  // The other kinds redraw at once and leave the drop target to seguir_arrastre.
  if (!simple) {
    bucle.pedir_redibujo(st.id_ventana);
    return;
  }
  // A plain drag shows its drop target from the press on.
  if (nuevo.payload && st.render_cache) {
    auto t = drop_en(*st.render_cache, nuevo.pos);
    if (t != st.render_cache->drop_target) {
      st.render_cache->drop_target = t;
      bucle.pedir_redibujo(st.id_ventana);
    }
  }
}

// Hit-tests again at the current cursor position instead of relying on the stored drop_target. An
// empty message from the handler counts as no message, so callers need only test the optional.
std::optional<AnyMsg> mensaje_de_soltar(const EstadoVentana& st, const DragState& d) {
  if (!d.payload || !st.render_cache) return std::nullopt;
  auto t = drop_en(*st.render_cache, st.cursor_position);
  if (!t) return std::nullopt;
  tessuri_compositor::DropHandler soltar = st.render_cache->mounted.nodes[*t].raros().on_drop;
  if (!soltar) return std::nullopt;
  auto m = (*soltar)(*d.payload);
  if (!m || !m->has_value()) return std::nullopt;
  return m;
}

std::optional<AnyMsg> fin_de_arrastre(const DragState& d, Instante ahora) {
  // The end reports no movement of its own. The velocity comes from the samples that
  // paso_de_arrastre recorded, and only a fling handler receives it.
  auto m = llamar_arrastre(d.handler, tessuri_compositor::DragPhase::End, 0, 0, compute_drag_velocity(d.samples, ahora));
  if (!m || !m->has_value()) return std::nullopt;
  return m;
}

// Requires an active drag, as st.drag is dereferenced unchecked. From (100, 40) to (103, 38) the
// handler gets dx = 3 and dy = -2, a step since the last call and not a total since the press.
std::optional<AnyMsg> paso_de_arrastre(EstadoVentana& st, Instante ahora) {
  DragState& d = *st.drag;
  const Punto pos = st.cursor_position;
  const float dx = float(pos[0] - d.last_position[0]);
  const float dy = float(pos[1] - d.last_position[1]);
  d.last_position = pos;
  // A step without movement neither calls the handler nor adds a velocity sample.
  if (dx == 0 && dy == 0) return std::nullopt;
  registrar_muestra(d, ahora, dx, dy);
  auto m = llamar_arrastre(d.handler, tessuri_compositor::DragPhase::Move, dx, dy, {0, 0});
  if (!m || !m->has_value()) return std::nullopt;
  return m;
}

// Requires an active drag and a surface. A drag without a payload has no drop targets, so the
// cursor and the hand-over are skipped for it too.
SeguimientoArrastre seguir_arrastre(EstadoVentana& st, Instante ahora) {
  SeguimientoArrastre s;
  DragState& d = *st.drag;
  if (!d.payload) return s;
  const Punto pos = st.cursor_position;
  bool sobre = false;
  if (st.render_cache) {
    RenderCache& c = *st.render_cache;
    if (auto t = drop_en(c, pos)) {
      if (t != c.drop_target) {
        c.drop_target = t;
        s.cambio = true;
      }
      // Entering another target restarts the hold from now, so time spent over one target never
      // counts for the next.
      if (!d.drag_hold || d.drag_hold->objetivo != *t) {
        d.drag_hold = DragHold{ahora, *t, false};
      } else if (!d.drag_hold->disparado && ahora - d.drag_hold->inicio >= DRAG_HOLD_ESPERA) {
        // Marked before the message is read, so a hold fires once per stay even if the node has no
        // message.
        d.drag_hold->disparado = true;
        if (*t < c.mounted.nodes.size()) s.sostenido = c.mounted.nodes[*t].raros().on_drag_hold;
      }
      sobre = true;
    } else {
      if (c.drop_target) {
        c.drop_target.reset();
        s.cambio = true;
      }
      // Leaving the target forgets the hold; coming back to the same one starts the full wait
      // again.
      d.drag_hold.reset();
    }
  }

  // Ctrl takes precedence over the target state, so the copy cursor shows even where nothing
  // accepts the drop.
  const uint8_t cursor = st.modifiers.ctrl ? tessuri_compositor::CURSOR_COPY
                         : sobre           ? tessuri_compositor::CURSOR_GRABBING
                                           : tessuri_compositor::CURSOR_NO_DROP;
  // The cursor is sent to the window only when it differs from the current override, not on every
  // move.
  if (cursor != st.cursor_override) {
    st.cursor_override = cursor;
    poner_cursor(st, cursor);
  }
  d.over_target = sobre;

  // The flag limits the hand-over to once per drag; soltar_izquierdo clears it at the release.
  if (!st.dragged_out) {
    const double w = st.surface->width(), h = st.surface->height();
    // The far edges are exclusive: on a surface 800 wide, 799.5 is still inside and 800 is
    // outside.
    const bool fuera = pos[0] < 0 || pos[1] < 0 || pos[0] >= w || pos[1] >= h;
    if (fuera && d.drag_data && !d.drag_data->files.empty()) {
      tessuri_hal::aviso::escribir("tessuri: arrastre entregado al compositor — {} archivo(s)",
                                   d.drag_data->files.size());
      if (st.drag_bridge) st.drag_bridge->arrastrar(d.drag_data->files);
      else tessuri_hal::aviso::escribir("tessuri: …pero no hay puente (¿X11?), se queda adentro");
      st.dragged_out = true;
      // Without drag data, redibujar_arrastre stops asking for a redraw on each step; cambio below
      // still requests one for this change.
      d.drag_data.reset();
      if (st.cursor_override != CURSOR_NONE) {
        st.cursor_override = CURSOR_NONE;
        poner_cursor(st, CURSOR_NONE);
      }
      s.cambio = true;
    }
  }
  if (s.sostenido && !s.sostenido->has_value()) s.sostenido.reset();
  return s;
}

void redibujar_arrastre(EstadoVentana& st, EventLoop& bucle, bool cambio) {
  // A drag that carries data redraws on every call, changed or not; any other drag only when
  // something changed.
  if (cambio || (st.drag && st.drag->drag_data)) bucle.pedir_redibujo(st.id_ventana);
}

}  // namespace tessuri_ui::eventloop::input
