// The frame report from synthetic samples, with TESSURI_PERF=2 and
// TESSURI_BOUNDARY_HINT=3 for the whole program (set before anything reads
// them); the switches' other values are in perf_entorno_test. This program
// does not link the counting allocator.
#include "eventloop/perf.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "alloc.hpp"
#include "apoyo/apoyo.hpp"

namespace {

namespace perf = tessuri_ui::eventloop::perf;
using perf::FrameSample;
using tessuri_compositor::sugerencia::SugerenciaBoundary;
using tessuri_hal::pruebas::CapturaStderr;

// A namespace-scope initialiser runs before the tests start. The switches keep their first
// reading, so a setenv inside a test could come too late.
const bool ENTORNO = [] {
  setenv("TESSURI_PERF", "2", 1);
  setenv("TESSURI_BOUNDARY_HINT", "3", 1);
  return true;
}();

const std::string SIN_ALLOC = " | alloc n/a (tessuri-ui/perf-alloc)";

// Process-wide counters as a fresh process has them.
void limpiar() {
  // The report shows how much RETENIDOS and OCLUIDOS grew since the PREVIO copies, so counters and
  // copies are reset together. A census of 0 also leaves the "rare=" part out of the line.
  perf::RETENIDOS = 0;
  perf::OCLUIDOS = 0;
  perf::PREVIO_RETENIDOS = 0;
  perf::PREVIO_OCLUIDOS = 0;
  perf::set_censo(0, 0);
  perf::set_tam_view(96);
}

// Gives each phase its own value, so that two swapped columns would show: fase(0) is 10, 20, 30
// and so on up to 70, and fase(4) is 14, 24, 38, 44, 52, 66, 72.
FrameSample fase(double base) {
  FrameSample s;
  s.view_us = base + 10;
  s.mount_us = base + 20;
  s.layout_us = base * 2 + 30;
  s.paint_us = base + 40;
  s.raster_us = base / 2 + 50;
  s.gpu_us = base * 1.5 + 60;
  s.present_us = base / 2 + 70;
  return s;
}

// With two samples the p95 is the larger one. pared adds the means, 150 + 6 + 320 = 476 µs, and
// the rate is 1e6 / 476 = 2100.8 fps. The boundary counts are running totals, so the line gives
// their growth across the batch: 10 - 4 = 6 hits and 2 - 2 = 0 misses.
TEST(Perf, LineaExactaConDosMuestras) {
  limpiar();
  perf::set_censo(200, 30);
  FrameSample a = fase(0), b = fase(4);
  a.acquire_us = 5, b.acquire_us = 7;
  a.entre_us = 100, b.entre_us = 200;
  a.total_us = 300, b.total_us = 340;
  a.nodos = 12, b.nodos = 15;
  a.boundary_hits = 4, b.boundary_hits = 10;
  a.boundary_miss = b.boundary_miss = 2;
  a.mount_reciclado = b.mount_reciclado = true;
  b.layout_reusado = true;
  const std::vector<FrameSample> m = {a, b};
  EXPECT_EQ(perf::linea_report(m),
            "[tessuri-perf] n=2 nodes=15 View=96B rare=30/200(15%) | total 320/340 | view 12/14 mount 22/24 layout "
            "34/38 paint 42/44 raster 51/52 gpu 63/66 present 71/72 µs (media/p95) | pared 476 = entre 150/200 "
            "(eventos 0 + ocio 150) + acquire 6/7 + total 320 ⇒ 2100.8 fps | layout-reuso 1/2 mount-reciclo 2/2 "
            "layout-reciclo 0/2 | boundary 6 hits / 0 miss" +
                SIN_ALLOC);
}

TEST(Perf, LineaExactaConSesentaMuestrasYPercentilEnElIndice57) {
  limpiar();
  perf::RETENIDOS = 5;
  std::vector<FrameSample> m;
  for (int k = 0; k < 60; ++k) {
    FrameSample s;
    s.total_us = 2.0 * (60 - k);           // 120 down to 2: sorted, index 57 is 116
    // 7 and 60 share no factor, so k * 7 % 60 takes each value from 0 to 59 once. Without sorting,
    // index 57 would give 79 instead of 115.
    s.view_us = ((k * 7) % 60) * 2.0 + 1;  // the odd numbers 1..119 shuffled: index 57 is 115
    s.mount_us = 5, s.layout_us = 6, s.paint_us = 7, s.raster_us = 8, s.gpu_us = 9, s.present_us = 3;
    // ocio is the gap less its events, 200 - 50 = 150, and pared is 200 + 4 + 61 = 265.
    s.acquire_us = 4, s.entre_us = 200, s.eventos_us = 50;
    s.over_paint_us = 2, s.over_tex_us = 1, s.over_raster_us = 3, s.submit_us = 4;
    s.over_cache_hit = k % 2 == 0;
    s.nodos = static_cast<uint64_t>(k);
    m.push_back(s);
  }
  EXPECT_EQ(perf::linea_report(m),
            "[tessuri-perf] n=60 nodes=59 View=96B | total 61/116 | view 60/115 mount 5/5 layout 6/6 paint 7/7 "
            "raster 8/8 gpu 9/9 present 3/3 µs (media/p95) | pared 265 = entre 200/200 (eventos 50 + ocio 150) + "
            "acquire 4/4 + total 61 ⇒ 3773.6 fps | layout-reuso 0/60 mount-reciclo 0/60 layout-reciclo 0/60 | "
            "salteados 0/60 retenidos 5 tapados 0 | over-paint 2 over-tex 1 over-raster 3 over-cache 30/60 submit 4" +
                SIN_ALLOC);
}

// The part of the line after the fps, where the optional segments are.
std::string cola(const std::string& linea) { return linea.substr(linea.find(" fps")); }

TEST(Perf, SegmentoDeSalteosAusenteEnCeroYDeVueltaConUnCuadroTapado) {
  limpiar();
  FrameSample s;
  s.total_us = 10;
  FrameSample salteado = s;
  salteado.salteado = true;
  const std::string base = " fps | layout-reuso 0/2 mount-reciclo 0/2 layout-reciclo 0/2";
  struct Caso {
    const char* que;
    int tapados, retenidos;
    std::vector<FrameSample> m;
    std::string esperada;
  };
  // The rows run in order on the same counters, with no reset between them: the third row proves
  // that the report of the second one moved the copy forward. "salteados" comes from the samples'
  // own flag, while the other two figures come from the process-wide counters.
  const std::vector<Caso> casos = {
      {"nada que contar", 0, 0, {s, s}, base + SIN_ALLOC},
      {"un cuadro tapado", 1, 0, {s, s}, base + " | salteados 0/2 retenidos 0 tapados 1" + SIN_ALLOC},
      {"el siguiente reporte ya no lo cuenta", 0, 0, {s, s}, base + SIN_ALLOC},
      {"tres del fast path", 0, 3, {s, s}, base + " | salteados 0/2 retenidos 3 tapados 0" + SIN_ALLOC},
      {"un cuadro salteado", 0, 0, {s, salteado}, base + " | salteados 1/2 retenidos 0 tapados 0" + SIN_ALLOC},
  };
  for (const Caso& c : casos) {
    // Added to, not assigned: assigning 0 in the third row would lower the counter below its copy,
    // which is the separate case checked after the loop.
    perf::OCLUIDOS += static_cast<uint64_t>(c.tapados);
    perf::RETENIDOS += static_cast<uint64_t>(c.retenidos);
    EXPECT_EQ(cola(perf::linea_report(c.m)), c.esperada) << c.que;
  }
  // A counter below its copy (reset meanwhile) counts as no growth.
  perf::OCLUIDOS = 0;
  // The copy stands at 1 here, left by the second row; a plain unsigned 0 - 1 would wrap to a huge
  // count.
  EXPECT_EQ(cola(perf::linea_report(casos[0].m)), base + SIN_ALLOC);
}

TEST(Perf, SinEventosOcioEsElHuecoMedio) {
  limpiar();
  FrameSample a, b;
  a.entre_us = 1000, b.entre_us = 3000;
  a.total_us = b.total_us = 500;
  const std::vector<FrameSample> m = {a, b};
  const std::string l = perf::linea_report(m);
  // With no event time the whole mean gap counts as ocio: (1000 + 3000) / 2 = 2000. Adding the 500
  // of work gives 2500 µs, or 400 fps.
  EXPECT_NE(l.find("| pared 2500 = entre 2000/3000 (eventos 0 + ocio 2000) + acquire 0/0 + total 500 ⇒ 400.0 fps"),
            std::string::npos)
      << l;
}

// An empty batch has no mean or percentile to take, so it must give no line at all, not one with
// n=0.
TEST(Perf, SinMuestrasNoSeEscribeNada) {
  CapturaStderr c;
  perf::report({});
  EXPECT_EQ(c.texto(), "");
}

TEST(Perf, ConDosSeReportaCadaSegundoCuadroYSeVaciaElBuffer) {
  limpiar();
  std::vector<std::string> tras_uno, tras_dos, tras_tres;
  // On a thread of its own, so its buffer starts empty.
  std::thread([&] {
    FrameSample s;
    s.total_us = 8;
    CapturaStderr c;
    perf::submit(s);
    perf::submit(s);
    perf::submit(s);
    tras_tres = c.lineas();
  }).join();
  // The second submit writes the line and empties the buffer; the third sample waits there alone.
  // A buffer left full would give a second line.
  ASSERT_EQ(tras_tres.size(), 1u);
  // rfind from position 0 matches only at the start, so this checks the prefix and leaves the rest
  // of the line free.
  EXPECT_EQ(tras_tres[0].rfind("[tessuri-perf] n=2 nodes=0 View=96B | total 8/8 |", 0), 0u) << tras_tres[0];
}

TEST(Perf, CronometroSumaALosOtrosYTomarlosLosReinicia) {
  double tomado = 0, despues = 0;
  std::thread([&] {
    {
      // The timer adds its time when it is destroyed, so the inner scope has to close before
      // tomar_otros is called.
      perf::CronometroOtros c;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    perf::sumar_otros(10);
    tomado = perf::tomar_otros();
    despues = perf::tomar_otros();
  }).join();
  // The 3 ms sleep is at least 3000 µs, plus the 10 added by hand. There is no upper bound because
  // a sleep may overrun.
  EXPECT_GE(tomado, 3010.0);
  EXPECT_EQ(despues, 0.0);
}

TEST(Perf, SinElContadorInstaladoTodoQuedaEnCero) {
  // Allocates both the vector object and its buffer, then frees them, so an installed counter
  // would have something to count in all six figures.
  auto v = std::make_unique<std::vector<int>>(1000, 7);
  v.reset();
  namespace a = tessuri_ui::alloc;
  EXPECT_EQ(a::ASIGNACIONES.load(), 0u);
  EXPECT_EQ(a::LIBERACIONES.load(), 0u);
  EXPECT_EQ(a::BYTES.load(), 0u);
  EXPECT_EQ(a::HILO_ASIGNACIONES, 0u);
  EXPECT_EQ(a::HILO_LIBERACIONES, 0u);
  EXPECT_EQ(a::HILO_BYTES, 0u);
}

SugerenciaBoundary sugerencia(size_t start, size_t nodos) {
  SugerenciaBoundary s;
  s.start = start;
  s.nodes = nodos;
  s.x = 4, s.y = 8, s.width = 100, s.height = 20;
  s.stable_frames = 31;
  return s;
}

TEST(Perf, PistasDeBoundaryCadaTercerLlamadoYSoloConSugerencias) {
  std::string salida_vacia, salida;
  std::thread([&] {
    const std::vector<SugerenciaBoundary> nada;
    const std::vector<SugerenciaBoundary> dos = {sugerencia(3, 10), sugerencia(20, 14)};
    testing::internal::CaptureStdout();
    // The third call is the one due to report, and with no suggestions it still prints nothing.
    for (int i = 0; i < 3; ++i) perf::reportar_boundaries(nada);
    salida_vacia = testing::internal::GetCapturedStdout();
    // The test library allows one stdout capture at a time, so each is collected before the next
    // begins. The first two calls must stay silent and the third prints both suggestions, with the
    // header adding their nodes: 10 + 14 = 24.
    testing::internal::CaptureStdout();
    perf::reportar_boundaries(dos);
    perf::reportar_boundaries(dos);
    const std::string antes = testing::internal::GetCapturedStdout();
    EXPECT_EQ(antes, "");
    testing::internal::CaptureStdout();
    perf::reportar_boundaries(dos);
    salida = testing::internal::GetCapturedStdout();
  }).join();
  EXPECT_EQ(salida_vacia, "");
  EXPECT_EQ(salida,
            "[tessuri] 2 subárbol(es) quieto(s), 24 nodos que se repintan de gusto — poneles "
            ".repaint_boundary(clave):\n"
            "  nodo 3 · 10 nodos · (4,8 100×20) · 31 cuadros quieto\n"
            "  nodo 20 · 14 nodos · (4,8 100×20) · 31 cuadros quieto\n");
}

}  // namespace
