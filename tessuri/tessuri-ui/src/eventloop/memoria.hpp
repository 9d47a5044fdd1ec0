#pragma once
// The C allocator's policy for frames. Every full frame builds a view tree
// of several hundred kilobytes and frees it before the next: with the
// allocator's defaults its large blocks are mapped and unmapped, and the
// freed top of the heap handed back to the system, every frame, so each
// frame pays again for zeroed pages. Keeping the heap and serving blocks
// below 32 MiB from it makes the next frame reuse the same memory.
//
// The first frame of a large scene still meets fresh memory: thousands of
// mounted and laid-out nodes are one page trap each few nodes. Reserving
// the heap's top ahead, with its pages faulted in by one call, takes those
// traps out of the first frame.
//
//   eventloop::conservar_memoria_de_cuadros();   // once the window exists; later calls do nothing
//   eventloop::reservar_memoria_de_cuadros();    // before the model's init, which may wait
#include <cstddef>

namespace tessuri_ui::eventloop {

void conservar_memoria_de_cuadros();

// What the first frame of a scene of a few thousand nodes builds on the UI
// thread's heap (its trees, and the blocks they outgrow on the way), kept
// under the 32 MiB the heap serves itself.
inline constexpr size_t RESERVA_PRIMER_CUADRO = size_t(30) << 20;

// Keeps the frames' memory as above, and leaves the heap's free top at
// least `bytes` long with its pages faulted in. Call it on the thread that
// draws the frames; it changes nothing that is allocated.
void reservar_memoria_de_cuadros(size_t bytes = RESERVA_PRIMER_CUADRO);

}  // namespace tessuri_ui::eventloop
