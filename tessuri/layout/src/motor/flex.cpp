// Flex layout as a chain of steps over one container's pass: the items and
// their flex base sizes, the lines, the flexible lengths, the cross sizes,
// the alignment, then the final layout of each item and of the absolutely
// placed children. The steps live in `flex/`.
#include <vector>

#include "motor/flex/pasada.hpp"
#include "motor/motor.hpp"

namespace tessuri_layout::motor {

namespace flex {

Pasada preparar(Motor& m, NodeId id, const Entradas& e, Lados<float> pb) {
  const Estilo& s = m.nodo(id).estilo;
  const Eje ax{s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse};
  const Size<float> marco_ejes = suma(pb);
  auto [interior, disp, min_c, max_c] = caja_de_contenido(s, e, marco_ejes);
  Size<std::optional<float>> ref = interior;
  if (e.alto_indefinido) ref.height.reset();
  // An indefinite container still never grows past its max.
  for (int k = 0; k < 2; ++k) {
    auto& d = k ? disp.height : disp.width;
    auto mx = k ? max_c.height : max_c.width;
    if (d.es_definido() && mx) d.valor = std::min(d.valor, *mx);
  }
  return Pasada{
      .motor = m,
      .id = id,
      .estilo = s,
      .entradas = e,
      .marco = pb,
      .marco_ejes = marco_ejes,
      .ax = ax,
      .inverso =
          s.flex_direction == FlexDirection::RowReverse || s.flex_direction == FlexDirection::ColumnReverse,
      .varias_lineas = s.flex_wrap != FlexWrap::NoWrap,
      .lineas_inversas = s.flex_wrap == FlexWrap::WrapReverse,
      .interior = interior,
      .disp = disp,
      .ref = ref,
      .min_c = min_c,
      .max_c = max_c,
      .gap_main = hueco(ax.main(s.gap), ax.main(ref)),
      .gap_cross = hueco(ax.cross(s.gap), ax.cross(ref)),
      .align_items = s.align_items.value_or(AlignItems::Stretch),
      .align_content = s.align_content.value_or(AlignContent::Stretch),
      .justify = s.justify_content.value_or(AlignContent::FlexStart),
  };
}

// Each item laid out at its used size and placed in the content box.
void disponer_items(const Pasada& p, const std::vector<Item>& items) {
  const auto& ax = p.ax;
  for (const Item& it : items) {
    Entradas q;
    q.conocido = ax.size<std::optional<float>>(it.objetivo, it.cross);
    q.referencia = p.ref;
    q.disponible = {Disponible::definido(*q.conocido.width), Disponible::definido(*q.conocido.height)};
    q.alto_indefinido = p.alto_indefinido(it);
    q.disponer = true;
    p.motor.calcular(it.id, q);
    Size<float> pos = ax.size(it.pos_main, it.pos_cross);
    p.motor.colocar(it.id, p.marco.left + pos.width, p.marco.top + pos.height);
  }
}

// Without insets an absolutely placed child sits where justify-content and
// its align-self would put a lone item.
void disponer_absolutos(const Pasada& p, const std::vector<NodeId>& absolutos, Size<float> caja) {
  if (absolutos.empty()) return;
  const Estilo& s = p.estilo;
  const auto& ref_w = p.entradas.referencia.width;
  Lados<float> borde{s.border.left.resolver_o_cero(ref_w), s.border.right.resolver_o_cero(ref_w),
                     s.border.top.resolver_o_cero(ref_w), s.border.bottom.resolver_o_cero(ref_w)};
  const float inicio_main = repartir(p.justify, 1, 1, p.inverso).inicio;
  const float fraccion_main = p.inverso ? 1 - inicio_main : inicio_main;
  for (NodeId h : absolutos) {
    AlignItems a = p.motor.nodo(h).estilo.align_self.value_or(p.align_items);
    float fraccion_cross = desplazamiento(a, 1, p.lineas_inversas);
    if (p.lineas_inversas) fraccion_cross = 1 - fraccion_cross;
    Size<float> f = p.ax.size(fraccion_main, fraccion_cross);
    p.motor.absoluto(h, caja, borde, p.marco, {f.width, f.height});
  }
}

}  // namespace flex

Size<float> Motor::flex(NodeId id, const Entradas& e, Lados<float> pb) {
  const flex::Pasada p = flex::preparar(*this, id, e, pb);
  std::vector<NodeId> absolutos;
  std::vector<flex::Item> items = flex::reunir_items(p, absolutos);
  flex::determinar_bases(p, items);
  const std::optional<float> ancho_ajustado = flex::ancho_ajustado(p, items);
  std::vector<flex::Linea> lineas = flex::reunir_lineas(p, items, ancho_ajustado);
  const float main_interior = flex::main_del_contenedor(p, items, lineas, ancho_ajustado);
  for (const flex::Linea& l : lineas) flex::resolver_longitudes_flexibles(p, items, l, main_interior);
  flex::cross_hipoteticos(p, items);
  const flex::CrossLineas cross = flex::cross_de_lineas(p, items, lineas);
  flex::cross_usados(p, items, lineas);
  flex::alinear_main(p, items, lineas, main_interior);
  flex::alinear_lineas(p, lineas, cross);
  flex::alinear_cross(p, items, lineas);

  // The container's border-box size: its known size, else its content's.
  const auto& ax = p.ax;
  Size<float> caja;
  ax.main(caja) = e.conocido.width && ax.fila     ? *e.conocido.width
                  : e.conocido.height && !ax.fila ? *e.conocido.height
                                                  : main_interior + ax.main(p.marco_ejes);
  ax.cross(caja) =
      (ax.fila ? e.conocido.height : e.conocido.width).value_or(cross.interior + ax.cross(p.marco_ejes));
  if (e.disponer) {
    flex::disponer_items(p, items);
    flex::disponer_absolutos(p, absolutos, caja);
  }
  return caja;
}

}  // namespace tessuri_layout::motor
