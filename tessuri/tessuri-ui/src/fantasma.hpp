#pragma once
// The drag ghost: a small plate beside the pointer with the dragged data's
// label and, from two items on, a round badge with their number. The frame
// pipeline rebuilds it every full frame of a drag that carries drag data.
//
//   float w = fantasma::ancho_contenido(*carga);
//   Caja c = fantasma::caja(px, py, w, ancho_superficie, alto_superficie);
//   AnyView v = fantasma::vista(*carga, c);     // mount, lay out, paint on top
#include <cstdint>

#include "tessuri_compositor/view.hpp"

namespace tessuri_raster {
class Scene;
}  // namespace tessuri_raster

namespace tessuri_ui {
struct EstadoVentana;
}  // namespace tessuri_ui

namespace tessuri_ui::fantasma {

// The ghost's box in window pixels; its height is always ALTO.
struct Caja {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const Caja&) const = default;
};

inline constexpr float ALTO = 26;
inline constexpr float ANCHO_MIN = 64;
inline constexpr float ANCHO_MAX = 260;
inline constexpr float DESPLAZAMIENTO = 14;  // from the pointer, on each axis
inline constexpr float MARGEN = 20;          // the plate's padding on both sides
inline constexpr float TAMANO_ETIQUETA = 12;
inline constexpr float TAMANO_INSIGNIA = 11;
inline constexpr float LADO_INSIGNIA = 18;

inline constexpr tessuri_compositor::Color PLACA = tessuri_compositor::Color::from_rgba8(24, 24, 28, 236);
inline constexpr tessuri_compositor::Color BORDE_PLACA = tessuri_compositor::Color::from_rgba8(255, 255, 255, 46);
inline constexpr tessuri_compositor::Color TEXTO_ETIQUETA = tessuri_compositor::Color::from_rgba8(238, 238, 242, 255);
inline constexpr tessuri_compositor::Color INSIGNIA = tessuri_compositor::Color::from_rgba8(86, 148, 246, 255);
inline constexpr tessuri_compositor::Color TEXTO_INSIGNIA = tessuri_compositor::Color::from_rgba8(255, 255, 255, 255);

// The label's width at size 12, plus the count's width at size 11 and the
// badge's 18 when two or more items are dragged.
float ancho_contenido(const tessuri_compositor::CargaArrastre& carga);

// The box for a pointer at (px, py): width = content + 20 within [64, 260],
// 14 pixels right of and below the pointer, each axis flipped to the other
// side of the pointer on its own when the box would leave the surface, and
// never placed above or left of 0.
Caja caja(float px, float py, float ancho_contenido, float ancho_superficie, float alto_superficie);

// A root of the whole surface holding the plate at the box, with the label
// and, when count >= 2, the badge side by side.
tessuri_compositor::AnyView vista(const tessuri_compositor::CargaArrastre& carga, const Caja& caja);

}  // namespace tessuri_ui::fantasma

namespace tessuri_ui::eventloop::redraw {

// In a full frame's paint, after the ripples: the ghost of an active drag
// with drag data, beside the pointer, above everything else of the frame.
void pintar_fantasma(EstadoVentana& st, tessuri_raster::Scene& escena, uint32_t width, uint32_t height);

}  // namespace tessuri_ui::eventloop::redraw
