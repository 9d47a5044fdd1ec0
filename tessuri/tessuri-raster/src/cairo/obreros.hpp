#pragma once
// Threads kept from frame to frame for the bands of a replay. Starting seven
// threads every frame put the last band's start about half a millisecond
// after the first's, on frames of 7 ms.
//
//   Obreros o;
//   o.correr(8, [&](uint32_t k) { banda(k); });  // k = 0 … 7, all done on return
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessuri_raster::cairo {

class Obreros {
 public:
  Obreros() = default;
  ~Obreros();
  Obreros(const Obreros&) = delete;
  Obreros& operator=(const Obreros&) = delete;

  // Runs trabajo(k) for every k in [0, n), the calling thread taking part,
  // on at most n threads in all; returns once every k has run. Not to be
  // called from inside trabajo, nor from two threads at once.
  void correr(uint32_t n, const std::function<void(uint32_t)>& trabajo);

 private:
  void esperar_rondas();
  void tomar();  // runs items of the current round until none is left; called with m_ unlocked

  std::mutex m_;
  std::condition_variable hay_ronda_, ronda_hecha_;
  std::vector<std::thread> hilos_;
  const std::function<void(uint32_t)>* trabajo_ = nullptr;
  uint32_t n_ = 0, siguiente_ = 0, faltan_ = 0;
  uint64_t ronda_ = 0;
  bool salir_ = false;
};

}  // namespace tessuri_raster::cairo
