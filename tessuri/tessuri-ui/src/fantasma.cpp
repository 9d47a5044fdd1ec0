/*
 * Draws the plate that follows the pointer during a drag: a label and, for several items, a count
 * badge. Each paint measures the content, places the box near the cursor, builds a small view
 * tree, lays it out as an overlay and paints it into the scene. Nothing is kept between frames, so
 * the plate follows the current cursor position and payload.
 */
#include "fantasma.hpp"

#include <algorithm>
#include <string>

#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_text/typesetter.hpp"

#include "estado_ventana.hpp"
#include "eventloop/hit_cache.hpp"

namespace tessuri_ui::fantasma {

namespace {
using tessuri_compositor::AnyView;
using tessuri_layout::motor::AlignItems;
using tessuri_layout::motor::FlexDirection;
using tessuri_layout::motor::length;
using tessuri_layout::motor::percent;
using tessuri_layout::motor::Position;

// Both the width measurement and the view ask this, so room is reserved for the badge exactly when
// it is built.
bool con_insignia(const tessuri_compositor::CargaArrastre& c) { return c.count >= 2; }
}  // namespace

float ancho_contenido(const tessuri_compositor::CargaArrastre& carga) {
  float w = tessuri_text::text_width(carga.label, TAMANO_ETIQUETA);
  if (con_insignia(carga)) w += tessuri_text::text_width(std::to_string(carga.count), TAMANO_INSIGNIA) + LADO_INSIGNIA;
  return w;
}

// Places the box right of and below the pointer, and flips each axis on its own to the other side
// when the box would cross the surface's edge. After a flip the position stops at 0, so on a
// surface too small for either side the box starts at the edge and may cover the pointer.
Caja caja(float px, float py, float ancho, float ancho_superficie, float alto_superficie) {
  Caja c;
  // The width is clamped before the position is worked out, since the edge tests use the final
  // width.
  c.width = std::clamp(ancho + MARGEN, ANCHO_MIN, ANCHO_MAX);
  c.height = ALTO;
  c.x = px + DESPLAZAMIENTO + c.width <= ancho_superficie ? px + DESPLAZAMIENTO
                                                           : std::max(px - DESPLAZAMIENTO - c.width, 0.0f);
  c.y = py + DESPLAZAMIENTO + ALTO <= alto_superficie ? py + DESPLAZAMIENTO
                                                      : std::max(py - DESPLAZAMIENTO - ALTO, 0.0f);
  return c;
}

AnyView vista(const tessuri_compositor::CargaArrastre& carga, const Caja& caja) {
  AnyView etiqueta;
  tessuri_compositor::poner_texto(etiqueta, carga.label, TAMANO_ETIQUETA, TEXTO_ETIQUETA, 1);
  tessuri_compositor::poner_elipsis(etiqueta, 1);
  // The label takes the plate's inner box but gives way to the badge.
  etiqueta.style.size = {percent(1), percent(1)};
  // A zero minimum lets the label shrink below its text's width; with the ellipsis set above, a
  // long label is shortened instead of pushing the badge out.
  etiqueta.style.min_size = {length(0), length(0)};

  AnyView placa;
  placa.style.position = Position::Absolute;
  placa.style.inset.left = length(caja.x);
  placa.style.inset.top = length(caja.y);
  placa.style.size = {length(caja.width), length(ALTO)};
  placa.style.padding = {length(10), length(10), length(0), length(0)};
  placa.style.gap = {length(8), length(0)};
  placa.style.flex_direction = FlexDirection::Row;
  placa.style.align_items = AlignItems::Center;
  placa.fill = PLACA;
  placa.corner_radius = 7;
  placa.raro().border = tessuri_compositor::Border{BORDE_PLACA, 1};
  // Pushed before the badge because children of a row are laid out in order. etiqueta is moved
  // from here and must not be used afterwards.
  placa.children.push_back(std::move(etiqueta));

  if (con_insignia(carga)) {
    AnyView insignia;
    tessuri_compositor::poner_texto(insignia, std::to_string(carga.count), TAMANO_INSIGNIA, TEXTO_INSIGNIA, 1);
    insignia.style.size = {length(0), length(LADO_INSIGNIA)};
    // The minimum supplies the real width, as the size above is 0; with grow and shrink also at 0,
    // the row neither stretches nor squeezes the badge.
    insignia.style.min_size = {length(LADO_INSIGNIA), length(LADO_INSIGNIA)};
    insignia.style.padding = {length(5), length(5), length(0), length(0)};
    insignia.style.flex_grow = 0;
    insignia.style.flex_shrink = 0;
    insignia.fill = INSIGNIA;
    insignia.corner_radius = 9;
    placa.children.push_back(std::move(insignia));
  }

  // The root fills the whole surface, so the plate's absolute insets work as surface coordinates.
  AnyView raiz;
  raiz.style.size = {percent(1), percent(1)};
  raiz.children.push_back(std::move(placa));
  return raiz;
}

}  // namespace tessuri_ui::fantasma

namespace tessuri_ui::eventloop::redraw {

void pintar_fantasma(EstadoVentana& st, tessuri_raster::Scene& escena, uint32_t width, uint32_t height) {
  // A drag without a payload has nothing to show and paints nothing.
  if (!st.drag || !st.drag->drag_data) return;
  const tessuri_compositor::CargaArrastre& carga = *st.drag->drag_data;
  const fantasma::Caja caja = fantasma::caja(float(st.cursor_position[0]), float(st.cursor_position[1]),
                                             fantasma::ancho_contenido(carga), float(width), float(height));
  // Measured and painted with the window's own typesetter, which must exist by now because it is
  // dereferenced without a test.
  OverlayCache arbol = helpers::montar_overlay(fantasma::vista(carga, caja), float(width), float(height),
                                               *st.typesetter, "layout del fantasma");
  tessuri_compositor::Affine xf;
  // The range from 0 to the node count covers the whole tree.
  tessuri_compositor::render::rango::paint_range(escena, arbol.mounted, arbol.layout, *st.typesetter, false, 0, false,
                                                 0, 0, arbol.mounted.nodes.size(), xf);
}

}  // namespace tessuri_ui::eventloop::redraw
