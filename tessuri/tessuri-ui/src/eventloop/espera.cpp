/*
 * Handles what falls due with time: the software key repeat, the long press, the held-back click
 * and the next wake-up. The first three check their deadline against the given instant and consume
 * what has expired, so nothing fires twice. programar_espera then turns the deadlines still
 * standing into one wait, so it belongs after them in a turn.
 */
#include "tessuri_ui/detail/motor_cuadro.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include "eventloop/teclas.hpp"

#include "estado_ventana.hpp"
#include "eventloop/hit_cache.hpp"

namespace tessuri_ui::eventloop {

Repeticion repetir_tecla(EstadoVentana& st, Instante ahora) {
  Repeticion r;
  if (st.os_repeats || !st.held_key || ahora < st.held_key->first) return r;
  // A due repeat takes two turns. The first only primes it and asks for a poll, so input already
  // queued, such as the key's release, can be handled before the second fires.
  if (!st.repeat_primed) {
    st.repeat_primed = true;
    r.sondear = true;
    return r;
  }
  // Counted from now and not from the missed deadline, so a slow turn yields one repeat and no
  // burst to catch up.
  st.held_key->first = ahora + REPETICION;
  st.repeat_primed = false;
  const ev::KeyboardInput& k = st.held_key->second;
  // The held key again, as a software repeat.
  tessuri_entrada::KeyEvent repetida = helpers::evento_de_tecla(k, st.modifiers);
  repetida.state = tessuri_entrada::KeyState::Pressed;
  repetida.repeat = true;
  r.tecla = std::move(repetida);
  return r;
}

std::optional<tessuri_compositor::AnyMsg> pulsacion_larga_vencida(EstadoVentana& st, Instante ahora) {
  if (!st.long_press || ahora < st.long_press->deadline) return std::nullopt;
  PendingLongPress lp = std::move(*st.long_press);
  // Disarmed before the handler runs, so the press cannot fire again.
  st.long_press.reset();
  std::optional<tessuri_compositor::AnyMsg> msg;
  if (auto* f = std::get_if<tessuri_compositor::PointHandler>(&lp.action)) {
    // An empty handler still uses up the press but gives no message.
    if (*f) msg = (**f)(lp.relative[0], lp.relative[1], lp.width, lp.height);
  } else {
    msg = std::move(std::get<tessuri_compositor::AnyMsg>(lp.action));
  }
  return msg;
}

std::optional<tessuri_compositor::AnyMsg> clic_vencido(EstadoVentana& st, Instante ahora) {
  // A click still held down, or one without a message or deadline, stays pending here.
  if (!st.pending_click || !st.pending_click->message || !st.pending_click->released ||
      !st.pending_click->deadline || ahora < *st.pending_click->deadline)
    return std::nullopt;
  tessuri_compositor::AnyMsg msg = std::move(*st.pending_click->message);
  st.pending_click.reset();
  return msg;
}

void programar_espera(EstadoVentana& st, EventLoop& bucle, Instante ahora, bool sondear) {
  // A failed rebuild's retry, once its back-off has passed.
  if (st.reintento_reconstruccion && ahora >= *st.reintento_reconstruccion) {
    // Cleared before the waits are gathered below; a past instant left in place would end every
    // later wait at once and ask for a redraw each time.
    st.reintento_reconstruccion.reset();
    bucle.pedir_redibujo(st.id_ventana);
  }

  // The next frame of an animation at the display's next refresh; input
  // that arrives meanwhile ends the wait.
  if (st.proximo_cuadro_pautado && ahora >= *st.proximo_cuadro_pautado) {
    st.proximo_cuadro_pautado.reset();
    bucle.pedir_redibujo(st.id_ventana);
  }

  if (sondear) {
    bucle.fijar_espera(Espera::poll());
    return;
  }
  std::optional<Instante> proxima;
  // Keeps the earliest: with a repeat due in 30 ms and a long press in 300 ms, the loop sleeps 30.
  auto considerar = [&](Instante t) { proxima = proxima ? std::min(*proxima, t) : t; };
  if (st.reintento_reconstruccion) considerar(*st.reintento_reconstruccion);
  if (st.proximo_cuadro_pautado) considerar(*st.proximo_cuadro_pautado);
  if (st.long_press) considerar(st.long_press->deadline);
  if (st.held_key && !st.os_repeats) considerar(st.held_key->first);
  // The same conditions as clic_vencido, so the loop does not wake for a click that could not fire
  // yet.
  if (st.pending_click && st.pending_click->message && st.pending_click->released && st.pending_click->deadline)
    considerar(*st.pending_click->deadline);
  // With no deadline left the loop sleeps until an event arrives.
  bucle.fijar_espera(proxima ? Espera::wait_until(*proxima) : Espera::wait());
}

}  // namespace tessuri_ui::eventloop
