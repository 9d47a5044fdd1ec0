/*
 * Keeps one process-wide list of lines behind a mutex; readers get a copy, so they can walk it
 * without the lock.
 */
#include "apoyo/demo.hpp"

namespace tessuri_ui::pruebas {

Registro& Registro::global() {
  static Registro r;
  return r;
}

void Registro::reiniciar() {
  std::lock_guard l(m_);
  lineas_.clear();
}

void Registro::anotar(std::string linea) {
  std::lock_guard l(m_);
  lineas_.push_back(std::move(linea));
}

std::vector<std::string> Registro::lineas() const {
  std::lock_guard l(m_);
  return lineas_;
}

}  // namespace tessuri_ui::pruebas
