#include "alloc.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

namespace tessuri_ui::alloc {

namespace {

constexpr std::size_t ALINEACION_MALLOC = alignof(std::max_align_t);

// Enough for every thread a UI process keeps alive at once.
constexpr std::size_t NUM_PARTES = 128;
Parte PARTES[NUM_PARTES];
// The part of the threads that found none free, and of a thread's teardown
// after its own part was given back.
Parte COMPARTIDA;
// One past the highest part ever taken: readers sum no further.
std::atomic<std::size_t> PARTES_USADAS{0};

// The calling thread's part, taken on its first count.
thread_local Parte* PARTE = nullptr;

pthread_key_t CLAVE_FIN;
pthread_once_t CLAVE_CREADA = PTHREAD_ONCE_INIT;

// At thread exit: later counts of the teardown go to the shared part, and
// the part, counts and all, is free for the next thread.
void devolver_parte(void* p) noexcept {
  PARTE = &COMPARTIDA;
  static_cast<Parte*>(p)->ocupada.store(false, std::memory_order_release);
}

void crear_clave() noexcept { pthread_key_create(&CLAVE_FIN, devolver_parte); }

// Neither pthread call allocates through this allocator: it only replaces
// operator new, and the system's own allocations go to malloc.
Parte* tomar_parte() noexcept {
  pthread_once(&CLAVE_CREADA, crear_clave);
  for (std::size_t i = 0; i < NUM_PARTES; ++i) {
    bool libre = false;
    if (!PARTES[i].ocupada.compare_exchange_strong(libre, true, std::memory_order_acquire)) continue;
    std::size_t usadas = PARTES_USADAS.load(std::memory_order_relaxed);
    while (usadas < i + 1 && !PARTES_USADAS.compare_exchange_weak(usadas, i + 1, std::memory_order_relaxed)) {
    }
    if (pthread_setspecific(CLAVE_FIN, &PARTES[i]) != 0) {
      // Without the exit hook the part would never come back: keep it
      // taken but count through the shared part.
      return &COMPARTIDA;
    }
    return &PARTES[i];
  }
  return &COMPARTIDA;
}

Parte& parte_del_hilo() noexcept {
  Parte* p = PARTE;
  if (p == nullptr) [[unlikely]]
    PARTE = p = tomar_parte();
  return *p;
}

void* sistema_alineado(std::size_t tamano, std::size_t alineacion) noexcept {
  void* p = nullptr;
  if (posix_memalign(&p, std::max(alineacion, sizeof(void*)), tamano == 0 ? 1 : tamano) != 0) return nullptr;
  return p;
}

}  // namespace

uint64_t Total::load(std::memory_order) const noexcept {
  // Each part is read on its own; no order between them is promised, as
  // with separate atomics.
  uint64_t suma = (COMPARTIDA.*campo).load(std::memory_order_relaxed);
  const std::size_t usadas = PARTES_USADAS.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < usadas; ++i) suma += (PARTES[i].*campo).load(std::memory_order_relaxed);
  return suma;
}

// Only the calling thread writes its own part, so plain stores add to it;
// the shared part takes locked additions.
void contar_asignacion(uint64_t bytes) noexcept {
  Parte& p = parte_del_hilo();
  constexpr auto R = std::memory_order_relaxed;
  if (&p == &COMPARTIDA) [[unlikely]] {
    p.asignaciones.fetch_add(1, R);
    p.bytes.fetch_add(bytes, R);
  } else {
    p.asignaciones.store(p.asignaciones.load(R) + 1, R);
    p.bytes.store(p.bytes.load(R) + bytes, R);
  }
  HILO_ASIGNACIONES += 1;
  HILO_BYTES += bytes;
}

void contar_liberacion() noexcept {
  Parte& p = parte_del_hilo();
  constexpr auto R = std::memory_order_relaxed;
  if (&p == &COMPARTIDA) [[unlikely]]
    p.liberaciones.fetch_add(1, R);
  else
    p.liberaciones.store(p.liberaciones.load(R) + 1, R);
  HILO_LIBERACIONES += 1;
}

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
  contar_liberacion();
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
