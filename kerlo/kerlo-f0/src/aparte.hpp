#pragma once
// Work started on a thread of its own, its result taken later:
//
//   auto diff = aparte([&] { return git.diff_lineas(commit, extensiones); });
//   ...                       // other work meanwhile
//   auto d = diff.get();
//
// Where the system refuses a thread the work runs at get() instead, so the
// result is the same either way. The future waits for the work when it is
// dropped unread, so nothing it refers to may go before it.
#include <future>
#include <system_error>
#include <utility>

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
