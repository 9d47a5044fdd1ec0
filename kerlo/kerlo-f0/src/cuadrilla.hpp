#pragma once
// Worker threads kept for the life of the process. Work spread over threads
// (aparte.hpp) runs on them, so once a process has judged one change it
// starts no threads, and maps no thread stacks, for the next.
//
// A piece of work goes only to a worker that is idle; with none idle a new
// worker is started, so no piece ever waits behind another and work that
// waits on work it started aside cannot stall. Workers are never stopped.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace kerlo_f0 {

class Cuadrilla {
 public:
  static Cuadrilla& del_proceso();

  // Runs `trabajo` on an idle worker, or on a new one. False when no worker
  // is idle and the system refuses a new thread: then nothing runs it.
  // `trabajo` must not throw (an exception ends the process, as it would on
  // a thread of its own).
  bool enviar(std::function<void()> trabajo);

  // Workers started so far, and those of them waiting for work.
  std::size_t hilos() const;
  std::size_t ociosos() const;

 private:
  Cuadrilla() = default;
  [[noreturn]] void trabajar(std::function<void()> primero);

  mutable std::mutex m_;
  std::condition_variable hay_trabajo_;
  std::deque<std::function<void()>> cola_;
  std::size_t libres_ = 0;  // idle workers not yet promised a piece
  std::size_t hilos_ = 0;
};

}  // namespace kerlo_f0
