#pragma once
// The input engine's steps, compiled once in the library: each works on the
// window's state apart from the model (EstadoVentana) and hands back the
// messages Runtime<A> must apply, which it applies where the step returns,
// in order. A step that needs the application (a view for a fresh tree, a
// hook) is split there: the template makes that call between two steps.
//
//   if (auto m = input::soltar_izquierdo(st, bucle)) rt.aplicar_caja(bucle, std::move(*m), sitio);
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tessuri_compositor/any_msg.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_entrada/entrada.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"

namespace tessuri_ui::eventloop {

// (dx, dy) in lines, positive dy scrolling the content up, towards its end:
// the one shape of a wheel delta from the event on (handler, early wheel,
// replay; eventloop/rueda_delta.hpp).
using DeltaRueda = std::array<float, 2>;

// One finger at a time is the primary window's left mouse button
// (eventloop/toque.cpp): the touch as the pointer events it stands for.
std::vector<EventoVentana> emular_toque(std::optional<uint64_t>& active_touch, const ev::Touch& t);

}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop::input {

// Defined in src/ (estado.hpp): a drag a press starts.
struct ArrastreNuevo;

// What the template reads of the input state.
bool hay_arrastre(const EstadoVentana& st);
bool hay_seleccion(const EstadoVentana& st);
// A selection is being made (the button that started it is still down).
bool seleccionando(const EstadoVentana& st);
void fijar_modificadores(EstadoVentana& st, const tessuri_entrada::Modifiers& m);
// The pointer position, in physical window pixels.
void fijar_cursor(EstadoVentana& st, double x, double y);
// The wheel delta summed while there was no render cache, taken.
std::optional<DeltaRueda> tomar_rueda_temprana(EstadoVentana& st);

// The buttons (eventloop/input/botones.cpp).

// What the first steps of a left press leave to the rest of it.
struct PulsacionIzquierda {
  Punto pos{};
  Instante ahora{};
  // A double tap took the click: the press leaves none pending.
  bool consumida = false;
  // The hold-back of a click on a target that waits for a double tap.
  std::optional<Instante> plazo;
  // The double tap's message, applied before the press goes on.
  std::optional<tessuri_compositor::AnyMsg> doble_toque;
};

// The left press up to its double tap, over the render cache (rebuilt by
// the caller when it was absent, `reconstruida`): the click diagnostic, a
// screen-rectangle click, focus, the text selection, the double tap. None
// when a screen-rectangle click ended the press.
std::optional<PulsacionIzquierda> empezar_pulsacion_izquierda(EstadoVentana& st, EventLoop& bucle,
                                                              bool reconstruida);
// The long press and the ripple under the press, when there is a render
// cache (the double tap's message drops it).
void armar_pulsacion_izquierda(EstadoVentana& st, EventLoop& bucle, const PulsacionIzquierda& p);

// What the press's click does: a message to apply now, then a drag to start.
struct ClickResuelto {
  std::optional<tessuri_compositor::AnyMsg> mensaje;
  Opaco<ArrastreNuevo> arrastre;
};
// The press's click in the render cache at (x, y), with the node's drag
// data; none when no node there takes a click.
std::optional<ClickResuelto> resolver_click_en_cache(EstadoVentana& st, const PulsacionIzquierda& p, float x,
                                                     float y);
// The press's click in a tree of its own mounted from the view; no drag
// data: a fresh tree's is not what the user sees.
std::optional<ClickResuelto> resolver_click_en_vista(EstadoVentana& st, const PulsacionIzquierda& p,
                                                     tessuri_compositor::AnyView vista, float x, float y);

// The left release up to the selection: the drag's cursor, the long press,
// and the pending click's message when it goes out now.
std::optional<tessuri_compositor::AnyMsg> soltar_izquierdo(EstadoVentana& st, EventLoop& bucle);
// The right press arms the right click under the cursor; the render cache
// is there (built by the caller when absent).
void pulsar_derecho(EstadoVentana& st);
// The right release's message.
std::optional<tessuri_compositor::AnyMsg> soltar_derecho(EstadoVentana& st);
// The middle press's message, over the render cache.
std::optional<tessuri_compositor::AnyMsg> pulsar_medio(EstadoVentana& st);

// Drags (eventloop/input/arrastre.cpp). A drag's messages keep the render
// cache: the drag goes on hit-testing the frame it started on.

// A left press on a node with a drag callback: the new drag replaces any
// earlier one.
void empezar_arrastre(EstadoVentana& st, EventLoop& bucle, Opaco<ArrastreNuevo> nuevo);
// The active drag, taken from the state; none without one.
Opaco<DragState> tomar_arrastre(EstadoVentana& st);
// Whether the drag carries a payload (a drop target takes it).
bool con_carga(const DragState& d);
// The text selection's step of the left release: stop extending it and
// publish its text, over the render cache.
void terminar_seleccion_al_soltar(EstadoVentana& st);
// The drop's message of a drag ending at the cursor, over the render cache
// (built by the caller when the drag has a payload and there is none).
std::optional<tessuri_compositor::AnyMsg> mensaje_de_soltar(const EstadoVentana& st, const DragState& d);
// The drag's end call, with a fling's release velocity at `ahora`.
std::optional<tessuri_compositor::AnyMsg> fin_de_arrastre(const DragState& d, Instante ahora);
// The move of the active drag to the cursor: its sample and its move
// message.
std::optional<tessuri_compositor::AnyMsg> paso_de_arrastre(EstadoVentana& st, Instante ahora);
// What the rest of a move of a drag with a payload left: the drag-hold's
// message, and whether the frame changed (drop target, hand-over).
struct SeguimientoArrastre {
  std::optional<tessuri_compositor::AnyMsg> sostenido;
  bool cambio = false;
};
// The drop target under the cursor, the drag-hold, the drag cursor and the
// hand-over to the desktop of a drag that leaves the window with files.
SeguimientoArrastre seguir_arrastre(EstadoVentana& st, Instante ahora);
// The redraw after a move of the drag: when a message went in, the frame
// changed or the drag still carries its data (the ghost follows it).
void redibujar_arrastre(EstadoVentana& st, EventLoop& bucle, bool cambio);

// The wheel (eventloop/input/rueda.cpp).

// The delta of a wheel event to scroll by now; none while there is no
// render cache: the delta joins the sum the next full frame replays.
std::optional<DeltaRueda> delta_a_desplazar(EstadoVentana& st, EventLoop& bucle, const ev::MouseWheel& e);
// Ctrl over a scale handler zooms by 1.1 a line (its one message); anything
// else scrolls the chain under the pointer, whose messages go out in order.
std::vector<tessuri_compositor::AnyMsg> mensajes_de_rueda(const EstadoVentana& st, DeltaRueda d);

// The keyboard (eventloop/input/teclado.cpp).

// The software repeat, Tab's focus traversal and the copy of a selection;
// the key event for the application's key hook, none when the key was
// taken here.
std::optional<tessuri_entrada::KeyEvent> atender_tecla(EstadoVentana& st, EventLoop& bucle, const ev::KeyboardInput& e);

// The primary window's other rows (eventloop/input/ventana.cpp).

// The surface follows the window's size, and its full-screen state is noted.
void redimensionar(EstadoVentana& st, EventLoop& bucle, const ev::Resized& e);
// Losing focus mid-drag ends the drag, with no drop: its end message.
std::optional<tessuri_compositor::AnyMsg> soltar_por_foco(EstadoVentana& st);
// A long press past 8 pixels from its press is disarmed, pending clicks past
// 6 discarded.
void desarmar_lejanos(EstadoVentana& st);
// The hover's leave and enter messages, in that order.
struct CambioHover {
  std::optional<tessuri_compositor::AnyMsg> salida;
  std::optional<tessuri_compositor::AnyMsg> entrada;
};
// Hover and cursor at the stored cursor position, over the render cache.
CambioHover cambiar_hover(EstadoVentana& st, EventLoop& bucle);
// The pointer-move handler's message under the cursor, over the render cache.
std::optional<tessuri_compositor::AnyMsg> mensaje_de_puntero(const EstadoVentana& st);
// The gestures' messages of the handler under the cursor.
std::optional<tessuri_compositor::AnyMsg> mensaje_de_pellizco(const EstadoVentana& st, const ev::PinchGesture& e);
std::optional<tessuri_compositor::AnyMsg> mensaje_de_rotacion(const EstadoVentana& st, const ev::RotationGesture& e);

// A secondary window's input (eventloop/input/secundaria.cpp), over its
// own state: its messages go to the model.

// What an input step of a secondary window leaves to do, in this order:
// a message to apply, alone or with the window's render
// (`con_cuadro`); then a drag to start; then the window's render.
struct PasoSecundaria {
  std::optional<tessuri_compositor::AnyMsg> mensaje;
  bool con_cuadro = false;
  Opaco<DragState> arrastre;
  bool pintar = false;
};
// A cursor move: an active drag's move, else the hover and the
// pointer-move handler under the cursor.
PasoSecundaria mover_en_secundaria(SecondaryState& sec, EventLoop& bucle, Punto p);
// The scroll chain's messages under the cursor, up to the first empty one.
std::vector<tessuri_compositor::AnyMsg> mensajes_de_rueda_secundaria(const SecondaryState& sec,
                                                                     const ev::MouseWheel& e);
// A left press: a drag (a grab drag's press message first), else a click.
PasoSecundaria pulsar_en_secundaria(const SecondaryState& sec);
// The left release takes the window's drag, if there is one.
Opaco<DragState> soltar_en_secundaria(SecondaryState& sec);
// The drag a press started becomes the window's.
void empezar_arrastre_secundario(SecondaryState& sec, Opaco<DragState> d);
void fijar_modificadores(SecondaryState& sec, const tessuri_entrada::Modifiers& m);
// A key of the secondary window, with its modifiers, for the key hook.
tessuri_entrada::KeyEvent tecla_de_secundaria(const SecondaryState& sec, const ev::KeyboardInput& e);
// The drop's message of that drag at the cursor.
std::optional<tessuri_compositor::AnyMsg> mensaje_de_soltar_secundaria(const SecondaryState& sec, const DragState& d);
// The drag's end call; a fling's with its release velocity.
std::optional<tessuri_compositor::AnyMsg> fin_de_arrastre_secundario(const DragState& d, EventLoop& bucle);

}  // namespace tessuri_ui::eventloop::input
