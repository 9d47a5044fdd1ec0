#include "tessuri_ui/detail/alloc.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tessuri_ui::alloc {

namespace {

constexpr std::size_t ALINEACION_MALLOC = alignof(std::max_align_t);

void contar_asignacion(uint64_t bytes) noexcept {
  ASIGNACIONES.fetch_add(1, std::memory_order_relaxed);
  BYTES.fetch_add(bytes, std::memory_order_relaxed);
  HILO_ASIGNACIONES += 1;
  HILO_BYTES += bytes;
}

void* sistema_alineado(std::size_t tamano, std::size_t alineacion) noexcept {
  void* p = nullptr;
  if (posix_memalign(&p, std::max(alineacion, sizeof(void*)), tamano == 0 ? 1 : tamano) != 0) return nullptr;
  return p;
}

}  // namespace

void* ContadorAlloc::allocate(std::size_t tamano, std::size_t alineacion) noexcept {
  contar_asignacion(tamano);
  if (alineacion <= ALINEACION_MALLOC) return std::malloc(tamano == 0 ? 1 : tamano);
  return sistema_alineado(tamano, alineacion);
}

void* ContadorAlloc::allocate_zeroed(std::size_t tamano, std::size_t alineacion) noexcept {
  contar_asignacion(tamano);
  if (alineacion <= ALINEACION_MALLOC) return std::calloc(tamano == 0 ? 1 : tamano, 1);
  void* p = sistema_alineado(tamano, alineacion);
  if (p != nullptr) std::memset(p, 0, tamano);
  return p;
}

void ContadorAlloc::deallocate(void* p, std::size_t, std::size_t) noexcept {
  LIBERACIONES.fetch_add(1, std::memory_order_relaxed);
  HILO_LIBERACIONES += 1;
  std::free(p);
}

void* ContadorAlloc::reallocate(void* p, std::size_t tamano, std::size_t alineacion, std::size_t nuevo) noexcept {
  contar_asignacion(nuevo > tamano ? nuevo - tamano : 0);
  if (alineacion <= ALINEACION_MALLOC) return std::realloc(p, nuevo == 0 ? 1 : nuevo);
  // The system's realloc keeps only malloc's alignment: move by hand.
  void* q = sistema_alineado(nuevo, alineacion);
  if (q == nullptr) return nullptr;
  if (p != nullptr) {
    std::memcpy(q, p, std::min(tamano, nuevo));
    std::free(p);
  }
  return q;
}

}  // namespace tessuri_ui::alloc
