// The threads kept from round to round: every item runs once, on
// several threads at once, the same threads serve every round, and the
// calling thread takes part.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tessuri_hal/obreros.hpp"

namespace tessuri_hal {
namespace {

// Counts the caller in, then waits up to ten seconds for `cuantos` to be in
// at once (work run one piece after another would wait them out); false
// if they never were.
bool juntarse(std::atomic<int>& dentro, int cuantos) {
  ++dentro;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dentro.load() < cuantos && std::chrono::steady_clock::now() < limite) std::this_thread::yield();
  return dentro.load() >= cuantos;
}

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
      if (!juntarse(dentro, 4)) juntos = false;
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

TEST(Obreros, ThreadsWithNoItemLeftHelpWithAShareOut) {
  Obreros o;
  for (int ronda = 0; ronda < 20; ++ronda) {
    // Item 0 shares out eight pieces, each waiting for four to run at once:
    // only the three threads whose items are done can make up the four.
    std::vector<std::atomic<int>> veces(8);
    std::atomic<int> dentro{0};
    std::atomic<bool> juntos{true};
    std::mutex m;
    std::set<std::thread::id> hilos;
    o.correr(4, [&](uint32_t k) {
      if (k != 0) return;
      o.repartir(8, [&](uint32_t j) {
        veces[j]++;
        if (j < 4 && !juntarse(dentro, 4)) juntos = false;
        std::lock_guard l(m);
        hilos.insert(std::this_thread::get_id());
      });
      // Every piece has run by the time repartir returns.
      for (uint32_t j = 0; j < 8; ++j) EXPECT_EQ(veces[j].load(), 1) << "piece " << j << ", round " << ronda;
    });
    EXPECT_TRUE(juntos.load()) << "round " << ronda;
    EXPECT_EQ(hilos.size(), 4u) << "round " << ronda;
  }
}

TEST(Obreros, SeveralItemsShareOutAtOnce) {
  Obreros o;
  std::vector<std::atomic<int>> veces(8 * 50);
  for (int ronda = 0; ronda < 10; ++ronda) {
    for (auto& v : veces) v = 0;
    o.correr(8, [&](uint32_t k) {
      o.repartir(50, [&](uint32_t j) { veces[k * 50 + j]++; });
      for (uint32_t j = 0; j < 50; ++j) EXPECT_EQ(veces[k * 50 + j].load(), 1) << "item " << k << " piece " << j;
    });
  }
}

}  // namespace
}  // namespace tessuri_hal
