// The pattern functions and `permite` compare bytes in place: a counting
// global allocator sees no allocation while they run.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "format/concesion_tejido.hpp"

namespace {
std::atomic<size_t> reservas{0};
}

void* operator new(size_t n) {
  reservas.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace format::concesion_tejido;

TEST(PatronSinReservas, NadaSeReserva) {
  CuerpoConcesion c{1, {}, "servicio.*", 0, 100, {}};
  // Long names, well past any small-string buffer.
  const std::string largo(200, 'x');
  const std::string nombre = "servicio." + largo;
  const std::string exacto = "un.nombre." + largo;
  bool r = false;
  auto antes = reservas.load();
  for (int i = 0; i < 100; ++i) {
    r ^= patron_cubre("*", nombre);
    r ^= patron_cubre("servicio.*", nombre);
    r ^= patron_cubre(exacto, exacto);
    r ^= patron_bien_formado("servicio.*");
    r ^= patron_bien_formado(exacto);
    r ^= patron_bien_formado(largo);
    r ^= c.permite({}, nombre, 50);
    r ^= c.permite({}, largo, 50);
  }
  auto despues = reservas.load();
  EXPECT_EQ(despues - antes, 0u);
  (void)r;
}
