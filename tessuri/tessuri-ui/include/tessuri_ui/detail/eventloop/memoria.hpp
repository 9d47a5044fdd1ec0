#pragma once
// The C allocator's policy for frames. Every full frame builds a view tree
// of several hundred kilobytes and frees it before the next: with the
// allocator's defaults its large blocks are mapped and unmapped, and the
// freed top of the heap handed back to the system, every frame, so each
// frame pays again for zeroed pages. Keeping the heap and serving blocks
// below 32 MiB from it makes the next frame reuse the same memory.
//
//   eventloop::conservar_memoria_de_cuadros();   // once the window exists; later calls do nothing
namespace tessuri_ui::eventloop {

void conservar_memoria_de_cuadros();

}  // namespace tessuri_ui::eventloop
