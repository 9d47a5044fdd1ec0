// Grid layout as a chain of steps over one container's pass: placement of
// the items (explicit lines, spans, row-major auto-placement), sizing of the
// column then the row tracks, content distribution, then the alignment of
// each item in its area. The steps live in `grid/`.
#include <vector>

#include "motor/grid/dimensionar.hpp"
#include "motor/motor.hpp"

namespace tessuri_layout::motor {

namespace grid {

Pasada preparar(Motor& m, NodeId id, const Entradas& e, Lados<float> pb) {
  const Estilo& s = m.nodo(id).estilo;
  const Size<float> marco_ejes = suma(pb);
  const CajaDeContenido caja = caja_de_contenido(s, e, marco_ejes);
  return Pasada{
      .motor = m,
      .id = id,
      .estilo = s,
      .entradas = e,
      .marco = pb,
      .marco_ejes = marco_ejes,
      .interior = caja.interior,
      .disp = caja.disp,
      .min_c = caja.min_c,
      .max_c = caja.max_c,
      .hueco_col = hueco(s.gap.width, caja.interior.width),
      .hueco_fila = hueco(s.gap.height, e.alto_indefinido ? std::nullopt : caja.interior.height),
      .cols_explicitas = int(s.grid_template_columns.size()),
      .filas_explicitas = int(s.grid_template_rows.size()),
      .justify_items = s.justify_items.value_or(AlignItems::Stretch),
      .align_items = s.align_items.value_or(AlignItems::Stretch),
  };
}

namespace {

// Percentage margins refer to the width of the item's area: none while
// the columns are being sized.
void margenes(const Pasada& p, Colocado& it, std::optional<float> ancho) {
  const Lados<Dimension>& m = p.motor.nodo(it.id).estilo.margin;
  it.margen = {m.left.resolver_o_cero(ancho), m.right.resolver_o_cero(ancho), m.top.resolver_o_cero(ancho),
               m.bottom.resolver_o_cero(ancho)};
}

float ancho_area(const Pasada& p, const std::vector<Pista>& cols, const Colocado& it) {
  float w = p.hueco_col * float(it.span_col - 1);
  for (int k = it.col; k < it.col + it.span_col; ++k) w += cols[size_t(k)].base;
  return w;
}

float alto_area(const Pasada& p, const std::vector<Pista>& filas, const Colocado& it) {
  float h = p.hueco_fila * float(it.span_fila - 1);
  for (int k = it.fila; k < it.fila + it.span_fila; ++k) h += filas[size_t(k)].base;
  return h;
}

// An item's contribution to the columns: the smallest width it takes and
// its max-content width, margins included.
Size<float> contribucion_ancho(const Pasada& p, const Colocado& it) {
  float m = it.margen.left + it.margen.right;
  Size<float> mn = p.medir(it, {}, {Disponible::min_content(), Disponible::max_content()}, {});
  Size<float> mx = p.medir(it, {}, {Disponible::max_content(), Disponible::max_content()}, {});
  // The smallest width the item takes: its min-width when it has one and
  // no definite width, else its min-content size.
  const Estilo& c = p.motor.nodo(it.id).estilo;
  float minimo = mn.width;
  if (c.size.width.tipo != Dimension::Tipo::Length && !c.min_size.width.es_auto()) {
    Lados<float> marco_item = relleno_borde(c, std::nullopt);
    minimo = std::max(c.min_size.width.resolver_o_cero(std::nullopt), marco_item.left + marco_item.right);
  }
  return Size<float>{minimo + m, mx.width + m};
}

// An item's contribution to the rows: its height at its width, margins
// included, as both minimum and maximum.
Size<float> contribucion_alto(const Pasada& p, const std::vector<Pista>& cols, const Colocado& it) {
  float m = it.margen.top + it.margen.bottom;
  Size<float> r =
      p.medir(it, {it.ancho, std::nullopt}, {Disponible::definido(it.ancho), Disponible::max_content()},
              {ancho_area(p, cols, it), std::nullopt});
  return Size<float>{r.height + m, r.height + m};
}

// Without a definite width in a definite space the grid takes its
// fit-content width, from its min-content and max-content widths, and its
// columns are sized in that width.
std::optional<float> ancho_de_columnas(const Pasada& p, const std::vector<Colocado>& items,
                                       const std::vector<Pista>& cols) {
  if (p.interior.width || !p.disp.width.es_definido()) return p.interior.width;
  auto ancho_con = [&](Disponible d) {
    std::vector<Pista> v = cols;
    dimensionar(p, items, v, true, p.hueco_col, std::nullopt, d,
                [&](const Colocado& it) { return contribucion_ancho(p, it); });
    return total(v, p.hueco_col);
  };
  float maximo = ancho_con(Disponible::max_content());
  float minimo = ancho_con(Disponible::min_content());
  return clamp_css(std::min(maximo, std::max(minimo, p.disp.width.valor)), p.min_c.width, p.max_c.width);
}

// The width an item takes in its area, with its margins resolved against
// the area's width.
void ancho_en_area(const Pasada& p, const std::vector<Pista>& cols, Colocado& it) {
  const float area_ancho = ancho_area(p, cols, it);
  margenes(p, it, area_ancho);
  const Estilo& c = p.motor.nodo(it.id).estilo;
  float sin_margenes = std::max(0.0f, area_ancho - it.margen.left - it.margen.right);
  AlignItems j = c.justify_self.value_or(p.justify_items);
  if (j == AlignItems::Stretch && c.size.width.es_auto() && !it.margen_auto.left && !it.margen_auto.right) {
    Lados<float> marco_item = relleno_borde(c, area_ancho);
    it.ancho = std::max(
        clamp_css(sin_margenes, c.min_size.width.resolver(area_ancho), c.max_size.width.resolver(area_ancho)),
        marco_item.left + marco_item.right);
    return;
  }
  it.ancho = p.medir(it, {}, {Disponible::definido(sin_margenes), Disponible::max_content()},
                     {area_ancho, std::nullopt})
                 .width;
}

// Offset of a box of size `tam` in an area along one axis: auto margins
// take the free space first, else the alignment places it.
float colocar_en_eje(float area, float tam, float margen_ini, float margen_fin, bool auto_ini, bool auto_fin,
                     AlignItems al) {
  float libre = area - tam - margen_ini - margen_fin;
  if ((auto_ini || auto_fin) && libre > 0) return margen_ini + (auto_ini ? (auto_fin ? libre / 2 : libre) : 0);
  return margen_ini + desplazamiento(al, libre, false);
}

// Each item laid out in its area and placed in the content box.
void disponer_items(const Pasada& p, std::vector<Colocado>& items, const std::vector<Pista>& cols,
                    const std::vector<Pista>& filas, const std::vector<float>& pos_cols,
                    const std::vector<float>& pos_filas) {
  for (Colocado& it : items) {
    const Estilo& c = p.motor.nodo(it.id).estilo;
    ancho_en_area(p, cols, it);  // stretched tracks may have widened the area
    const float area_ancho = ancho_area(p, cols, it);
    const float area_alto = alto_area(p, filas, it);
    AlignItems a = c.align_self.value_or(p.align_items);
    float alto;
    // A stretched height is definite for the item's content; a content
    // height is not.
    const bool estirado =
        a == AlignItems::Stretch && c.size.height.es_auto() && !it.margen_auto.top && !it.margen_auto.bottom;
    if (estirado) {
      Lados<float> marco_item = relleno_borde(c, area_ancho);
      alto = std::max(clamp_css(area_alto - it.margen.top - it.margen.bottom,
                                c.min_size.height.resolver(area_alto), c.max_size.height.resolver(area_alto)),
                      marco_item.top + marco_item.bottom);
    } else {
      alto = p.medir(it, {it.ancho, std::nullopt},
                     {Disponible::definido(it.ancho), Disponible::definido(area_alto)}, {area_ancho, area_alto})
                 .height;
    }
    AlignItems j = c.justify_self.value_or(p.justify_items);
    float x = pos_cols[size_t(it.col)] + colocar_en_eje(area_ancho, it.ancho, it.margen.left, it.margen.right,
                                                         it.margen_auto.left, it.margen_auto.right, j);
    float y = pos_filas[size_t(it.fila)] + colocar_en_eje(area_alto, alto, it.margen.top, it.margen.bottom,
                                                           it.margen_auto.top, it.margen_auto.bottom, a);
    Entradas q;
    q.conocido = {it.ancho, alto};
    q.referencia = {area_ancho, area_alto};
    q.alto_indefinido = !estirado;
    q.disponible = {Disponible::definido(it.ancho), Disponible::definido(alto)};
    q.disponer = true;
    p.motor.calcular(it.id, q);
    p.motor.colocar(it.id, p.marco.left + x, p.marco.top + y);
  }
}

}  // namespace

}  // namespace grid

Size<float> Motor::grid(NodeId id, const Entradas& e, Lados<float> pb) {
  using grid::Colocado;
  const grid::Pasada p = grid::preparar(*this, id, e, pb);
  const Estilo& s = p.estilo;
  grid::Colocacion colocacion = grid::colocar_items(p);
  for (Colocado& it : colocacion.items) grid::margenes(p, it, std::nullopt);

  // Columns first, from the items' widths.
  std::vector<grid::Pista> cols = grid::pistas(s.grid_template_columns, s.grid_auto_columns,
                                               colocacion.previas_col, colocacion.cols, p.interior.width);
  const std::optional<float> ancho_cols = grid::ancho_de_columnas(p, colocacion.items, cols);
  grid::dimensionar(p, colocacion.items, cols, true, p.hueco_col, ancho_cols, p.disp.width,
                    [&](const Colocado& it) { return grid::contribucion_ancho(p, it); });
  for (Colocado& it : colocacion.items) grid::ancho_en_area(p, cols, it);

  // Then the rows, from the items' heights at those widths. Rows of a grid
  // without a definite height size to their content: the space around it
  // does not stretch them.
  std::vector<grid::Pista> filas = grid::pistas(s.grid_template_rows, s.grid_auto_rows, colocacion.previas_fila,
                                                colocacion.filas, p.interior.height);
  grid::dimensionar(p, colocacion.items, filas, false, p.hueco_fila, p.interior.height,
                    p.interior.height ? p.disp.height : Disponible::max_content(),
                    [&](const Colocado& it) { return grid::contribucion_alto(p, cols, it); });

  // The container's size, then the distribution of the free space.
  const float ancho_interior =
      ancho_cols ? *ancho_cols : clamp_css(grid::total(cols, p.hueco_col), p.min_c.width, p.max_c.width);
  const float alto_interior = p.interior.height
                                  ? *p.interior.height
                                  : clamp_css(grid::total(filas, p.hueco_fila), p.min_c.height, p.max_c.height);
  const std::vector<float> pos_cols = grid::distribuir(cols, p.hueco_col, ancho_interior, s.justify_content);
  const std::vector<float> pos_filas = grid::distribuir(filas, p.hueco_fila, alto_interior, s.align_content);

  const Size<float> caja{e.conocido.width.value_or(ancho_interior + p.marco_ejes.width),
                         e.conocido.height.value_or(alto_interior + p.marco_ejes.height)};
  if (!e.disponer) return caja;
  grid::disponer_items(p, colocacion.items, cols, filas, pos_cols, pos_filas);
  grid::disponer_absolutos(p, colocacion, cols, filas, pos_cols, pos_filas, caja);
  return caja;
}

}  // namespace tessuri_layout::motor
