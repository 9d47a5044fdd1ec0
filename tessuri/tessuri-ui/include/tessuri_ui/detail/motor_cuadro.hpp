#pragma once
// The frame engine as the template over the application sees it: steps
// over the window's state, never the model, defined in src/. Besides the
// frame: the GPU rebuild, a secondary window's frame, the hit cache's
// mount, the selection's extension, the accessibility tree and actions,
// the timer steps and the resume's setup. A step that the application is
// called in the middle of is split there; what one step leaves for the
// next stays in the window's state, and each step returns what the
// template must do next. The window's state is opaque here (EstadoVentana,
// src/estado_ventana.hpp): the template owns it through Opaco and reads
// what it needs of it through the calls below (hay_render_cache,
// tamano_de_superficie, ...).
//
//   auto tam = redraw::empezar_cuadro(st, bucle);        // acquire; none: skipped
//   AnyView vista = ...;                                 // the application's view
//   redraw::animar_tamanos(st, vista);                   // size tweens
//   std::optional<AnyView> overlay = ...;                // the application's overlay
//   if (redraw::presentar_cuadro(st, std::move(vista), std::move(overlay))) ...;  // on_frame
//   redraw::cerrar_cuadro(st, bucle);                    // bookkeeping, geometry, render cache
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessuri_compositor/any_msg.hpp"
#include "tessuri_compositor/layout_builder.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_entrada/entrada.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"

namespace tessuri_text {
class Typesetter;
}  // namespace tessuri_text

namespace tessuri_ui {

using eventloop::Instante;
using Punto = std::array<double, 2>;

// The window's state and the records the steps hand each other, defined in
// src/: the template reaches them by reference, or owns one through Opaco.
struct EstadoVentana;
struct SecondaryState;
struct DragState;
using Secundarias = std::vector<SecondaryState>;

// Releases a value of a type only src/ defines; compiled there, for each
// type an Opaco holds (src/opacos.cpp).
template <typename T>
struct Soltar {
  void operator()(T* p) const;
};
// Owns a value of a type only src/ defines.
template <typename T>
using Opaco = std::unique_ptr<T, Soltar<T>>;

}  // namespace tessuri_ui

namespace tessuri_ui::eventloop {

// The window's state apart from the model, made and released by the
// engine. The fields released before the model (the window and its GPU
// stack) go with soltar_hasta_el_modelo.
Opaco<EstadoVentana> crear_estado_ventana();
void soltar_hasta_el_modelo(EstadoVentana& st);
// The secondary windows' list, empty.
Opaco<Secundarias> crear_secundarias();
// How the resume brings up a window's GPU stack, and the rebuild after a
// device loss (src/eventloop/plataforma.hpp): the real steps, which tests
// replace.
struct Plataforma;
Opaco<Plataforma> plataforma_real();

// What the template reads of the window's state.
bool hay_superficie(const EstadoVentana& st);
// The surface's size; the surface must exist.
std::pair<uint32_t, uint32_t> tamano_de_superficie(const EstadoVentana& st);
bool hay_render_cache(const EstadoVentana& st);
uint64_t id_de_ventana(const EstadoVentana& st);
tessuri_text::Typesetter& tipografo_de(EstadoVentana& st);
tessuri_hal::Window& ventana_primaria(EstadoVentana& st);
// Hit tests never run against a tree drawn from an older model: the render
// cache dropped (its mount and layout kept for the next frame), then a
// redraw asked for.
void invalidar_y_redibujar(EstadoVentana& st, EventLoop& bucle);

// The timing milestones (eventloop/timing.cpp).
void timing_hito(std::string_view etiqueta);

}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop::perf {

// Times what it lives through as "other" event time of the report (eventloop/perf.cpp).
class CronometroOtros {
 public:
  CronometroOtros();
  ~CronometroOtros();
  CronometroOtros(const CronometroOtros&) = delete;
  CronometroOtros& operator=(const CronometroOtros&) = delete;

 private:
  std::optional<Instante> inicio_;
};

}  // namespace tessuri_ui::eventloop::perf

namespace tessuri_ui::eventloop::redraw {

// Whether the last full frame may be shown again as it is.
bool fast_path_possible(const EstadoVentana& st);

enum class Rapido : uint8_t { Presentado, Perdido, Fallido };

// How the fast path ended, and whether the application's frame hook is due.
struct FinRapido {
  Rapido rapido = Rapido::Fallido;
  bool on_frame = false;
};

// The fast path: the kept target (or scene) presented again and, when
// presented, the frame's measure closed.
FinRapido presentar_rapido(EstadoVentana& st);

// Full frame, first step: the measure starts and the surface texture is
// acquired. The frame's size, or none when the frame is skipped (the
// failure is handled: counted, retried or the rebuild asked for).
std::optional<std::pair<uint32_t, uint32_t>> empezar_cuadro(EstadoVentana& st, EventLoop& bucle);

// Second step, with the application's view: its size tweens.
void animar_tamanos(EstadoVentana& st, tessuri_compositor::AnyView& vista);

// Third step, with the overlay view: memo builders, mount, layout,
// animations, hits, paint, rasterising, GPU passes, over layers, the
// submission and the present. Whether the application's frame hook is due.
bool presentar_cuadro(EstadoVentana& st, tessuri_compositor::AnyView vista,
                      std::optional<tessuri_compositor::AnyView> vista_overlay);

// Last step, after the frame hook: the pace of the next frame, the
// bookkeeping the next frame and the input handlers read, the published
// geometry and the new render cache.
void cerrar_cuadro(EstadoVentana& st, EventLoop& bucle);

}  // namespace tessuri_ui::eventloop::redraw

namespace tessuri_ui::eventloop {

// The GPU stack of the primary and secondary windows replaced after a
// device loss (filas_cuadro.hpp), or the retry scheduled.
void reconstruir_gpu(EstadoVentana& st, Secundarias& secundarias, const Plataforma& plataforma,
                     EventLoop& bucle);
// Whether a pending rebuild may run now (its back-off has passed).
bool rebuild_due(const EstadoVentana& st, const EventLoop& bucle);

// A secondary window's frame from its view (filas_secundarias.hpp): a
// fresh mount and layout, hover and drop feedback, the primary window's
// renderer and device, GPU painters, the window's own surface.
void pintar_secundaria(EstadoVentana& st, SecondaryState& sec, EventLoop& bucle, tessuri_compositor::AnyView vista);

// The secondary windows' list (eventloop/secundaria.cpp), by place.
// The place of the window with this id, if it is a secondary one.
std::optional<std::size_t> secundaria_de_id(const Secundarias& s, uint64_t id_ventana);
std::size_t cuantas_secundarias(const Secundarias& s);
SecondaryState& secundaria(Secundarias& s, std::size_t index);
// The window's key; an index past the list throws (a broken invariant).
uint64_t clave_de_secundaria(const Secundarias& s, std::size_t index);
// Focuses the window with this key; false when there is none.
bool enfocar_secundaria(Secundarias& s, uint64_t key);
// A new window with its surface on the primary window's device and its
// first redraw asked for; a failure is warned and nothing opens.
void abrir_secundaria(Secundarias& s, EstadoVentana& st, const Plataforma& plataforma, EventLoop& bucle,
                      uint64_t key, std::string titulo, uint32_t ancho, uint32_t alto);
// Closes the window with this key, if there is one.
void cerrar_secundaria(Secundarias& s, uint64_t key);
void quitar_secundaria(Secundarias& s, std::size_t index);
void vaciar_secundarias(Secundarias& s);
void redimensionar_secundaria(SecondaryState& sec, uint32_t ancho, uint32_t alto);

}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop::helpers {

// The layout builders' measuring pass (filas_cuadro.hpp): the
// first view laid out at the size, and the constraints its builders met.
std::vector<tessuri_compositor::layout_builder::Constraints> medir_constructores(tessuri_compositor::AnyView vista,
                                                                                 float width, float height,
                                                                                 tessuri_text::Typesetter& ts);

}  // namespace tessuri_ui::eventloop::helpers

namespace tessuri_ui::eventloop::input {

// The render cache mounted and laid out from the current model's views
// (filas_cuadro.hpp) at the surface's size, its overlay part
// included; the next redraw runs in full.
void montar_hit_cache(EstadoVentana& st, float w, float h, tessuri_compositor::AnyView vista,
                      std::optional<tessuri_compositor::AnyView> overlay);

}  // namespace tessuri_ui::eventloop::input

namespace tessuri_ui::eventloop::redraw {

// The text selection extended to the stored cursor position, with the
// render cache in place (filas_entrada.hpp); a change asks for
// a full redraw.
void seguir_seleccion(EstadoVentana& st, EventLoop& bucle);

}  // namespace tessuri_ui::eventloop::redraw

namespace tessuri_ui::eventloop {

// The accessibility tree of the last full frame handed to the adapter
// (push_a11y_tree); it is only built, focus and title included, while the
// adapter is active, and only then is titulo called, within this call.
// Nothing without a render cache or an adapter.
void entregar_arbol_accesible(EstadoVentana& st, std::string (*titulo)());

// An action the adapter asked for, against the last full frame: a focus
// moved here (with its redraw), or the message the template applies. None
// without a render cache.
std::optional<tessuri_compositor::AnyMsg> accion_accesible(EstadoVentana& st, EventLoop& bucle,
                                                           const AccionPedida& p);

}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop {

// The timer steps before the loop waits (Runtime::about_to_wait), at the
// turn's one instant.

// The held key's software repeat: due now (the key event the template
// hands to the application), or its deadline just seen (the loop polls
// once more first).
struct Repeticion {
  bool sondear = false;
  std::optional<tessuri_entrada::KeyEvent> tecla;
};
Repeticion repetir_tecla(EstadoVentana& st, Instante ahora);

// The armed long press once due, disarmed: its message, if it makes one.
std::optional<tessuri_compositor::AnyMsg> pulsacion_larga_vencida(EstadoVentana& st, Instante ahora);

// The released click held back for a double click, once due: its message.
std::optional<tessuri_compositor::AnyMsg> clic_vencido(EstadoVentana& st, Instante ahora);

// The rebuild's retry and the next animation frame when due, then the
// loop's wait: a poll, the earliest deadline, or none.
void programar_espera(EstadoVentana& st, EventLoop& bucle, Instante ahora, bool sondear);

}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop {

// The resume's steps (Runtime::resumed), around the application's init.

// The primary window, shown by the caller.
VentanaCreada crear_ventana_primaria(EventLoop& bucle, std::string titulo, std::optional<uint32_t> fondo);

// The window's GPU stack (eventloop/arranque.hpp), with the frame memory
// reserved before the model's init, which may wait.
struct PilaGpu;
Opaco<PilaGpu> levantar_gpu(const Plataforma& plataforma, const std::shared_ptr<tessuri_hal::Window>& ventana);

// The window's accessibility adapter, made by the loop before the window
// is first shown; its requests come back through publicar.
Opaco<AdaptadorAccesible> crear_adaptador_accesible(EventLoop& bucle, uint64_t ventana, PublicarAccesible publicar);

// The window, its GPU stack, the compositing passes, the typesetter and
// the accessibility adapter into the state; the first redraw asked for.
void instalar_ventana(EstadoVentana& st, EventLoop& bucle, VentanaCreada creada, Opaco<PilaGpu> pila,
                      Opaco<AdaptadorAccesible> adaptador);

// After the application's init: what it holds announced to the platform
// (plaza.hpp).
void anunciar_presencia();

// After the model: the raster's image and threads, the layout trees, the
// registries, the scene and the boundary detector; the frame memory kept
// from here on.
void preparar_registros(EstadoVentana& st);

}  // namespace tessuri_ui::eventloop
