/*
 * Hands each piece of work to an idle thread or starts a new one for it. enviar and the loop in
 * trabajar share the queue and the counters under m_. A worker counts itself idle in libres_ and
 * waits, and enviar takes that count back when it queues work.
 */
#include "cuadrilla.hpp"

#include <exception>
#include <system_error>
#include <thread>

namespace kerlo_f0 {

Cuadrilla& Cuadrilla::del_proceso() {
  // Never destroyed: its workers wait on it until the process ends.
  static Cuadrilla* una = new Cuadrilla();
  return *una;
}

bool Cuadrilla::enviar(std::function<void()> trabajo) {
  {
    std::lock_guard l(m_);
    if (libres_ > 0) {
      // The sender claims the worker here, before it wakes: with one idle, a second enviar sees 0
      // and starts a thread.
      --libres_;
      cola_.push_back(std::move(trabajo));
      hay_trabajo_.notify_one();
      return true;
    }
    ++hilos_;
  }
  try {
    std::thread([this, t = std::move(trabajo)]() mutable { trabajar(std::move(t)); }).detach();
    return true;
  } catch (const std::system_error&) {
    std::lock_guard l(m_);
    --hilos_;
    return false;
  }
}

std::size_t Cuadrilla::hilos() const {
  std::lock_guard l(m_);
  return hilos_;
}

std::size_t Cuadrilla::ociosos() const {
  std::lock_guard l(m_);
  return libres_;
}

void Cuadrilla::trabajar(std::function<void()> t) {
  for (;;) {
    try {
      t();
    } catch (...) {
      std::terminate();
    }
    // Frees what the work captured before the worker counts as idle.
    t = nullptr;
    std::unique_lock l(m_);
    ++libres_;
    hay_trabajo_.wait(l, [this] { return !cola_.empty(); });
    t = std::move(cola_.front());
    cola_.pop_front();
  }
}

}  // namespace kerlo_f0
