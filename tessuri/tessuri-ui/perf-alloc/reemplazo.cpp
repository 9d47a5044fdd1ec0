// Every form of the global operator new and delete, counted through
// ContadorAlloc. Built as an object library so that a program linking it
// always gets these definitions (an archive member nobody refers to would be
// left out, and the program would keep the default allocator).
#include <cstddef>
#include <new>

#include "alloc.hpp"

namespace {

using tessuri_ui::alloc::ContadorAlloc;

constexpr std::size_t ALINEACION_NEW = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// The throwing forms: call the new-handler until it gives up.
void* pedir(std::size_t tamano, std::size_t alineacion) {
  for (;;) {
    if (void* p = ContadorAlloc::allocate(tamano, alineacion)) return p;
    std::new_handler h = std::get_new_handler();
    if (h == nullptr) throw std::bad_alloc();
    h();
  }
}

void* pedir_sin_excepcion(std::size_t tamano, std::size_t alineacion) noexcept {
  try {
    return pedir(tamano, alineacion);
  } catch (...) {
    return nullptr;
  }
}

// Deleting null releases nothing, so it is not counted.
void soltar(void* p, std::size_t tamano, std::size_t alineacion) noexcept {
  if (p != nullptr) ContadorAlloc::deallocate(p, tamano, alineacion);
}

}  // namespace

void* operator new(std::size_t n) { return pedir(n, ALINEACION_NEW); }
void* operator new[](std::size_t n) { return pedir(n, ALINEACION_NEW); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return pedir_sin_excepcion(n, ALINEACION_NEW); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return pedir_sin_excepcion(n, ALINEACION_NEW); }
void* operator new(std::size_t n, std::align_val_t a) { return pedir(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return pedir(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return pedir_sin_excepcion(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return pedir_sin_excepcion(n, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { soltar(p, 0, ALINEACION_NEW); }
void operator delete[](void* p) noexcept { soltar(p, 0, ALINEACION_NEW); }
void operator delete(void* p, const std::nothrow_t&) noexcept { soltar(p, 0, ALINEACION_NEW); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { soltar(p, 0, ALINEACION_NEW); }
void operator delete(void* p, std::size_t n) noexcept { soltar(p, n, ALINEACION_NEW); }
void operator delete[](void* p, std::size_t n) noexcept { soltar(p, n, ALINEACION_NEW); }
void operator delete(void* p, std::align_val_t a) noexcept { soltar(p, 0, static_cast<std::size_t>(a)); }
void operator delete[](void* p, std::align_val_t a) noexcept { soltar(p, 0, static_cast<std::size_t>(a)); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  soltar(p, 0, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  soltar(p, 0, static_cast<std::size_t>(a));
}
void operator delete(void* p, std::size_t n, std::align_val_t a) noexcept {
  soltar(p, n, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::size_t n, std::align_val_t a) noexcept {
  soltar(p, n, static_cast<std::size_t>(a));
}
