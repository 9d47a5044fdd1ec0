#pragma once
// Drags: their start at a left press, the move while the pointer moves with
// the button held (drop targets, drag-hold, drag cursor, hand-over to the
// desktop), the end at the release, and the ghost the frame paints on top.
#include <chrono>
#include <optional>
#include <source_location>

#include "panico/panico.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/detail/eventloop/cursor.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache_app.hpp"
#include "tessuri_ui/detail/eventloop/vigia.hpp"
#include "tessuri_ui/detail/fantasma.hpp"
#include "tessuri_ui/detail/runtime.hpp"
#include "tessuri_ui/detail/velocidad.hpp"

namespace tessuri_ui {

namespace eventloop::input {

inline constexpr auto DRAG_HOLD_ESPERA = std::chrono::milliseconds(550);

// Applies a message of a drag, keeping the render cache: the drag goes on
// hit-testing the frame it started on.
template <App A>
void actualizar_modelo(Runtime<A>& rt, tessuri_compositor::AnyMsg m,
                       const std::source_location sitio = std::source_location::current()) {
  actualizar(*rt.state, rt.handle, std::move(m).template unbox<typename A::Msg>(), sitio);
}

// The drag callback with its kind's arguments.
inline std::optional<tessuri_compositor::AnyMsg> llamar_arrastre(const DragHandlerKind& h,
                                                                 tessuri_compositor::DragPhase fase, float dx,
                                                                 float dy, std::array<float, 2> velocidad) {
  return std::visit(
      [&](const auto& k) -> std::optional<tessuri_compositor::AnyMsg> {
        using K = std::decay_t<decltype(k)>;
        if (!k.f) return std::nullopt;
        if constexpr (std::is_same_v<K, DragHandlerKind::Simple>) return (*k.f)(fase, dx, dy);
        else if constexpr (std::is_same_v<K, DragHandlerKind::Grab>) return (*k.f)(fase, dx, dy, k.grab[0], k.grab[1]);
        else return (*k.f)(fase, dx, dy, velocidad[0], velocidad[1]);
      },
      h.v);
}

inline std::optional<std::size_t> drop_en(const RenderCache& c, const Punto& p) {
  return tessuri_compositor::render::hit::hit_test_drop(c.mounted.nodes, c.layout, float(p[0]), float(p[1]));
}

// A left press on a node with a drag callback: the new drag replaces any
// earlier one.
template <App A>
void empezar_arrastre(Runtime<A>& rt, EventLoop& bucle, DragHandlerKind h, std::optional<uint64_t> payload,
                      std::shared_ptr<const tessuri_compositor::CargaArrastre> datos, Punto pos) {
  RuntimeState<A>& st = *rt.state;
  const bool simple = std::holds_alternative<DragHandlerKind::Simple>(h.v);
  DragState d;
  d.payload = payload;
  d.handler = std::move(h);
  d.last_position = pos;
  d.drag_data = std::move(datos);
  st.drag = std::move(d);
  if (!simple) {
    bucle.pedir_redibujo(st.id_ventana);
    return;
  }
  // A plain drag shows its drop target from the press on.
  if (payload && st.render_cache) {
    auto t = drop_en(*st.render_cache, pos);
    if (t != st.render_cache->drop_target) {
      st.render_cache->drop_target = t;
      bucle.pedir_redibujo(st.id_ventana);
    }
  }
}

// The drag ends at the left release: the drop, then the drag's end call.
template <App A>
void terminar_arrastre(Runtime<A>& rt, EventLoop& bucle) {
  RuntimeState<A>& st = *rt.state;
  if (!st.drag) return;
  DragState d = std::move(*st.drag);
  st.drag.reset();
  const Punto pos = st.cursor_position;
  if (d.payload) {
    if (!st.render_cache) build_hit_cache(st);
    if (st.render_cache) {
      if (auto t = drop_en(*st.render_cache, pos)) {
        tessuri_compositor::DropHandler soltar = st.render_cache->mounted.nodes[*t].on_drop;
        if (soltar) {
          auto m = (*soltar)(*d.payload);
          if (m && m->has_value()) actualizar_modelo(rt, std::move(*m));
        }
      }
    }
  }
  auto m = llamar_arrastre(d.handler, tessuri_compositor::DragPhase::End, 0, 0, compute_drag_velocity(d.samples, bucle.ahora()));
  if (m && m->has_value()) actualizar_modelo(rt, std::move(*m));
  st.invalidar_render();
  bucle.pedir_redibujo(st.id_ventana);
}

}  // namespace eventloop::input

template <App A>
void Runtime<A>::mover_arrastre(eventloop::EventLoop& bucle) {
  namespace input = eventloop::input;
  if (!state || !state->drag) return;
  RuntimeState<A>& st = *state;
  DragState& d = *st.drag;
  const Instante ahora = bucle.ahora();
  const Punto pos = st.cursor_position;
  const float dx = float(pos[0] - d.last_position[0]);
  const float dy = float(pos[1] - d.last_position[1]);
  d.last_position = pos;

  bool aplicado = false;
  if (dx != 0 || dy != 0) {
    registrar_muestra(d, ahora, dx, dy);
    auto m = input::llamar_arrastre(d.handler, tessuri_compositor::DragPhase::Move, dx, dy, {0, 0});
    if (m && m->has_value()) {
      input::actualizar_modelo(*this, std::move(*m));
      aplicado = true;
    }
  }

  bool objetivo_cambio = false;
  bool salio = false;
  if (d.payload) {
    std::optional<tessuri_compositor::AnyMsg> sostenido;
    bool sobre = false;
    if (st.render_cache) {
      RenderCache& c = *st.render_cache;
      if (auto t = input::drop_en(c, pos)) {
        if (t != c.drop_target) {
          c.drop_target = t;
          objetivo_cambio = true;
        }
        if (!d.drag_hold || d.drag_hold->objetivo != *t) {
          d.drag_hold = DragHold{ahora, *t, false};
        } else if (!d.drag_hold->disparado && ahora - d.drag_hold->inicio >= input::DRAG_HOLD_ESPERA) {
          d.drag_hold->disparado = true;
          if (*t < c.mounted.nodes.size()) sostenido = c.mounted.nodes[*t].on_drag_hold;
        }
        sobre = true;
      } else {
        if (c.drop_target) {
          c.drop_target.reset();
          objetivo_cambio = true;
        }
        d.drag_hold.reset();
      }
    }

    const uint8_t cursor = st.modifiers.ctrl ? tessuri_compositor::CURSOR_COPY
                           : sobre           ? tessuri_compositor::CURSOR_GRABBING
                                             : tessuri_compositor::CURSOR_NO_DROP;
    if (cursor != st.cursor_override) {
      st.cursor_override = cursor;
      input::poner_cursor(st, cursor);
    }
    d.over_target = sobre;

    if (!st.dragged_out) {
      const double w = st.surface->width(), h = st.surface->height();
      const bool fuera = pos[0] < 0 || pos[1] < 0 || pos[0] >= w || pos[1] >= h;
      if (fuera && d.drag_data && !d.drag_data->files.empty()) {
        tessuri_hal::aviso::escribir("tessuri: arrastre entregado al compositor — {} archivo(s)",
                                     d.drag_data->files.size());
        if (st.drag_bridge) st.drag_bridge->arrastrar(d.drag_data->files);
        else tessuri_hal::aviso::escribir("tessuri: …pero no hay puente (¿X11?), se queda adentro");
        st.dragged_out = true;
        d.drag_data.reset();
        if (st.cursor_override != CURSOR_NONE) {
          st.cursor_override = CURSOR_NONE;
          input::poner_cursor(st, CURSOR_NONE);
        }
        salio = true;
      }
    }

    if (sostenido && sostenido->has_value()) {
      input::actualizar_modelo(*this, std::move(*sostenido));
      aplicado = true;
    }
  }

  if (aplicado || objetivo_cambio || salio || (st.drag && st.drag->drag_data)) bucle.pedir_redibujo(st.id_ventana);
}

}  // namespace tessuri_ui
