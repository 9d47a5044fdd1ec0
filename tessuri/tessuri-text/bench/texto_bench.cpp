// The typesetter against bare HarfBuzz and ICU, on texts like the viewer's
// (a label, a path, a 200-character paragraph), in one run:
//   - a shape-cache hit against a bare hb_shape of the same text;
//   - a miss against hb_shape plus an ICU line-break pass of the same text
//     and font;
//   - rangos_emoji of emoji-free text against a bare ICU grapheme pass;
//   - scaling: one paragraph of Latin or of CJK at 25 KB, 200 KB and 1 MB,
//     whose time per byte (ns_por_byte) should stay flat.
//
//   tessuri_text_bench_texto_bench [--png=parrafo.png] [--benchmark_filter=...]
// With --png a paragraph is laid out and drawn through the rasteriser.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cairo/lienzo.hpp"
#include "cairo/reproductor.hpp"
#include "embebidas.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_text/emoji.hpp"
#include "tessuri_text/motor.hpp"
#include "tessuri_text/typesetter.hpp"

namespace {

using namespace tessuri_text;

const std::string ETIQUETA = "Aceptar cambios";
const std::string RUTA = "kerlo/kerlo-f0/src/detectar/driver.cpp::veredicto_de_tanda";
const std::string PARRAFO =
    "El veredicto de la tanda reúne los hallazgos de cada detector: pruebas que desaparecieron, "
    "ítems públicos quitados mientras quedan llamadas, campos y variantes que aún se usan. "
    "Cada nodo muestra su cono.";

const std::string& texto(int64_t i) { return i == 0 ? ETIQUETA : i == 1 ? RUTA : PARRAFO; }
const char* nombre(int64_t i) { return i == 0 ? "etiqueta" : i == 1 ? "ruta" : "parrafo"; }
constexpr float ANCHO = 320;

Typesetter& ts() {
  static Typesetter t;
  return t;
}

// Inter, the face of a text that names no family, straight from HarfBuzz.
struct Bare {
  hb_font_t* font;
  hb_buffer_t* buf = hb_buffer_create();
  UBreakIterator* lineas;
  UBreakIterator* grafemas;
  Bare() {
    auto d = embebidas::inter();
    hb_blob_t* b = hb_blob_create(reinterpret_cast<const char*>(d.data()), unsigned(d.size()),
                                  HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* f = hb_face_create(b, 0);
    font = hb_font_create(f);
    hb_face_destroy(f);
    hb_blob_destroy(b);
    UErrorCode e = U_ZERO_ERROR;
    lineas = ubrk_open(UBRK_LINE, "", nullptr, 0, &e);
    grafemas = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &e);
  }
  unsigned shape(const std::string& t) {
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, t.data(), int(t.size()), 0, int(t.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    return hb_buffer_get_length(buf);
  }
  int pasar(UBreakIterator* it, const std::string& t) {
    UErrorCode e = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, t.data(), int64_t(t.size()), &e);
    ubrk_setUText(it, &ut, &e);
    int n = 0;
    for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it)) ++n;
    utext_close(&ut);
    return n;
  }
};

Bare& bare() {
  static Bare b;
  return b;
}

Layout plano(const std::string& t, float max) {
  return ts().layout(t, 14, max, 0, 1.2f, false, std::nullopt, 400, false, false, 0, 0);
}

void BM_acierto(benchmark::State& st) {
  const std::string& t = texto(st.range(0));
  plano(t, ANCHO);
  for (auto _ : st) benchmark::DoNotOptimize(plano(t, ANCHO));
  st.SetLabel(nombre(st.range(0)));
}
BENCHMARK(BM_acierto)->DenseRange(0, 2);

void BM_hb_shape(benchmark::State& st) {
  const std::string& t = texto(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(bare().shape(t));
  st.SetLabel(nombre(st.range(0)));
}
BENCHMARK(BM_hb_shape)->DenseRange(0, 2);

void BM_falta(benchmark::State& st) {
  const std::string& t = texto(st.range(0));
  // Every iteration another maximum width that breaks the same way: a miss.
  uint32_t i = 0;
  for (auto _ : st) benchmark::DoNotOptimize(plano(t, ANCHO + float(i++ % 4096) * (1.0f / 4096)));
  st.SetLabel(nombre(st.range(0)));
}
BENCHMARK(BM_falta)->DenseRange(0, 2);

void BM_hb_shape_mas_lineas(benchmark::State& st) {
  const std::string& t = texto(st.range(0));
  for (auto _ : st) {
    benchmark::DoNotOptimize(bare().shape(t));
    benchmark::DoNotOptimize(bare().pasar(bare().lineas, t));
  }
  st.SetLabel(nombre(st.range(0)));
}
BENCHMARK(BM_hb_shape_mas_lineas)->DenseRange(0, 2);

void BM_rangos_emoji(benchmark::State& st) {
  const std::string& t = texto(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(rangos_emoji(t));
  st.SetLabel(nombre(st.range(0)));
}
BENCHMARK(BM_rangos_emoji)->DenseRange(0, 2);

void BM_icu_grafemas(benchmark::State& st) {
  const std::string& t = texto(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(bare().pasar(bare().grafemas, t));
  st.SetLabel(nombre(st.range(0)));
}
BENCHMARK(BM_icu_grafemas)->DenseRange(0, 2);

// With an emoji the cluster pass does run: how it compares then.
void BM_rangos_emoji_con_emoji(benchmark::State& st) {
  const std::string t = PARRAFO + " \U0001F600";
  for (auto _ : st) benchmark::DoNotOptimize(rangos_emoji(t));
}
BENCHMARK(BM_rangos_emoji_con_emoji);

// One long paragraph of one script, laid out at a fresh width each time
// (a miss): the time per byte should not grow with the length.
std::string de_un_script(int64_t script, int64_t bytes) {
  const std::string latino = "Cada nodo muestra su cono y el veredicto reúne los hallazgos de la tanda. ";
  const std::string cjk = "变更的判定汇集了每个检测器的发现，测试消失，公共项被删除。";
  const std::string& trozo = script == 0 ? latino : cjk;
  std::string t;
  t.reserve(size_t(bytes) + trozo.size());
  while (t.size() + trozo.size() <= size_t(bytes)) t += trozo;
  return t;
}

// The engine itself, as the typesetter's miss path runs it but without the
// shape cache, which would keep every layout of the run.
void BM_escala(benchmark::State& st) {
  const std::string t = de_un_script(st.range(0), st.range(1));
  ShapeKey k;
  k.text = t;
  k.font_size = std::bit_cast<uint32_t>(14.0f);
  k.line_height = std::bit_cast<uint32_t>(1.2f);
  k.weight = std::bit_cast<uint32_t>(400.0f);
  k.width_pct = std::bit_cast<uint32_t>(100.0f);
  const StyleBuilder estilo = estilo_plano(k, ts().monospace_stack());
  LayoutContext ctx;
  // Once first, so the context's scratch has grown to this text as it has
  // after any earlier long text.
  ctx.build(ts().fonts_for_layout(), estilo, ANCHO, Alineacion::Inicio);
  for (auto _ : st) benchmark::DoNotOptimize(ctx.build(ts().fonts_for_layout(), estilo, ANCHO, Alineacion::Inicio));
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t.size()));
  st.counters["ns_por_byte"] =
      benchmark::Counter(double(t.size()) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
  st.SetLabel(st.range(0) == 0 ? "latino" : "cjk");
}
BENCHMARK(BM_escala)
    ->ArgsProduct({{0, 1}, {25'000, 200'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void escribir_png(const char* ruta) {
  using namespace tessuri_raster;
  const std::string t = PARRAFO + " Mixed: ab \u05E9\u05DC\u05D5\u05DD cd, \u0540\u0561\u0575, \u03B1\u03B2\u03B3, "
                                  "\u4E2D\u6587, \U0001F600\u2764\uFE0F\u2764 \u2713 fi ffl.";
  Scene s;
  auto dibujar = [&](const tessuri_text::Layout& l, double x0, double y0, Color c) {
    for (const tessuri_text::Line& ln : l.lines()) {
      for (const tessuri_text::GlyphRun& r : l.runs(ln)) {
        std::vector<tessuri_raster::Glyph> gs;
        float x = r.offset;
        for (const tessuri_text::Glyph& g : l.glyphs(r)) {
          gs.push_back({g.id, x + g.x_offset, ln.baseline + g.y_offset});
          x += g.advance;
        }
        s.draw_glyphs(r.font).font_index(r.font_index).font_size(r.font_size).brush(c)
            .transform(Affine::translate(x0, y0)).draw(Fill::NonZero, gs);
      }
    }
  };
  struct Parte {
    uint8_t al;
    std::optional<std::string_view> fam;
    double x, y;
  };
  for (Parte p : {Parte{0, std::nullopt, 20, 20}, Parte{1, std::nullopt, 420, 20}, Parte{3, std::nullopt, 20, 260},
                  Parte{2, "Liberation Mono", 420, 260}}) {
    tessuri_text::Layout l = ts().layout(t, 16, 360.0f, p.al, 1.3f, false, p.fam, 400, false, false, 0, 0);
    s.fill(Fill::NonZero, Affine::translate(p.x, p.y), Color{0.9f, 0.9f, 0.85f, 1}, std::nullopt,
           Rect{0, 0, 360, l.height()});
    dibujar(l, p.x, p.y, Color{0.1f, 0.1f, 0.2f, 1});
  }
  cairo::Lienzo lienzo;
  cairo::Reproductor rep;
  lienzo.preparar(800, 520, Color{1, 1, 1, 1});
  if (auto r = rep.reproducir(s.encoding(), lienzo.superficie()); !r) std::fprintf(stderr, "%s\n", r.error().c_str());
  cairo_surface_write_to_png(lienzo.superficie(), ruta);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> resto;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--png=", 6) == 0) {
      escribir_png(argv[i] + 6);
      continue;
    }
    resto.push_back(argv[i]);
  }
  int n = int(resto.size());
  benchmark::Initialize(&n, resto.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
