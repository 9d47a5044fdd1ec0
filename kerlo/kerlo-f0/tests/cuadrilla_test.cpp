#include "cuadrilla.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "aparte.hpp"

using namespace kerlo_f0;
using namespace std::chrono_literals;

// Every item runs exactly once, its result in its own slot, for loops
// smaller and larger than the threads asked for.
TEST(EnParalelo, CadaItemUnaVezYEnSuLugar) {
  struct Caso {
    std::size_t n, hilos;
  };
  for (const Caso c : {Caso{0, 4}, Caso{1, 8}, Caso{3, 1}, Caso{5, 8}, Caso{1000, 3}, Caso{1000, 8}, Caso{64, 0}}) {
    std::vector<std::atomic<int>> veces(c.n);
    std::vector<std::size_t> cuadrados(c.n, 0);
    en_paralelo(c.n, c.hilos, [&](std::size_t i) {
      veces[i].fetch_add(1);
      cuadrados[i] = i * i;
    });
    for (std::size_t i = 0; i < c.n; ++i) {
      EXPECT_EQ(veces[i].load(), 1) << c.n << "/" << c.hilos << " item " << i;
      EXPECT_EQ(cuadrados[i], i * i) << c.n << "/" << c.hilos << " item " << i;
    }
  }
}

// The items run on several threads at once: eight items that each wait for
// all eight to have started finish only if eight threads run them.
TEST(EnParalelo, LosItemsCorrenALaVez) {
  std::atomic<int> empezados{0};
  std::atomic<bool> todos{true};
  en_paralelo(8, 8, [&](std::size_t) {
    empezados.fetch_add(1);
    const auto limite = std::chrono::steady_clock::now() + 10s;
    while (empezados.load() < 8)
      if (std::chrono::steady_clock::now() > limite) {
        todos = false;
        return;
      }
  });
  EXPECT_TRUE(todos.load());
}

// Once the workers are there, the next loops start no threads.
TEST(EnParalelo, LosHilosQuedanParaLaVueltaSiguiente) {
  auto vuelta = [] {
    std::vector<int> v(200, 0);
    en_paralelo(v.size(), 8, [&](std::size_t i) {
      std::this_thread::sleep_for(100us);
      v[i] = 1;
    });
    return std::accumulate(v.begin(), v.end(), 0);
  };
  // Workers go back to waiting just after their last item.
  auto todos_ociosos = [] {
    const auto& c = Cuadrilla::del_proceso();
    const auto limite = std::chrono::steady_clock::now() + 10s;
    while (c.ociosos() != c.hilos() && std::chrono::steady_clock::now() < limite) std::this_thread::sleep_for(1ms);
    return c.ociosos() == c.hilos();
  };
  ASSERT_EQ(vuelta(), 200);
  ASSERT_TRUE(todos_ociosos());
  const std::size_t antes = Cuadrilla::del_proceso().hilos();
  EXPECT_GE(antes, 7u);
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(vuelta(), 200);
    ASSERT_TRUE(todos_ociosos());
  }
  EXPECT_EQ(Cuadrilla::del_proceso().hilos(), antes);
}

// An exception on the caller's thread comes out of the loop once the other
// threads have run every other item; alone, the caller stops at it.
TEST(EnParalelo, UnaExcepcionEnElHiloQueLlamaSaleDelBucle) {
  const auto yo = std::this_thread::get_id();
  std::vector<std::atomic<int>> veces(64);
  std::atomic<int> lanzadas{0};
  try {
    en_paralelo(veces.size(), 4, [&](std::size_t i) {
      if (std::this_thread::get_id() == yo && lanzadas.fetch_add(1) == 0) throw std::runtime_error("item");
      std::this_thread::sleep_for(1ms);
      veces[i].fetch_add(1);
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "item");
  }
  int corridos = 0;
  for (auto& v : veces) {
    EXPECT_LE(v.load(), 1);
    corridos += v.load();
  }
  EXPECT_EQ(corridos, 63);

  std::vector<int> solo(5, 0);
  EXPECT_THROW(en_paralelo(solo.size(), 1,
                           [&](std::size_t i) {
                             if (i == 2) throw std::runtime_error("item");
                             solo[i] = 1;
                           }),
               std::runtime_error);
  EXPECT_EQ(solo, (std::vector<int>{1, 1, 0, 0, 0}));
}

// On a worker, an exception ends the process, as on a thread of its own.
TEST(EnParaleloDeathTest, UnaExcepcionEnOtroHiloTerminaElProceso) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        const auto yo = std::this_thread::get_id();
        en_paralelo(16, 4, [&](std::size_t) {
          if (std::this_thread::get_id() != yo) throw std::runtime_error("en otro hilo");
          std::this_thread::sleep_for(200ms);
        });
      },
      "");
}

TEST(Aparte, ResultadoYExcepcionEnGet) {
  auto a = aparte([] { return std::string("hecho"); });
  auto b = aparte([]() -> int { throw std::runtime_error("falló aparte"); });
  auto v = aparte([] {});
  EXPECT_EQ(a.get(), "hecho");
  try {
    b.get();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "falló aparte");
  }
  v.get();
  EXPECT_FALSE(a.valid());
}

// Dropped unread, or replaced, the handle waits for its work.
TEST(Aparte, SoltarloEsperaElTrabajo) {
  std::atomic<bool> hecho{false};
  {
    auto a = aparte([&] {
      std::this_thread::sleep_for(50ms);
      hecho = true;
    });
  }
  EXPECT_TRUE(hecho.load());
  hecho = false;
  Aparte<void> b = aparte([&] {
    std::this_thread::sleep_for(50ms);
    hecho = true;
  });
  b = aparte([] {});
  EXPECT_TRUE(hecho.load());
}

// Work started aside that waits on work it starts aside, inside loops that
// fill every thread asked for, all finishes.
TEST(Aparte, AnidadoSinTrabarse) {
  std::vector<int> v(32, 0);
  en_paralelo(v.size(), 8, [&](std::size_t i) {
    auto afuera = aparte([i] {
      auto adentro = aparte([i] { return static_cast<int>(i); });
      int suma = 0;
      en_paralelo(4, 4, [&](std::size_t) {});
      suma += adentro.get();
      return suma + 1;
    });
    v[i] = afuera.get();
  });
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], static_cast<int>(i) + 1);
}

// In the background too every item runs exactly once, in its own slot.
TEST(EnParaleloCediendo, CadaItemUnaVezYEnSuLugar) {
  for (const auto& [n, hilos] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}, {1, 8}, {5, 8}, {1000, 3}, {64, 0}}) {
    std::vector<std::atomic<int>> veces(n);
    std::vector<std::size_t> cuadrados(n, 0);
    en_paralelo_cediendo(n, hilos, [&](std::size_t i) {
      veces[i].fetch_add(1);
      cuadrados[i] = i * i;
    });
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(veces[i].load(), 1) << n << "/" << hilos << " item " << i;
      EXPECT_EQ(cuadrados[i], i * i) << n << "/" << hilos << " item " << i;
    }
  }
}

// A background loop of 4 threads beside a loop that keeps 2 busy runs on 2,
// and on all 4 as soon as the other loop ends: its 4 items, each waiting for
// all 4 to run, finish only then.
TEST(EnParaleloCediendo, CedeHilosYLosRetomaAlQuedarLibres) {
  std::atomic<bool> soltar{false};
  std::atomic<int> ocupando{0};
  std::thread otra_vuelta([&] {
    en_paralelo(2, 2, [&](std::size_t) {
      ocupando.fetch_add(1);
      const auto limite = std::chrono::steady_clock::now() + 10s;
      while (!soltar.load() && std::chrono::steady_clock::now() < limite) std::this_thread::sleep_for(100us);
    });
  });
  auto esperar = [](auto&& listo) {
    const auto limite = std::chrono::steady_clock::now() + 10s;
    while (!listo() && std::chrono::steady_clock::now() < limite) std::this_thread::sleep_for(100us);
    return listo();
  };
  ASSERT_TRUE(esperar([&] { return ocupando.load() == 2; }));

  std::atomic<int> corriendo{0};
  std::atomic<int> vieron_cuatro{0};
  std::thread de_fondo([&] {
    en_paralelo_cediendo(4, 4, [&](std::size_t) {
      corriendo.fetch_add(1);
      const auto limite = std::chrono::steady_clock::now() + 10s;
      while (corriendo.load() < 4 && std::chrono::steady_clock::now() < limite) std::this_thread::sleep_for(100us);
      if (corriendo.load() == 4) vieron_cuatro.fetch_add(1);
    });
  });
  EXPECT_TRUE(esperar([&] { return corriendo.load() >= 2; }));
  // Given time to take more, it keeps to the 2 threads the other loop leaves.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(corriendo.load(), 2);
  soltar = true;
  otra_vuelta.join();
  de_fondo.join();
  EXPECT_EQ(corriendo.load(), 4);
  EXPECT_EQ(vieron_cuatro.load(), 4);
}

// Only workers run the items; the caller waits for them all.
TEST(EnOtrosHilos, SoloLosTrabajadoresCorrenLosItems) {
  const auto yo = std::this_thread::get_id();
  for (const std::size_t hilos : {1u, 3u, 8u}) {
    std::vector<std::atomic<int>> veces(100);
    std::atomic<bool> en_el_llamador{false};
    EXPECT_TRUE(en_otros_hilos(veces.size(), hilos, [&](std::size_t i) {
      if (std::this_thread::get_id() == yo) en_el_llamador = true;
      veces[i].fetch_add(1);
    }));
    EXPECT_FALSE(en_el_llamador.load()) << hilos;
    for (auto& v : veces) EXPECT_EQ(v.load(), 1) << hilos;
  }
  EXPECT_TRUE(en_otros_hilos(0, 4, [](std::size_t) { ADD_FAILURE(); }));
}
