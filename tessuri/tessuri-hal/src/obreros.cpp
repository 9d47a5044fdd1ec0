/*
 * A thread pool that runs numbered jobs in rounds. correr publishes a round under m_, wakes the
 * workers and takes jobs alongside them; a job may split itself further with repartir, whose
 * pieces are also run by threads waiting for the round to end. por_tramos cuts a range into bands
 * on top of correr.
 */
#include "tessuri_hal/obreros.hpp"

#include <sistema/nucleos.hpp>

#include <algorithm>

namespace tessuri_hal {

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
  uint64_t ronda;
  {
    std::lock_guard l(m_);
    while (hilos_.size() + 1 < n) hilos_.emplace_back([this] { esperar_rondas(); });
    trabajo_ = &trabajo;
    n_ = n, siguiente_ = 0, faltan_ = n;
    ronda = ++ronda_;
  }
  hay_ronda_.notify_all();
  tomar();
  std::unique_lock l(m_);
  ayudar(l, ronda);
  trabajo_ = nullptr;
}

void Obreros::esperar_rondas() {
  uint64_t vista = 0;
  for (;;) {
    {
      std::unique_lock l(m_);
      // Comparing round numbers lets a thread that missed the notification still see the new
      // round.
      hay_ronda_.wait(l, [&] { return salir_ || ronda_ != vista; });
      if (salir_) return;
      vista = ronda_;
    }
    tomar();
    std::unique_lock l(m_);
    ayudar(l, vista);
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
      ultimo = --faltan_ == 0;
    }
    if (ultimo) cambio_.notify_all();
  }
}

void Obreros::ayudar(std::unique_lock<std::mutex>& l, uint64_t ronda) {
  while (ronda_ == ronda && faltan_ > 0)
    if (!una_pieza(l)) cambio_.wait(l);
}

bool Obreros::una_pieza(std::unique_lock<std::mutex>& l) {
  if (repartos_.empty()) return false;
  correr_pieza(l, *repartos_.front());
  return true;
}

void Obreros::correr_pieza(std::unique_lock<std::mutex>& l, Reparto& r) {
  const uint32_t j = r.siguiente++;
  // Unlisted once its last piece is taken, so no thread picks it up again; faltan still counts the
  // pieces running.
  if (r.siguiente == r.n) std::erase(repartos_, &r);
  l.unlock();
  (*r.trabajo)(j);
  l.lock();
  if (--r.faltan == 0) cambio_.notify_all();
}

void Obreros::repartir(uint32_t n, const std::function<void(uint32_t)>& trabajo) {
  if (n == 0) return;
  // Lives on this stack while others hold its address, so the function must not return before
  // faltan reaches 0.
  Reparto r{&trabajo, n, 0, n};
  std::unique_lock l(m_);
  repartos_.push_back(&r);
  cambio_.notify_all();
  // The caller runs its own pieces first, then others' while it waits.
  while (r.siguiente < r.n) correr_pieza(l, r);
  while (r.faltan > 0)
    if (!una_pieza(l)) cambio_.wait(l);
}

uint32_t Obreros::hilos_por_parte() {
  std::lock_guard l(m_);
  return std::max<uint32_t>(uint32_t(hilos_.size() + 1) / std::max(n_, 1u), 1);
}

void por_tramos(Obreros& o, uint64_t n, uint64_t minimo, const std::function<void(uint64_t, uint64_t)>& trabajo) {
  static const uint32_t cores = std::min(sistema::nucleos(), PARTES_MAXIMAS);
  // With n = 200, minimo = 64 and enough cores there are 3 parts: 0-66, 66-133 and 133-200.
  const uint64_t partes = std::clamp<uint64_t>(n / std::max<uint64_t>(minimo, 1), 1, cores);
  if (partes == 1) {
    if (n > 0) trabajo(0, n);
    return;
  }
  o.correr(uint32_t(partes), [&](uint32_t k) { trabajo(n * k / partes, n * (k + 1) / partes); });
}

}  // namespace tessuri_hal
