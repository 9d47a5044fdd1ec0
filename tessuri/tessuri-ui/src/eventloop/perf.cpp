/*
 * Collects frame timings in a per-thread buffer and condenses them into one text line of means,
 * 95th percentiles and counts. Samples flow from submit to report to linea_report, which also
 * reads the process-wide atomic counters and remembers their values for the next line. Event time
 * takes a side path: timers add to a per-thread sum that the frame takes and resets. A second
 * switch with its own call counter paces the repaint-boundary suggestions.
 */
#include "eventloop/perf.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "tessuri_hal/aviso.hpp"
#include "texto/utf8.hpp"

#include "alloc.hpp"

namespace tessuri_ui::eventloop::perf {

namespace {

thread_local std::vector<FrameSample> BUF;
thread_local double OTROS = 0;
// Empty until the first set_fin_previo on this thread, so the first frame has no earlier end to
// measure from.
thread_local std::optional<Instante> FIN_PREVIO;
// Runs from 0 to N-1 and wraps; a return to 0 marks the call that may print.
thread_local uint64_t CUADROS_HINT = 0;

// None for an empty string, a lone "+", any character that is not a digit, or a value beyond 64
// bits.
std::optional<uint64_t> decimal(std::string_view v) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, because the unsigned product would wrap silently. With n =
    // 1844674407370955161 a next digit of 5 gives exactly the maximum and passes, while 6 is
    // refused.
    if (n > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

// Needs at least one sample, since it divides by the count; linea_report returns early on an empty
// span.
double media(std::span<const FrameSample> m, auto campo) {
  double suma = 0;
  for (const FrameSample& s : m) suma += static_cast<double>(campo(s));
  return suma / static_cast<double>(m.size());
}

// Sorts a copy, so the samples keep their time order, which the boundary figures rely on. Must not
// get an empty span: size() - 1 would wrap.
double p95(std::span<const FrameSample> m, auto campo) {
  std::vector<double> v;
  v.reserve(m.size());
  for (const FrameSample& s : m) v.push_back(static_cast<double>(campo(s)));
  std::stable_sort(v.begin(), v.end());
  // With 30 samples 0.95 * 30 = 28.5 gives index 28, the second largest; with 10 it gives index 9,
  // the largest.
  const auto i = static_cast<std::size_t>(std::floor(0.95 * static_cast<double>(v.size())));
  return v[std::min(i, v.size() - 1)];
}

uint64_t cuantos(std::span<const FrameSample> m, bool FrameSample::*bandera) {
  return static_cast<uint64_t>(std::count_if(m.begin(), m.end(), [&](const FrameSample& s) { return s.*bandera; }));
}

// Growth of a counter since the previous report, whose copy moves on.
uint64_t crecimiento(const std::atomic<uint64_t>& contador, std::atomic<uint64_t>& previo) {
  const uint64_t ahora = contador.load(std::memory_order_relaxed);
  // Reading and replacing the old copy in one step makes each report start where the last one
  // ended: with 10 stored and 25 now, the result is 15 and the next count starts from 25. A
  // counter that went back yields 0 instead of a huge wrapped difference.
  const uint64_t antes = previo.exchange(ahora, std::memory_order_relaxed);
  return ahora >= antes ? ahora - antes : 0;
}

// Keeps remainders from printing as negative when the separately measured parts add up to more
// than the whole.
double no_negativo(double x) { return x < 0 ? 0 : x; }

std::string segmento_alloc(std::span<const FrameSample> m) {
  // A global count still at zero is taken to mean that allocations are not being counted, so the
  // line says so rather than showing zeros.
  if (alloc::ASIGNACIONES.load(std::memory_order_relaxed) == 0) return " | alloc n/a (tessuri-ui/perf-alloc)";
  const double af = media(m, [](const FrameSample& s) { return s.allocs_frame; });
  const double bf = media(m, [](const FrameSample& s) { return s.bytes_frame; }) / 1024;
  const double av = media(m, [](const FrameSample& s) { return s.allocs_view; });
  const double bv = media(m, [](const FrameSample& s) { return s.bytes_view; }) / 1024;
  const double am = media(m, [](const FrameSample& s) { return s.allocs_mount; });
  const double bm = media(m, [](const FrameSample& s) { return s.bytes_mount; }) / 1024;
  const double al = media(m, [](const FrameSample& s) { return s.allocs_layout; });
  const double bl = media(m, [](const FrameSample& s) { return s.bytes_layout; }) / 1024;
  const double ap = media(m, [](const FrameSample& s) { return s.allocs_paint; });
  const double bp = media(m, [](const FrameSample& s) { return s.bytes_paint; }) / 1024;
  // "resto" is what the four phases leave of the frame: 100 allocations with 40, 20, 10 and 5 in
  // the phases leave 25.
  return fmt::format(
      " | alloc {:.0f}/{:.0f} ({:.0f} KB) [view {:.0f}·{:.0f}K mount {:.0f}·{:.0f}K layout {:.0f}·{:.0f}K "
      "paint {:.0f}·{:.0f}K resto {:.0f}·{:.0f}K]",
      af, p95(m, [](const FrameSample& s) { return s.allocs_frame; }), bf, av, bv, am, bm, al, bl, ap, bp,
      no_negativo(af - av - am - al - ap), no_negativo(bf - bv - bm - bl - bp));
}

}  // namespace

std::optional<uint64_t> parse_intervalo(const char* valor, uint64_t por_defecto) {
  if (valor == nullptr) return std::nullopt;
  const std::string_view v(valor);
  if (v.empty() || v == "0" || !texto::utf8_valido(v)) return std::nullopt;
  const std::optional<uint64_t> n = decimal(v);
  // "+30" gives 30, whereas "1", "00", "abc" and an overflowing number all switch the report on
  // with the default.
  if (n && *n >= 2) return n;
  return por_defecto;
}

std::optional<uint64_t> interval() {
  // The static is initialised on the first call, so changing the environment variable afterwards
  // has no effect.
  static const std::optional<uint64_t> N = parse_intervalo(std::getenv("TESSURI_PERF"), 60);
  return N;
}

std::optional<uint64_t> boundary_hint() {
  static const std::optional<uint64_t> N = parse_intervalo(std::getenv("TESSURI_BOUNDARY_HINT"), 120);
  return N;
}

void submit(const FrameSample& sample) {
  const std::optional<uint64_t> n = interval();
  if (!n) return;
  BUF.push_back(sample);
  if (BUF.size() >= *n) {
    // The report reads the buffer through a span, so clearing has to come after it.
    report(BUF);
    BUF.clear();
  }
}

void report(std::span<const FrameSample> samples) {
  if (samples.empty()) return;
  const std::string linea = linea_report(samples);
  tessuri_hal::aviso::escribir("{}", linea);
}

std::string linea_report(std::span<const FrameSample> m) {
  if (m.empty()) return {};
  const uint64_t n = m.size();
  uint64_t nodos = 0;
  for (const FrameSample& s : m) nodos = std::max(nodos, s.nodos);

  std::string raro;
  const uint64_t censo_nodos = CENSO.nodos.load(std::memory_order_relaxed);
  // Without a census the segment is left out, which also avoids dividing by zero.
  if (censo_nodos != 0) {
    const uint64_t raros = CENSO.raros.load(std::memory_order_relaxed);
    raro = fmt::format(" rare={}/{}({:.0f}%)", raros, censo_nodos,
                       static_cast<double>(raros) * 100 / static_cast<double>(censo_nodos));
  }

  const auto total = [](const FrameSample& s) { return s.total_us; };
  const auto entre = [](const FrameSample& s) { return s.entre_us; };
  const auto acquire = [](const FrameSample& s) { return s.acquire_us; };
  const double total_m = media(m, total);
  const double entre_m = media(m, entre);
  const double eventos_m = media(m, [](const FrameSample& s) { return s.eventos_us; });
  const double acquire_m = media(m, acquire);
  // Wall time of a mean frame: 4000 µs between frames, 1000 of acquire and 15000 of total make
  // 20000 µs, or 50 fps.
  const double pared = entre_m + acquire_m + total_m;
  const double fps = pared > 0 ? 1'000'000.0 / pared : 0;

  std::string salteo;
  const uint64_t salteados = cuantos(m, &FrameSample::salteado);
  const uint64_t retenidos = crecimiento(RETENIDOS, PREVIO_RETENIDOS);
  const uint64_t tapados = crecimiento(OCLUIDOS, PREVIO_OCLUIDOS);
  if (salteados != 0 || retenidos != 0 || tapados != 0)
    salteo = fmt::format(" | salteados {}/{} retenidos {} tapados {}", salteados, n, retenidos, tapados);

  // The repaint cache's counters only grow, unless its owner was rebuilt.
  std::string boundary;
  const auto resta = [](uint64_t a, uint64_t b) { return a >= b ? a - b : 0; };
  // Compares the last sample with the first, so the samples must be in time order; a rise from 100
  // to 140 hits prints 40, and a single sample prints nothing.
  const uint64_t hits = resta(m.back().boundary_hits, m.front().boundary_hits);
  const uint64_t miss = resta(m.back().boundary_miss, m.front().boundary_miss);
  if (hits != 0 || miss != 0) boundary = fmt::format(" | boundary {} hits / {} miss", hits, miss);

  std::string over;
  const double op = media(m, [](const FrameSample& s) { return s.over_paint_us; });
  const double ot = media(m, [](const FrameSample& s) { return s.over_tex_us; });
  const double orr = media(m, [](const FrameSample& s) { return s.over_raster_us; });
  const double sub = media(m, [](const FrameSample& s) { return s.submit_us; });
  if (op + ot + orr + sub > 0)
    over = fmt::format(" | over-paint {:.0f} over-tex {:.0f} over-raster {:.0f} over-cache {}/{} submit {:.0f}", op, ot,
                       orr, cuantos(m, &FrameSample::over_cache_hit), n, sub);

  // Formats one phase as mean/p95, the pair that the "(media/p95)" label in the line refers to.
  const auto fase = [&](auto campo) { return fmt::format("{:.0f}/{:.0f}", media(m, campo), p95(m, campo)); };
  // The optional segments bring their own leading separator, so an empty one leaves no gap in the
  // line.
  return fmt::format(
      "[tessuri-perf] n={} nodes={} View={}B{} | total {} | view {} mount {} layout {} paint {} raster {} gpu {} "
      "present {} µs (media/p95) | pared {:.0f} = entre {} (eventos {:.0f} + ocio {:.0f}) + acquire {} + total "
      "{:.0f} ⇒ {:.1f} fps | layout-reuso {}/{} mount-reciclo {}/{} layout-reciclo {}/{}{}{}{}{}",
      n, nodos, TAM_VIEW.load(std::memory_order_relaxed), raro, fase(total),
      fase([](const FrameSample& s) { return s.view_us; }), fase([](const FrameSample& s) { return s.mount_us; }),
      fase([](const FrameSample& s) { return s.layout_us; }), fase([](const FrameSample& s) { return s.paint_us; }),
      fase([](const FrameSample& s) { return s.raster_us; }), fase([](const FrameSample& s) { return s.gpu_us; }),
      fase([](const FrameSample& s) { return s.present_us; }), pared, fase(entre), eventos_m,
      no_negativo(entre_m - eventos_m), fase(acquire), total_m, fps, cuantos(m, &FrameSample::layout_reusado), n,
      cuantos(m, &FrameSample::mount_reciclado), n, cuantos(m, &FrameSample::layout_reciclado), n, salteo, boundary,
      over, segmento_alloc(m));
}

void set_tam_view(uint64_t bytes) { TAM_VIEW.store(bytes, std::memory_order_relaxed); }

void set_censo(uint64_t nodos, uint64_t raros) {
  CENSO.nodos.store(nodos, std::memory_order_relaxed);
  CENSO.raros.store(raros, std::memory_order_relaxed);
}

double tomar_otros() { return std::exchange(OTROS, 0.0); }
void sumar_otros(double us) { OTROS += us; }
std::optional<Instante> fin_previo() { return FIN_PREVIO; }
void set_fin_previo(Instante t) { FIN_PREVIO = t; }

CronometroOtros::CronometroOtros() {
  // The clock is read only while the report is on, and an empty inicio_ later tells the destructor
  // to add nothing.
  if (interval()) inicio_ = Reloj::now();
}

CronometroOtros::~CronometroOtros() {
  // Adds to the sum of the thread that destroys the timer. Nested timers would count the inner
  // span twice.
  if (inicio_) OTROS += std::chrono::duration<double, std::micro>(Reloj::now() - *inicio_).count();
}

void reportar_boundaries(std::span<const tessuri_compositor::sugerencia::SugerenciaBoundary> sugerencias) {
  const std::optional<uint64_t> n = boundary_hint();
  if (!n) return;
  // With N = 3 the counter goes 1, 2, 0, so the third call is the one that may print.
  CUADROS_HINT = CUADROS_HINT + 1 < *n ? CUADROS_HINT + 1 : 0;
  // The counter has already moved, so a due call with an empty list passes its turn and the next
  // chance comes N calls later.
  if (CUADROS_HINT != 0 || sugerencias.empty()) return;
  std::size_t nodos = 0;
  for (const auto& s : sugerencias) nodos += s.nodes;
  std::string texto = fmt::format(
      "[tessuri] {} subárbol(es) quieto(s), {} nodos que se repintan de gusto — poneles .repaint_boundary(clave):\n",
      sugerencias.size(), nodos);
  for (const auto& s : sugerencias) {
    texto += tessuri_compositor::sugerencia::describir(s);
    texto += '\n';
  }
  // The whole text goes out in one write and is flushed at once, so it shows up even when standard
  // output is buffered.
  std::fwrite(texto.data(), 1, texto.size(), stdout);
  std::fflush(stdout);
}

}  // namespace tessuri_ui::eventloop::perf
