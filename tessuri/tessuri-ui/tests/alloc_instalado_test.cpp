// A program with the counting allocator installed (it links
// tessuri_ui_perf_alloc): the counting rules, the per-thread split and the
// report's allocation segment.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "alloc.hpp"
#include "eventloop/perf.hpp"

namespace {

namespace a = tessuri_ui::alloc;
using a::ContadorAlloc;

// Where allocated pointers escape, so the compiler keeps the allocations.
void* volatile SUMIDERO = nullptr;

// Snapshot of the process-wide totals next to the calling thread's own counts. Tests subtract one
// snapshot from another, and the hilo_ fields can only be subtracted when both were taken on the
// same thread.
struct Foto {
  uint64_t asig, lib, bytes, hilo_asig, hilo_lib, hilo_bytes;
  static Foto ahora() {
    return {a::ASIGNACIONES.load(), a::LIBERACIONES.load(), a::BYTES.load(),
            a::HILO_ASIGNACIONES,   a::HILO_LIBERACIONES,   a::HILO_BYTES};
  }
};

// A reallocation counts as one request, adds only the bytes gained and counts no release on this
// thread: 100 to 150 adds 50 bytes, 150 to 40 adds 0. The table repeats both directions with an
// alignment of 64.
TEST(AllocInstalado, ReasignarCuentaSoloElCrecimiento) {
  struct Caso {
    const char* que;
    std::size_t de, a, alineacion;
    uint64_t bytes;
  };
  const std::vector<Caso> casos = {
      {"crece de 100 a 150", 100, 150, 16, 50},
      {"encoge de 150 a 40", 150, 40, 16, 0},
      {"sobrealineado crece de 100 a 300", 100, 300, 64, 200},
      {"sobrealineado encoge de 300 a 8", 300, 8, 64, 0},
  };
  for (const Caso& c : casos) {
    void* p = ContadorAlloc::allocate(c.de, c.alineacion);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xab, c.de);
    // Taken after the first allocation and the fill, so only reallocate lies between the two
    // snapshots.
    const Foto antes = Foto::ahora();
    void* q = ContadorAlloc::reallocate(p, c.de, c.alineacion, c.a);
    const Foto despues = Foto::ahora();
    ASSERT_NE(q, nullptr) << c.que;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % c.alineacion, 0u) << c.que;
    // The last byte both sizes share must keep its fill: index 99 when 100 grows to 150, index 39
    // when 150 shrinks to 40.
    EXPECT_EQ(static_cast<unsigned char*>(q)[std::min(c.de, c.a) - 1], 0xab) << c.que;
    EXPECT_EQ(despues.hilo_asig - antes.hilo_asig, 1u) << c.que;
    EXPECT_EQ(despues.hilo_bytes - antes.hilo_bytes, c.bytes) << c.que;
    EXPECT_EQ(despues.hilo_lib, antes.hilo_lib) << c.que;
    // The totals also take in requests of other threads, so they only get a lower bound, while the
    // thread's own counts are compared exactly.
    EXPECT_GE(despues.asig - antes.asig, 1u) << c.que;
    EXPECT_GE(despues.bytes - antes.bytes, c.bytes) << c.que;
    // The block now has the new size, so c.a is passed here and not c.de.
    ContadorAlloc::deallocate(q, c.a, c.alineacion);
  }
}

TEST(AllocInstalado, LasCuatroOperacionesYLasFormasDeNew) {
  const Foto f0 = Foto::ahora();
  void* p = ContadorAlloc::allocate_zeroed(256, 128);
  const Foto f1 = Foto::ahora();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
  const std::vector<unsigned char> ceros(256, 0);
  EXPECT_EQ(std::memcmp(p, ceros.data(), 256), 0);
  // A fresh snapshot, because the vector of zeros above made a request of its own after f1.
  const Foto f2 = Foto::ahora();
  ContadorAlloc::deallocate(p, 256, 128);
  const Foto f3 = Foto::ahora();
  EXPECT_EQ(f1.hilo_asig - f0.hilo_asig, 1u);
  EXPECT_EQ(f1.hilo_bytes - f0.hilo_bytes, 256u);
  EXPECT_EQ(f3.hilo_lib - f2.hilo_lib, 1u);
  EXPECT_EQ(f3.hilo_asig, f2.hilo_asig);

  // The global operator new and delete in their plain, array, aligned and
  // sized forms all go through the counter.
  const Foto g0 = Foto::ahora();
  // From g0 to g1 there are four requests and four releases, and 40 + 100 + 100 + 12 = 252 bytes;
  // the array of 25 ints gives 100 with a 4-byte int.
  SUMIDERO = ::operator new(40);
  ::operator delete(SUMIDERO, 40);
  SUMIDERO = new int[25];
  delete[] static_cast<int*>(SUMIDERO);
  SUMIDERO = ::operator new(100, std::align_val_t(64));
  // Kept in a flag and checked after g1, which leaves the assertion outside the counted stretch.
  const bool alineado = reinterpret_cast<uintptr_t>(SUMIDERO) % 64 == 0;
  ::operator delete(SUMIDERO, std::align_val_t(64));
  SUMIDERO = ::operator new(12, std::nothrow);
  ::operator delete(SUMIDERO);
  const Foto g1 = Foto::ahora();
  EXPECT_TRUE(alineado);
  EXPECT_EQ(g1.hilo_asig - g0.hilo_asig, 4u);
  EXPECT_EQ(g1.hilo_bytes - g0.hilo_bytes, 40u + 100u + 100u + 12u);
  EXPECT_EQ(g1.hilo_lib - g0.hilo_lib, 4u);
}

// The step variable goes 0, 1, 2: the worker starts its requests only after the first snapshot and
// this thread takes the second only after they end. Creating and joining the thread therefore fall
// outside the measured stretch.
TEST(AllocInstalado, OtroHiloLlegaALosContadoresGlobalesNoALosDeEsteHilo) {
  std::atomic<int> paso{0};
  uint64_t suyas = 0, sus_bytes = 0;
  std::thread t([&] {
    while (paso.load() != 1) std::this_thread::yield();
    // Read inside the worker, so these are the worker's own per-thread counters and not those of
    // the test's thread.
    const uint64_t antes = a::HILO_ASIGNACIONES, antes_bytes = a::HILO_BYTES;
    for (int i = 0; i < 10; ++i) {
      SUMIDERO = ::operator new(1000);
      ::operator delete(SUMIDERO);
    }
    suyas = a::HILO_ASIGNACIONES - antes;
    sus_bytes = a::HILO_BYTES - antes_bytes;
    paso.store(2);
  });
  const Foto antes = Foto::ahora();
  paso.store(1);
  while (paso.load() != 2) std::this_thread::yield();
  const Foto despues = Foto::ahora();
  t.join();
  EXPECT_EQ(suyas, 10u);
  EXPECT_EQ(sus_bytes, 10000u);
  EXPECT_GE(despues.asig - antes.asig, 10u);
  EXPECT_GE(despues.bytes - antes.bytes, 10000u);
  EXPECT_GE(despues.lib - antes.lib, 10u);
  EXPECT_EQ(despues.hilo_asig, antes.hilo_asig);
  EXPECT_EQ(despues.hilo_bytes, antes.hilo_bytes);
  EXPECT_EQ(despues.hilo_lib, antes.hilo_lib);
}

// Many threads count at once, more than there are per-thread parts, then
// exit and give their parts to the next round. Between the two snapshots
// only the threads' own requests run, so the totals must move by exactly
// theirs, and a total read while they run never goes down.
TEST(AllocInstalado, LosTotalesSonExactosConMuchosHilosYNuncaBajan) {
  // Each round makes 200 × 500 = 100000 requests and as many releases, for 100000 × 24 = 2400000
  // bytes.
  constexpr int HILOS = 200, PARES = 500;
  constexpr std::size_t TAMANO = 24;
  // Carried from round to round, so a total that dropped when threads exited would show too.
  uint64_t ultima = a::ASIGNACIONES.load();
  for (const char* ronda : {"hilos nuevos", "hilos que retoman partes devueltas"}) {
    std::atomic<int> listos{0}, hechos{0};
    std::atomic<bool> salida{false}, fin{false};
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; ++h)
      hilos.emplace_back([&] {
        // Every thread reports in and then waits, so that all of them exist before the first
        // snapshot and their creation is not counted.
        listos.fetch_add(1);
        while (!salida.load()) std::this_thread::yield();
        for (int i = 0; i < PARES; ++i) {
          void* p = ContadorAlloc::allocate(TAMANO, 8);
          SUMIDERO = p;
          ContadorAlloc::deallocate(p, TAMANO, 8);
        }
        // Finished threads stay alive until fin, which keeps their exit out of the stretch between
        // the snapshots.
        hechos.fetch_add(1);
        while (!fin.load()) std::this_thread::yield();
      });
    while (listos.load() != HILOS) std::this_thread::yield();
    const Foto antes = Foto::ahora();
    EXPECT_GE(antes.asig, ultima) << ronda;
    bool bajo = false;
    salida.store(true);
    while (hechos.load() != HILOS) {
      const uint64_t ahora = a::ASIGNACIONES.load();
      // Each reading is compared with the one just before it. The result goes into a flag, so the
      // polling loop itself requests no memory and the exact totals hold.
      bajo = bajo || ahora < ultima;
      ultima = ahora;
    }
    const Foto despues = Foto::ahora();
    fin.store(true);
    for (auto& t : hilos) t.join();
    EXPECT_FALSE(bajo) << ronda;
    EXPECT_EQ(despues.asig - antes.asig, uint64_t{HILOS} * PARES) << ronda;
    EXPECT_EQ(despues.lib - antes.lib, uint64_t{HILOS} * PARES) << ronda;
    EXPECT_EQ(despues.bytes - antes.bytes, uint64_t{HILOS} * PARES * TAMANO) << ronda;
    ultima = a::ASIGNACIONES.load();
  }
}

TEST(AllocInstalado, ElReporteMuestraLasAsignacionesEnVezDeNa) {
  namespace perf = tessuri_ui::eventloop::perf;
  struct Caso {
    const char* que;
    std::vector<perf::FrameSample> m;
    std::string fin;
  };
  // Expected from these two: 15 is the mean of 10 and 20 requests, and 3 KB the mean of 2048 and
  // 4096 bytes. The rest is 15 - 3 - 1 - 3 - 5 = 3 requests, and 3K - 1K - 2K = 0K.
  perf::FrameSample s1, s2;
  s1.allocs_frame = 10, s2.allocs_frame = 20;
  s1.bytes_frame = 2048, s2.bytes_frame = 4096;
  s1.allocs_view = 2, s2.allocs_view = 4;
  s1.bytes_view = s2.bytes_view = 1024;
  s1.allocs_mount = s2.allocs_mount = 1;
  s1.allocs_layout = s2.allocs_layout = 3;
  s1.bytes_layout = 1024, s2.bytes_layout = 3072;
  s1.allocs_paint = 4, s2.allocs_paint = 6;
  // Phases above the frame (another thread freed meanwhile): resto stays 0.
  perf::FrameSample p;
  // Here the paint phase alone has 5 requests and 4 KB against the frame's 3 and 1 KB, so a plain
  // subtraction would go below zero.
  p.allocs_frame = 3;
  p.bytes_frame = 1024;
  p.allocs_paint = 5;
  p.bytes_paint = 4096;
  const std::vector<Caso> casos = {
      {"dos cuadros", {s1, s2}, " | alloc 15/20 (3 KB) [view 3·1K mount 1·0K layout 3·2K paint 5·0K resto 3·0K]"},
      {"fases sobre el cuadro", {p}, " | alloc 3/3 (1 KB) [view 0·0K mount 0·0K layout 0·0K paint 5·4K resto 0·0K]"},
  };
  ASSERT_GT(a::ASIGNACIONES.load(), 0u);
  for (const Caso& c : casos) {
    const std::string l = perf::linea_report(c.m);
    ASSERT_GE(l.size(), c.fin.size()) << c.que;
    // Only the tail of the line is compared. The size check comes first because the unsigned
    // subtraction would wrap on a shorter line and substr would throw.
    EXPECT_EQ(l.substr(l.size() - c.fin.size()), c.fin) << c.que;
    EXPECT_EQ(l.find("n/a"), std::string::npos) << c.que;
  }
}

}  // namespace
