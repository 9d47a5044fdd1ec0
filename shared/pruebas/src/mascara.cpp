#include "pruebas/mascara.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace pruebas {

std::vector<int> cpus_de_la_mascara() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> out;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) out.push_back(c);
  return out;
}

void en_hilo_con_cpus(const std::vector<int>& cpus, const std::function<void()>& f) {
  std::thread([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    // Only this thread: the test's own threads keep their mask.
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    f();
  }).join();
}

}  // namespace pruebas
