// The allocator policy for frames: blocks the size of a view tree come from
// the heap, and freeing them does not hand the heap's top back.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "tessuri_ui/detail/eventloop/memoria.hpp"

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

}  // namespace
}  // namespace tessuri_ui::pruebas
