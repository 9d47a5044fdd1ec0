// The allocator policy for frames: blocks the size of a view tree come from
// the heap, and freeing them does not hand the heap's top back.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "eventloop/memoria.hpp"

namespace tessuri_ui::pruebas {
namespace {

TEST(Memoria, LosBloquesDeUnCuadroQuedanEnElMontonTrasLiberarse) {
  eventloop::conservar_memoria_de_cuadros();
  eventloop::conservar_memoria_de_cuadros();  // a second call changes nothing
  const struct mallinfo2 antes = mallinfo2();
  // Larger than the allocator's default mapping threshold (128 KiB) and its
  // default trim threshold.
  const size_t n = size_t(4) << 20;
  void* p = std::malloc(n);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, n);
  const struct mallinfo2 con = mallinfo2();
  EXPECT_EQ(con.hblkhd, antes.hblkhd);  // not mapped on its own
  EXPECT_GE(con.arena, antes.arena + n);
  std::free(p);
  const struct mallinfo2 despues = mallinfo2();
  EXPECT_EQ(despues.arena, con.arena);  // the freed top is kept for the next frame
  EXPECT_GE(despues.fordblks, n);
}

long fallos_de_pagina() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

TEST(Memoria, LaReservaDejaLasPaginasDelPrimerCuadroYaPuestas) {
  // Larger than what the other test leaves at the heap's top.
  const size_t n = size_t(12) << 20;
  eventloop::reservar_memoria_de_cuadros(n);
  // A frame's blocks, carved from the reserved top and written whole.
  const size_t bloque = 256 << 10;
  std::vector<void*> bloques;
  const long antes = fallos_de_pagina();
  for (size_t hecho = 0; hecho + 2 * bloque <= n; hecho += bloque) {
    bloques.push_back(std::malloc(bloque));
    ASSERT_NE(bloques.back(), nullptr);
    std::memset(bloques.back(), 1, bloque);
  }
  const long fallos = fallos_de_pagina() - antes;
  for (void* b : bloques) std::free(b);
  // Written page by page they would be some 3,000 traps.
  EXPECT_LT(fallos, 64) << bloques.size() << " bloques";
}

}  // namespace
}  // namespace tessuri_ui::pruebas
