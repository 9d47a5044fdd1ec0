/*
 * Shares out numbered items in rounds. correr publishes the work under m_, wakes the threads and
 * joins them in tomar, where each claims the next index until none is left. It then waits for the
 * last item to finish.
 */
#include "cairo/obreros.hpp"

namespace tessuri_raster::cairo {

Obreros::~Obreros() {
  {
    std::lock_guard l(m_);
    salir_ = true;
  }
  hay_ronda_.notify_all();
  for (std::thread& h : hilos_) h.join();
}

void Obreros::correr(uint32_t n, const std::function<void(uint32_t)>& trabajo) {
  if (n == 0) return;
  {
    std::lock_guard l(m_);
    while (hilos_.size() + 1 < n) hilos_.emplace_back([this] { esperar_rondas(); });
    trabajo_ = &trabajo;
    n_ = n, siguiente_ = 0, faltan_ = n;
    ++ronda_;
  }
  hay_ronda_.notify_all();
  tomar();
  std::unique_lock l(m_);
  ronda_hecha_.wait(l, [&] { return faltan_ == 0; });
  trabajo_ = nullptr;
}

void Obreros::esperar_rondas() {
  // A thread started by correr sees ronda_ already raised once it gets the lock, so it joins that
  // round.
  uint64_t vista = 0;
  for (;;) {
    {
      std::unique_lock l(m_);
      hay_ronda_.wait(l, [&] { return salir_ || ronda_ != vista; });
      if (salir_) return;
      vista = ronda_;
    }
    tomar();
  }
}

void Obreros::tomar() {
  for (;;) {
    uint32_t k;
    const std::function<void(uint32_t)>* trabajo;
    {
      std::lock_guard l(m_);
      if (siguiente_ >= n_) return;
      k = siguiente_++;
      trabajo = trabajo_;
    }
    (*trabajo)(k);
    bool ultimo;
    {
      std::lock_guard l(m_);
      // Counts finished items, not claimed ones, so trabajo outlives its last call.
      ultimo = --faltan_ == 0;
    }
    if (ultimo) ronda_hecha_.notify_all();
  }
}

}  // namespace tessuri_raster::cairo
