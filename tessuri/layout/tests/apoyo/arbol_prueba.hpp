#pragma once
// Builds an engine tree from a nested description and reads its layout in
// preorder; measured leaves are k boxes of a×h that wrap like inline blocks.
//
//   Desc d = nodo(estilo_raiz, {hoja(estilo, Cajas{4, 40, 10}), nodo(estilo)});
//   ArbolPrueba t(d);
//   t.calcular(300, 100);
//   t.sin_redondear(1);   // second node in preorder, relative to its parent
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

#include "tessuri_layout/motor/arbol.hpp"

namespace tessuri_layout::motor {

// Failures show a box as (x, y, width, height).
inline void PrintTo(const Layout& l, std::ostream* os) {
  *os << "(" << l.location.x << ", " << l.location.y << ", " << l.size.width << ", "
      << l.size.height << ")";
}

}  // namespace tessuri_layout::motor

namespace tessuri_layout::prueba {

using namespace motor;

struct Cajas {
  int k = 0;
  float a = 0, h = 0;
};

// The size of k boxes of a×h laid in lines no wider than the space, as a
// block of inline blocks sizes: in a definite space it takes the
// fit-content width, min(k·a, max(a, space)), and wraps at that width.
inline Size<float> medir_cajas(const Cajas& c, const Peticion& p) {
  if (c.k == 0) return {p.conocido.width.value_or(0), p.conocido.height.value_or(0)};
  float ancho = float(c.k) * c.a;
  if (p.conocido.width) {
    ancho = *p.conocido.width;
  } else if (p.disponible.width.tipo == Disponible::Tipo::MinContent) {
    ancho = c.a;
  } else if (p.disponible.width.es_definido()) {
    ancho = std::min(ancho, std::max(c.a, p.disponible.width.valor));
  }
  // A box fits when it reaches the line's end to within rounding.
  int por = std::clamp(int(std::floor(ancho / c.a + 1e-4f)), 1, c.k);
  int lineas = (c.k + por - 1) / por;
  return {ancho, p.conocido.height.value_or(float(lineas) * c.h)};
}

struct Desc {
  Estilo estilo;
  std::vector<Desc> hijos;
  std::optional<Cajas> cajas;  // a measured leaf
};

inline Desc nodo(Estilo s, std::vector<Desc> h = {}) { return {std::move(s), std::move(h), {}}; }
inline Desc hoja(Estilo s, Cajas c = {}) { return {std::move(s), {}, c}; }

class ArbolPrueba {
 public:
  explicit ArbolPrueba(const Desc& d) { raiz_ = construir(d); }

  void calcular(float w, float h) {
    auto medir = [this](const Peticion& p) {
      ++llamadas[p.nodo];
      auto it = cajas_.find(p.nodo);
      return it == cajas_.end() ? Size<float>{0, 0} : medir_cajas(it->second, p);
    };
    auto r = arbol.calcular(raiz_, {w, h}, Medida(medir));
    ASSERT_TRUE(r.has_value()) << r.error();
  }
  NodeId id(size_t i) const { return orden_[i]; }
  size_t len() const { return orden_.size(); }
  Layout sin_redondear(size_t i) const { return arbol.layout_sin_redondear(orden_[i]); }
  Layout redondeado(size_t i) const { return arbol.layout(orden_[i]); }

  Arbol arbol;
  std::map<NodeId, int> llamadas;

 private:
  NodeId construir(const Desc& d) {
    size_t pos = orden_.size();
    orden_.push_back(0);
    NodeId id;
    if (d.cajas) {
      id = *arbol.nueva_hoja(d.estilo);
      cajas_[id] = *d.cajas;
    } else {
      std::vector<NodeId> h;
      for (const Desc& x : d.hijos) h.push_back(construir(x));
      id = *arbol.nuevo_nodo(d.estilo, h);
    }
    orden_[pos] = id;
    return id;
  }

  NodeId raiz_ = 0;
  std::vector<NodeId> orden_;
  std::map<NodeId, Cajas> cajas_;
};

}  // namespace tessuri_layout::prueba
