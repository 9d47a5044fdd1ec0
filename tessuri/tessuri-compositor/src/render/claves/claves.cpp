#include "tessuri_compositor/render/claves.hpp"

#include <iterator>

#include "tessuri_hal/aviso.hpp"

namespace tessuri_compositor::render::claves {

void ClavesUnicas::empezar() {
  vistas_.clear();
  repetidas_.clear();
}

bool ClavesUnicas::primera(uint64_t key) {
  if (vistas_.insert(key).second) return true;
  if (repetidas_.insert(key).second && avisadas_.insert(key).second)
    tessuri_hal::aviso::escribir("tessuri-compositor: clave de {} {} repetida en el cuadro; vale la primera, {}", que_,
                                 key, efecto_);
  return false;
}

void ClavesUnicas::terminar() {
  if (avisadas_.size() != repetidas_.size())
    std::erase_if(avisadas_, [&](uint64_t k) { return !repetidas_.contains(k); });
}

}  // namespace tessuri_compositor::render::claves
