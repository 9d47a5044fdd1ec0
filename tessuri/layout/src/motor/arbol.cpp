#include "tessuri_layout/motor/arbol.hpp"

#include <fmt/format.h>

#include <cmath>

#include "demasiado_profundo.hpp"
#include "motor/finitos.hpp"
#include "motor/motor.hpp"
#include "panico/panico.hpp"

namespace tessuri_layout::motor {

namespace {

bool mismas(const Arbol::Entrada& c, const Entradas& e) {
  return c.contenido == e.contenido && c.conocido == e.conocido && c.referencia == e.referencia &&
         c.disponible == e.disponible && c.alto_indefinido == e.alto_indefinido;
}

// Half-up rounding keeps a rounded layout the same under whole-pixel shifts.
float redondear(float v) { return std::floor(v + 0.5f); }

}  // namespace

std::expected<NodeId, std::string> Arbol::nueva_hoja(Estilo estilo) {
  NodeId id = nodos_.size();
  Nodo& n = nodos_.emplace_back();
  n.estilo = std::move(estilo);
  sanear(n.estilo);
  n.hoja = true;
  return id;
}

std::expected<NodeId, std::string> Arbol::nuevo_nodo(Estilo estilo, std::span<const NodeId> hijos) {
  for (NodeId h : hijos) {
    if (!contiene(h)) return std::unexpected(fmt::format("nodo: hijo desconocido: {}", h));
    if (nodos_[h].padre) return std::unexpected(fmt::format("nodo: el hijo {} ya tiene padre", h));
  }
  NodeId id = nodos_.size();
  for (NodeId h : hijos) nodos_[h].padre = id;
  Nodo& n = nodos_.emplace_back();
  n.estilo = std::move(estilo);
  sanear(n.estilo);
  n.hijos.assign(hijos.begin(), hijos.end());
  return id;
}

void Arbol::limpiar() { nodos_.clear(); }

static const Arbol::Nodo& buscar(const std::vector<Arbol::Nodo>& v, NodeId id) {
  if (id >= v.size()) panico::panic("layout: nodo desconocido");
  return v[id];
}

const Estilo& Arbol::estilo(NodeId id) const { return buscar(nodos_, id).estilo; }

void Arbol::fijar_estilo(NodeId id, const Estilo& estilo) {
  buscar(nodos_, id);
  // The stored style is the sane one: compared as given, a NaN would differ
  // every frame and dirty the node each time.
  if (tiene_no_finitos(estilo)) {
    Estilo sano = estilo;
    sanear(sano);
    if (nodos_[id].estilo == sano) return;
    nodos_[id].estilo = std::move(sano);
  } else {
    if (nodos_[id].estilo == estilo) return;
    nodos_[id].estilo = estilo;
  }
  marcar_sucio(id);
}

void Arbol::marcar_sucio(NodeId id) {
  buscar(nodos_, id);
  for (std::optional<NodeId> n = id; n; n = nodos_[*n].padre) {
    Nodo& x = nodos_[*n];
    x.sucio = true;
    x.n_cache = 0;
    x.proxima = 0;
    x.dispuesto.reset();
  }
}

bool Arbol::sucio(NodeId id) const { return buscar(nodos_, id).sucio; }

size_t Arbol::cantidad_hijos(NodeId id) const { return buscar(nodos_, id).hijos.size(); }

std::expected<NodeId, std::string> Arbol::hijo(NodeId id, size_t i) const {
  const Nodo& n = buscar(nodos_, id);
  if (i >= n.hijos.size())
    return std::unexpected(fmt::format("hijo {} fuera de la lista de {}", i, n.hijos.size()));
  return n.hijos[i];
}

std::span<const NodeId> Arbol::hijos(NodeId id) const { return buscar(nodos_, id).hijos; }

std::optional<NodeId> Arbol::padre(NodeId id) const { return buscar(nodos_, id).padre; }

const Layout& Arbol::layout(NodeId id) const { return buscar(nodos_, id).redondeado; }

const Layout& Arbol::layout_sin_redondear(NodeId id) const {
  return buscar(nodos_, id).sin_redondear;
}

std::expected<void, std::string> Arbol::calcular(NodeId raiz, Size<float> espacio) {
  auto cero = [](const Peticion&) { return Size<float>{0, 0}; };
  return calcular(raiz, espacio, Medida(cero));
}

std::expected<void, std::string> Arbol::calcular(NodeId raiz, Size<float> espacio, Medida medir) {
  if (!contiene(raiz)) return std::unexpected(fmt::format("calcular: nodo desconocido: {}", raiz));
  Motor m{*this, &medir};
  Entradas e;
  // A space without end (or NaN) on an axis is no limit: the root takes its
  // max-content size there, as it would in a space wider than its content.
  auto eje = [](float v, std::optional<float>& referencia, Disponible& disponible) {
    if (!std::isfinite(v)) return;
    referencia = v;
    disponible = Disponible::definido(v);
  };
  eje(espacio.width, e.referencia.width, e.disponible.width);
  eje(espacio.height, e.referencia.height, e.disponible.height);
  e.disponer = true;
  m.calcular(raiz, e);
  nodos_[raiz].sin_redondear.location = {0, 0};

  if (!sin_redondear_) return {};
  // Absolute edges are rounded, and each node's rounded position is kept
  // relative to its parent's rounded position, so sizes never drift.
  // A subtree laid out from the cache at the same absolute place, under a
  // parent whose rounded origin did not move either, keeps its rounded
  // results: its own rounded position relative to the parent would change
  // with the parent's.
  pila_.clear();
  pila_.push_back({raiz, 0, 0, 0, 0});
  while (!pila_.empty()) {
    Redondeo p = pila_.back();
    pila_.pop_back();
    Nodo& n = nodos_[p.id];
    float x = p.x + n.sin_redondear.location.x, y = p.y + n.sin_redondear.location.y;
    if (!n.sucio && n.origen.x == x && n.origen.y == y && n.origen_padre.x == p.rx &&
        n.origen_padre.y == p.ry)
      continue;
    n.origen = {x, y};
    n.origen_padre = {p.rx, p.ry};
    float x0 = redondear(x), y0 = redondear(y);
    float x1 = redondear(x + n.sin_redondear.size.width);
    float y1 = redondear(y + n.sin_redondear.size.height);
    n.redondeado = {{x0 - p.rx, y0 - p.ry}, {x1 - x0, y1 - y0}};
    n.sucio = false;
    for (auto it = n.hijos.rbegin(); it != n.hijos.rend(); ++it) pila_.push_back({*it, x, y, x0, y0});
  }
  sin_redondear_ = false;
  return {};
}

void Motor::ocultar(NodeId id) {
  // A hidden subtree is never laid out, so nothing bounds its depth: an
  // explicit stack (kept by the tree, so a relayout allocates nothing)
  // instead of recursion.
  std::vector<NodeId>& pila = arbol.pila_ocultar_;
  pila.assign(1, id);
  while (!pila.empty()) {
    Arbol::Nodo& n = nodo(pila.back());
    pila.pop_back();
    n.sin_redondear = {};
    n.dispuesto.reset();
    n.sucio = true;
    pila.insert(pila.end(), n.hijos.begin(), n.hijos.end());
  }
  arbol.sin_redondear_ = true;
}

Size<float> Motor::calcular(NodeId id, const Entradas& entrada) {
  // Each tree level nests one call (through the container's own pass).
  if (++profundidad > PROFUNDIDAD_MAXIMA) demasiado_profundo();
  struct Cierre {
    size_t& p;
    ~Cierre() { --p; }
  } cierre{profundidad};
  Arbol::Nodo& n = nodo(id);
  const Estilo& s = n.estilo;
  if (s.display == Display::None) {
    if (entrada.disponer) ocultar(id);
    return {0, 0};
  }
  Entradas e = entrada;
  Lados<float> pb = relleno_borde(s, e.referencia.width);
  Size<float> pbs = suma(pb);
  if (!e.contenido) {
    // The node's own size, clamped by its min and max, fills what the
    // parent left open.
    auto eje = [&](std::optional<float>& c, Dimension sz, Dimension mn, Dimension mx,
                   std::optional<float> ref, float piso) {
      if (c) return;
      auto v = clamp_css(sz.resolver(ref), mn.resolver(ref), mx.resolver(ref));
      if (v) c = std::max(*v, piso);
    };
    eje(e.conocido.width, s.size.width, s.min_size.width, s.max_size.width, e.referencia.width,
        pbs.width);
    eje(e.conocido.height, s.size.height, s.min_size.height, s.max_size.height,
        e.referencia.height, pbs.height);
  }
  // A height of its own is definite for what the node holds.
  if (s.size.height.resolver(e.referencia.height)) e.alto_indefinido = false;
  if (!e.disponer && e.conocido.width && e.conocido.height)
    return {*e.conocido.width, *e.conocido.height};

  if (n.dispuesto && mismas(*n.dispuesto, e)) return n.dispuesto->resultado;
  if (!e.disponer) {
    for (uint8_t i = 0; i < n.n_cache; ++i)
      if (mismas(n.cache[i], e)) return n.cache[i].resultado;
  }

  Size<float> r;
  if (n.hoja) r = hoja(id, e, pb);
  else if (s.display == Display::Grid) r = grid(id, e, pb);
  else r = flex(id, e, pb);

  Arbol::Nodo& m = nodo(id);  // the vector does not move during a layout; kept for clarity
  Arbol::Entrada c{e.conocido, e.referencia, e.disponible, e.contenido, e.alto_indefinido, r};
  if (e.disponer) {
    m.sucio = true;  // its rounding is due
    m.dispuesto = c;
    m.sin_redondear.size = r;
    arbol.sin_redondear_ = true;
  } else {
    m.cache[m.proxima] = c;
    m.proxima = uint8_t((m.proxima + 1) % m.cache.size());
    m.n_cache = uint8_t(std::min<size_t>(m.n_cache + 1, m.cache.size()));
  }
  return r;
}

Size<float> Motor::hoja(NodeId id, const Entradas& e, Lados<float> pb) {
  const Estilo& s = nodo(id).estilo;
  Size<float> pbs = suma(pb);
  Size<float> r;
  if (e.conocido.width && e.conocido.height) {
    r = {*e.conocido.width, *e.conocido.height};
  } else {
    Peticion p;
    if (e.conocido.width) p.conocido.width = std::max(0.0f, *e.conocido.width - pbs.width);
    if (e.conocido.height) p.conocido.height = std::max(0.0f, *e.conocido.height - pbs.height);
    p.disponible = {menos(e.disponible.width, pbs.width), menos(e.disponible.height, pbs.height)};
    p.nodo = id;
    Size<float> m = (*medir)(p);
    // A measure that answers NaN or infinity measures nothing.
    if (!std::isfinite(m.width)) m.width = 0;
    if (!std::isfinite(m.height)) m.height = 0;
    r.width = e.conocido.width ? *e.conocido.width : m.width + pbs.width;
    r.height = e.conocido.height ? *e.conocido.height : m.height + pbs.height;
    if (!e.contenido) {
      if (!e.conocido.width)
        r.width = clamp_css(r.width, s.min_size.width.resolver(e.referencia.width),
                            s.max_size.width.resolver(e.referencia.width));
      if (!e.conocido.height)
        r.height = clamp_css(r.height, s.min_size.height.resolver(e.referencia.height),
                             s.max_size.height.resolver(e.referencia.height));
    }
  }
  return {std::max(r.width, pbs.width), std::max(r.height, pbs.height)};
}

void Motor::absoluto(NodeId id, Size<float> caja, Lados<float> borde, Lados<float> pb,
                     Point<float> fraccion, std::optional<Bloque> area) {
  const Estilo& s = nodo(id).estilo;
  if (s.display == Display::None) {
    ocultar(id);
    return;
  }
  const Size<float> relleno{std::max(0.0f, caja.width - borde.left - borde.right),
                            std::max(0.0f, caja.height - borde.top - borde.bottom)};
  // The containing block: the padding box, or the area given.
  const Size<float> cb = area ? area->tam : relleno;
  const Point<float> origen = area ? area->origen : Point<float>{borde.left, borde.top};
  Size<std::optional<float>> ref{cb.width, cb.height};
  auto m = [&](Dimension d) { return d.resolver(cb.width); };
  std::optional<float> ml = m(s.margin.left), mr = m(s.margin.right), mt = m(s.margin.top),
                       mb = m(s.margin.bottom);
  std::optional<float> l = s.inset.left.resolver(cb.width), r = s.inset.right.resolver(cb.width),
                       t = s.inset.top.resolver(cb.height), b = s.inset.bottom.resolver(cb.height);
  Lados<float> pbh = relleno_borde(s, cb.width);
  Size<float> pbs = suma(pbh);
  auto eje = [&](Dimension sz, Dimension mn, Dimension mx, float refv, std::optional<float> a,
                 std::optional<float> z, std::optional<float> ma, std::optional<float> mz,
                 float piso) -> std::optional<float> {
    std::optional<float> v = sz.resolver(refv);
    if (!v && a && z) v = refv - *a - *z - ma.value_or(0) - mz.value_or(0);
    v = clamp_css(v, mn.resolver(refv), mx.resolver(refv));
    if (v) v = std::max(*v, piso);
    return v;
  };
  Entradas e;
  e.referencia = ref;
  e.conocido.width = eje(s.size.width, s.min_size.width, s.max_size.width, cb.width, l, r, ml, mr,
                         pbs.width);
  e.conocido.height = eje(s.size.height, s.min_size.height, s.max_size.height, cb.height, t, b, mt,
                          mb, pbs.height);
  auto hueco = [](float refv, std::optional<float> a, std::optional<float> z,
                  std::optional<float> ma, std::optional<float> mz) {
    return Disponible::definido(
        std::max(0.0f, refv - a.value_or(0) - z.value_or(0) - ma.value_or(0) - mz.value_or(0)));
  };
  e.disponible = {hueco(cb.width, l, r, ml, mr), hueco(cb.height, t, b, mt, mb)};
  e.contenido = true;  // own size, min and max are already in `conocido`
  // Only a height set by the style or the insets is definite inside.
  e.alto_indefinido = !e.conocido.height;
  Size<float> tam = calcular(id, e);
  e.conocido = {tam.width, tam.height};
  e.disponer = true;
  calcular(id, e);

  // Auto margins share what is left between two insets; otherwise they are 0.
  // Insets refer to the containing block (`ori`, `refv`); without insets the
  // box sits in the container's content box, inside the padding box of
  // size `rel`.
  auto pos = [](float ori, float refv, float rel, float tamv, std::optional<float> a,
                std::optional<float> z, std::optional<float> ma, std::optional<float> mz,
                float pb_ini, float pb_fin, float borde_ini, float frac) {
    if (a && z && (!ma || !mz)) {
      float libre = refv - *a - *z - tamv - ma.value_or(0) - mz.value_or(0);
      if (!ma && !mz) return ori + *a + libre / 2;
      if (!ma) return ori + *a + libre;
      return ori + *a + *ma;
    }
    if (a) return ori + *a + ma.value_or(0);
    if (z) return ori + refv - *z - mz.value_or(0) - tamv;
    float ancho = rel - (pb_ini - borde_ini) - (pb_fin);  // content size
    float libre = ancho - tamv - ma.value_or(0) - mz.value_or(0);
    return pb_ini + ma.value_or(0) + frac * libre;
  };
  float x = pos(origen.x, cb.width, relleno.width, tam.width, l, r, ml, mr, pb.left,
                pb.right - borde.right, borde.left, fraccion.x);
  float y = pos(origen.y, cb.height, relleno.height, tam.height, t, b, mt, mb, pb.top,
                pb.bottom - borde.bottom, borde.top, fraccion.y);
  colocar(id, x, y);
}

}  // namespace tessuri_layout::motor
