#pragma once
// The object the event loop drives (Runtime) and its per-window part
// (RuntimeState), which exists exactly while the application is resumed:
// the primary window with its GPU stack, the compositor's caches and
// registries, the model and the input bookkeeping.
//
//   Runtime<Demo> rt(Handle<Demo::Msg>::proxy(cola));
//   correr_bucle(bucle, rt);           // resume, events, timers, suspend
//   rt.dispatch_model(bucle, msg);     // apply one message
//
// Every message goes through one update step, eventloop::actualizar (take
// the model out, update through the watchdog, put the new one back).
// dispatch_model and aplicar, which the loop's handlers call, then drop the
// render cache and request a redraw. Three kinds differ after the update:
// a drag's messages keep the render cache (the drag hit-tests the frame it
// started on); a scroll chain or a zoom step drops it and requests the
// redraw once after its last message; a secondary window's message also
// renders that window.
//
// Both records are released field by field in their declared order by
// explicit destructors.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <utility>
#include <vector>

#include "panico/panico.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_ui/app.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"
#include "tessuri_ui/detail/eventloop/vigia.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"

namespace tessuri_ui {

namespace eventloop {

namespace fullscreen_inicial {
// Set by the first aplicar_fullscreen_inicial of the process.
inline std::atomic<bool> UNA_VEZ{false};
}  // namespace fullscreen_inicial

// Applies the application's initial full-screen wish, at most once per
// process.
template <App A>
void aplicar_fullscreen_inicial(tessuri_hal::Window& ventana) {
  if (fullscreen_inicial::UNA_VEZ.exchange(true)) return;
  if (hooks::pantalla_completa_inicial<A>()) ventana.set_fullscreen(true);
}

}  // namespace eventloop

// The primary window's state with the application's model. The window's
// part is the engine's (EstadoVentana, defined in src/): the template only
// hands it to the engine's steps.
template <App A>
struct RuntimeState {
  using Model = typename A::Model;
  using Msg = typename A::Msg;

  Opaco<EstadoVentana> ventana = eventloop::crear_estado_ventana();
  // Present except while a message is being applied.
  std::optional<Model> model;

  RuntimeState() = default;
  RuntimeState(const RuntimeState&) = delete;
  RuntimeState& operator=(const RuntimeState&) = delete;
  // The model goes after the window's GPU stack and before the rest: the
  // window's early fields are released here first, the model next, and the
  // window's own release then takes the others (the early ones are empty by
  // then).
  ~RuntimeState() {
    eventloop::soltar_hasta_el_modelo(*ventana);
    model.reset();
  }
};

// The window's part of the state, for the engine's steps (and the tests,
// which see its fields through src/estado_ventana.hpp).
template <App A>
EstadoVentana& ventana_de(RuntimeState<A>& st) {
  return *st.ventana;
}
template <App A>
const EstadoVentana& ventana_de(const RuntimeState<A>& st) {
  return *st.ventana;
}
template <App A>
EstadoVentana& ventana_de(const std::unique_ptr<RuntimeState<A>>& st) {
  return *st->ventana;
}

namespace eventloop {

// Takes the model, updates it, puts it back: every update of the primary
// window goes through here. The handle notes the surface's size first; a
// resize reconfigures the surface at once, so the update sees the size the
// window has now.
template <App A>
void actualizar(RuntimeState<A>& st, Handle<typename A::Msg>& handle, typename A::Msg msg,
                const std::source_location sitio) {
  if (!st.model) panico::panic("model");
  if (hay_superficie(*st.ventana)) {
    const auto [w, h] = tamano_de_superficie(*st.ventana);
    handle.anotar_superficie(w, h);
  }
  typename A::Model m = std::move(*st.model);
  st.model.reset();
  st.model.emplace(vigia::aplicar_update<A>(std::move(m), std::move(msg), handle, sitio));
}

// Hands the accessibility tree of the last full frame to the adapter; it is
// only built, focus and title included, while the adapter is active. Nothing
// without a render cache.
template <App A>
void push_a11y_tree(RuntimeState<A>& st) {
  entregar_arbol_accesible(*st.ventana, &hooks::titulo<A>);
}

}  // namespace eventloop

template <App A>
class Runtime final : public eventloop::Manejador {
 public:
  using Model = typename A::Model;
  using Msg = typename A::Msg;
  using Evento = UserEvent<Msg>;

  // Released in this order.
  Handle<Msg> handle;
  std::unique_ptr<RuntimeState<A>> state;
  Opaco<Secundarias> secondaries = eventloop::crear_secundarias();
  std::optional<Model> stashed_model;
  std::optional<uint64_t> active_touch;

  // How the resume brings up the GPU stack.
  Opaco<eventloop::Plataforma> plataforma = eventloop::plataforma_real();

  explicit Runtime(Handle<Msg> h) : handle(std::move(h)) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime() override {
    handle = Handle<Msg>::headless();
    state.reset();
    eventloop::vaciar_secundarias(*secondaries);
    stashed_model.reset();
  }

  // Applies a message to the model; dropped when there is no state.
  void dispatch_model(eventloop::EventLoop& bucle, Msg msg,
                      const std::source_location sitio = std::source_location::current()) {
    if (!state) return;
    aplicar(bucle, std::move(msg), sitio);
  }

  void resumed(eventloop::EventLoop& bucle) override;
  void suspended(eventloop::EventLoop& bucle) override;
  void window_event(eventloop::EventLoop& bucle, uint64_t ventana, eventloop::EventoVentana e) override;
  void user_events(eventloop::EventLoop& bucle) override;
  void about_to_wait(eventloop::EventLoop& bucle) override;

  // The primary window's events (touch already emulated), one row per kind
  // of event; see the rows below.
  void handle_primary_window_event(eventloop::EventLoop& bucle, eventloop::EventoVentana e);
  // Hands the path to the application; applies the message it returns.
  void aplicar_file_drop(eventloop::EventLoop& bucle, std::filesystem::path ruta);
  // Replaces the GPU stack of the primary and secondary windows after a
  // device loss, keeping the model, the window and the CPU side.
  void rebuild_gpu_after_device_loss(eventloop::EventLoop& bucle);

  // Rows of handle_primary_window_event (filas_entrada.hpp).
  void al_redimensionar(eventloop::EventLoop& bucle, const eventloop::ev::Resized& e);
  void al_enfocar(eventloop::EventLoop& bucle, const eventloop::ev::Focused& e);
  void al_cambiar_modificadores(eventloop::EventLoop& bucle, const eventloop::ev::ModifiersChanged& e);
  void al_mover_cursor(eventloop::EventLoop& bucle, const eventloop::ev::CursorMoved& e);
  void al_pellizcar(eventloop::EventLoop& bucle, const eventloop::ev::PinchGesture& e);
  void al_rotar(eventloop::EventLoop& bucle, const eventloop::ev::RotationGesture& e);
  void al_cambiar_escala(eventloop::EventLoop& bucle);
  void al_redibujar(eventloop::EventLoop& bucle);
  // Hover, cursor and the hover messages at the stored cursor position.
  void actualizar_hover(eventloop::EventLoop& bucle);
  // The pointer-move handler under the stored cursor position.
  void mover_puntero(eventloop::EventLoop& bucle);

  // Rows of the keyboard (filas_entrada.hpp).
  void handle_keyboard_input(eventloop::EventLoop& bucle, const eventloop::ev::KeyboardInput& e);
  void atender_texto(eventloop::EventLoop& bucle, const eventloop::ev::TextInput& e);
  // Rows of the pointer buttons (filas_entrada.hpp).
  void handle_left_press(eventloop::EventLoop& bucle);
  void handle_right_press(eventloop::EventLoop& bucle);
  void handle_middle_press(eventloop::EventLoop& bucle);
  void handle_left_release(eventloop::EventLoop& bucle);
  void handle_right_release(eventloop::EventLoop& bucle);
  // Row of the wheel (filas_entrada.hpp).
  void atender_rueda(eventloop::EventLoop& bucle, const eventloop::ev::MouseWheel& e);
  // Cursor-move steps of the text selection and of an active drag
  // (filas_entrada.hpp).
  void extender_seleccion(eventloop::EventLoop& bucle);
  void mover_arrastre(eventloop::EventLoop& bucle);

  // Secondary windows (filas_secundarias.hpp), by their place in
  // `secondaries` (reached with eventloop::secundaria). An index past the list is a broken invariant for
  // render_secondary; dispatch_and_render_secondary then only applies the
  // message.
  void handle_secondary_event(eventloop::EventLoop& bucle, std::size_t index, eventloop::EventoVentana e);
  void render_secondary(eventloop::EventLoop& bucle, std::size_t index);
  void dispatch_and_render_secondary(eventloop::EventLoop& bucle, std::size_t index, Msg msg,
                                     const std::source_location sitio = std::source_location::current());

  // Update the model, drop the render cache, redraw.
  void aplicar(eventloop::EventLoop& bucle, Msg msg, const std::source_location sitio) {
    RuntimeState<A>& st = *state;
    eventloop::actualizar(st, handle, std::move(msg), sitio);
    eventloop::invalidar_y_redibujar(*st.ventana, bucle);
  }
  void aplicar_caja(eventloop::EventLoop& bucle, tessuri_compositor::AnyMsg m, const std::source_location sitio) {
    aplicar(bucle, std::move(m).template unbox<Msg>(), sitio);
  }

 private:
  void evento_de_usuario(eventloop::EventLoop& bucle, Evento e);
  void abrir_ventana(eventloop::EventLoop& bucle, typename Evento::AbrirVentana pedido);
  void cerrar_ventana(uint64_t key);
  // The input steps of a secondary window.
  void puntero_secundaria(eventloop::EventLoop& bucle, std::size_t index, Punto p);
  void rueda_secundaria(eventloop::EventLoop& bucle, std::size_t index, const eventloop::ev::MouseWheel& e);
  void boton_secundaria(eventloop::EventLoop& bucle, std::size_t index, bool pulsado);
  void aplicar_secundaria(eventloop::EventLoop& bucle, std::size_t index, tessuri_compositor::AnyMsg m);
  // A request of the accessibility adapter, against the last full frame.
  void accesibilidad(eventloop::EventLoop& bucle, const eventloop::EventoAccesible& e);
  // The storage of the last batch, handed back to the queue at the next.
  std::vector<Evento> lote_;
};

// The secondary windows' list, for the tests (its records are in src/estado.hpp).
template <App A>
Secundarias& secundarias_de(Runtime<A>& rt) {
  return *rt.secondaries;
}
template <App A>
const Secundarias& secundarias_de(const Runtime<A>& rt) {
  return *rt.secondaries;
}

template <App A>
void Runtime<A>::resumed(eventloop::EventLoop& bucle) {
  if (state) return;
  eventloop::timing_hito("resumed:entrada");
  std::string titulo = hooks::titulo<A>();
  const std::optional<uint32_t> fondo = hooks::fondo<A>();
  eventloop::VentanaCreada creada = eventloop::crear_ventana_primaria(bucle, std::move(titulo), fondo);
  std::shared_ptr<tessuri_hal::Window> ventana = creada.ventana;
  const uint64_t id = creada.id;

  const auto* proxy = std::get_if<typename Handle<Msg>::Proxy>(&handle.canal());
  if (std::holds_alternative<typename Handle<Msg>::Headless>(handle.canal()))
    panico::panic("resumed sin event loop real");
  if (std::holds_alternative<typename Handle<Msg>::Lifted>(handle.canal()))
    panico::panic("el runtime nunca corre con un handle lifteado");
  Handle<Msg> clon = Handle<Msg>::proxy(proxy->cola);
  Opaco<eventloop::AdaptadorAccesible> adaptador = eventloop::crear_adaptador_accesible(
      bucle, id, [clon](eventloop::EventoAccesible e) { clon.accesibilidad(std::move(e)); });

  ventana->show();
  eventloop::aplicar_fullscreen_inicial<A>(*ventana);

  Opaco<eventloop::PilaGpu> pila = eventloop::levantar_gpu(*plataforma, ventana);

  auto st = std::make_unique<RuntimeState<A>>();
  eventloop::instalar_ventana(*st->ventana, bucle, std::move(creada), std::move(pila), std::move(adaptador));

  if (stashed_model) {
    st->model.emplace(std::move(*stashed_model));
    stashed_model.reset();
  } else {
    const auto [w, h] = eventloop::tamano_de_superficie(*st->ventana);
    handle.anotar_superficie(w, h);
    st->model.emplace(eventloop::vigia::aplicar_init<A>(handle));
    eventloop::anunciar_presencia();
  }

  eventloop::preparar_registros(*st->ventana);
  state = std::move(st);
}

template <App A>
void Runtime<A>::suspended(eventloop::EventLoop&) {
  if (!state) return;
  std::unique_ptr<RuntimeState<A>> st = std::move(state);
  if (st->model) stashed_model = std::move(st->model);
  st.reset();
  handle.olvidar_superficie();
  eventloop::vaciar_secundarias(*secondaries);
  active_touch.reset();
}

template <App A>
void Runtime<A>::window_event(eventloop::EventLoop& bucle, uint64_t ventana, eventloop::EventoVentana e) {
  std::optional<eventloop::perf::CronometroOtros> cronometro;
  if (!std::holds_alternative<eventloop::ev::RedrawRequested>(e)) cronometro.emplace();
  if (const std::optional<std::size_t> i = eventloop::secundaria_de_id(*secondaries, ventana)) {
    handle_secondary_event(bucle, *i, std::move(e));
    return;
  }
  if (const auto* t = std::get_if<eventloop::ev::Touch>(&e)) {
    for (auto& emulado : eventloop::emular_toque(active_touch, *t)) handle_primary_window_event(bucle, std::move(emulado));
    return;
  }
  handle_primary_window_event(bucle, std::move(e));
}

template <App A>
void Runtime<A>::user_events(eventloop::EventLoop& bucle) {
  const auto* proxy = std::get_if<typename Handle<Msg>::Proxy>(&handle.canal());
  if (proxy == nullptr || !proxy->cola) return;
  proxy->cola->tomar(lote_);
  for (Evento& e : lote_) {
    eventloop::perf::CronometroOtros cronometro;
    evento_de_usuario(bucle, std::move(e));
  }
  lote_.clear();
}

template <App A>
void Runtime<A>::evento_de_usuario(eventloop::EventLoop& bucle, Evento e) {
  std::visit(
      [&](auto&& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, typename Evento::Mensaje>) {
          if (state) aplicar(bucle, std::move(x.msg), std::source_location::current());
        } else if constexpr (std::is_same_v<T, typename Evento::Salir>) {
          bucle.salir();
        } else if constexpr (std::is_same_v<T, typename Evento::Minimizar>) {
          if (state) eventloop::ventana_primaria(*state->ventana).set_minimized(x.minimizar);
        } else if constexpr (std::is_same_v<T, typename Evento::PantallaCompleta>) {
          if (state) eventloop::ventana_primaria(*state->ventana).set_fullscreen(x.activar);
        } else if constexpr (std::is_same_v<T, typename Evento::Accesibilidad>) {
          if (state) accesibilidad(bucle, x.evento);
        } else if constexpr (std::is_same_v<T, typename Evento::ElegirArchivo>) {
          x.respuesta.set_value(std::nullopt);
        } else if constexpr (std::is_same_v<T, typename Evento::AbrirVentana>) {
          abrir_ventana(bucle, std::move(x));
        } else if constexpr (std::is_same_v<T, typename Evento::CerrarVentana>) {
          cerrar_ventana(x.key);
        } else if constexpr (std::is_same_v<T, typename Evento::ArchivoSoltado>) {
          aplicar_file_drop(bucle, std::move(x.ruta));
        }
        // Despertar only lets the timer step run.
      },
      std::move(e.v));
}

template <App A>
void Runtime<A>::about_to_wait(eventloop::EventLoop& bucle) {
  eventloop::perf::CronometroOtros cronometro;
  if (!state) return;
  RuntimeState<A>& st = *state;
  EstadoVentana& v = *st.ventana;
  const Instante ahora = bucle.ahora();

  const eventloop::Repeticion repeticion = eventloop::repetir_tecla(v, ahora);
  if (repeticion.tecla) {
    if (!st.model) panico::panic("model");
    hooks::on_key<A>(*st.model, *repeticion.tecla);
  }

  std::optional<tessuri_compositor::AnyMsg> msg = eventloop::pulsacion_larga_vencida(v, ahora);
  if (msg && msg->has_value()) aplicar_caja(bucle, std::move(*msg), std::source_location::current());

  if (state) {
    if (auto clic = eventloop::clic_vencido(v, ahora))
      aplicar_caja(bucle, std::move(*clic), std::source_location::current());
  }

  eventloop::programar_espera(v, bucle, ahora, repeticion.sondear);
}

template <App A>
void Runtime<A>::accesibilidad(eventloop::EventLoop& bucle, const eventloop::EventoAccesible& e) {
  RuntimeState<A>& st = *state;
  if (std::holds_alternative<eventloop::ArbolInicialPedido>(e.pedido)) {
    // Without the frame of a render cache there is nothing to publish: the
    // next frame publishes the tree.
    if (eventloop::hay_render_cache(*st.ventana)) eventloop::push_a11y_tree(st);
    else bucle.pedir_redibujo(eventloop::id_de_ventana(*st.ventana));
    return;
  }
  const auto* p = std::get_if<eventloop::AccionPedida>(&e.pedido);
  if (p == nullptr) return;
  std::optional<tessuri_compositor::AnyMsg> msg = eventloop::accion_accesible(*st.ventana, bucle, *p);
  if (msg && msg->has_value()) aplicar_caja(bucle, std::move(*msg), std::source_location::current());
}

}  // namespace tessuri_ui
