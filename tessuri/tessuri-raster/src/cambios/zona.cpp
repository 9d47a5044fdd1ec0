// Two scenes' objects compared in order: the common start and end are cut
// off, and the middle is matched object by object with the fewest
// insertions and deletions (Myers's greedy walk over diagonals), up to a
// bound; past it, or for a middle too long, every object of the middle
// counts as changed, which only draws more.
#include <algorithm>
#include <span>

#include "tessuri_raster/cambios.hpp"

namespace tessuri_raster::cambios {
namespace {

// Past these the search costs more than drawing the middle's whole box.
constexpr size_t MAX_MEDIO = 16384;
constexpr int MAX_EDICIONES = 256;

Zona union_de(std::span<const Objeto> os) {
  Zona z;
  for (const Objeto& o : os) z = unir(z, o.caja);
  return z;
}

// The boxes of the objects of a or b left out of a longest common
// subsequence of keys; none when more than MAX_EDICIONES edits are needed.
std::optional<Zona> editadas(std::span<const Objeto> a, std::span<const Objeto> b) {
  const int n = int(a.size()), m = int(b.size());
  const int max_d = std::min(MAX_EDICIONES, n + m);
  // v[k] is the furthest x on diagonal k = x - y; one copy per step d,
  // for the walk back.
  const int desplazamiento = max_d + 1;
  std::vector<int> v(size_t(2 * max_d + 3), 0);
  std::vector<std::vector<int>> pasos;
  int fin = -1;
  for (int d = 0; d <= max_d && fin < 0; ++d) {
    for (int k = -d; k <= d; k += 2) {
      int x;
      if (k == -d || (k != d && v[size_t(k - 1 + desplazamiento)] < v[size_t(k + 1 + desplazamiento)]))
        x = v[size_t(k + 1 + desplazamiento)];
      else
        x = v[size_t(k - 1 + desplazamiento)] + 1;
      int y = x - k;
      while (x < n && y < m && a[size_t(x)].clave == b[size_t(y)].clave) ++x, ++y;
      v[size_t(k + desplazamiento)] = x;
      if (x >= n && y >= m) {
        fin = d;
        break;
      }
    }
    pasos.push_back(v);
  }
  if (fin < 0) return std::nullopt;
  Zona z;
  int x = n, y = m;
  for (int d = fin; d > 0; --d) {
    const std::vector<int>& previo = pasos[size_t(d - 1)];
    const int k = x - y;
    const bool bajo = k == -d || (k != d && previo[size_t(k - 1 + desplazamiento)] < previo[size_t(k + 1 + desplazamiento)]);
    const int k_previo = bajo ? k + 1 : k - 1;
    const int x_previo = previo[size_t(k_previo + desplazamiento)];
    const int y_previo = x_previo - k_previo;
    // The step from (x_previo, y_previo): down takes b's object, right
    // leaves out a's; the diagonal run after it matched.
    if (bajo)
      z = unir(z, b[size_t(y_previo)].caja);
    else
      z = unir(z, a[size_t(x_previo)].caja);
    x = x_previo, y = y_previo;
  }
  return z;
}

}  // namespace

Zona zona_cambiada(const Resumen& antes, const Resumen& despues) {
  if (antes.ancho != despues.ancho || antes.alto != despues.alto) return Zona::entera(despues.ancho, despues.alto);
  const auto& a = antes.objetos;
  const auto& b = despues.objetos;
  size_t ini = 0;
  while (ini < a.size() && ini < b.size() && a[ini].clave == b[ini].clave) ++ini;
  size_t fin = 0;
  while (fin < a.size() - ini && fin < b.size() - ini && a[a.size() - 1 - fin].clave == b[b.size() - 1 - fin].clave)
    ++fin;
  const std::span<const Objeto> ma(a.data() + ini, a.size() - ini - fin), mb(b.data() + ini, b.size() - ini - fin);
  const Zona todo = unir(union_de(ma), union_de(mb));
  if (todo.vacia() || ma.size() + mb.size() > MAX_MEDIO) return todo;
  return editadas(ma, mb).value_or(todo);
}

}  // namespace tessuri_raster::cambios
