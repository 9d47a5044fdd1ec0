#pragma once
// Secondary windows: further windows drawn from the same model by the
// application's view of a secondary window, opened and closed through user
// events, with a reduced input model (hover, pointer-move handlers, the
// scroll chain, left-button clicks and drags, keys) and a reduced frame: a
// fresh mount and layout every frame, hover and drop feedback, the primary
// window's renderer and device, GPU painters, and the window's own surface.
//
//   handle.abrir_ventana(7, "detalle", 400, 300);   // a second open of 7 focuses it
//   static View<Msg> view_secondary(const Model&, uint64_t key);   // the application's hook
//
// Included at the end of runtime.hpp; the members are Runtime's.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_entrada/rueda.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/detail/eventloop/input/arrastre.hpp"
#include "tessuri_ui/detail/eventloop/rueda_delta.hpp"
#include "tessuri_ui/detail/eventloop/teclas.hpp"
#include "tessuri_ui/detail/eventloop/timing.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"
#include "tessuri_ui/detail/velocidad.hpp"

namespace tessuri_ui {

namespace hooks {
// The view of the secondary window with this key; an empty view by default.
template <typename A>
tessuri_compositor::View<typename A::Msg> view_secondary(const typename A::Model& m, uint64_t key) {
  if constexpr (requires { { A::view_secondary(m, key) } -> std::same_as<tessuri_compositor::View<typename A::Msg>>; })
    return A::view_secondary(m, key);
  else
    return {};
}
}  // namespace hooks

template <App A>
void Runtime<A>::abrir_ventana(eventloop::EventLoop& bucle, typename Evento::AbrirVentana pedido) {
  for (SecondaryState& sec : secondaries) {
    if (sec.key == pedido.key) {
      sec.window->focus();
      return;  // the new title is dropped
    }
  }
  if (!state) return;
  auto creada = bucle.crear_ventana({std::move(pedido.titulo), pedido.ancho, pedido.alto, true, std::nullopt});
  if (!creada) {
    tessuri_hal::aviso::escribir("open_window: no pude crear la ventana: {}", creada.error());
    return;
  }
  auto surface = plataforma.crear_surface(*state->gpu, creada->ventana);
  if (!surface) {
    tessuri_hal::aviso::escribir("open_window: no pude crear la surface: {}", tessuri_hal::texto(surface.error()));
    return;
  }
  bucle.pedir_redibujo(creada->id);
  SecondaryState sec;
  sec.window = std::move(creada->ventana);
  sec.surface.emplace(std::move(*surface));
  sec.scene.emplace();
  sec.typesetter.emplace();
  sec.layout_tree.emplace();
  sec.key = pedido.key;
  sec.id_ventana = creada->id;
  secondaries.push_back(std::move(sec));
}

template <App A>
void Runtime<A>::cerrar_ventana(uint64_t key) {
  for (auto it = secondaries.begin(); it != secondaries.end(); ++it) {
    if (it->key == key) {
      secondaries.erase(it);
      return;
    }
  }
}

template <App A>
void Runtime<A>::dispatch_and_render_secondary(eventloop::EventLoop& bucle, std::size_t index, Msg msg,
                                               const std::source_location sitio) {
  if (!state) return;
  aplicar(bucle, std::move(msg), sitio);
  if (index < secondaries.size()) render_secondary(bucle, index);
}

template <App A>
void Runtime<A>::render_secondary(eventloop::EventLoop& bucle, std::size_t index) {
  SecondaryState& sec = secondaries.at(index);
  if (!state) return;
  RuntimeState<A>& st = *state;
  if (!st.model) panico::panic("model");
  tessuri_compositor::View<Msg> vista = hooks::view_secondary<A>(*st.model, sec.key);
  eventloop::pintar_secundaria(st, sec, bucle, std::move(vista).into_any());
}

template <App A>
void Runtime<A>::handle_secondary_event(eventloop::EventLoop& bucle, std::size_t index, eventloop::EventoVentana e) {
  namespace ev = eventloop::ev;
  std::visit(
      [&](auto&& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, ev::Resized>) {
          secondaries[index].surface->resize(x.width, x.height);
          render_secondary(bucle, index);
        } else if constexpr (std::is_same_v<T, ev::ScaleFactorChanged> || std::is_same_v<T, ev::RedrawRequested>) {
          render_secondary(bucle, index);
        } else if constexpr (std::is_same_v<T, ev::CloseRequested>) {
          secondaries.erase(secondaries.begin() + static_cast<std::ptrdiff_t>(index));
        } else if constexpr (std::is_same_v<T, ev::ModifiersChanged>) {
          secondaries[index].modifiers = x.modifiers;
        } else if constexpr (std::is_same_v<T, ev::KeyboardInput>) {
          if (!state) return;
          if (!state->model) panico::panic("model");
          const tessuri_entrada::KeyEvent evento = eventloop::helpers::evento_de_tecla(x, secondaries[index].modifiers);
          hooks::on_key<A>(*state->model, evento);
        } else if constexpr (std::is_same_v<T, ev::CursorMoved>) {
          puntero_secundaria(bucle, index, {x.x, x.y});
        } else if constexpr (std::is_same_v<T, ev::MouseWheel>) {
          rueda_secundaria(bucle, index, x);
        } else if constexpr (std::is_same_v<T, ev::MouseInput>) {
          if (x.boton == ev::Boton::Left) boton_secundaria(bucle, index, x.pressed);
        }
      },
      std::move(e));
}

template <App A>
void Runtime<A>::puntero_secundaria(eventloop::EventLoop& bucle, std::size_t index, Punto p) {
  namespace hit = tessuri_compositor::render::hit;
  SecondaryState& sec = secondaries[index];
  sec.cursor_position = p;
  if (sec.drag) {
    DragState& d = *sec.drag;
    const float dx = static_cast<float>(p[0] - d.last_position[0]);
    const float dy = static_cast<float>(p[1] - d.last_position[1]);
    d.last_position = p;
    if (dx != 0 || dy != 0) {
      registrar_muestra(d, bucle.ahora(), dx, dy);
      auto msg = eventloop::input::llamar_arrastre(d.handler, tessuri_compositor::DragPhase::Move, dx, dy, {0, 0});
      if (msg && msg->has_value()) aplicar_caja(bucle, std::move(*msg), std::source_location::current());
    }
    render_secondary(bucle, index);
    return;
  }
  const float x = static_cast<float>(p[0]), y = static_cast<float>(p[1]);
  std::optional<std::size_t> hover;
  if (sec.render_cache) hover = hit::hit_test_hover(sec.render_cache->mounted.nodes, sec.render_cache->layout, x, y);
  const bool cambio = hover != sec.hover;
  sec.hover = hover;
  if (sec.render_cache) {
    const auto& c = *sec.render_cache;
    if (auto i = hit::hit_test_pointer_move(c.mounted.nodes, c.layout, x, y)) {
      const auto& nodo = c.mounted.nodes[*i];
      if (auto r = c.layout.get(nodo.layout_node); r && nodo.on_pointer_move) {
        auto msg = (*nodo.on_pointer_move)(x - r->x, y - r->y, r->width, r->height);
        if (msg && msg->has_value()) {
          aplicar_secundaria(bucle, index, std::move(*msg));
          return;
        }
      }
    }
  }
  if (cambio) render_secondary(bucle, index);
}

template <App A>
void Runtime<A>::rueda_secundaria(eventloop::EventLoop& bucle, std::size_t index, const eventloop::ev::MouseWheel& e) {
  namespace hit = tessuri_compositor::render::hit;
  const auto [dx, dy] = eventloop::delta_de_rueda(e, tessuri_entrada::politica_rueda());
  SecondaryState& sec = secondaries[index];
  if (!sec.render_cache) return;
  const float x = static_cast<float>(sec.cursor_position[0]), y = static_cast<float>(sec.cursor_position[1]);
  const auto cadena = hit::hit_test_scroll_chain(sec.render_cache->mounted.nodes, sec.render_cache->layout, x, y);
  auto mensajes = hit::consume_scroll_chain(sec.render_cache->mounted.nodes, cadena, dx, dy);
  for (auto& m : mensajes) {
    if (!m.has_value()) break;
    aplicar_secundaria(bucle, index, std::move(m));
  }
}

template <App A>
void Runtime<A>::boton_secundaria(eventloop::EventLoop& bucle, std::size_t index, bool pulsado) {
  namespace hit = tessuri_compositor::render::hit;
  SecondaryState& sec = secondaries[index];
  const float x = static_cast<float>(sec.cursor_position[0]), y = static_cast<float>(sec.cursor_position[1]);
  if (pulsado) {
    if (!sec.render_cache) return;
    const auto& c = *sec.render_cache;
    const auto i = hit::hit_test_click(c.mounted.nodes, c.layout, x, y);
    if (!i) return;
    const auto& nodo = c.mounted.nodes[*i];
    const auto r = c.layout.get(nodo.layout_node);
    auto arrastre = [&](DragHandlerKind k) {
      DragState d;
      d.payload = nodo.drag_payload;
      d.drag_data = nodo.drag_data;
      d.handler = std::move(k);
      d.last_position = sec.cursor_position;
      return d;
    };
    auto empezar = [&](DragHandlerKind k) {
      sec.drag = arrastre(std::move(k));
      render_secondary(bucle, index);
    };
    if (nodo.draggable_fling) {
      empezar({DragHandlerKind::Fling{nodo.draggable_fling}});
    } else if (nodo.draggable_grab && r) {
      const std::array<float, 2> agarre{x - r->x, y - r->y};
      DragHandlerKind k{DragHandlerKind::Grab{nodo.draggable_grab, agarre}};
      if (nodo.on_click_at) {
        auto msg = (*nodo.on_click_at)(agarre[0], agarre[1], r->width, r->height);
        // The handler may be gone with the cache the message drops: keep
        // what the drag needs first.
        if (msg && msg->has_value()) {
          DragState d = arrastre(std::move(k));
          aplicar_caja(bucle, std::move(*msg), std::source_location::current());
          secondaries[index].drag = std::move(d);
          render_secondary(bucle, index);
          return;
        }
      }
      empezar(std::move(k));
    } else if (nodo.draggable) {
      empezar({DragHandlerKind::Simple{nodo.draggable}});
    } else if (nodo.on_click_at && r) {
      auto msg = (*nodo.on_click_at)(x - r->x, y - r->y, r->width, r->height);
      if (msg && msg->has_value()) aplicar_secundaria(bucle, index, std::move(*msg));
    } else if (nodo.on_click && nodo.on_click->has_value()) {
      tessuri_compositor::AnyMsg copia = *nodo.on_click;
      aplicar_secundaria(bucle, index, std::move(copia));
    }
    return;
  }
  if (!sec.drag) return;
  DragState d = std::move(*sec.drag);
  sec.drag.reset();
  if (d.payload && sec.render_cache) {
    const auto& c = *sec.render_cache;
    if (auto t = hit::hit_test_drop(c.mounted.nodes, c.layout, x, y); t && c.mounted.nodes[*t].on_drop) {
      auto msg = (*c.mounted.nodes[*t].on_drop)(*d.payload);
      if (msg && msg->has_value()) aplicar_secundaria(bucle, index, std::move(*msg));
    }
  }
  std::array<float, 2> fin{0, 0};
  if (std::holds_alternative<DragHandlerKind::Fling>(d.handler.v)) fin = compute_drag_velocity(d.samples, bucle.ahora());
  auto msg = eventloop::input::llamar_arrastre(d.handler, tessuri_compositor::DragPhase::End, 0, 0, fin);
  if (msg && msg->has_value()) aplicar_caja(bucle, std::move(*msg), std::source_location::current());
  if (index < secondaries.size()) render_secondary(bucle, index);
}

template <App A>
void Runtime<A>::aplicar_secundaria(eventloop::EventLoop& bucle, std::size_t index, tessuri_compositor::AnyMsg m) {
  dispatch_and_render_secondary(bucle, index, std::move(m).template unbox<Msg>());
}

}  // namespace tessuri_ui
