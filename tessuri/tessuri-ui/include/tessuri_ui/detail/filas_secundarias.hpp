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
// The secondary windows' rows of Runtime<A>: the application's view and key
// hook, the messages the steps hand back; the rest is the engine's
// (eventloop/secundaria*.cpp).
#include <cstddef>
#include <cstdint>
#include <utility>

#include "panico/panico.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"
#include "tessuri_ui/detail/runtime.hpp"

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
  // A second open of the key focuses its window; the new title is dropped.
  if (eventloop::enfocar_secundaria(*secondaries, pedido.key)) return;
  if (!state) return;
  eventloop::abrir_secundaria(*secondaries, *state->ventana, *plataforma, bucle, pedido.key, std::move(pedido.titulo),
                              pedido.ancho, pedido.alto);
}

template <App A>
void Runtime<A>::cerrar_ventana(uint64_t key) {
  eventloop::cerrar_secundaria(*secondaries, key);
}

template <App A>
void Runtime<A>::dispatch_and_render_secondary(eventloop::EventLoop& bucle, std::size_t index, Msg msg,
                                               const std::source_location sitio) {
  if (!state) return;
  aplicar(bucle, std::move(msg), sitio);
  if (index < eventloop::cuantas_secundarias(*secondaries)) render_secondary(bucle, index);
}

template <App A>
void Runtime<A>::render_secondary(eventloop::EventLoop& bucle, std::size_t index) {
  const uint64_t clave = eventloop::clave_de_secundaria(*secondaries, index);
  if (!state) return;
  RuntimeState<A>& st = *state;
  if (!st.model) panico::panic("model");
  tessuri_compositor::View<Msg> vista = hooks::view_secondary<A>(*st.model, clave);
  eventloop::pintar_secundaria(*st.ventana, eventloop::secundaria(*secondaries, index), bucle,
                               std::move(vista).into_any());
}

template <App A>
void Runtime<A>::handle_secondary_event(eventloop::EventLoop& bucle, std::size_t index, eventloop::EventoVentana e) {
  namespace ev = eventloop::ev;
  std::visit(
      [&](auto&& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, ev::Resized>) {
          eventloop::redimensionar_secundaria(eventloop::secundaria(*secondaries, index), x.width, x.height);
          render_secondary(bucle, index);
        } else if constexpr (std::is_same_v<T, ev::ScaleFactorChanged> || std::is_same_v<T, ev::RedrawRequested>) {
          render_secondary(bucle, index);
        } else if constexpr (std::is_same_v<T, ev::CloseRequested>) {
          eventloop::quitar_secundaria(*secondaries, index);
        } else if constexpr (std::is_same_v<T, ev::ModifiersChanged>) {
          eventloop::input::fijar_modificadores(eventloop::secundaria(*secondaries, index), x.modifiers);
        } else if constexpr (std::is_same_v<T, ev::KeyboardInput>) {
          if (!state) return;
          if (!state->model) panico::panic("model");
          const tessuri_entrada::KeyEvent evento =
              eventloop::input::tecla_de_secundaria(eventloop::secundaria(*secondaries, index), x);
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
  eventloop::input::PasoSecundaria r =
      eventloop::input::mover_en_secundaria(eventloop::secundaria(*secondaries, index), bucle, p);
  if (r.mensaje && r.con_cuadro) aplicar_secundaria(bucle, index, std::move(*r.mensaje));
  else if (r.mensaje) aplicar_caja(bucle, std::move(*r.mensaje), std::source_location::current());
  if (r.pintar) render_secondary(bucle, index);
}

template <App A>
void Runtime<A>::rueda_secundaria(eventloop::EventLoop& bucle, std::size_t index, const eventloop::ev::MouseWheel& e) {
  for (auto& m : eventloop::input::mensajes_de_rueda_secundaria(eventloop::secundaria(*secondaries, index), e))
    aplicar_secundaria(bucle, index, std::move(m));
}

template <App A>
void Runtime<A>::boton_secundaria(eventloop::EventLoop& bucle, std::size_t index, bool pulsado) {
  namespace input = eventloop::input;
  if (pulsado) {
    input::PasoSecundaria r = input::pulsar_en_secundaria(eventloop::secundaria(*secondaries, index));
    if (r.mensaje && r.con_cuadro) aplicar_secundaria(bucle, index, std::move(*r.mensaje));
    else if (r.mensaje) aplicar_caja(bucle, std::move(*r.mensaje), std::source_location::current());
    if (r.arrastre)
      input::empezar_arrastre_secundario(eventloop::secundaria(*secondaries, index), std::move(r.arrastre));
    if (r.pintar) render_secondary(bucle, index);
    return;
  }
  Opaco<DragState> d = input::soltar_en_secundaria(eventloop::secundaria(*secondaries, index));
  if (!d) return;
  if (auto m = input::mensaje_de_soltar_secundaria(eventloop::secundaria(*secondaries, index), *d))
    aplicar_secundaria(bucle, index, std::move(*m));
  if (auto m = input::fin_de_arrastre_secundario(*d, bucle))
    aplicar_caja(bucle, std::move(*m), std::source_location::current());
  if (index < eventloop::cuantas_secundarias(*secondaries)) render_secondary(bucle, index);
}

template <App A>
void Runtime<A>::aplicar_secundaria(eventloop::EventLoop& bucle, std::size_t index, tessuri_compositor::AnyMsg m) {
  dispatch_and_render_secondary(bucle, index, std::move(m).template unbox<Msg>());
}

}  // namespace tessuri_ui
