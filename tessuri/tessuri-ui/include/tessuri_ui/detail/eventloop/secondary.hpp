/*
 * Keeps a list of extra windows and runs their events and frames against the one shared model. An
 * open request creates window, surface and drawing state and appends them as one entry; events
 * then address that entry by its index, while open and close requests use its key. Input steps
 * return messages plus flags saying whether to paint, and messages go to the model either alone or
 * followed by a frame of the window. Since a message can change the list, an index is valid only
 * until the list shrinks.
 */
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
#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/detail/eventloop/teclas.hpp"
#include "tessuri_ui/detail/eventloop/timing.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui {

namespace hooks {
// The view of the secondary window with this key; an empty view by default.
template <typename A>
tessuri_compositor::View<typename A::Msg> view_secondary(const typename A::Model& m, uint64_t key) {
  // The hook counts only if it returns exactly View<Msg>; with another return type the test is
  // false and the window gets the empty view.
  if constexpr (requires { { A::view_secondary(m, key) } -> std::same_as<tessuri_compositor::View<typename A::Msg>>; })
    return A::view_secondary(m, key);
  else
    return {};
}
}  // namespace hooks

template <App A>
void Runtime<A>::abrir_ventana(eventloop::EventLoop& bucle, typename Evento::AbrirVentana pedido) {
  // The search comes before the state test, so an already open window can be focused even without
  // runtime state. It also keeps keys unique in the list.
  for (SecondaryState& sec : secondaries) {
    if (sec.key == pedido.key) {
      sec.window->focus();
      return;  // the new title is dropped
    }
  }
  // A new window needs the state's GPU for its surface, so without state the request is dropped.
  if (!state) return;
  auto creada = bucle.crear_ventana({std::move(pedido.titulo), pedido.ancho, pedido.alto, true, std::nullopt});
  if (!creada) {
    tessuri_hal::aviso::escribir("open_window: no pude crear la ventana: {}", creada.error());
    return;
  }
  // Window and surface stay in locals until both exist; a failure at either step writes a notice
  // and leaves the list unchanged.
  auto surface = plataforma.crear_surface(*state->gpu, creada->ventana);
  if (!surface) {
    tessuri_hal::aviso::escribir("open_window: no pude crear la surface: {}", tessuri_hal::texto(surface.error()));
    return;
  }
  // Nothing is drawn here: the first frame comes from this request, handled once the entry is in
  // the list.
  bucle.pedir_redibujo(creada->id);
  SecondaryState sec;
  sec.window = std::move(creada->ventana);
  sec.surface.emplace(std::move(*surface));
  sec.scene.emplace();
  sec.typesetter.emplace();
  sec.layout_tree.emplace();
  sec.key = pedido.key;
  // Only the window member was moved out of creada, so its id can still be read.
  sec.id_ventana = creada->id;
  secondaries.push_back(std::move(sec));
}

template <App A>
void Runtime<A>::cerrar_ventana(uint64_t key) {
  for (auto it = secondaries.begin(); it != secondaries.end(); ++it) {
    if (it->key == key) {
      // Erasing invalidates the iterator, hence the immediate return; one match is enough as keys
      // are unique. Later entries move down: with keys 5, 7, 9, closing 7 takes 9 from index 2 to
      // index 1. An unknown key does nothing.
      secondaries.erase(it);
      return;
    }
  }
}

// Applies one message and then paints the window at this index, so the window shows the model's
// new contents without waiting for a redraw request.
template <App A>
void Runtime<A>::dispatch_and_render_secondary(eventloop::EventLoop& bucle, std::size_t index, Msg msg,
                                               const std::source_location sitio) {
  if (!state) return;
  aplicar(bucle, std::move(msg), sitio);
  // The message may have closed windows, so the index is checked against the list's present size
  // before painting.
  if (index < secondaries.size()) render_secondary(bucle, index);
}

template <App A>
void Runtime<A>::render_secondary(eventloop::EventLoop& bucle, std::size_t index) {
  SecondaryState& sec = secondaries.at(index);
  if (!state) return;
  RuntimeState<A>& st = *state;
  if (!st.model) panico::panic("model");
  // The view is built from the current model on each call and handed over whole; the key tells the
  // application which window it is for.
  tessuri_compositor::View<Msg> vista = hooks::view_secondary<A>(*st.model, sec.key);
  eventloop::pintar_secundaria(st, sec, bucle, std::move(vista).into_any());
}

// The index must be valid on entry. Unlike the primary dispatcher, this one does not test the
// runtime state up front: resizing, closing and modifiers work without it, and the rows that need
// it test it later.
template <App A>
void Runtime<A>::handle_secondary_event(eventloop::EventLoop& bucle, std::size_t index, eventloop::EventoVentana e) {
  namespace ev = eventloop::ev;
  std::visit(
      [&](auto&& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, ev::Resized>) {
          // The surface takes its new size before the frame, so that the frame is drawn at that
          // size.
          secondaries[index].surface->resize(x.width, x.height);
          render_secondary(bucle, index);
        } else if constexpr (std::is_same_v<T, ev::ScaleFactorChanged> || std::is_same_v<T, ev::RedrawRequested>) {
          render_secondary(bucle, index);
        } else if constexpr (std::is_same_v<T, ev::CloseRequested>) {
          // Closing removes the entry directly, and the indices of the windows after it drop by
          // one. The cast gives the iterator arithmetic its signed type.
          secondaries.erase(secondaries.begin() + static_cast<std::ptrdiff_t>(index));
        } else if constexpr (std::is_same_v<T, ev::ModifiersChanged>) {
          // Modifiers are kept per window, because a key event is combined with those of the
          // window it arrived in.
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
          // Left presses and releases both go through, told apart by the flag; other buttons are
          // ignored.
          if (x.boton == ev::Boton::Left) boton_secundaria(bucle, index, x.pressed);
        }
      },
      std::move(e));
}

template <App A>
void Runtime<A>::puntero_secundaria(eventloop::EventLoop& bucle, std::size_t index, Punto p) {
  eventloop::input::PasoSecundaria r = eventloop::input::mover_en_secundaria(secondaries[index], bucle, p);
  // con_cuadro decides whether the message brings its own frame of this window; otherwise it is
  // only applied, and painting depends on the pintar flag below.
  if (r.mensaje && r.con_cuadro) aplicar_secundaria(bucle, index, std::move(*r.mensaje));
  else if (r.mensaje) aplicar_caja(bucle, std::move(*r.mensaje), std::source_location::current());
  if (r.pintar) render_secondary(bucle, index);
}

template <App A>
void Runtime<A>::rueda_secundaria(eventloop::EventLoop& bucle, std::size_t index, const eventloop::ev::MouseWheel& e) {
  // Messages are collected before the first is applied, then each is applied and painted in turn:
  // two messages give two frames while the window stays in the list.
  for (auto& m : eventloop::input::mensajes_de_rueda_secundaria(secondaries[index], e))
    aplicar_secundaria(bucle, index, std::move(m));
}

template <App A>
void Runtime<A>::boton_secundaria(eventloop::EventLoop& bucle, std::size_t index, bool pulsado) {
  namespace input = eventloop::input;
  if (pulsado) {
    input::PasoSecundaria r = input::pulsar_en_secundaria(secondaries[index]);
    if (r.mensaje && r.con_cuadro) aplicar_secundaria(bucle, index, std::move(*r.mensaje));
    else if (r.mensaje) aplicar_caja(bucle, std::move(*r.mensaje), std::source_location::current());
    if (r.arrastre) secondaries[index].drag = std::move(*r.arrastre);
    if (r.pintar) render_secondary(bucle, index);
    return;
  }
  std::optional<DragState> d = input::soltar_en_secundaria(secondaries[index]);
  // A release with no drag under way ends here, without a message or a frame.
  if (!d) return;
  if (auto m = input::mensaje_de_soltar_secundaria(secondaries[index], *d)) aplicar_secundaria(bucle, index, std::move(*m));
  // The drop message goes out before the drag's own end message. This second step reads the local
  // drag state, not the list, so it still works if the drop closed the window.
  if (auto m = input::fin_de_arrastre_secundario(*d, bucle))
    aplicar_caja(bucle, std::move(*m), std::source_location::current());
  // The end message above does not paint, so a last frame shows its effect, provided the index is
  // still in the list.
  if (index < secondaries.size()) render_secondary(bucle, index);
}

// Unboxes the engine's type-erased message into the application's Msg, consuming it, so the box
// must hold exactly that type.
template <App A>
void Runtime<A>::aplicar_secundaria(eventloop::EventLoop& bucle, std::size_t index, tessuri_compositor::AnyMsg m) {
  dispatch_and_render_secondary(bucle, index, std::move(m).template unbox<Msg>());
}

}  // namespace tessuri_ui
