// Rust reading throughput over a tree of real Rust sources.
//
//   kerlo_f0_bench_lectura_rust DIR [--rechazados=FILE] [--generados=DIR] [benchmark flags]
//
// Every *.rs file under DIR (Debian's librust-*-dev packages put crate
// sources under /usr/share/cargo/registry) is loaded into memory; the reader
// then runs serially (per core) and with 1, 2, 4 and 8 workers, for forms,
// uses, and both from one parse. The share of files the reader rejects is
// printed first; --rechazados writes their paths, one a line, so they can be
// checked against another parser. The workers take the files one at a
// time; the "mezcla" runs read the same files in a fixed shuffled order, so
// that the worker scaling shows apart from where the big files of the sorted
// tree fall. The "parse" runs are the bare tree-sitter parse of the same
// texts, the floor the reader's own work is measured against.
//
// The "raras" runs read a generated file that uses, all through, valid Rust
// the grammar cannot read on its own (macros named like a primitive type,
// attributes on expressions and parameters, tuple fields named by index in a
// pattern, a `dyn` type whose first bound is a lifetime, `macro_rules !`,
// empty and trailing bounds, a negative const argument, a turbofish in a
// type and in a struct pattern, a trailing comma in a closure's parameters,
// a binding named like a primitive type, a destructuring assignment with a
// rest, `Fn::(…)`, a `macro` item and const-trait syntax),
// beside the same file with those spots rewritten into Rust the grammar reads
// ("reescritas", same length), whose bare parse is the floor of both; and
// the rewritten file with one such spot at its top ("una_rara"), the common
// case of a real file.
// --generados writes both files there (raras.rs, reescritas.rs), for
// another parser to check.
//
// The "profundo" runs read a type nested N deep with a turbofish at every
// level (`V::<V::<…u8…>>`), against the bare parse of the same text with
// the `::` blanked.
#include <benchmark/benchmark.h>
#include <tree_sitter/api.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extraer/sintaxis/corredor.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"

extern "C" const TSLanguage* tree_sitter_rust();

namespace {

namespace fs = std::filesystem;
namespace sx = kerlo_f0::extraer::sintaxis;
using kerlo_f0::BlobAntesDespues;

std::vector<BlobAntesDespues> g_blobs;
std::vector<BlobAntesDespues> g_mezcla;
uint64_t g_bytes = 0;

// The generated file, with the shapes or with them rewritten: each pair is
// (as written, rewritten), of equal length.
std::string generado(bool reescrito) {
  struct Par {
    const char* raro;
    const char* leible;
  };
  static constexpr Par pares[] = {
      {"&(dyn 'db + Rasgo)", "&(dyn Rasgo + 'db)"},
      {"str!(\"x\")", "stx!(\"x\")"},
      {"str![[r#\"hola {}\"#]]", "stx![[r#\"hola {}\"#]]"},
      {"u8!(1)", "ux!(1)"},
      {"bool! { a b }", "boox! { a b }"},
      {"(A, #[cfg(feature = \"x\")] B::default())", "(A,                       B::default())"},
      {"#[allow(unused)] f()", "                 f()"},
      {"E::V { 0: a, 1: b, .. }", "E::V { x: a, y: b, .. }"},
      {"macro_rules ! m", " macro_rules! m"},
      {"(#[files(\"a\")] #[exclude(\"b\")] p: PathBuf)", "(                              p: PathBuf)"},
      {"<T:, U: Copy +>", "<T , U: Copy  >"},
      {"S<-1>", "S<_1>"},
      {"Vec::<u8>", "Vec  <u8>"},
      {"let S::<u8> { a } = s;", "let S       { a } = s;"},
      {"|x: u8, y: u8,| x + y", "|x: u8, y: u8 | x + y"},
      {"char @ ('(' | ')')", "cha_ @ ('(' | ')')"},
      {"S { a, .. } = s;", "S { a,    } = s;"},
      {"Box<dyn Fn::(i32) -> ()>", "Box<dyn Fn  (i32) -> ()>"},
      {"pub macro m($i:item) {}", "                       "},
      {"pub const trait N: [const] Clone { type A: const Copy; } impl<T: ~const Fn()> const N for W<T> {}",
       "pub       trait N:         Clone { type A:       Copy; } impl<T:        Fn()>       N for W<T> {}"},
  };
  for (const Par& p : pares) {
    if (std::string_view(p.raro).size() != std::string_view(p.leible).size()) {
      std::fprintf(stderr, "par de largos distintos: %s\n", p.raro);
      std::abort();
    }
  }
  auto lado = [&](std::size_t k) { return reescrito ? pares[k].leible : pares[k].raro; };
  std::string out;
  for (int i = 0; i < 4000; ++i) {
    out += fmt::format(
        "pub fn uso_{0}(p: {1}, e: E) -> u8 {{\n"
        "    let s = {2};\n"
        "    verificar({3});\n"
        "    let y = {4};\n"
        "    {5}\n"
        "    app.add_plugins({6});\n"
        "    let v = {7};\n"
        "    match e {{ {8} => {{}} _ => {{}} }}\n"
        "    {9}_{0} {{ () => {{}} }}\n"
        "    let f = {15};\n"
        "    match c {{ {16} => {{}} _ => {{}} }}\n"
        "    {17}\n"
        "    let g: {18} = h;\n"
        "    y\n"
        "}}\n\n"
        "{19}\n\n{20}\n\n"
        "pub fn parametros_{0}{10} -> usize {{\n    p.len() + {0}\n}}\n\n"
        "impl Tipo{0} {{\n    pub fn metodo(&self) -> u8 {{\n        let v = {7};\n        {4}\n    }}\n}}\n\n"
        "pub fn tipos_{0}{11}(x: T) -> {12} {{\n    let w = y as {13};\n    {14}\n    w\n}}\n\n",
        i, lado(0), lado(1), lado(2), lado(3), lado(4), lado(5), lado(6), lado(7), lado(8), lado(9), lado(10),
        lado(11), lado(12), lado(13), lado(14), lado(15), lado(16), lado(17), lado(18), lado(19));
  }
  return out;
}

// A type nested `n` deep with a turbofish at every level, or with the `::`
// blanked.
std::string profundo(std::size_t n, bool reescrito) {
  std::string out = "pub fn f() {\n    let x: ";
  for (std::size_t k = 0; k < n; ++k) out += reescrito ? "V  <" : "V::<";
  out += "u8";
  out.append(n, '>');
  out += " = g();\n}\n";
  return out;
}

constexpr std::size_t PROFUNDIDADES[] = {16000, 32000, 64000};
// Per depth: the text with its turbofishes, and with them blanked.
std::vector<BlobAntesDespues> g_profundos[std::size(PROFUNDIDADES)][2];

std::vector<BlobAntesDespues> g_raras;
std::vector<BlobAntesDespues> g_reescritas;
std::vector<BlobAntesDespues> g_una_rara;

void cargar(const fs::path& dir) {
  std::vector<fs::path> rutas;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec) && it->path().extension() == ".rs") rutas.push_back(it->path());
  }
  std::sort(rutas.begin(), rutas.end());
  for (const auto& r : rutas) {
    std::ifstream in(r, std::ios::binary);
    std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (texto.size() > sx::LIMITE_BYTES) continue;
    g_bytes += texto.size();
    g_blobs.push_back({r.string(), std::nullopt, std::move(texto)});
  }
}

// The bare parse's result: how many trees came out.
struct Arboles {
  std::size_t n = 0;
};
void fusionar(Arboles& total, Arboles&& parte) { total.n += parte.n; }

Arboles parsear_de(const std::vector<BlobAntesDespues>& blobs, std::size_t d, std::size_t h) {
  thread_local TSParser* p = [] {
    TSParser* nuevo = ts_parser_new();
    ts_parser_set_language(nuevo, tree_sitter_rust());
    return nuevo;
  }();
  Arboles r;
  for (std::size_t i = d; i < h; ++i) {
    const std::string& t = *blobs[i].despues;
    TSTree* a = ts_parser_parse_string(p, nullptr, t.data(), static_cast<uint32_t>(t.size()));
    r.n += a != nullptr;
    ts_tree_delete(a);
  }
  return r;
}

Arboles parsear(std::size_t d, std::size_t h) { return parsear_de(g_blobs, d, h); }

template <class R, class Serie>
void medir(benchmark::State& st, std::size_t hilos, Serie serie) {
  for (auto _ : st) {
    R r = sx::repartir<R>(g_blobs.size(), hilos, serie);
    benchmark::DoNotOptimize(r);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * g_bytes));
  st.counters["hilos"] = static_cast<double>(hilos);
}

// One generated file read serially; "leidos" is how many texts the reader
// read (0 when it rejected the file).
template <class Leer>
void medir_generado(benchmark::State& st, const std::vector<BlobAntesDespues>& blobs, Leer leer) {
  std::size_t leidos = 0;
  for (auto _ : st) {
    leidos = leer(blobs);
    benchmark::DoNotOptimize(leidos);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * blobs[0].despues->size()));
  st.counters["leidos"] = static_cast<double>(leidos);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]).starts_with("-")) {
    std::fprintf(stderr, "uso: %s DIR [--rechazados=ARCHIVO] [--generados=DIR] [opciones de benchmark]\n", argv[0]);
    return 2;
  }
  fs::path dir = argv[1];
  std::string rechazados;
  std::string generados;
  std::vector<char*> resto = {argv[0]};
  for (int i = 2; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.starts_with("--rechazados=")) {
      rechazados = std::string(a.substr(13));
    } else if (a.starts_with("--generados=")) {
      generados = std::string(a.substr(12));
    } else {
      resto.push_back(argv[i]);
    }
  }
  cargar(dir);
  if (g_blobs.empty()) {
    std::fprintf(stderr, "sin archivos .rs en %s\n", dir.c_str());
    return 2;
  }

  auto serie = sx::corrida(g_blobs, 0, g_blobs.size());
  std::vector<std::string> leidos;
  for (const auto& f : serie.despues) leidos.push_back(f.archivo);
  std::sort(leidos.begin(), leidos.end());
  std::vector<std::string> malos;
  for (const auto& b : g_blobs) {
    if (!std::binary_search(leidos.begin(), leidos.end(), b.ruta)) malos.push_back(b.ruta);
  }
  std::printf("archivos: %zu, MB: %.1f, rechazados: %zu (%.2f %%)\n", g_blobs.size(), g_bytes / 1e6, malos.size(),
              100.0 * static_cast<double>(malos.size()) / static_cast<double>(g_blobs.size()));
  if (!rechazados.empty()) {
    std::ofstream out(rechazados);
    for (const auto& m : malos) out << m << '\n';
  }

  g_raras.push_back({"raras.rs", std::nullopt, generado(false)});
  g_reescritas.push_back({"raras.rs", std::nullopt, generado(true)});
  g_una_rara.push_back({"raras.rs", std::nullopt, "fn z() {\n    let s = str![[r#\"x\"#]];\n}\n" + generado(true)});
  if (!generados.empty()) {
    std::ofstream(fs::path(generados) / "raras.rs", std::ios::binary) << *g_raras[0].despues;
    std::ofstream(fs::path(generados) / "reescritas.rs", std::ios::binary) << *g_reescritas[0].despues;
  }
  auto leer_formas = [](const std::vector<BlobAntesDespues>& b) { return sx::corrida(b, 0, 1).despues.size(); };
  auto leer_ambos = [](const std::vector<BlobAntesDespues>& b) {
    return sx::corrida_formas_y_usos(b, 0, 1).formas.despues.size();
  };
  auto solo_parse = [](const std::vector<BlobAntesDespues>& b) { return parsear_de(b, 0, 1).n; };
  benchmark::RegisterBenchmark("generado/parse_reescritas",
                               [=](benchmark::State& st) { medir_generado(st, g_reescritas, solo_parse); })
      ->Unit(benchmark::kMillisecond);
  for (const auto& [nombre, blobs] : {std::pair{"raras", &g_raras}, std::pair{"reescritas", &g_reescritas},
                                      std::pair{"una_rara", &g_una_rara}}) {
    benchmark::RegisterBenchmark(fmt::format("generado/formas_{}", nombre).c_str(),
                                 [=](benchmark::State& st) { medir_generado(st, *blobs, leer_formas); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("generado/formas_y_usos_{}", nombre).c_str(),
                                 [=](benchmark::State& st) { medir_generado(st, *blobs, leer_ambos); })
        ->Unit(benchmark::kMillisecond);
  }

  for (std::size_t k = 0; k < std::size(PROFUNDIDADES); ++k) {
    const std::size_t n = PROFUNDIDADES[k];
    for (int lado = 0; lado < 2; ++lado)
      g_profundos[k][lado].push_back({"profundo.rs", std::nullopt, profundo(n, lado == 1)});
    benchmark::RegisterBenchmark(fmt::format("profundo/parse_reescrito/{}", n).c_str(),
                                 [=](benchmark::State& st) { medir_generado(st, g_profundos[k][1], solo_parse); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("profundo/formas/{}", n).c_str(),
                                 [=](benchmark::State& st) { medir_generado(st, g_profundos[k][0], leer_formas); })
        ->Unit(benchmark::kMillisecond);
  }

  g_mezcla = g_blobs;
  std::mt19937 azar(20240501);
  std::shuffle(g_mezcla.begin(), g_mezcla.end(), azar);

  auto formas = [](std::size_t d, std::size_t h) { return sx::corrida(g_blobs, d, h); };
  auto formas_mezcla = [](std::size_t d, std::size_t h) { return sx::corrida(g_mezcla, d, h); };
  auto usos = [](std::size_t d, std::size_t h) { return sx::corrida_usos(g_blobs, d, h); };
  auto ambos = [](std::size_t d, std::size_t h) { return sx::corrida_formas_y_usos(g_blobs, d, h); };
  for (std::size_t hilos : {1u, 2u, 4u, 8u}) {
    benchmark::RegisterBenchmark(fmt::format("parse/hilos:{}", hilos).c_str(),
                                 [=](benchmark::State& st) { medir<Arboles>(st, hilos, parsear); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("formas/hilos:{}", hilos).c_str(),
                                 [=](benchmark::State& st) { medir<sx::ResultadoFormas>(st, hilos, formas); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("usos/hilos:{}", hilos).c_str(),
                                 [=](benchmark::State& st) { medir<sx::ResultadoUsos>(st, hilos, usos); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("formas_y_usos/hilos:{}", hilos).c_str(),
                                 [=](benchmark::State& st) { medir<sx::ResultadoFormasYUsos>(st, hilos, ambos); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("formas_mezcla/hilos:{}", hilos).c_str(),
                                 [=](benchmark::State& st) { medir<sx::ResultadoFormas>(st, hilos, formas_mezcla); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  int n = static_cast<int>(resto.size());
  benchmark::Initialize(&n, resto.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
