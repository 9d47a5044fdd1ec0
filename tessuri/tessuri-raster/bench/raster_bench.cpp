// A viewer-like 1280×800 frame (300 rounded boxes with borders, 400 cubic
// wires, 600 text runs): replayed through the rasteriser against bare Cairo
// drawing the same shapes and glyphs; the fingerprint against XXH3 over the
// same units laid out contiguously. One run reports all of them.
//
//   tessuri_raster_bench_raster_bench [--png=frame.png] [--benchmark_filter=...]
// With --png the frame is also written as a PNG, to look at.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <xxhash.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>

#include "cairo/lienzo.hpp"
#include "cairo/reproductor.hpp"
#include "copia.hpp"
#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/window.hpp"
#include "tessuri_raster/renderer.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_raster/huella.hpp"

namespace {

using namespace tessuri_raster;

// The literal ranges in `cuadro()` (1180, 740, 1280, 800, 795) are written for this size and don't
// follow these constants, so change both together.
constexpr uint32_t ANCHO = 1280, ALTO = 800;

struct Caja {
  Rect r;
  double radio;
  Color fondo, borde;
};
// `p` holds the start, the two control points and the end, in the order `curve_to` takes them
// after a `move_to`.
struct Cable {
  Point p[4];
  Color color;
};
// Glyph positions are relative to the run's origin (`x`, `y`). `construir` adds the origin as a
// transform, `BM_cairo_directo` by hand.
struct Texto {
  std::vector<Glyph> glifos;
  float x, y;
  Color color;
};

// The frame as plain data, so the scene and the bare Cairo drawing start from the same shapes and
// glyph ids. The font is kept both as raw bytes, for FreeType, and as the `Blob` that
// `draw_glyphs` takes.
struct Cuadro {
  std::vector<uint8_t> fuente_bytes;
  Blob fuente;
  std::vector<Caja> cajas;
  std::vector<Cable> cables;
  std::vector<Texto> textos;
};

// Built on the first call and shared by every benchmark afterwards. The seed is fixed and the
// random numbers are drawn inside braces, which evaluate left to right, so adding or reordering a
// call to `u` changes everything generated after it.
const Cuadro& cuadro() {
  static Cuadro c = [] {
    Cuadro c;
    std::ifstream f("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", std::ios::binary);
    c.fuente_bytes.assign(std::istreambuf_iterator<char>(f), {});
    c.fuente = Blob(c.fuente_bytes);
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    // FreeType reads from this buffer without copying it, so `fuente_bytes` must stay unchanged
    // until `FT_Done_Face`.
    FT_New_Memory_Face(lib, c.fuente_bytes.data(), FT_Long(c.fuente_bytes.size()), 0, &face);
    std::mt19937 rng(7);
    auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    for (int i = 0; i < 300; ++i) {
      // A box can be up to 160 wide and 60 high, so it may run past the right edge (1180 + 160 =
      // 1340) but not past the bottom (740 + 60 = 800).
      double x = u(0, 1180), y = u(0, 740);
      c.cajas.push_back({{x, y, x + u(60, 160), y + u(30, 60)}, 6,
                         Color{float(u(0.1, 0.3)), float(u(0.1, 0.3)), float(u(0.2, 0.4)), 1},
                         Color{0.5f, 0.6f, 0.9f, 1}});
    }
    for (int i = 0; i < 400; ++i) {
      Point a{u(0, 1280), u(0, 800)}, b{u(0, 1280), u(0, 800)};
      // The control points lie 80 px to the right of the start and 80 px to the left of the end,
      // so a wire leaves and arrives horizontally. When `b` is left of `a` it loops back on itself
      // in an S.
      c.cables.push_back({{a, {a.x + 80, a.y}, {b.x - 80, b.y}, b}, Color{0.8f, 0.8f, 0.3f, 0.8f}});
    }
    const char* palabras[] = {"kerlo::cono", "fn veredicto_de_tanda", "src/lib.rs:42", "impacto 3",
                              "struct MountedNode", "pub mod extraer"};
    // The six strings are used in turn, 100 runs each. The 6 in the modulo must match the length
    // of `palabras`.
    for (int i = 0; i < 600; ++i) {
      Texto t;
      t.x = float(u(0, 1200));
      t.y = float(u(12, 795));
      t.color = Color{0.9f, 0.9f, 0.9f, 1};
      float x = 0;
      // Each char is looked up as a character code, which holds because the strings are plain
      // ASCII. The pen starts at 0 for each run, so the third glyph sits at 15.6.
      for (const char* p = palabras[i % 6]; *p; ++p) {
        t.glifos.push_back({FT_Get_Char_Index(face, FT_ULong(*p)), x, 0});
        x += 7.8f;  // Liberation Mono at 13 px
      }
      c.textos.push_back(std::move(t));
    }
    // The face goes before the library that owns it. The glyph ids already stored are plain
    // numbers and outlive both.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return c;
  }();
  return c;
}

// Which parts: 1 boxes, 2 wires, 4 texts.
void construir(Scene& s, int partes = 7) {
  // The reset lets one `Scene` be filled again and again, as `BM_codificar_escena` does.
  const Cuadro& c = cuadro();
  s.reset();
  Stroke borde;
  borde.width = 1;
  // The conditional yields a temporary vector that lives as long as the loop: a copy of the list
  // when the bit is set, an empty one otherwise. That copy is part of the time
  // `BM_codificar_escena` reports.
  for (const Caja& k : (partes & 1) ? c.cajas : std::vector<Caja>{}) {
    RoundedRect rr{k.r, {k.radio, k.radio, k.radio, k.radio}};
    s.fill(Fill::NonZero, Affine{}, k.fondo, std::nullopt, rr);
    // A stroke is centred on its path, so a 1 px border is inset by half its width to stay inside
    // the box: with `x0` = 10 the path runs at 10.5 and covers 10 to 11. The radius shrinks by the
    // same half, from 6 to 5.5.
    RoundedRect dentro{{k.r.x0 + 0.5, k.r.y0 + 0.5, k.r.x1 - 0.5, k.r.y1 - 0.5},
                       {k.radio - 0.5, k.radio - 0.5, k.radio - 0.5, k.radio - 0.5}};
    s.stroke(borde, Affine{}, k.borde, std::nullopt, dentro);
  }
  Stroke cable;
  cable.width = 2;
  for (const Cable& w : (partes & 2) ? c.cables : std::vector<Cable>{}) {
    BezPath p;
    p.move_to(w.p[0]);
    p.curve_to(w.p[1], w.p[2], w.p[3]);
    s.stroke(cable, Affine{}, w.color, std::nullopt, p);
  }
  for (const Texto& t : (partes & 4) ? c.textos : std::vector<Texto>{})
    s.draw_glyphs(c.fuente).font_size(13).transform(Affine::translate(t.x, t.y)).brush(t.color)
        .draw(Fill::NonZero, t.glifos);
}

namespace gpu = tessuri_hal::gpu;

const tessuri_hal::Hal& hal() {
  // Created on first use, so a run filtered to benchmarks that don't call `hal()` never opens a
  // device.
  static tessuri_hal::Hal h =
      *tessuri_hal::block_on(tessuri_hal::Hal::new_con_display(tessuri_hal::FakeWindow::create()));
  return h;
}

gpu::Texture intermedia() { return tessuri_hal::create_intermediate(hal().device, ANCHO, ALTO).texture; }

// Renderer::render of the frame: replay, then the copy into the target.
void BM_render_escena(benchmark::State& st) {
  Scene s;
  construir(s);
  auto r = Renderer::create(hal());
  gpu::Texture t = intermedia();
  tessuri_hal::Frame frame;
  frame.intermediate_view = t.create_view();
  frame.width = ANCHO;
  frame.height = ALTO;
  for (auto _ : st) {
    auto ok = r->render(hal(), s, frame, Color{0, 0, 0, 1});
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_render_escena)->Unit(benchmark::kMillisecond);

// Draws straight from `cuadro()` with no scene in between. The surface, font face and options are
// made once, outside the timing.
void BM_cairo_directo(benchmark::State& st) {
  const Cuadro& c = cuadro();
  cairo_surface_t* sup = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ANCHO, ALTO);
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  FT_New_Memory_Face(lib, c.fuente_bytes.data(), FT_Long(c.fuente_bytes.size()), 0, &face);
  cairo_font_face_t* ff = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_COLOR);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  std::vector<cairo_glyph_t> gl;
  // Four quarter arcs, clockwise on screen from the top right corner. `cairo_arc` joins each to
  // the previous one with a line, and closing the path adds the top edge. The new sub-path keeps a
  // line from being drawn from an earlier current point.
  auto redondeado = [](cairo_t* cr, const Rect& r, double rad) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x1 - rad, r.y0 + rad, rad, -std::numbers::pi / 2, 0);
    cairo_arc(cr, r.x1 - rad, r.y1 - rad, rad, 0, std::numbers::pi / 2);
    cairo_arc(cr, r.x0 + rad, r.y1 - rad, rad, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, r.x0 + rad, r.y0 + rad, rad, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
  };
  for (auto _ : st) {
    cairo_t* cr = cairo_create(sup);
    // SOURCE replaces what the previous iteration left on the surface. OVER is restored afterwards
    // because the wires are translucent (alpha 0.8) and must blend.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (const Caja& k : c.cajas) {
      redondeado(cr, k.r, k.radio);
      cairo_set_source_rgba(cr, k.fondo.r, k.fondo.g, k.fondo.b, k.fondo.a);
      cairo_fill(cr);
      // `cairo_fill` consumes the path, so the border needs its own.
      redondeado(cr, {k.r.x0 + 0.5, k.r.y0 + 0.5, k.r.x1 - 0.5, k.r.y1 - 0.5}, k.radio - 0.5);
      cairo_set_source_rgba(cr, k.borde.r, k.borde.g, k.borde.b, k.borde.a);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const Cable& w : c.cables) {
      cairo_move_to(cr, w.p[0].x, w.p[0].y);
      cairo_curve_to(cr, w.p[1].x, w.p[1].y, w.p[2].x, w.p[2].y, w.p[3].x, w.p[3].y);
      cairo_set_source_rgba(cr, w.color.r, w.color.g, w.color.b, w.color.a);
      cairo_stroke(cr);
    }
    cairo_set_font_face(cr, ff);
    cairo_set_font_size(cr, 13);
    cairo_set_font_options(cr, o);
    for (const Texto& t : c.textos) {
      // Clearing keeps the capacity, so the buffer stops allocating once it has held the longest
      // run.
      gl.clear();
      for (const Glyph& g : t.glifos) gl.push_back({g.id, t.x + g.x, t.y + g.y});
      cairo_set_source_rgba(cr, t.color.r, t.color.g, t.color.b, t.color.a);
      cairo_show_glyphs(cr, gl.data(), int(gl.size()));
    }
    cairo_destroy(cr);
    // Pending drawing must be finished before the pixels are read.
    cairo_surface_flush(sup);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(sup));
  }
  cairo_font_options_destroy(o);
  cairo_font_face_destroy(ff);
  cairo_surface_destroy(sup);
}
BENCHMARK(BM_cairo_directo)->Unit(benchmark::kMillisecond);

// The replay alone of each part of the frame: where the time goes.
void BM_replay_por_parte(benchmark::State& st) {
  Scene s;
  construir(s, int(st.range(0)));
  cairo::Lienzo lienzo;
  cairo::Reproductor rep;
  for (auto _ : st) {
    // The canvas is prepared again for each replay, so its cost is included in every part's time.
    lienzo.preparar(ANCHO, ALTO, Color{0, 0, 0, 1});
    benchmark::DoNotOptimize(rep.reproducir(s.encoding(), lienzo.superficie()));
  }
}
BENCHMARK(BM_replay_por_parte)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The copy of a replayed 1280×800 image into the target, against a memcpy
// of the same 4 MB.
void BM_copia_al_destino(benchmark::State& st) {
  cairo::Lienzo lienzo;
  lienzo.preparar(ANCHO, ALTO, Color{0.1f, 0.2f, 0.3f, 1});
  auto copia = CopiaAlDestino::crear(hal().device);
  gpu::Texture t = intermedia();
  gpu::TextureView v = t.create_view();
  for (auto _ : st) {
    auto ok = copia->copiar(hal(), lienzo, v, ANCHO, ALTO);
    benchmark::DoNotOptimize(ok);
  }
  // 1280 × 800 × 4 = 4,096,000 bytes per iteration, the same count as `BM_memcpy_4mb`, so the two
  // throughputs compare directly.
  st.SetBytesProcessed(int64_t(st.iterations()) * ANCHO * ALTO * 4);
}
BENCHMARK(BM_copia_al_destino)->Unit(benchmark::kMicrosecond);

void BM_memcpy_4mb(benchmark::State& st) {
  std::vector<uint8_t> a(size_t(ANCHO) * ALTO * 4, 7), b(a.size());
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_memcpy_4mb)->Unit(benchmark::kMicrosecond);

void BM_codificar_escena(benchmark::State& st) {
  Scene s;
  for (auto _ : st) {
    construir(s);
    benchmark::DoNotOptimize(s.encoding().path_data.data());
  }
}
BENCHMARK(BM_codificar_escena)->Unit(benchmark::kMicrosecond);

void BM_huella_escena(benchmark::State& st) {
  Scene s;
  construir(s);
  for (auto _ : st) benchmark::DoNotOptimize(huella::huella_escena(s));
}
BENCHMARK(BM_huella_escena)->Unit(benchmark::kMicrosecond);

// The same units as one contiguous array, hashed in one call.
void BM_xxh3_contiguo(benchmark::State& st) {
  Scene s;
  construir(s);
  // Offers the `write_u64` that the `huella` functions call on a hasher, but stores the units
  // instead of hashing them.
  struct Recolector {
    std::vector<uint64_t> u;
    void write_u64(uint64_t v) { u.push_back(v); }
  } r;
  const Encoding& e = s.encoding();
  // The length goes first so that neighbouring lists can't be confused: {1,2},{3} gives 2,1,2,1,3
  // while {1},{2,3} gives 1,1,2,2,3.
  auto lista = [&](const auto& v) {
    r.write_u64(v.size());
    for (auto x : v) r.write_u64(x);
  };
  lista(e.path_tags);
  lista(e.path_data);
  lista(e.draw_tags);
  lista(e.draw_data);
  r.write_u64(e.transforms.size());
  for (const Transform& t : e.transforms) huella::hash_transform(t, r);
  r.write_u64(e.styles.size());
  for (const EncodedStyle& x : e.styles) {
    r.write_u64(x.flags_and_miter_limit);
    r.write_u64(x.line_width);
  }
  huella::hash_resources(e.resources, r);
  for (uint32_t c : {e.n_paths, e.n_path_segments, e.n_clips, e.n_open_clips, e.flags}) r.write_u64(c);
  // The order of the writes above must be the fingerprint's own, and this comparison checks it. On
  // a mismatch the benchmark is marked as failed and the timed loop doesn't iterate.
  if (XXH3_64bits_withSeed(r.u.data(), r.u.size() * 8, tessuri_hash::SEMILLA_FIJA) != *huella::huella_escena(s))
    st.SkipWithError("the contiguous units do not give the fingerprint");
  for (auto _ : st) benchmark::DoNotOptimize(XXH3_64bits_withSeed(r.u.data(), r.u.size() * 8, tessuri_hash::SEMILLA_FIJA));
  st.counters["unidades"] = double(r.u.size());
}
BENCHMARK(BM_xxh3_contiguo)->Unit(benchmark::kMicrosecond);

void escribir_png(const char* ruta) {
  Scene s;
  construir(s);
  // A few of the rarer kinds, so the picture shows them too.
  s.draw_blurred_rounded_rect(Affine{}, Rect{980, 560, 1200, 700}, Color{0, 0, 0, 0.6f}, 12, 8);
  // Drawn after the blurred rectangle and 10 px up and to the left of it, so the blur shows as a
  // shadow at the right and bottom.
  s.fill(Fill::NonZero, Affine{}, Color{0.2f, 0.25f, 0.35f, 1}, std::nullopt,
         RoundedRect{{970, 550, 1190, 690}, {12, 12, 12, 12}});
  // Everything up to `pop_layer` is clipped to the ellipse, centred on the panel, and composited
  // at 0.7.
  s.push_layer({}, 0.7f, Affine{}, Ellipse{{1080, 620}, 90, 50, 0});
  // The first and last stops are the same red, so the sweep closes without a seam.
  s.fill(Fill::NonZero, Affine{},
         Gradient{SweepGradient{{1080, 620}, 0, float(2 * std::numbers::pi)}, Extend::Pad,
                  {{0, Color{1, 0, 0, 1}}, {0.33f, Color{0, 1, 0, 1}}, {0.66f, Color{0, 0, 1, 1}}, {1, Color{1, 0, 0, 1}}}},
         std::nullopt, Rect{970, 550, 1190, 690});
  s.pop_layer();
  cairo::Lienzo lienzo;
  cairo::Reproductor rep;
  lienzo.preparar(ANCHO, ALTO, Color{0, 0, 0, 1});
  // A replay error is only printed; the PNG is written either way.
  if (auto r = rep.reproducir(s.encoding(), lienzo.superficie()); !r) std::fprintf(stderr, "%s\n", r.error().c_str());
  cairo_surface_write_to_png(lienzo.superficie(), ruta);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> resto;
  for (int i = 0; i < argc; ++i) {
    // `--png=` is handled here and kept out of the arguments handed to the benchmark library. The
    // picture is written during this loop, before any benchmark runs. `argv[0]` stays first in
    // `resto`, where `Initialize` expects the program name.
    if (std::strncmp(argv[i], "--png=", 6) == 0) escribir_png(argv[i] + 6);
    else resto.push_back(argv[i]);
  }
  int n = int(resto.size());
  benchmark::Initialize(&n, resto.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
