#pragma once
// Threads kept from frame to frame for work split in parts: the raster's
// bands, the device's workgroups, the rows of a present. Starting seven
// threads every frame put the last band's start about half a millisecond
// after the first's, on frames of 7 ms.
//
// A part may share out some of its work (a band, the rows of its wires)
// while it runs: the threads whose parts are done take those pieces, so one
// busy part no longer holds up the rest.
//
//   Obreros o;
//   o.correr(8, [&](uint32_t k) {                 // k = 0 … 7, all done on return
//     ...
//     o.repartir(9, [&](uint32_t j) { filas(k, j); });  // j = 0 … 8, all done on return
//     ...
//   });
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessuri_hal {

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

  // From inside an item of `correr`: runs trabajo(j) for every j in
  // [0, n), the calling thread taking part, helped by the round's threads
  // that have no item left; returns once every j has run. Not to be called
  // from inside trabajo.
  void repartir(uint32_t n, const std::function<void(uint32_t)>& trabajo);

  // From inside an item of `correr`: the threads that may take part in its
  // share-outs, its own among them, were the round's evenly spread over its
  // items (never under 1).
  uint32_t hilos_por_parte();

 private:
  struct Reparto {
    const std::function<void(uint32_t)>* trabajo;
    uint32_t n, siguiente = 0, faltan;
  };

  void esperar_rondas();
  void tomar();  // runs items of the current round until none is left; called with m_ unlocked
  // Runs pieces of any open share-out until round `ronda` has no item
  // running; called with m_ locked through l.
  void ayudar(std::unique_lock<std::mutex>& l, uint64_t ronda);
  // Takes and runs one piece of an open share-out, if there is one.
  bool una_pieza(std::unique_lock<std::mutex>& l);
  // Takes and runs the next piece of r, which has one left.
  void correr_pieza(std::unique_lock<std::mutex>& l, Reparto& r);

  std::mutex m_;
  // Every change the waiting threads look for: a round, a share-out, a
  // share-out or a round finished.
  std::condition_variable hay_ronda_, cambio_;
  std::vector<std::thread> hilos_;
  const std::function<void(uint32_t)>* trabajo_ = nullptr;
  uint32_t n_ = 0, siguiente_ = 0, faltan_ = 0;
  uint64_t ronda_ = 0;
  std::vector<Reparto*> repartos_;  // share-outs with pieces still to run
  bool salir_ = false;
};

// Runs trabajo(desde, hasta) over consecutive ranges that together cover
// [0, n): one range a core, at most `PARTES_MAXIMAS`, none of fewer than
// `minimo` items, on o's threads and the calling thread; returns once all
// have run. Under 2·minimo items are one range, run here. Not to be called
// from inside work of `o`, nor on one `o` from two threads at once.
//
//   por_tramos(o, alto, 64, [&](uint64_t y0, uint64_t y1) { copy rows y0 … y1 − 1 });
inline constexpr uint32_t PARTES_MAXIMAS = 8;
void por_tramos(Obreros& o, uint64_t n, uint64_t minimo, const std::function<void(uint64_t, uint64_t)>& trabajo);

}  // namespace tessuri_hal
