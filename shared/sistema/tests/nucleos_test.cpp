#include "sistema/nucleos.hpp"

#include <gtest/gtest.h>
#include <pruebas/mascara.hpp>

#include <cstdint>
#include <vector>

namespace {

// What nucleos() answers on a thread kept to `cpus`.
uint32_t nucleos_con(const std::vector<int>& cpus) {
  uint32_t visto = 0;
  pruebas::en_hilo_con_cpus(cpus, [&] { visto = sistema::nucleos(); });
  return visto;
}

}  // namespace

TEST(Nucleos, LosDeLaMascaraNoLosDeLaMaquina) {
  const std::vector<int> todas = pruebas::cpus_de_la_mascara();
  ASSERT_FALSE(todas.empty());
  EXPECT_EQ(sistema::nucleos(), todas.size());
  EXPECT_EQ(nucleos_con({todas[0]}), 1u);
  if (todas.size() >= 2) {
    EXPECT_EQ(nucleos_con({todas[0], todas[1]}), 2u);
    // Not the first CPUs of the machine: the count, wherever they are.
    EXPECT_EQ(nucleos_con({todas.back()}), 1u);
  }
}
