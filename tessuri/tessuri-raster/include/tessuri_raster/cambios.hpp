#pragma once
// What a frame must draw again when its target still holds the frame before
// it. Each draw object of a scene is reduced to a key (everything it draws
// with, and the layers it is drawn in) and the device pixels it can touch;
// two scenes' lists, compared in order, give the pixels that can differ.
// Outside them every pixel is touched by the same objects in the same order
// in both scenes, so it comes out the same.
//
//   cambios::Resumen antes, ahora;
//   cambios::resumir(escena_1.encoding(), 1280, 800, antes);
//   cambios::resumir(escena_2.encoding(), 1280, 800, ahora);
//   tessuri_hal::Zona z = cambios::zona_cambiada(antes, ahora);   // empty: nothing differs
#include <cstdint>
#include <vector>

#include "tessuri_hal/zona.hpp"
#include "tessuri_raster/codificacion.hpp"

namespace tessuri_raster::cambios {

using tessuri_hal::Zona;

struct Objeto {
  uint64_t clave = 0;
  Zona caja;  // within the target and within the clips of its layers
};

struct Resumen {
  uint32_t ancho = 0, alto = 0;
  std::vector<Objeto> objetos;  // one per draw tag, in order
};

// The scene's objects as drawn into a target of ancho × alto; `r` keeps its
// storage from call to call.
void resumir(const Encoding& e, uint32_t ancho, uint32_t alto, Resumen& r);

// The smallest zone found that holds every pixel the two scenes may draw
// differently: the objects of either that the other lacks at the same place
// in the order, with their pixels. The whole target when the sizes differ.
Zona zona_cambiada(const Resumen& antes, const Resumen& despues);

}  // namespace tessuri_raster::cambios
