#include "sistema/nucleos.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

// The CPUs of this thread's mask, in order.
std::vector<int> cpus_de_la_mascara() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> out;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) out.push_back(c);
  return out;
}

// What nucleos() answers on a thread that keeps itself to `cpus`.
uint32_t nucleos_con(const std::vector<int>& cpus) {
  uint32_t visto = 0;
  std::thread([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    visto = sistema::nucleos();
  }).join();
  return visto;
}

}  // namespace

TEST(Nucleos, LosDeLaMascaraNoLosDeLaMaquina) {
  const std::vector<int> todas = cpus_de_la_mascara();
  ASSERT_FALSE(todas.empty());
  EXPECT_EQ(sistema::nucleos(), todas.size());
  EXPECT_EQ(nucleos_con({todas[0]}), 1u);
  if (todas.size() >= 2) {
    EXPECT_EQ(nucleos_con({todas[0], todas[1]}), 2u);
    // Not the first CPUs of the machine: the count, wherever they are.
    EXPECT_EQ(nucleos_con({todas.back()}), 1u);
  }
}
