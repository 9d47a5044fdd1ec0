#pragma once
// A counting allocator: every request goes to the system allocator and is
// counted first, process-wide (see Parte) and for the calling thread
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

// The process-wide counters are kept in parts, one per live thread, each on
// a cache line of its own. A thread adds to its own part with plain
// (unlocked) atomic stores, which no other thread writes; a reader sums the
// parts. So counting costs no locked instruction, and a read at any time,
// from any thread, sees every count made before it (nothing is held back in
// batches). A part outlives its thread with its counts, and the next new
// thread carries on from them, so a total never goes down. Threads beyond
// the number of parts share one more part with locked additions.
struct alignas(64) Parte {
  std::atomic<uint64_t> asignaciones{0};
  std::atomic<uint64_t> liberaciones{0};
  std::atomic<uint64_t> bytes{0};
  std::atomic<bool> ocupada{false};
};

// A process-wide counter: one field summed over every part.
struct Total {
  std::atomic<uint64_t> Parte::*campo;
  uint64_t load(std::memory_order orden = std::memory_order_seq_cst) const noexcept;
};

// Allocations, zeroed allocations and reallocations.
inline constexpr Total ASIGNACIONES{&Parte::asignaciones};
// Releases.
inline constexpr Total LIBERACIONES{&Parte::liberaciones};
// Bytes requested; a reallocation adds only its growth.
inline constexpr Total BYTES{&Parte::bytes};

// The same, for the calling thread. Plain trivially destructible integers,
// constant-initialised: their storage needs no allocation to exist and stays
// usable through the thread's teardown. Linked into a program they sit in
// its own TLS block, reached without a call (the linker turns every access
// into a fixed offset). The model is left to the compiler so that a module
// loaded at run time can hold them too: there they are reached through
// __tls_get_addr, which allocates with malloc, never with operator new.
inline thread_local uint64_t HILO_ASIGNACIONES = 0;
inline thread_local uint64_t HILO_LIBERACIONES = 0;
inline thread_local uint64_t HILO_BYTES = 0;

// The counting of one allocation of `bytes` and of one release, without the
// allocation: what ContadorAlloc adds to the system allocator.
void contar_asignacion(uint64_t bytes) noexcept;
void contar_liberacion() noexcept;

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
