#pragma once
// The release of the values the template owns through Opaco
// (detail/motor_cuadro.hpp), and how the engine makes them.
#include <utility>

#include "tessuri_ui/detail/motor_cuadro.hpp"

#include "estado_ventana.hpp"
#include "eventloop/hit_cache.hpp"

namespace tessuri_ui {

template <typename T>
void Soltar<T>::operator()(T* p) const {
  delete p;
}

template <typename T, typename... Args>
Opaco<T> hacer_opaco(Args&&... args) {
  return Opaco<T>(new T(std::forward<Args>(args)...));
}

}  // namespace tessuri_ui
