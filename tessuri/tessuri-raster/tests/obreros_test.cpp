// The band threads kept from replay to replay: every item runs once, on
// several threads at once, the same threads serve every round, and the
// calling thread takes part.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "cairo/obreros.hpp"

namespace tessuri_raster::cairo {
namespace {

TEST(Obreros, EveryItemRunsOnceInEveryRound) {
  Obreros o;
  for (uint32_t n : {1u, 2u, 8u, 3u, 8u, 1u}) {
    std::vector<std::atomic<int>> veces(n);
    o.correr(n, [&](uint32_t k) { veces[k]++; });
    for (uint32_t k = 0; k < n; ++k) EXPECT_EQ(veces[k].load(), 1) << "item " << k << " of " << n;
  }
}

TEST(Obreros, ItemsRunSideBySideOnKeptThreads) {
  Obreros o;
  std::mutex m;
  std::set<std::thread::id> hilos;
  for (int ronda = 0; ronda < 20; ++ronda) {
    // Each item waits for all four to be running at once (a round run one
    // item after another would wait out the ten seconds).
    std::atomic<int> dentro{0};
    std::atomic<bool> juntos{true};
    o.correr(4, [&](uint32_t) {
      ++dentro;
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (dentro.load() < 4 && std::chrono::steady_clock::now() < limite) std::this_thread::yield();
      if (dentro.load() < 4) juntos = false;
      std::lock_guard l(m);
      hilos.insert(std::this_thread::get_id());
    });
    EXPECT_TRUE(juntos.load()) << "round " << ronda;
  }
  // The same four threads every round, the calling one among them.
  EXPECT_EQ(hilos.size(), 4u);
  EXPECT_TRUE(hilos.count(std::this_thread::get_id()));
}

TEST(Obreros, OneItemRunsOnTheCallingThread) {
  Obreros o;
  std::thread::id quien;
  o.correr(1, [&](uint32_t) { quien = std::this_thread::get_id(); });
  EXPECT_EQ(quien, std::this_thread::get_id());
  o.correr(0, [&](uint32_t) { ADD_FAILURE() << "no items, nothing runs"; });
}

}  // namespace
}  // namespace tessuri_raster::cairo
