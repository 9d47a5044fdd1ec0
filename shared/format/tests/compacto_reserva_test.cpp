// Forged counts must not make the reader allocate: every allocation of this
// program is watched.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "format/compacto.hpp"

namespace {
std::atomic<std::size_t> mayor_pedido{0};
}

// The replacement pair stays out of line: inlined into a caller, g++ 12
// sees malloc() meet operator delete (or operator new meet free()) and
// reports a mismatch that is not one.
[[gnu::noinline]] void* operator new(std::size_t n) {
  std::size_t visto = mayor_pedido.load();
  while (n > visto && !mayor_pedido.compare_exchange_weak(visto, n)) {
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace format::compacto;

TEST(CompactoReserva, CuentaDeMilMillonesConTresBytes) {
  Escritor w;
  w.longitud(1000000000);
  w.fijo(std::vector<uint8_t>{1, 2, 3});
  auto bytes = w.tomar();
  mayor_pedido = 0;
  auto seq = decodificar<std::vector<std::string>>(bytes);
  auto nums = decodificar<std::vector<uint64_t>>(bytes);
  auto crudos = decodificar<std::vector<uint8_t>>(bytes);
  auto texto_largo = decodificar<std::string>(bytes);
  EXPECT_LE(mayor_pedido.load(), 64u);
  for (auto e : {seq.error(), nums.error(), crudos.error(), texto_largo.error()})
    EXPECT_EQ(texto(e), "Hit the end of buffer, expected more data");
}

TEST(CompactoReserva, CuentaPosibleReservaComoMuchoUnMiB) {
  // A count the bytes could hold, of elements 32 bytes wide in memory.
  std::vector<uint8_t> bytes;
  Escritor w;
  w.longitud(3 * 1024 * 1024);
  bytes = w.tomar();
  bytes.resize(bytes.size() + 3 * 1024 * 1024, 0);
  mayor_pedido = 0;
  Lector r(bytes);
  std::size_t leidos = 0;
  auto v = r.secuencia<std::string>([&](Lector& l) -> std::expected<std::string, Error> {
    if (++leidos > 4) return std::unexpected(Error::FinInesperado);
    return l.texto();
  });
  EXPECT_FALSE(v);
  EXPECT_LE(mayor_pedido.load(), 1024u * 1024u);
  EXPECT_GE(mayor_pedido.load(), 1024u * 1024u - 64);
}

}  // namespace
