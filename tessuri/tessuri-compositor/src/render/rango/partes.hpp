#pragma once
// The pieces of one node's painting, called by the range walk in order.
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_compositor::render::rango {

using montaje::MountedNode;
using tessuri_raster::Scene;

// What the walk knows of the node being painted.
struct Contexto {
  Scene& scene;
  const MountedNode& n;
  float x, y, w, h;
  const Affine& xf;  // the current transform
};

// Counters of the layer probe.
struct Sondeo {
  bool activa = false;
  size_t profundidad = 0;
  size_t imagenes = 0;
  size_t nodos_con_imagen = 0;
};

// What the walk starts with besides its transform when it paints a subtree
// in place: the nearest clipping container of its ancestors and the number
// of children clips they hold open.
struct Inicio {
  std::optional<std::array<float, 4>> contenedor;
  size_t recortes = 0;
  // Culled to this device rectangle when set.
  std::optional<tessuri_raster::Rect> visible;
};

// The bounds of `r` under `xf`; none when a corner is not finite.
std::optional<tessuri_raster::Rect> limites_en_dispositivo(const tessuri_raster::Rect& r, const Affine& xf);
// True when `caja` under `xf` cannot touch a pixel of `visible`.
bool fuera(const tessuri_raster::Rect& caja, const Affine& xf, const tessuri_raster::Rect& visible);
// How far the node's shadows and drop-shadow filters reach past its box;
// none when a value is not finite.
std::optional<double> alcance_de_sombras(const MountedNode& n);

// The range walk behind `paint_range` and `paint_in_place`.
void pintar_rango(Scene& scene, const montaje::Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                  tessuri_text::Typesetter& ts, bool hover_set, size_t hover, bool drop_set, size_t drop,
                  size_t start, size_t end, Affine& transform, bool paint_nested_over, const Inicio& inicio);

// The box shadow, then the drop-shadow filters from last to first.
void pintar_sombras(const Contexto& c);
// `color` is the hover or drop state colour in effect, if any.
void pintar_relleno(const Contexto& c, const std::optional<Color>& color);
void pintar_borde(const Contexto& c);
void pintar_imagen(const Contexto& c, size_t capas_abiertas, size_t recortes_abiertos, Sondeo& sondeo);
void pintar_texto(const Contexto& c, tessuri_text::Typesetter& ts);
// Pushes the node's children clip; false (nothing pushed) when its clip path
// does not parse.
bool empujar_recorte(const Contexto& c);

}  // namespace tessuri_compositor::render::rango
