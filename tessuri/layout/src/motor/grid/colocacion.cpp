// Placing the items on the grid: the lines each item names, the implicit
// tracks they add before the explicit grid, then the items fixed on both
// axes, those locked to a row, and row-major auto-placement of the rest.
#include <utility>

#include "motor/grid/pasada.hpp"

namespace tessuri_layout::motor::grid {

namespace {

EnEje resolver_eje(GridPlacement p, int explicitas) {
  auto numero = [&](int16_t n) { return n > 0 ? n - 1 : explicitas + 1 + n; };  // line index from 0
  const GridLine a = p.start, b = p.end;
  bool la = a.tipo == GridLine::Tipo::Line && a.valor != 0;
  bool lb = b.tipo == GridLine::Tipo::Line && b.valor != 0;
  auto sp = [](GridLine g) { return g.tipo == GridLine::Tipo::Span ? std::max<int>(1, g.valor) : 1; };
  if (la && lb) {
    int x = numero(a.valor), y = numero(b.valor);
    if (y < x) std::swap(x, y);
    return {x, std::max(1, y - x)};
  }
  if (la) return {numero(a.valor), sp(b)};
  if (lb) {
    int s = sp(a);
    return {numero(b.valor) - s, s};
  }
  return {std::nullopt, std::max(sp(a), sp(b))};
}

// The cells taken so far, row by row; rows are added as items take them.
class Ocupacion {
 public:
  explicit Ocupacion(int cols) : cols_(cols) {}
  bool libre(int f, int c, int sf, int sc) const {
    if (c + sc > cols_) return false;
    for (int i = f; i < f + sf; ++i) {
      if (i >= int(celdas_.size()) / std::max(cols_, 1)) break;
      for (int j = c; j < c + sc; ++j)
        if (celdas_[size_t(i * cols_ + j)]) return false;
    }
    return true;
  }
  void ocupar(int f, int c, int sf, int sc) {
    size_t filas = f + sf;
    if (celdas_.size() < filas * cols_) celdas_.resize(filas * cols_, false);
    for (int i = f; i < f + sf; ++i)
      for (int j = c; j < c + sc; ++j) celdas_[size_t(i * cols_ + j)] = true;
  }
  int cols() const { return cols_; }
  void ensanchar(int cols) {
    if (cols <= cols_) return;
    int filas = int(celdas_.size()) / std::max(cols_, 1);
    std::vector<bool> n(size_t(filas * cols), false);
    for (int i = 0; i < filas; ++i)
      for (int j = 0; j < cols_; ++j) n[size_t(i * cols + j)] = celdas_[size_t(i * cols_ + j)];
    celdas_ = std::move(n);
    cols_ = cols;
  }

 private:
  int cols_;
  std::vector<bool> celdas_;
};

// The in-flow items with the lines they name on each axis.
struct Pedidos {
  std::vector<EnEje> cols, filas;
};

Pedidos reunir_items(const Pasada& p, Colocacion& colocacion) {
  Motor& m = p.motor;
  Pedidos pedidos;
  for (NodeId h : m.nodo(p.id).hijos) {
    const Estilo& c = m.nodo(h).estilo;
    if (c.display == Display::None) {
      if (p.entradas.disponer) m.ocultar(h);
      continue;
    }
    if (c.position == Position::Absolute) {
      colocacion.absolutos.push_back(h);
      continue;
    }
    Colocado it{};
    it.id = h;
    it.margen_auto = {c.margin.left.es_auto(), c.margin.right.es_auto(), c.margin.top.es_auto(),
                      c.margin.bottom.es_auto()};
    colocacion.items.push_back(it);
    pedidos.cols.push_back(resolver_eje(c.grid_column, p.cols_explicitas));
    pedidos.filas.push_back(resolver_eje(c.grid_row, p.filas_explicitas));
  }
  return pedidos;
}

// Lines before the explicit grid add implicit tracks at the start; lines
// and spans past it, at the end.
void extension_inicial(const Pasada& p, const Pedidos& pedidos, Colocacion& colocacion) {
  const size_t n = colocacion.items.size();
  for (size_t i = 0; i < n; ++i) {
    if (pedidos.cols[i].ini) colocacion.previas_col = std::max(colocacion.previas_col, -*pedidos.cols[i].ini);
    if (pedidos.filas[i].ini)
      colocacion.previas_fila = std::max(colocacion.previas_fila, -*pedidos.filas[i].ini);
  }
  colocacion.cols = colocacion.previas_col + p.cols_explicitas;
  for (size_t i = 0; i < n; ++i) {
    if (pedidos.cols[i].ini)
      colocacion.cols =
          std::max(colocacion.cols, colocacion.previas_col + *pedidos.cols[i].ini + pedidos.cols[i].span);
    else colocacion.cols = std::max(colocacion.cols, pedidos.cols[i].span);
  }
}

void colocar_fijos(const Pedidos& pedidos, Colocacion& colocacion, Ocupacion& ocupacion,
                   std::vector<bool>& puesto) {
  auto& items = colocacion.items;
  for (size_t i = 0; i < items.size(); ++i)
    if (pedidos.cols[i].ini && pedidos.filas[i].ini) {
      items[i].col = colocacion.previas_col + *pedidos.cols[i].ini;
      items[i].fila = colocacion.previas_fila + *pedidos.filas[i].ini;
      puesto[i] = true;
    }
  for (size_t i = 0; i < items.size(); ++i)
    if (puesto[i]) {
      items[i].span_col = pedidos.cols[i].span;
      items[i].span_fila = pedidos.filas[i].span;
      ocupacion.ocupar(items[i].fila, items[i].col, items[i].span_fila, items[i].span_col);
    }
}

// Items locked to a row take the first free columns past the earlier ones
// of this step in the same row.
void colocar_en_filas(const Pedidos& pedidos, Colocacion& colocacion, Ocupacion& ocupacion,
                      std::vector<bool>& puesto) {
  std::vector<int> cursor_fila;
  for (size_t i = 0; i < colocacion.items.size(); ++i) {
    if (puesto[i] || !pedidos.filas[i].ini) continue;
    Colocado& it = colocacion.items[i];
    it.fila = colocacion.previas_fila + *pedidos.filas[i].ini;
    it.span_fila = pedidos.filas[i].span;
    it.span_col = pedidos.cols[i].span;
    if (cursor_fila.size() <= size_t(it.fila)) cursor_fila.resize(size_t(it.fila) + 1, 0);
    int c = cursor_fila[size_t(it.fila)];
    while (!ocupacion.libre(it.fila, c, it.span_fila, it.span_col)) {
      ++c;
      if (c + it.span_col > ocupacion.cols()) ocupacion.ensanchar(c + it.span_col);
    }
    it.col = c;
    cursor_fila[size_t(it.fila)] = c + it.span_col;
    ocupacion.ocupar(it.fila, it.col, it.span_fila, it.span_col);
    puesto[i] = true;
  }
}

// The rest in row-major order behind one cursor; an item locked to a
// column only moves the cursor to that column, on the next row when the
// column lies behind it.
void colocar_automaticos(const Pedidos& pedidos, Colocacion& colocacion, Ocupacion& ocupacion,
                         const std::vector<bool>& puesto) {
  int fila_cursor = 0, col_cursor = 0;
  for (size_t i = 0; i < colocacion.items.size(); ++i) {
    if (puesto[i]) continue;
    Colocado& it = colocacion.items[i];
    it.span_fila = pedidos.filas[i].span;
    it.span_col = pedidos.cols[i].span;
    if (pedidos.cols[i].ini) {
      int col = colocacion.previas_col + *pedidos.cols[i].ini;
      if (col < col_cursor) ++fila_cursor;
      col_cursor = col;
      while (!ocupacion.libre(fila_cursor, col_cursor, it.span_fila, it.span_col)) ++fila_cursor;
    } else {
      for (;;) {
        if (col_cursor + it.span_col > colocacion.cols) {
          ++fila_cursor;
          col_cursor = 0;
        }
        if (ocupacion.libre(fila_cursor, col_cursor, it.span_fila, it.span_col)) break;
        ++col_cursor;
      }
    }
    it.col = col_cursor;
    it.fila = fila_cursor;
    ocupacion.ocupar(fila_cursor, col_cursor, it.span_fila, it.span_col);
    col_cursor += it.span_col;
  }
}

}  // namespace

Colocacion colocar_items(const Pasada& p) {
  Colocacion colocacion;
  const Pedidos pedidos = reunir_items(p, colocacion);
  extension_inicial(p, pedidos, colocacion);
  Ocupacion ocupacion(colocacion.cols);
  std::vector<bool> puesto(colocacion.items.size(), false);
  colocar_fijos(pedidos, colocacion, ocupacion, puesto);
  colocar_en_filas(pedidos, colocacion, ocupacion, puesto);
  // Items locked to a row may have widened the grid.
  colocacion.cols = ocupacion.cols();
  colocar_automaticos(pedidos, colocacion, ocupacion, puesto);
  colocacion.filas = colocacion.previas_fila + p.filas_explicitas;
  for (const Colocado& it : colocacion.items)
    colocacion.filas = std::max(colocacion.filas, it.fila + it.span_fila);
  return colocacion;
}

}  // namespace tessuri_layout::motor::grid
