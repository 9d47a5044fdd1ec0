#pragma once
// The frame's rectangles by layout node, in one flat table.
//
// A frame writes a rectangle for every laid-out node (a long list kept as a
// memo splices a thousand more) and empties the map for the next. A node
// map allocates and frees one entry per node and frame; this table keeps
// its slots from frame to frame, and emptying it only moves its stamp on:
// a slot is in use when it carries the table's current stamp.
//
//   MapaRects m;
//   m.insertar(7, {0, 0, 10, 10});
//   const Rect* r = m.buscar(7);   // nullptr when absent
//   m.vaciar();                    // constant time
//
// Keys are layout node ids the engine hands out (small, counting up) and the
// memo's stand-ins (counting down from the top); nobody outside chooses
// them, so a fixed multiplicative mix spreads them well enough.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessuri_layout/motor/arbol.hpp"

namespace tessuri_layout {

// x, y, width, height in layout pixels, absolute from the layout root.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const Rect&) const = default;
};

class MapaRects {
 public:
  const Rect* buscar(motor::NodeId clave) const {
    if (huecos_.empty()) return nullptr;
    for (size_t i = inicio(clave);; i = (i + 1) & mascara_) {
      const Hueco& h = huecos_[i];
      if (h.sello != sello_) return nullptr;
      if (h.clave == clave) return &h.rect;
    }
  }
  // Inserts or replaces the key's rectangle.
  void insertar(motor::NodeId clave, Rect r);
  // Forgets every entry and keeps the slots.
  void vaciar();
  // Room for `n` entries without growing.
  void reservar(size_t n);
  // Keeps the entries in a table sized for `n` of them (never below the use).
  void redimensionar(size_t n);

  size_t size() const { return usados_; }
  // Entries the table holds without growing.
  size_t capacidad() const { return huecos_.size() / 2; }

 private:
  // Tests set the stamp just below its wrap-around, which 2^32 emptyings
  // would take to reach.
  friend struct PruebaSello;

  struct Hueco {
    motor::NodeId clave = 0;
    uint32_t sello = 0;  // in use when equal to the table's
    Rect rect{};
  };

  size_t inicio(motor::NodeId clave) const {
    return size_t((clave * 0x9E37'79B9'7F4A'7C15ull) >> desplazamiento_) & mascara_;
  }
  // A table of `huecos` slots (a power of two), the entries carried over.
  void rehacer(size_t huecos);

  std::vector<Hueco> huecos_;
  size_t mascara_ = 0;
  unsigned desplazamiento_ = 63;
  size_t usados_ = 0;
  uint32_t sello_ = 1;
};

}  // namespace tessuri_layout
