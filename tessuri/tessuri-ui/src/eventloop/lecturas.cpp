// What the template reads and sets of the window's state: it holds the
// state opaque and hands it to the engine's steps.
#include <optional>
#include <utility>

#include "opaco.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"

#include "estado.hpp"
#include "estado_ventana.hpp"
#include "eventloop/seleccion.hpp"
#include "plaza.hpp"

namespace tessuri_ui::eventloop {

Opaco<EstadoVentana> crear_estado_ventana() { return hacer_opaco<EstadoVentana>(); }

void soltar_hasta_el_modelo(EstadoVentana& st) { st.soltar_hasta_el_modelo(); }

bool hay_superficie(const EstadoVentana& st) { return st.surface.has_value(); }

// The surface must exist: ask hay_superficie first, since the optional is read unchecked.
std::pair<uint32_t, uint32_t> tamano_de_superficie(const EstadoVentana& st) {
  return {st.surface->width(), st.surface->height()};
}

// Ask this before cambiar_hover or mensaje_de_puntero, which dereference the cache without
// checking it.
bool hay_render_cache(const EstadoVentana& st) { return st.render_cache.has_value(); }

uint64_t id_de_ventana(const EstadoVentana& st) { return st.id_ventana; }

tessuri_text::Typesetter& tipografo_de(EstadoVentana& st) { return *st.typesetter; }

tessuri_hal::Window& ventana_primaria(EstadoVentana& st) { return *st.window; }

void invalidar_y_redibujar(EstadoVentana& st, EventLoop& bucle) {
  st.invalidar_render();
  bucle.pedir_redibujo(st.id_ventana);
}

void anunciar_presencia() { plaza::publicar(); }

}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop::input {

// soltar_por_foco requires this to be true, because it moves the drag out unchecked.
bool hay_arrastre(const EstadoVentana& st) { return st.drag.has_value(); }

bool hay_seleccion(const EstadoVentana& st) { return st.selection.has_value(); }

// Narrower than hay_seleccion: a selection whose selecting flag is off counts there but not here.
bool seleccionando(const EstadoVentana& st) { return st.selection && st.selection->selecting; }

void fijar_modificadores(EstadoVentana& st, const tessuri_entrada::Modifiers& m) { st.modifiers = m; }

// Only stores the position. Call it before desarmar_lejanos, cambiar_hover and mensaje_de_puntero,
// which read it from the state.
void fijar_cursor(EstadoVentana& st, double x, double y) { st.cursor_position = {x, y}; }

// Takes the sum left by delta_a_desplazar and clears it, so it is replayed once: (0,-3) and (0,-2)
// come out as (0,-5), and the next call returns none.
std::optional<DeltaRueda> tomar_rueda_temprana(EstadoVentana& st) {
  if (!st.early_wheel) return std::nullopt;
  const DeltaRueda d = *st.early_wheel;
  st.early_wheel.reset();
  return d;
}

// Leaves the state without a drag, so the caller owns the only one; null means none was held.
Opaco<DragState> tomar_arrastre(EstadoVentana& st) {
  if (!st.drag) return nullptr;
  Opaco<DragState> d = hacer_opaco<DragState>(std::move(*st.drag));
  st.drag.reset();
  return d;
}

bool con_carga(const DragState& d) { return d.payload.has_value(); }

void terminar_seleccion_al_soltar(EstadoVentana& st) { helpers::terminar_seleccion(st.selection, st.render_cache); }

}  // namespace tessuri_ui::eventloop::input
