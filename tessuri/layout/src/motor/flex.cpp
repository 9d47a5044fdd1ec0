// Flex layout: items, flex base sizes, lines, flexible lengths, cross
// sizes, alignment, then the final layout of each item and of the
// absolutely placed children.
#include <vector>

#include "motor/motor.hpp"

namespace tessuri_layout::motor {

namespace {

struct Eje {
  bool fila;
  template <class T>
  T& main(Size<T>& s) const { return fila ? s.width : s.height; }
  template <class T>
  T& cross(Size<T>& s) const { return fila ? s.height : s.width; }
  template <class T>
  const T& main(const Size<T>& s) const { return fila ? s.width : s.height; }
  template <class T>
  const T& cross(const Size<T>& s) const { return fila ? s.height : s.width; }
  template <class T>
  Size<T> size(T main, T cross) const { return fila ? Size<T>{main, cross} : Size<T>{cross, main}; }
  template <class T>
  const T& main_ini(const Lados<T>& l) const { return fila ? l.left : l.top; }
  template <class T>
  const T& main_fin(const Lados<T>& l) const { return fila ? l.right : l.bottom; }
  template <class T>
  const T& cross_ini(const Lados<T>& l) const { return fila ? l.top : l.left; }
  template <class T>
  const T& cross_fin(const Lados<T>& l) const { return fila ? l.bottom : l.right; }
};

struct Item {
  NodeId id;
  Lados<float> margen;
  Lados<bool> margen_auto;
  Size<std::optional<float>> tam, min, max;
  float pb_main = 0, pb_cross = 0;
  AlignItems align = AlignItems::Stretch;
  float base = 0, hipotetico = 0, objetivo = 0;
  float min_main = 0;
  std::optional<float> max_main;
  bool congelado = false;
  float violacion = 0;
  float cross_hipotetico = 0, cross = 0;
  float pos_main = 0, pos_cross = 0;
  float grow = 0, shrink = 1;
  bool base_definida = false;
  bool cross_auto = true;  // the style's cross size is auto (a percentage that fails is not)
};

struct Linea {
  size_t ini, fin;
  float cross = 0;
  float pos = 0;
};

}  // namespace

Size<float> Motor::flex(NodeId id, const Entradas& e, Lados<float> pb) {
  const Estilo& s = nodo(id).estilo;
  const Eje ax{s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse};
  const bool inverso = s.flex_direction == FlexDirection::RowReverse ||
                       s.flex_direction == FlexDirection::ColumnReverse;
  const bool varias = s.flex_wrap != FlexWrap::NoWrap;
  const bool wr = s.flex_wrap == FlexWrap::WrapReverse;
  const Size<float> pbs = suma(pb);

  // The container's content box, where known.
  Size<std::optional<float>> interior;
  if (e.conocido.width) interior.width = std::max(0.0f, *e.conocido.width - pbs.width);
  if (e.conocido.height) interior.height = std::max(0.0f, *e.conocido.height - pbs.height);
  Size<Disponible> disp{interior.width ? Disponible::definido(*interior.width)
                                       : menos(e.disponible.width, pbs.width),
                        interior.height ? Disponible::definido(*interior.height)
                                        : menos(e.disponible.height, pbs.height)};
  // What the items' percentages resolve against.
  Size<std::optional<float>> ref = interior;
  if (e.alto_indefinido) ref.height.reset();
  // The container's own min and max content sizes, when it is not asked
  // for its bare content.
  auto limites = [&](Dimension d, std::optional<float> ref, float pbv) -> std::optional<float> {
    if (e.contenido) return std::nullopt;
    auto v = d.resolver(ref);
    if (v) return std::max(0.0f, *v - pbv);
    return v;
  };
  Size<std::optional<float>> min_c{limites(s.min_size.width, e.referencia.width, pbs.width),
                                   limites(s.min_size.height, e.referencia.height, pbs.height)};
  Size<std::optional<float>> max_c{limites(s.max_size.width, e.referencia.width, pbs.width),
                                   limites(s.max_size.height, e.referencia.height, pbs.height)};
  // An indefinite container still never grows past its max.
  for (int k = 0; k < 2; ++k) {
    auto& d = k ? disp.height : disp.width;
    auto mx = k ? max_c.height : max_c.width;
    if (d.es_definido() && mx) d.valor = std::min(d.valor, *mx);
  }

  const float gap_main = hueco(ax.main(s.gap), ax.main(ref));
  const float gap_cross = hueco(ax.cross(s.gap), ax.cross(ref));
  const AlignItems align_items = s.align_items.value_or(AlignItems::Stretch);

  std::vector<Item> items;
  std::vector<NodeId> absolutos;
  items.reserve(nodo(id).hijos.size());
  for (NodeId h : nodo(id).hijos) {
    const Estilo& c = nodo(h).estilo;
    if (c.display == Display::None) {
      if (e.disponer) ocultar(h);
      continue;
    }
    if (c.position == Position::Absolute) {
      absolutos.push_back(h);
      continue;
    }
    Item it{};
    it.id = h;
    auto mg = [&](Dimension d, bool& a) {
      a = d.es_auto();
      return d.resolver_o_cero(interior.width);
    };
    it.margen = {mg(c.margin.left, it.margen_auto.left), mg(c.margin.right, it.margen_auto.right),
                 mg(c.margin.top, it.margen_auto.top), mg(c.margin.bottom, it.margen_auto.bottom)};
    it.tam = {c.size.width.resolver(ref.width), c.size.height.resolver(ref.height)};
    it.min = {c.min_size.width.resolver(ref.width), c.min_size.height.resolver(ref.height)};
    it.max = {c.max_size.width.resolver(ref.width), c.max_size.height.resolver(ref.height)};
    Size<float> pbh = suma(relleno_borde(c, interior.width));
    it.pb_main = ax.main(pbh);
    it.pb_cross = ax.cross(pbh);
    it.align = c.align_self.value_or(align_items);
    it.cross_auto = ax.cross(c.size).es_auto();
    it.grow = c.flex_grow;
    it.shrink = c.flex_shrink;
    items.push_back(it);
  }

  auto margen_main = [&](const Item& it) { return ax.main_ini(it.margen) + ax.main_fin(it.margen); };
  auto margen_cross = [&](const Item& it) {
    return ax.cross_ini(it.margen) + ax.cross_fin(it.margen);
  };
  auto estira = [&](const Item& it) {
    return it.align == AlignItems::Stretch && it.cross_auto &&
           !ax.cross_ini(it.margen_auto) && !ax.cross_fin(it.margen_auto);
  };
  // Whether an item's height, once laid out, is definite for the
  // percentages inside it: a stretched height is, and a flexed one when the
  // container's height or the item's basis is definite.
  auto alto_indefinido = [&](const Item& it) {
    return ax.fila ? !estira(it) : !(ref.height || it.base_definida);
  };
  // The cross size an item is measured with before its line is known.
  auto cross_conocido = [&](const Item& it) -> std::optional<float> {
    if (auto v = ax.cross(it.tam))
      return std::max(clamp_css(*v, ax.cross(it.min), ax.cross(it.max)), it.pb_cross);
    if (!varias && estira(it) && ax.cross(interior))
      return std::max(clamp_css(*ax.cross(interior) - margen_cross(it), ax.cross(it.min),
                                ax.cross(it.max)),
                      it.pb_cross);
    return std::nullopt;
  };
  auto medir_main = [&](const Item& it, Disponible dm) {
    Entradas q;
    ax.cross(q.conocido) = cross_conocido(it);
    q.referencia = ref;
    ax.main(q.disponible) = menos(dm, margen_main(it));
    ax.cross(q.disponible) = menos(ax.cross(disp), margen_cross(it));
    q.contenido = true;
    return ax.main(calcular(it.id, q));
  };

  // Flex base sizes and hypothetical main sizes.
  for (Item& it : items) {
    const Estilo& c = nodo(it.id).estilo;
    std::optional<float> basis = c.flex_basis.resolver(ax.main(ref));
    if (!basis) basis = ax.main(it.tam);
    it.base_definida = basis.has_value();
    // A content basis is the max-content size along a row, and the height the
    // content takes at its width along a column.
    it.base = basis ? std::max(*basis, it.pb_main)
                    : medir_main(it, ax.fila ? Disponible::max_content() : ax.main(disp));
    it.max_main = ax.main(it.max);
    if (auto mn = ax.main(it.min)) {
      it.min_main = *mn;
    } else {
      // The automatic minimum: the content's min-content size, capped by the
      // specified size and by the max. Along a column the min-content height
      // is the height at the item's width, the same request as the basis.
      float contenido =
          medir_main(it, ax.fila ? Disponible::min_content() : ax.main(disp));
      if (it.max_main) contenido = std::min(contenido, *it.max_main);
      if (auto t = ax.main(it.tam)) contenido = std::min(contenido, clamp_css(*t, std::nullopt, it.max_main));
      it.min_main = contenido;
    }
    it.min_main = std::max(it.min_main, it.pb_main);
    it.hipotetico = std::max(clamp_css(it.base, it.min_main, it.max_main), it.pb_main);
  }

  // A row container without a definite width is as wide as its items ask,
  // by their min-content or max-content sizes (or their own widths) held to
  // their flex base sizes where they cannot flex: the fit-content width in a
  // definite space. The lines then break at that width.
  std::optional<float> ancho_propio;
  if (ax.fila && !ax.main(interior)) {
    const Disponible d = ax.main(disp);
    float suma_min = 0, max_min = 0, suma_max = 0;
    for (const Item& it : items) {
      // An item that cannot grow asks no more than its base size, one that
      // cannot shrink no less.
      auto aporte = [&](Disponible q) {
        float c = ax.main(it.tam) ? *ax.main(it.tam) : medir_main(it, q);
        if (it.grow == 0) c = std::min(c, it.base);
        if (it.shrink == 0) c = std::max(c, it.base);
        return std::max(clamp_css(c, it.min_main, it.max_main), it.pb_main) + margen_main(it);
      };
      if (d.tipo != Disponible::Tipo::MaxContent) {
        float c = aporte(Disponible::min_content());
        suma_min += c;
        max_min = std::max(max_min, c);
      }
      if (d.tipo != Disponible::Tipo::MinContent) suma_max += aporte(Disponible::max_content());
    }
    const float huecos = items.empty() ? 0 : gap_main * float(items.size() - 1);
    const float minimo = varias ? max_min : suma_min + huecos;
    const float maximo = suma_max + huecos;
    float w = d.tipo == Disponible::Tipo::MinContent   ? minimo
              : d.tipo == Disponible::Tipo::MaxContent ? maximo
                                                       : std::min(maximo, std::max(minimo, d.valor));
    ancho_propio = clamp_css(w, ax.main(min_c), ax.main(max_c));
  }

  // Lines.
  std::vector<Linea> lineas;
  {
    Disponible dm = ancho_propio ? Disponible::definido(*ancho_propio) : ax.main(disp);
    // A column without a definite height grows to its items: it breaks its
    // lines at its max-height only, never at the space around it.
    if (!ax.fila && !ax.main(interior))
      dm = ax.main(max_c) ? Disponible::definido(clamp_css(*ax.main(max_c), ax.main(min_c), std::nullopt))
                          : Disponible::max_content();
    size_t ini = 0;
    while (ini < items.size() || (lineas.empty() && items.empty())) {
      if (items.empty()) {
        lineas.push_back({0, 0});
        break;
      }
      size_t fin = ini + 1;
      float usado = items[ini].hipotetico + margen_main(items[ini]);
      if (varias) {
        for (; fin < items.size(); ++fin) {
          float siguiente = items[fin].hipotetico + margen_main(items[fin]);
          if (dm.tipo == Disponible::Tipo::MinContent) break;
          if (dm.es_definido() && usado + gap_main + siguiente > dm.valor + 1e-4f) break;
          usado += gap_main + siguiente;
        }
      } else {
        fin = items.size();
      }
      lineas.push_back({ini, fin});
      ini = fin;
    }
  }

  // The container's main size.
  float main_interior;
  if (ax.main(interior)) {
    main_interior = *ax.main(interior);
  } else if (ancho_propio) {
    main_interior = *ancho_propio;
  } else {
    float largo = 0;
    for (const Linea& l : lineas) {
      float u = 0;
      for (size_t i = l.ini; i < l.fin; ++i) u += items[i].hipotetico + margen_main(items[i]);
      if (l.fin > l.ini) u += gap_main * float(l.fin - l.ini - 1);
      largo = std::max(largo, u);
    }
    main_interior = clamp_css(largo, ax.main(min_c), ax.main(max_c));
  }

  // Flexible lengths, line by line.
  for (const Linea& l : lineas) {
    if (l.fin == l.ini) continue;
    float usado = gap_main * float(l.fin - l.ini - 1);
    for (size_t i = l.ini; i < l.fin; ++i) usado += items[i].hipotetico + margen_main(items[i]);
    const bool crece = usado < main_interior;
    for (size_t i = l.ini; i < l.fin; ++i) {
      Item& it = items[i];
      it.objetivo = it.hipotetico;
      float f = crece ? it.grow : it.shrink;
      it.congelado = f == 0 || (crece && it.base > it.hipotetico) || (!crece && it.base < it.hipotetico);
    }
    auto libre = [&] {
      float u = gap_main * float(l.fin - l.ini - 1);
      for (size_t i = l.ini; i < l.fin; ++i) {
        const Item& it = items[i];
        u += margen_main(it) + (it.congelado ? it.objetivo : it.base);
      }
      return main_interior - u;
    };
    const float libre_inicial = libre();
    // Each round freezes at least one item, so the items bound the rounds;
    // the bound also holds when NaN violations would freeze none.
    for (size_t ronda = 0; ronda < l.fin - l.ini; ++ronda) {
      bool alguno = false;
      float suma_f = 0;
      for (size_t i = l.ini; i < l.fin; ++i)
        if (!items[i].congelado) {
          alguno = true;
          suma_f += crece ? items[i].grow : items[i].shrink;
        }
      if (!alguno) break;
      float resto = libre();
      if (suma_f < 1) {
        float v = libre_inicial * suma_f;
        if (std::abs(v) < std::abs(resto)) resto = v;
      }
      if (resto != 0 && suma_f > 0) {
        if (crece) {
          for (size_t i = l.ini; i < l.fin; ++i)
            if (!items[i].congelado) items[i].objetivo = items[i].base + resto * items[i].grow / suma_f;
        } else {
          float suma_esc = 0;
          for (size_t i = l.ini; i < l.fin; ++i)
            if (!items[i].congelado)
              suma_esc += items[i].shrink * std::max(0.0f, items[i].base - items[i].pb_main);
          for (size_t i = l.ini; i < l.fin; ++i) {
            Item& it = items[i];
            if (it.congelado) continue;
            float esc = it.shrink * std::max(0.0f, it.base - it.pb_main);
            it.objetivo = suma_esc > 0 ? it.base + resto * esc / suma_esc : it.base;
          }
        }
      } else {
        for (size_t i = l.ini; i < l.fin; ++i)
          if (!items[i].congelado) items[i].objetivo = items[i].base;
      }
      float total = 0;
      for (size_t i = l.ini; i < l.fin; ++i) {
        Item& it = items[i];
        if (it.congelado) continue;
        float fijo = std::max(clamp_css(it.objetivo, it.min_main, it.max_main), it.pb_main);
        it.violacion = fijo - it.objetivo;
        it.objetivo = fijo;
        total += it.violacion;
      }
      for (size_t i = l.ini; i < l.fin; ++i) {
        Item& it = items[i];
        if (it.congelado) continue;
        if (total == 0 || (total > 0 && it.violacion > 0) || (total < 0 && it.violacion < 0))
          it.congelado = true;
      }
    }
  }

  // Hypothetical cross sizes with the final main sizes.
  for (Item& it : items) {
    if (auto c = cross_conocido(it)) {
      it.cross_hipotetico = *c;
      continue;
    }
    Entradas q;
    ax.main(q.conocido) = it.objetivo;
    q.referencia = ref;
    ax.main(q.disponible) = Disponible::definido(it.objetivo);
    ax.cross(q.disponible) = menos(ax.cross(disp), margen_cross(it));
    q.alto_indefinido = alto_indefinido(it);
    it.cross_hipotetico = ax.cross(calcular(it.id, q));
  }

  // Line cross sizes, then stretched lines.
  for (Linea& l : lineas) {
    if (!varias && ax.cross(interior)) {
      l.cross = *ax.cross(interior);
      continue;
    }
    float m = 0;
    for (size_t i = l.ini; i < l.fin; ++i)
      m = std::max(m, items[i].cross_hipotetico + margen_cross(items[i]));
    l.cross = m;
    if (!varias) l.cross = clamp_css(l.cross, ax.cross(min_c), ax.cross(max_c));
  }
  const float gaps_cross = gap_cross * float(lineas.size() - 1);
  float suma_lineas = gaps_cross;
  for (const Linea& l : lineas) suma_lineas += l.cross;
  float cross_interior = ax.cross(interior)
                             ? *ax.cross(interior)
                             : clamp_css(suma_lineas, ax.cross(min_c), ax.cross(max_c));
  const AlignContent align_content = s.align_content.value_or(AlignContent::Stretch);
  if (varias && align_content == AlignContent::Stretch && cross_interior > suma_lineas) {
    float extra = (cross_interior - suma_lineas) / float(lineas.size());
    for (Linea& l : lineas) l.cross += extra;
    suma_lineas = cross_interior;
  }

  // Used cross sizes.
  for (const Linea& l : lineas)
    for (size_t i = l.ini; i < l.fin; ++i) {
      Item& it = items[i];
      it.cross = it.cross_hipotetico;
      if (estira(it))
        it.cross = std::max(clamp_css(l.cross - margen_cross(it), ax.cross(it.min), ax.cross(it.max)),
                            it.pb_cross);
    }

  // Main-axis placement: auto margins take the free space first, then
  // justify-content distributes it.
  const AlignContent justify = s.justify_content.value_or(AlignContent::FlexStart);
  for (const Linea& l : lineas) {
    size_t n = l.fin - l.ini;
    if (n == 0) continue;
    float libre = main_interior - gap_main * float(n - 1);
    int autos = 0;
    for (size_t i = l.ini; i < l.fin; ++i) {
      libre -= items[i].objetivo + margen_main(items[i]);
      autos += ax.main_ini(items[i].margen_auto) + ax.main_fin(items[i].margen_auto);
    }
    float por_auto = 0;
    Reparto r{};
    if (autos > 0 && libre > 0) {
      por_auto = libre / float(autos);
    } else {
      r = repartir(justify, libre, n, inverso);
    }
    float pos = r.inicio;
    for (size_t i = l.ini; i < l.fin; ++i) {
      Item& it = items[i];
      float mi = ax.main_ini(it.margen) + (ax.main_ini(it.margen_auto) ? por_auto : 0);
      float mf = ax.main_fin(it.margen) + (ax.main_fin(it.margen_auto) ? por_auto : 0);
      // Flex-relative start is the physical end for the reverse directions.
      float ini_m = inverso ? mf : mi, fin_m = inverso ? mi : mf;
      pos += ini_m;
      it.pos_main = inverso ? main_interior - pos - it.objetivo : pos;
      pos += it.objetivo + fin_m + gap_main + r.entre;
    }
  }

  // Cross-axis placement of the lines, then of each item in its line.
  {
    float libre = cross_interior - suma_lineas;
    Reparto r = varias ? repartir(align_content, libre, lineas.size(), wr) : Reparto{};
    float pos = r.inicio;
    for (Linea& l : lineas) {
      l.pos = wr ? cross_interior - pos - l.cross : pos;
      pos += l.cross + gap_cross + r.entre;
    }
  }
  for (const Linea& l : lineas)
    for (size_t i = l.ini; i < l.fin; ++i) {
      Item& it = items[i];
      float libre = l.cross - it.cross - margen_cross(it);
      bool ai = ax.cross_ini(it.margen_auto), af = ax.cross_fin(it.margen_auto);
      // Positions are measured from the physical top (or left) of the line.
      float off;
      if ((ai || af) && libre > 0) {
        float mi = ax.cross_ini(it.margen) + (ai ? (af ? libre / 2 : libre) : 0);
        off = mi;
      } else if (ai || af) {
        // An item that overflows its line with an auto cross margin sits
        // at the line's start, whatever the alignment says.
        off = ax.cross_ini(it.margen);
      } else {
        float o = desplazamiento(it.align, libre, wr);
        // In wrap-reverse the flex-relative cross start is the physical end.
        off = wr ? libre - o + ax.cross_ini(it.margen) : o + ax.cross_ini(it.margen);
      }
      it.pos_cross = l.pos + off;
    }

  Size<float> r;
  ax.main(r) = e.conocido.width && ax.fila ? *e.conocido.width
               : e.conocido.height && !ax.fila ? *e.conocido.height
                                               : main_interior + ax.main(pbs);
  ax.cross(r) = (ax.fila ? e.conocido.height : e.conocido.width).value_or(cross_interior + ax.cross(pbs));

  if (e.disponer) {
    for (Item& it : items) {
      Entradas q;
      q.conocido = ax.size<std::optional<float>>(it.objetivo, it.cross);
      q.referencia = ref;
      q.disponible = {Disponible::definido(*q.conocido.width), Disponible::definido(*q.conocido.height)};
      q.alto_indefinido = alto_indefinido(it);
      q.disponer = true;
      calcular(it.id, q);
      Size<float> p = ax.size(it.pos_main, it.pos_cross);
      colocar(it.id, pb.left + p.width, pb.top + p.height);
    }
    if (!absolutos.empty()) {
      Lados<float> borde{s.border.left.resolver_o_cero(e.referencia.width),
                         s.border.right.resolver_o_cero(e.referencia.width),
                         s.border.top.resolver_o_cero(e.referencia.width),
                         s.border.bottom.resolver_o_cero(e.referencia.width)};
      auto frac_j = [&](AlignContent a) {
        Reparto rr = repartir(a, 1, 1, inverso);
        float f = rr.inicio;
        return inverso ? 1 - f : f;
      };
      float fj = frac_j(justify);
      for (NodeId h : absolutos) {
        AlignItems a = nodo(h).estilo.align_self.value_or(align_items);
        float fc = desplazamiento(a, 1, wr);
        if (wr) fc = 1 - fc;
        Size<float> f = ax.size(fj, fc);
        absoluto(h, r, borde, pb, {f.width, f.height});
      }
    }
  }
  return r;
}

}  // namespace tessuri_layout::motor
