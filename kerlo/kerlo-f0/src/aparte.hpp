#pragma once
// Work on other threads: one piece started aside, its result taken later,
// and one loop spread over several threads.
//
// Started aside:
//
//   auto diff = aparte([&] { return git.diff_lineas(commit, extensiones); });
//   ...                       // other work meanwhile
//   auto d = diff.get();
//
// Where the system refuses a thread the work runs at get() instead, so the
// result is the same either way. The future waits for the work when it is
// dropped unread, so nothing it refers to may go before it.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <future>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kerlo_f0 {

template <class F>
auto aparte(F f) -> std::future<decltype(f())> {
  try {
    return std::async(std::launch::async, f);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(f));
  }
}

}  // namespace kerlo_f0

namespace kerlo_f0 {

// Runs f(i) for every i of [0, n) on up to `hilos` threads, the caller's
// among them, each taking the next i not yet taken; returns when all are
// done. A thread the system refuses leaves its share to the others. f must
// not throw, and calls for different i must not touch the same data.
template <class F>
void en_paralelo(std::size_t n, std::size_t hilos, F&& f) {
  std::atomic<std::size_t> siguiente{0};
  auto trabajar = [&] {
    for (std::size_t i; (i = siguiente.fetch_add(1, std::memory_order_relaxed)) < n;) f(i);
  };
  std::vector<std::jthread> otros;
  const std::size_t cuantos = std::min(std::max<std::size_t>(hilos, 1), n);
  otros.reserve(cuantos > 0 ? cuantos - 1 : 0);
  for (std::size_t h = 1; h < cuantos; ++h) {
    try {
      otros.emplace_back(trabajar);
    } catch (const std::system_error&) {
      break;
    }
  }
  trabajar();
}

// Threads for reading many texts at once: the available parallelism, at
// most 8; 4 when unknown.
inline std::size_t hilos_de_lectura() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 4 : std::min<std::size_t>(8, n);
}

}  // namespace kerlo_f0
