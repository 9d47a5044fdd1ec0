#pragma once
// Each field of a text measure changed in turn, through the one walk of a
// measure's fields: a test over them covers a field added later as well.
//
//   for (size_t i = 0; i < campos_de_medida(); ++i) {
//     TextSpec t = base;
//     bool de_tamano = cambiar_campo(t, i);  // field i now holds another value
//     ...
//   }
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>

#include "tessuri_compositor/view.hpp"

namespace tessuri_compositor::prueba {

// Another value of the field's type.
inline void otro_valor(std::string& s) { s += "x"; }
inline void otro_valor(float& f) { f += 1; }
template <class T>
  requires std::is_integral_v<T>
void otro_valor(T& v) {
  v = T(v == 0);
}
template <class T>
void otro_valor(std::optional<T>& o) {
  if (o) o.reset();
  else o.emplace();
}

// How many fields a measure has.
inline size_t campos_de_medida() {
  size_t n = 0;
  TextMeasure m;
  recorrer_medida(m, [&](const auto&, bool) { ++n; });
  return n;
}

// Gives field `i` of `m` another value, and tells whether that field can
// change the text's size.
inline bool cambiar_campo(TextMeasure& m, size_t i) {
  size_t k = 0;
  bool de_tamano = false;
  recorrer_medida(m, [&](auto& campo, bool cambia_tamano) {
    if (k++ != i) return;
    otro_valor(campo);
    de_tamano = cambia_tamano;
  });
  return de_tamano;
}

}  // namespace tessuri_compositor::prueba
