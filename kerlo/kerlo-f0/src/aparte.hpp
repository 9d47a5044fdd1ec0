#pragma once
// Work on other threads: one piece started aside, its result taken later,
// and one loop spread over several threads. Both run on the process's
// workers (cuadrilla.hpp), which outlive them.
//
// Started aside:
//
//   auto diff = aparte([&] { return git.diff_lineas(commit, extensiones); });
//   ...                       // other work meanwhile
//   auto d = diff.get();
//
// Where the system refuses a thread the work runs at get() instead, so the
// result is the same either way. The handle waits for the work when it is
// dropped unread, so nothing it refers to may go before it; work that never
// started (refused, and never asked for) does not run then.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sistema/nucleos.hpp>

#include "cuadrilla.hpp"

namespace kerlo_f0 {

// The result of work started aside.
template <class T>
class Aparte {
 public:
  Aparte() = default;
  explicit Aparte(std::future<T> f) : f_(std::move(f)) {}
  Aparte(Aparte&&) noexcept = default;
  Aparte& operator=(Aparte&& o) noexcept {
    if (this != &o) {
      esperar();
      f_ = std::move(o.f_);
    }
    return *this;
  }
  ~Aparte() { esperar(); }

  bool valid() const { return f_.valid(); }
  // The work's result, or what it threw; once.
  T get() { return f_.get(); }

 private:
  void esperar() {
    if (f_.valid() && f_.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) f_.wait();
  }
  std::future<T> f_;
};

template <class F>
auto aparte(F f) -> Aparte<decltype(f())> {
  using T = decltype(f());
  auto tarea = std::make_shared<std::packaged_task<T()>>(std::move(f));
  auto futuro = tarea->get_future();
  if (Cuadrilla::del_proceso().enviar([tarea] { (*tarea)(); })) return Aparte<T>(std::move(futuro));
  return Aparte<T>(std::async(std::launch::deferred, [tarea, futuro = std::move(futuro)]() mutable {
    (*tarea)();
    return futuro.get();
  }));
}

namespace detalle {

// The threads of the process now taking items of a round, which a round run
// in the background gives way to, and the background threads waiting for
// them to end.
struct EnRondas {
  std::atomic<std::size_t> ocupados{0};
  std::atomic<std::size_t> esperando{0};
  std::mutex m;
  std::condition_variable menos;

  static EnRondas& del_proceso() {
    // Never destroyed: workers of the process may still look at it.
    static EnRondas* una = new EnRondas();
    return *una;
  }
  void salir() {
    ocupados.fetch_sub(1);
    if (esperando.load() > 0) {
      { std::lock_guard l(m); }
      menos.notify_all();
    }
  }
  // A background thread of rank `rango` takes its next item once the
  // threads busy in rounds, with the `rango` background ones ranked below
  // it, leave one of its round's `hilos` free; rank 0 never waits, so the
  // background work always goes on.
  void turno(std::size_t rango, std::size_t hilos) {
    if (rango == 0 || rango + ocupados.load() < hilos) return;
    std::unique_lock l(m);
    esperando.fetch_add(1);
    menos.wait(l, [&] { return rango + ocupados.load() < hilos; });
    esperando.fetch_sub(1);
  }
};

// Runs f(i) for every i of [0, n): `ayudantes` workers take the next i not
// yet taken, and so does the caller when `llamador` is set or no worker
// could be had. Returns when all are done; false when a worker was refused.
// An exception from f on the caller's thread is thrown again once the
// workers have finished the items they take; on a worker it ends the
// process. Each thread that takes items counts among the busy ones of the
// process while it does; in the background (`cediendo`) none counts, and
// the thread of rank r (the caller's is 0) takes the next item only while
// fewer than `ayudantes` + 1 - r threads of other rounds are busy.
template <class F>
bool ronda(std::size_t n, std::size_t ayudantes, bool llamador, F& f, bool cediendo = false) {
  if (n == 0) return true;
  // Kept alive by the workers: one that starts after the last item is
  // taken only looks at it.
  struct Estado {
    std::atomic<std::size_t> siguiente{0};
    std::atomic<std::size_t> rangos{1};
    std::mutex m;
    std::condition_variable fin;
    std::size_t hechos = 0;
  };
  auto estado = std::make_shared<Estado>();
  auto hecho = [](Estado& e) {
    std::lock_guard l(e.m);
    ++e.hechos;
    e.fin.notify_all();
  };
  const std::size_t hilos = ayudantes + 1;
  // The next item for a thread of rank `rango`, once its turn has come;
  // n when none is left.
  auto tomar = [estado, cediendo, hilos, n](std::size_t rango) {
    if (cediendo && estado->siguiente.load(std::memory_order_relaxed) < n)
      EnRondas::del_proceso().turno(rango, hilos);
    return std::min(estado->siguiente.fetch_add(1, std::memory_order_relaxed), n);
  };
  auto ayudar = [estado, hecho, tomar, cediendo, &f, n] {
    const std::size_t rango = estado->rangos.fetch_add(1, std::memory_order_relaxed);
    if (!cediendo) EnRondas::del_proceso().ocupados.fetch_add(1);
    for (std::size_t i; (i = tomar(rango)) < n;) {
      f(i);
      hecho(*estado);
    }
    if (!cediendo) EnRondas::del_proceso().salir();
  };
  std::size_t arrancados = 0;
  for (; arrancados < ayudantes; ++arrancados)
    if (!Cuadrilla::del_proceso().enviar(ayudar)) break;
  std::exception_ptr error;
  if (llamador || arrancados == 0) {
    if (!cediendo) EnRondas::del_proceso().ocupados.fetch_add(1);
    for (std::size_t i; (i = tomar(0)) < n;) {
      try {
        f(i);
      } catch (...) {
        error = std::current_exception();
        hecho(*estado);
        break;
      }
      hecho(*estado);
    }
    if (!cediendo) EnRondas::del_proceso().salir();
    if (error && arrancados == 0) std::rethrow_exception(error);
  }
  {
    // Every item left is taken by a worker still looping: wait for them all.
    std::unique_lock l(estado->m);
    estado->fin.wait(l, [&] { return estado->hechos == n; });
  }
  if (error) std::rethrow_exception(error);
  return arrancados == ayudantes;
}

}  // namespace detalle

// Runs f(i) for every i of [0, n) on up to `hilos` threads, the caller's
// among them, each taking the next i not yet taken; returns when all are
// done. A thread the system refuses leaves its share to the others. Calls
// for different i must not touch the same data. An exception from f on the
// caller's thread is thrown again once the others have finished the items
// they take; on another thread it ends the process.
template <class F>
void en_paralelo(std::size_t n, std::size_t hilos, F&& f) {
  const std::size_t cuantos = std::min(std::max<std::size_t>(hilos, 1), n);
  detalle::ronda(n, cuantos == 0 ? 0 : cuantos - 1, true, f);
}

// The same for work in the background: its threads give way to those of
// other loops (en_paralelo, en_otros_hilos) as they come, one item at a
// time, so the process keeps to `hilos` busy threads (the caller's thread
// always goes on). For work that others may overtake.
template <class F>
void en_paralelo_cediendo(std::size_t n, std::size_t hilos, F&& f) {
  const std::size_t cuantos = std::min(std::max<std::size_t>(hilos, 1), n);
  detalle::ronda(n, cuantos == 0 ? 0 : cuantos - 1, true, f, true);
}

// The same on up to `hilos` workers only, the caller waiting: false when
// the system refused one of them (the others, or the caller when there is
// none, still run every item). f must not throw.
template <class F>
bool en_otros_hilos(std::size_t n, std::size_t hilos, F&& f) {
  return detalle::ronda(n, std::min(std::max<std::size_t>(hilos, 1), n), false, f);
}

// The cores this process may run on: its CPU mask, so a process started
// under taskset keeps to its share.
inline std::size_t hilos_de_la_maquina() { return sistema::nucleos(); }

// Threads for reading many texts at once: the machine's, at most 8.
inline std::size_t hilos_de_lectura() { return std::min<std::size_t>(8, hilos_de_la_maquina()); }

}  // namespace kerlo_f0
