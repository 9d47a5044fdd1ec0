// Rich text against bare baselines, in one run:
//   - draw_layout_runs_xf of 600 coloured runs against copying the same glyph
//     ids and positions into a vector, and against filling the records the
//     scene keeps per run (the format's floor);
//   - layout_spans of a paragraph with a few spans against a layout_inner
//     miss of the same text;
//   - a 1280×800 frame of coloured text (drawing plus Renderer::render)
//     against bare Cairo show_glyphs of the same glyphs into an image.
//
//   tessuri_text_bench_rico_bench [--png=rico.png] [--benchmark_filter=...]
// With --png a sample of rich text is drawn through the Renderer's replay
// and written out, to look at. The ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cairo/lienzo.hpp"
#include "cairo/reproductor.hpp"
#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/surface.hpp"
#include "tessuri_hal/window.hpp"
#include "tessuri_raster/renderer.hpp"
#include "tessuri_text/dibujo.hpp"
#include "tessuri_text/typesetter.hpp"

// Spans are written with designated initialisers naming only what they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace tessuri_text;
namespace r = tessuri_raster;

// Both frame benchmarks use this size for their targets, so their times compare the same number of
// pixels.
constexpr uint32_t ANCHO = 1280, ALTO = 800;

// One Typesetter serves the benchmarks and the PNG sample. It is built on first use, and whatever
// state it keeps carries over from one benchmark to the next.
Typesetter& ts() {
  static Typesetter t;
  return t;
}

// texto_en_runs picks from this table with % 5, so changing the number of colours means changing
// that modulus too.
const RunBrush PALETA[] = {{0.9f, 0.9f, 0.9f, 1}, {0.4f, 0.7f, 1.0f, 1}, {1.0f, 0.6f, 0.3f, 1},
                           {0.5f, 0.9f, 0.5f, 1}, {0.9f, 0.4f, 0.6f, 1}};

// Lines of code-like words, each word with the space (and line break) after
// it a run of its own colour.
struct Texto {
  std::string texto;
  // Half-open byte ranges into texto, in text order and with no gaps between them.
  std::vector<BrushedRun> runs;
};
Texto texto_en_runs(int lineas, int palabras_por_linea) {
  static const char* palabras[] = {"fn", "veredicto_de_tanda", "kerlo::cono", "impacto", "pub", "mod",
                                   "extraer", "MountedNode", "42", "->", "Resultado", "self"};
  Texto t;
  for (int l = 0; l < lineas; ++l) {
    for (int p = 0; p < palabras_por_linea; ++p) {
      const char* w = palabras[(l * 7 + p) % 12];
      uint64_t a = t.texto.size();
      t.texto += w;
      t.texto += ' ';
      // The last line gets no break, so the text does not end in an empty line.
      if (p + 1 == palabras_por_linea && l + 1 < lineas) t.texto += '\n';
      // The end is read after the space and any line break are appended, so the next run starts
      // exactly where this one stops.
      t.runs.push_back({a, t.texto.size(), PALETA[(l + p) % 5]});
    }
  }
  return t;
}

BrushedLayout runs_de(const Texto& t, float size) {
  return ts().layout_runs(t.texto, size, PALETA[0], t.runs, 0, 1.2f, 400, false, false, "Liberation Mono");
}

// 30 lines of 20 words give the 600 runs. The layout is made on the first call, and callers fetch
// it before their timed loop, so shaping stays out of the measurements.
const BrushedLayout& seiscientos() {
  static Texto t = texto_en_runs(30, 20);
  static BrushedLayout l = runs_de(t, 13);
  return l;
}

void BM_draw_layout_runs_xf(benchmark::State& st) {
  const BrushedLayout& l = seiscientos();
  size_t n = 0;
  // Counted from the finished layout rather than from the input ranges, so the counter shows how
  // many runs are really drawn.
  for (const Line& ln : l.lines()) n += l.runs(ln).size();
  r::Scene s;
  const r::Affine xf = r::Affine::translate(10, 10);
  for (auto _ : st) {
    // The scene is reused, so it has to be emptied each time or the glyphs of earlier iterations
    // would pile up.
    s.reset();
    draw_layout_runs_xf(s, l, xf);
    benchmark::DoNotOptimize(s.encoding().resources.glyphs.data());
  }
  st.counters["runs"] = double(n);
}
BENCHMARK(BM_draw_layout_runs_xf)->Unit(benchmark::kMicrosecond);

void BM_copiar_glifos(benchmark::State& st) {
  const BrushedLayout& l = seiscientos();
  std::vector<r::Glyph> v;
  for (auto _ : st) {
    // clear() keeps the vector's capacity, so once the first pass has grown it the loop measures
    // copying and not allocation.
    v.clear();
    for (const Line& ln : l.lines())
      for (const GlyphRun& run : l.runs(ln)) {
        // x is the pen. It starts at the run's offset and moves by advances alone, while x_offset
        // and y_offset shift a single glyph. With offset 10 and advances of 7, the glyphs sit at
        // 10, 17 and 24 plus their own offsets.
        float x = run.offset;
        for (const Glyph& g : l.glyphs(run)) {
          v.push_back({g.id, x + g.x_offset, ln.baseline + g.y_offset});
          x += g.advance;
        }
      }
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_copiar_glifos)->Unit(benchmark::kMicrosecond);

// The floor of the scene's run format: the glyph copy above plus, per run,
// the records every glyph run has in the encoding (a GlyphRun, its Patch,
// a colour draw tag with its four words), each filled from a ready one.
void BM_registros_de_runs(benchmark::State& st) {
  const BrushedLayout& l = seiscientos();
  r::Encoding e;
  r::GlyphRun plantilla;
  r::Patch parche;
  parche.kind = r::Patch::Kind::GlyphRun;
  for (auto _ : st) {
    // The records refer to each other by index, so these arrays are emptied together; clearing
    // only some would leave indices that count from the wrong start.
    e.resources.glyphs.clear();
    e.resources.glyph_runs.clear();
    e.resources.patches.clear();
    e.draw_tags.clear();
    e.draw_data.clear();
    for (const Line& ln : l.lines())
      for (const GlyphRun& run : l.runs(ln)) {
        // The reference g stays valid through the body because nothing else is appended to
        // glyph_runs before the next run.
        r::GlyphRun& g = e.resources.glyph_runs.emplace_back(plantilla);
        g.font = run.font;
        g.font_size = run.font_size;
        // The run owns the half-open range from glyphs_start to glyphs_end in the shared glyph
        // array. If the first run has three glyphs it gets 0 to 3, and the second starts at 3.
        g.glyphs_start = uint32_t(e.resources.glyphs.size());
        float x = run.offset;
        for (const Glyph& gl : l.glyphs(run)) {
          e.resources.glyphs.push_back({gl.id, x + gl.x_offset, ln.baseline + gl.y_offset});
          x += gl.advance;
        }
        g.glyphs_end = uint32_t(e.resources.glyphs.size());
        e.resources.patches.push_back(parche);
        // The run was appended above, so its index is the size minus one: 0 for the first.
        e.resources.patches.back().glyph_run = uint32_t(e.resources.glyph_runs.size() - 1);
        const RunBrush& b = l.brush(run);
        e.draw_tags.push_back(r::draw_tag::COLOR);
        // draw_data holds 32-bit words, so each component is stored by its bit pattern: 1.0f
        // becomes 0x3F800000, not the integer 1.
        for (float c : {b.r, b.g, b.b, b.a}) e.draw_data.push_back(std::bit_cast<uint32_t>(c));
      }
    benchmark::DoNotOptimize(e.resources.glyphs.data());
  }
}
BENCHMARK(BM_registros_de_runs)->Unit(benchmark::kMicrosecond);

const std::string PARRAFO =
    "El veredicto de la tanda reúne los hallazgos de cada detector: pruebas que desaparecieron, "
    "ítems públicos quitados mientras quedan llamadas, campos y variantes que aún se usan. "
    "Cada nodo muestra su cono.";

std::vector<TextSpan> spans_del_parrafo() {
  // Gives the byte range of the first occurrence of a word, so "veredicto" is 3 to 12. Accented
  // letters take two bytes in UTF-8, so offsets after "reúne" run ahead of the letter count. The
  // word must occur in PARRAFO, since find's result is used as it comes.
  auto en = [](std::string_view palabra) {
    size_t a = PARRAFO.find(palabra);
    return std::pair<uint64_t, uint64_t>{a, a + palabra.size()};
  };
  auto [a0, b0] = en("veredicto");
  auto [a1, b1] = en("hallazgos");
  auto [a2, b2] = en("quitados");
  auto [a3, b3] = en("cono");
  return {{.start = a0, .end = b0, .weight = 700.0f},
          {.start = a1, .end = b1, .brush = RunBrush{0.8f, 0.2f, 0.2f, 1}},
          {.start = a2, .end = b2, .italic = true},
          {.start = a3, .end = b3, .underline = true}};
}

void BM_layout_spans(benchmark::State& st) {
  // Built before the loop, so the word searches are not timed.
  const auto spans = spans_del_parrafo();
  for (auto _ : st)
    benchmark::DoNotOptimize(
        ts().layout_spans(PARRAFO, 14, {}, 400, 1.2f, false, std::nullopt, false, false, spans, 320.0f, 0));
}
BENCHMARK(BM_layout_spans)->Unit(benchmark::kMicrosecond);

void BM_layout_inner_falta(benchmark::State& st) {
  // Every iteration another maximum width that breaks the same way: a miss.
  uint32_t i = 0;
  // Widths go from 320 to just under 321 in steps of 1/4096, then repeat. Floats near 320 are
  // 1/32768 apart, so every step is exact and gives a distinct width; a step much finer than that
  // spacing would round neighbours to the same value.
  for (auto _ : st)
    benchmark::DoNotOptimize(ts().layout_inner(PARRAFO, 14, 320.0f + float(i++ % 4096) * (1.0f / 4096), 0, 1.2f,
                                               false, std::nullopt, 400, false, false, 0, 0, false, "", "", 100.0f));
}
BENCHMARK(BM_layout_inner_falta)->Unit(benchmark::kMicrosecond);

// The frame: 40 lines of 16 coloured words across the width.
const BrushedLayout& cuadro() {
  static Texto t = texto_en_runs(40, 16);
  static BrushedLayout l = runs_de(t, 13);
  return l;
}
// Shared by both frame benchmarks so that the glyphs land in the same place.
const r::Affine CUADRO_XF = r::Affine::translate(8, 4);
const r::Color FONDO{0.08f, 0.08f, 0.1f, 1};

// Created on first use and then shared, so a run whose filter leaves out the renderer benchmark
// never sets up a device.
const tessuri_hal::Hal& hal() {
  static tessuri_hal::Hal h =
      *tessuri_hal::block_on(tessuri_hal::Hal::new_con_display(tessuri_hal::FakeWindow::create()));
  return h;
}

// The renderer and its target are made once outside the loop; each iteration pays for rebuilding
// the scene and for the render call.
void BM_cuadro_renderer(benchmark::State& st) {
  const BrushedLayout& l = cuadro();
  auto rend = r::Renderer::create(hal());
  auto inter = tessuri_hal::create_intermediate(hal().device, ANCHO, ALTO);
  tessuri_hal::Frame frame;
  frame.intermediate_view = inter.view;
  frame.width = ANCHO;
  frame.height = ALTO;
  r::Scene s;
  size_t glifos = 0;
  for (auto _ : st) {
    s.reset();
    draw_layout_runs_xf(s, l, CUADRO_XF);
    auto ok = rend->render(hal(), s, frame, FONDO);
    benchmark::DoNotOptimize(ok);
    glifos = s.encoding().resources.glyphs.size();
  }
  st.counters["glifos"] = double(glifos);
}
BENCHMARK(BM_cuadro_renderer)->Unit(benchmark::kMillisecond);

// Draws the layout of BM_cuadro_renderer with direct Cairo calls. Surface, faces and font options
// are prepared outside the loop, while the context, background and glyph arrays are made anew for
// each frame.
void BM_cuadro_cairo(benchmark::State& st) {
  const BrushedLayout& l = cuadro();
  cairo_surface_t* sup = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ANCHO, ALTO);
  FT_Library lib;
  FT_Init_FreeType(&lib);
  // One face per font of the layout, made once.
  std::map<const uint8_t*, std::pair<FT_Face, cairo_font_face_t*>> caras;
  for (const Line& ln : l.lines())
    for (const GlyphRun& run : l.runs(ln))
      if (!caras.contains(run.font.data().data())) {
        FT_Face f;
        // FreeType reads the font from this memory without copying it, so the bytes must outlive
        // the face. The layout is static and lasts longer than this function.
        FT_New_Memory_Face(lib, run.font.data().data(), FT_Long(run.font.size()), FT_Long(run.font_index), &f);
        caras[run.font.data().data()] = {f, cairo_ft_font_face_create_for_ft_face(f, FT_LOAD_COLOR)};
      }
  cairo_font_options_t* o = cairo_font_options_create();
  // Grey antialiasing rules out LCD subpixel colour, and with hinting and metric rounding off the
  // outlines and metrics keep their fractional sizes.
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  // Only the translation of CUADRO_XF is carried over. If it gained a scale or rotation, this
  // matrix would need those terms for the two frames to match.
  cairo_matrix_t m{1, 0, 0, 1, CUADRO_XF.m[4], CUADRO_XF.m[5]};
  std::vector<cairo_glyph_t> gl;
  for (auto _ : st) {
    cairo_t* cr = cairo_create(sup);
    // The surface is kept between iterations, so SOURCE replaces the previous frame outright; OVER
    // is restored below to blend the glyphs onto the background.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, FONDO.r, FONDO.g, FONDO.b, FONDO.a);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_matrix(cr, &m);
    cairo_set_font_options(cr, o);
    for (const Line& ln : l.lines())
      for (const GlyphRun& run : l.runs(ln)) {
        gl.clear();
        float x = run.offset;
        for (const Glyph& g : l.glyphs(run)) {
          gl.push_back({g.id, x + g.x_offset, ln.baseline + g.y_offset});
          x += g.advance;
        }
        // The face was stored under this same key by the loop over these runs above. A show_glyphs
        // call draws with one face, size and source colour, hence one call per run.
        cairo_set_font_face(cr, caras[run.font.data().data()].second);
        cairo_set_font_size(cr, run.font_size);
        const RunBrush& b = l.brush(run);
        cairo_set_source_rgba(cr, b.r, b.g, b.b, b.a);
        cairo_show_glyphs(cr, gl.data(), int(gl.size()));
      }
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels of an image surface are read directly, and it
    // brings any pending drawing into the timed part.
    cairo_surface_flush(sup);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(sup));
  }
  cairo_font_options_destroy(o);
  // Released from dependent to dependency: the Cairo face, the FreeType face it was made from,
  // then the library after the loop.
  for (auto& [k, v] : caras) {
    cairo_font_face_destroy(v.second);
    FT_Done_Face(v.first);
  }
  FT_Done_FreeType(lib);
  cairo_surface_destroy(sup);
}
BENCHMARK(BM_cuadro_cairo)->Unit(benchmark::kMillisecond);

// Collects three layouts in one scene, replays its encoding onto a Cairo surface and saves that. A
// replay error goes to stderr and the surface is written all the same.
void escribir_png(const char* ruta) {
  r::Scene s;
  s.fill(r::Fill::NonZero, r::Affine{}, r::Color{1, 1, 1, 1}, std::nullopt, r::Rect{0, 0, 800, 420});
  auto spans = spans_del_parrafo();
  // Covers "El", at the start of the paragraph, yet is added last, so this list is not sorted by
  // start.
  spans.push_back({.start = 0, .end = 2, .size = 22.0f, .brush = RunBrush{0.1f, 0.4f, 0.8f, 1}});
  // The emoji are appended at the end so the byte ranges computed on PARRAFO still point at the
  // same words.
  const std::string con_emoji = PARRAFO + " \U0001F600 \u2764\uFE0F fin.";
  BrushedLayout a = ts().layout_spans(con_emoji, 16, {0.1f, 0.1f, 0.15f, 1}, 400, 1.3f, false, std::nullopt, false,
                                      false, spans, 360.0f, 0);
  draw_layout_runs(s, a, 20, 20);
  std::vector<TextSpan> tachado{{.start = 4, .end = 9, .brush = RunBrush{0.8f, 0, 0, 1}, .strikethrough = true}};
  BrushedLayout b = ts().layout_spans("Código tachado y subrayado", 18, {0, 0.3f, 0, 1}, 700, 1.2f, false,
                                      "Liberation Mono", true, false, tachado, std::nullopt, 0);
  draw_layout_runs_xf(s, b, r::Affine::translate(430, 60) * r::Affine::rotate(0.3));
  Texto t = texto_en_runs(6, 5);
  BrushedLayout c = runs_de(t, 14);
  // Filled before the text so that the light-coloured words are painted on top of the dark panel.
  s.fill(r::Fill::NonZero, r::Affine{}, FONDO, std::nullopt, r::Rect{400, 200, 790, 410});
  draw_layout_runs(s, c, 410, 210);
  r::cairo::Lienzo lienzo;
  r::cairo::Reproductor rep;
  lienzo.preparar(800, 420, r::Color{1, 1, 1, 1});
  if (auto e = rep.reproducir(s.encoding(), lienzo.superficie()); !e) std::fprintf(stderr, "%s\n", e.error().c_str());
  cairo_surface_write_to_png(lienzo.superficie(), ruta);
}

// Each benchmark's CPU time per iteration (medians when repeated).
struct Registro : benchmark::ConsoleReporter {
  // Keyed by the bare function name, so repetitions of a benchmark gather under one entry.
  std::map<std::string, std::vector<double>> cpu;
  // Keeps plain runs and the median aggregate but not the mean or deviation, which would distort
  // the list. Accumulated time is in seconds whatever unit the table shows, so benchmarks in
  // different units can be divided. The base call still prints the table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& x : runs)
      if (x.iterations > 0 && (x.run_type == Run::RT_Iteration || x.aggregate_name == "median"))
        cpu[x.run_name.function_name].push_back(x.cpu_accumulated_time / double(x.iterations));
    ConsoleReporter::ReportRuns(runs);
  }
  // Sorts a copy and takes the middle value, the upper one when the count is even: 1, 2, 3, 4
  // gives 3. A benchmark that did not run gives 0, which main takes as absent.
  double mediana(const std::string& nombre) {
    auto v = cpu[nombre];
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
};

}  // namespace

// Takes out --png=, which the benchmark library does not know, and hands it the rest, program name
// included. The sample is written during this scan, before any benchmark runs.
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
  // Within main, r is this reporter and hides the namespace alias r.
  Registro r;
  benchmark::RunSpecifiedBenchmarks(&r);
  benchmark::Shutdown();
  // These strings must match the benchmark function names; after a rename the lookup gives 0 and
  // the ratio is silently left out.
  const double runs = r.mediana("BM_draw_layout_runs_xf"), copia = r.mediana("BM_copiar_glifos"),
               registros = r.mediana("BM_registros_de_runs");
  if (runs > 0 && copia > 0) {
    std::printf("draw_layout_runs_xf / copying glyph ids and positions: %.2f x (goal <= 2 x)", runs / copia);
    // Divided by the same copy time as the first ratio, so the two compare directly: 1.80 x
    // against a floor of 1.50 x leaves 0.30 copies' worth of overhead.
    if (registros > 0) std::printf("; the run format's floor %.2f x", registros / copia);
    std::printf("\n");
  }
  if (const double a = r.mediana("BM_cuadro_renderer"), b = r.mediana("BM_cuadro_cairo"); a > 0 && b > 0)
    std::printf("1280x800 text frame / bare Cairo show_glyphs: %.2f x (goal <= 1.3 x)\n", a / b);
}
