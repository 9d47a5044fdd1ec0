// Cost of the impact cones against the cost of reading the sources: over a
// generated workspace (50 crates x 40 files around one shared core crate) and
// over the crate sources installed under /usr/share/cargo/registry (Debian's
// librust-*-dev packages), when present.
//
//   kerlo_f0_bench_grafo_conos [--registro DIR] [--semillas N] [--generado 0]
//
// Prints, per workspace: files, bytes, symbols, links and the milliseconds of
// reading (parse of forms and uses), building the graph, the cones and direct
// dependents of every seed, and the mention scan (multi-pattern and plain).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "extraer/cono_interno.hpp"
#include "extraer/universo_interno.hpp"
#include "kerlo_f0/extraer/cono.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"
#include "kerlo_f0/extraer/universo.hpp"
#include "kerlo_f0/grafo.hpp"

namespace fs = std::filesystem;
namespace u = kerlo_f0::extraer::universo;
namespace s = kerlo_f0::extraer::sintaxis;
namespace v = kerlo_f0::extraer::veredicto;
using kerlo_f0::grafo::ClaveSimbolo;
using kerlo_f0::grafo::GrafoSimbolos;

namespace {

using Reloj = std::chrono::steady_clock;

// Gives fractional milliseconds. The clock is steady, so a change of system time during a run
// cannot distort the figure.
double ms_desde(Reloj::time_point t0) {
  return std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
}

void escribir(const fs::path& p, const std::string& texto) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << texto;
}

// 50 crates of 40 files; crate 0 is the core every other crate depends on,
// and every fifth crate also depends on the one before it.
void generar(const fs::path& raiz) {
  constexpr int CRATES = 50, ARCHIVOS = 40, FUNCIONES = 8;
  std::string miembros;
  // The list ends in a trailing comma, which TOML arrays accept.
  for (int c = 0; c < CRATES; ++c) miembros += fmt::format("\"crates/c{:02}\", ", c);
  escribir(raiz / "Cargo.toml", fmt::format("[workspace]\nmembers = [{}]\nresolver = \"2\"\n", miembros));
  for (int c = 0; c < CRATES; ++c) {
    std::string manifiesto = fmt::format("[package]\nname = \"c{:02}\"\nversion = \"0.1.0\"\n\n[dependencies]\n", c);
    if (c > 0) manifiesto += "core = { path = \"../c00\" }\n";
    // Links c05 to c04, c10 to c09 and so on, giving some crates a second dependency besides the
    // core. Crate 0 is also a multiple of five, but has no predecessor.
    if (c > 1 && c % 5 == 0) manifiesto += fmt::format("previo = {{ path = \"../c{:02}\" }}\n", c - 1);
    const fs::path dir = raiz / fmt::format("crates/c{:02}", c);
    escribir(dir / "Cargo.toml", manifiesto);
    for (int a = 0; a < ARCHIVOS; ++a) {
      std::string t;
      t += fmt::format("use std::collections::HashMap;\n\npub struct Estado{0}x{1} {{ pub n: u64, pub nombre: String }}\n\n", c, a);
      t += fmt::format("impl Estado{0}x{1} {{\n    pub fn new() -> Self {{ Self {{ n: 0, nombre: String::with_capacity(0) }} }}\n"
                       "    pub fn avanzar(&mut self, d: u64) {{ self.n += d; }}\n}}\n\n",
                       c, a);
      for (int f = 0; f < FUNCIONES; ++f) {
        // Spreads the calls evenly over the core: 7 and 40 share no factor, so for a fixed f the
        // 40 files of a crate reach 40 different core files. File 10 with f = 4 gives 82 % 40 = 2
        // and calls nucleo_2_4.
        const int objetivo_a = (a * 7 + f * 3) % ARCHIVOS;
        const int objetivo_f = (f + 1) % FUNCIONES;
        std::string cuerpo;
        if (c > 0) cuerpo += fmt::format("    let base = nucleo_{}_{}(x);\n", objetivo_a, f);
        else cuerpo += "    let base = x.wrapping_mul(31);\n";
        // Only the first function of a file builds through `new`: every file
        // declares one, so each such call links to 2000 homonyms.
        if (f == 0) cuerpo += fmt::format("    let mut e = Estado{}x{}::new();\n", c, a);
        else cuerpo += fmt::format("    let mut e = Estado{}x{} {{ n: 0, nombre: String::with_capacity(0) }};\n", c, a);
        cuerpo += "    e.avanzar(base);\n";
        cuerpo += "    let mut m: HashMap<u64, u64> = HashMap::default();\n    m.insert(base, e.n);\n";
        // Function 7 makes no such call, so the functions of a file form a chain from 0 to 7 and
        // not a cycle.
        if (f + 1 < FUNCIONES) cuerpo += fmt::format("    let _ = {}_{}_{}(base);\n", c > 0 ? "f" : "nucleo", a, objetivo_f);
        cuerpo += "    base + m.len() as u64\n";
        // The name leaves out the crate number, so f_3_2 is declared in 49 crates. Only the core's
        // functions have names unique in the workspace.
        t += fmt::format("pub fn {}_{}_{}(x: u64) -> u64 {{\n{}}}\n\n", c > 0 ? "f" : "nucleo", a, f, cuerpo);
      }
      escribir(dir / fmt::format("src/m{:02}.rs", a), t);
    }
  }
}

// Counts first, then times in milliseconds. en_conos and directos are sums over the seeds, so a
// key found in several cones is counted once for each.
struct Medida {
  std::size_t archivos = 0, bytes = 0, simbolos = 0, aristas = 0, semillas = 0, en_conos = 0, directos = 0;
  double leer = 0, grafo = 0, conos = 0, recall_multi = 0, recall_simple = 0, total = 0;
};

// Times the stages one by one and then the whole operation. t0 is restarted before each stage, so
// the bookkeeping in between (byte totals, choice of seeds, list of names) stays out of the
// figures.
Medida medir(const fs::path& raiz, const std::vector<std::string>& crates, std::size_t max_semillas,
             const std::string& prefijo_semillas) {
  Medida m;
  auto t0 = Reloj::now();
  const auto consumidoras = u::crates_consumidoras(raiz, crates);
  const auto archivos = u::archivos_rs_de(raiz, consumidoras);
  std::vector<kerlo_f0::BlobAntesDespues> blobs;
  // There is no earlier version to compare with, so the "before" side is left empty and only the
  // `despues` results are used below.
  for (const auto& a : archivos) blobs.push_back({a, std::nullopt, u::interno::leer_texto(raiz, raiz / a)});
  auto leido = s::extraer_formas_y_usos(blobs);
  m.leer = ms_desde(t0);
  m.archivos = archivos.size();
  std::vector<std::string> textos;
  // A blob without text adds no bytes but still contributes an empty entry, which keeps textos
  // aligned with blobs.
  for (auto& b : blobs) {
    m.bytes += b.despues ? b.despues->size() : 0;
    textos.push_back(b.despues.value_or(""));
  }

  t0 = Reloj::now();
  GrafoSimbolos g = GrafoSimbolos::construir(leido.formas.despues, leido.usos.despues);
  m.grafo = ms_desde(t0);
  std::tie(m.simbolos, m.aristas) = g.conteo();

  // The seeds of one commit: the forms of the first files under the prefix.
  std::vector<ClaveSimbolo> semillas;
  // Takes forms in the order the reader returned them until max_semillas is reached, so m.semillas
  // may be lower than requested, or 0 when no path has the prefix.
  for (const auto& f : leido.formas.despues) {
    if (!f.archivo.starts_with(prefijo_semillas)) continue;
    for (const auto& forma : f.formas) {
      if (semillas.size() < max_semillas) semillas.push_back({f.archivo, forma.nombre});
    }
  }
  m.semillas = semillas.size();

  t0 = Reloj::now();
  for (const auto& sem : semillas) {
    m.en_conos += g.cono_de(sem).size();
    m.directos += g.directos_de(sem).size();
  }
  m.conos = ms_desde(t0);

  // These are views that own no text, so semillas must stay unchanged until both searches have
  // run.
  std::vector<std::string_view> nombres;
  for (const auto& sem : semillas) nombres.push_back(sem.simbolo);
  t0 = Reloj::now();
  auto a = v::interno::menciones_multipatron(nombres, textos);
  m.recall_multi = ms_desde(t0);
  t0 = Reloj::now();
  auto b = v::interno::menciones_directas(nombres, textos);
  m.recall_simple = ms_desde(t0);
  // Both searches get the same names and texts and must agree, otherwise their times are not
  // comparable. A difference is only reported on stderr, and the measurement goes on.
  if (a != b) std::fprintf(stderr, "grafo_conos: las dos búsquedas de menciones difieren\n");

  t0 = Reloj::now();
  // Starts again from the root, the crates and the seeds, not from the graph built above, so
  // m.total is a measurement of its own and not the sum of the other fields. Comparing node counts
  // checks that both routes saw the same graph.
  auto r = v::cono_incremental(raiz, crates, semillas);
  m.total = ms_desde(t0);
  if (r.nodos != m.simbolos) std::fprintf(stderr, "grafo_conos: cono_incremental vio otro grafo\n");
  return m;
}

void imprimir(const char* que, const Medida& m) {
  fmt::print(
      "{}\n  archivos {}  bytes {}  símbolos {}  aristas {}  semillas {}  claves en conos {}  directos {}\n"
      "  leer+parsear {:.1f} ms | grafo {:.1f} ms | conos {:.1f} ms | menciones multipatrón {:.1f} ms, simple {:.1f} ms\n"
      "  cono_incremental entero {:.1f} ms\n",
      que, m.archivos, m.bytes, m.simbolos, m.aristas, m.semillas, m.en_conos, m.directos, m.leer, m.grafo, m.conos,
      m.recall_multi, m.recall_simple, m.total);
}

}  // namespace

// Either workload can be left out: the generated one by option, the installed sources when their
// directory is missing. Neither case is an error; the only explicit failure code is for a
// temporary directory that cannot be created.
int main(int argc, char** argv) {
  fs::path registro = "/usr/share/cargo/registry";
  std::size_t max_semillas = 40;
  bool generado = true;  // "--generado 0" measures the sources alone, to profile them
  // Arguments are read in pairs. Unknown options are skipped together with their value, and a last
  // option without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string op = argv[i];
    if (op == "--registro") registro = argv[i + 1];
    else if (op == "--semillas") max_semillas = std::stoul(argv[i + 1]);
    else if (op == "--generado") generado = std::string_view(argv[i + 1]) != "0";
  }

  if (generado) {
    // mkdtemp replaces the six X in place, so it needs a writable string, and raiz can only be
    // taken from it after the call.
    std::string plantilla = (fs::temp_directory_path() / "grafo-conos-XXXXXX").string();
    if (!::mkdtemp(plantilla.data())) return 1;
    const fs::path raiz = plantilla;
    generar(raiz);
    // Module numbers have two digits, so the prefix ending in "m0" selects m00 to m09, the first
    // ten files of the core.
    imprimir("workspace generado (50 crates x 40 archivos, núcleo compartido; semillas en el núcleo)",
             medir(raiz, {"crates/c00"}, max_semillas, "crates/c00/src/m0"));
    std::error_code ec;
    // With an error_code the removal does not throw, so leftovers in the temporary directory do
    // not stop the second measurement.
    fs::remove_all(raiz, ec);
  }

  if (fs::is_directory(registro)) {
    std::vector<std::string> crates;
    for (const auto& e : fs::directory_iterator(registro)) {
      if (fs::is_regular_file(e.path() / "Cargo.toml")) crates.push_back(e.path().filename().string());
    }
    // Directory iteration has no guaranteed order. Sorting fixes the order handed to medir and
    // decides which crate the next loop settles on.
    std::sort(crates.begin(), crates.end());
    std::string primero;
    // There is no break, so the last match in byte order wins. With no match primero stays empty,
    // every path passes the prefix test in medir, and the seeds come from the first files read.
    for (const auto& c : crates) {
      if (c.starts_with("tokio-1")) primero = c + "/src/";
    }
    // The formatted title is a temporary that lives until imprimir returns, so its c_str() stays
    // valid throughout the call.
    imprimir(fmt::format("fuentes de {} ({} crates; semillas en {})", registro.string(), crates.size(), primero).c_str(),
             medir(registro, crates, max_semillas, primero));
  } else {
    fmt::print("sin {}: se omite la medida sobre fuentes reales\n", registro.string());
  }
  return 0;
}
