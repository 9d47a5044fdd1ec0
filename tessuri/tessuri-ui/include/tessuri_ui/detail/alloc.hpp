#pragma once
// A counting allocator: every request goes to the system allocator and is
// counted first, process-wide (atomics) and for the calling thread
// (thread-local). Nothing in the runtime installs it: a program that wants
// the allocation figures of the frame report links the object library
// tessuri_ui_perf_alloc, which routes every global operator new and delete
// through it. Without it every counter stays 0.
//
//   void* p = ContadorAlloc::allocate(100, 16);   // ASIGNACIONES + 1, BYTES + 100
//   p = ContadorAlloc::reallocate(p, 100, 16, 150);  // + 1 allocation, + 50 bytes
//   ContadorAlloc::deallocate(p, 150, 16);         // LIBERACIONES + 1
//
// A failed request is still counted, since counting comes first.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tessuri_ui::alloc {

// The process-wide counters, on a cache line of their own: every
// allocation of every thread writes them, and data that only shares their
// line would pay for that too.
struct alignas(64) Contadores {
  std::atomic<uint64_t> asignaciones{0};
  std::atomic<uint64_t> liberaciones{0};
  std::atomic<uint64_t> bytes{0};
};
inline Contadores CONTADORES;

// Allocations, zeroed allocations and reallocations.
inline constexpr std::atomic<uint64_t>& ASIGNACIONES = CONTADORES.asignaciones;
// Releases.
inline constexpr std::atomic<uint64_t>& LIBERACIONES = CONTADORES.liberaciones;
// Bytes requested; a reallocation adds only its growth.
inline constexpr std::atomic<uint64_t>& BYTES = CONTADORES.bytes;

// The same, for the calling thread. Plain trivially destructible integers,
// constant-initialised: their storage needs no allocation to exist and stays
// usable through the thread's teardown. In the static TLS block
// (initial-exec) wherever this is linked: the general model could reach
// them through __tls_get_addr, a call per access that may itself allocate
// the first time a thread touches a lazily set-up block.
inline thread_local uint64_t HILO_ASIGNACIONES [[gnu::tls_model("initial-exec")]] = 0;
inline thread_local uint64_t HILO_LIBERACIONES [[gnu::tls_model("initial-exec")]] = 0;
inline thread_local uint64_t HILO_BYTES [[gnu::tls_model("initial-exec")]] = 0;

struct ContadorAlloc {
  // Null when the system allocator fails. `alineacion` is a power of two.
  static void* allocate(std::size_t tamano, std::size_t alineacion) noexcept;
  static void* allocate_zeroed(std::size_t tamano, std::size_t alineacion) noexcept;
  // Accepts null.
  static void deallocate(void* p, std::size_t tamano, std::size_t alineacion) noexcept;
  // Null on failure, the old block then left untouched.
  static void* reallocate(void* p, std::size_t tamano, std::size_t alineacion, std::size_t nuevo) noexcept;
};

}  // namespace tessuri_ui::alloc
