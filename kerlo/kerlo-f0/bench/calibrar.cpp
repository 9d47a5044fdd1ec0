// Calibration and corpus measurement beside their floors, in one run:
//
//   kerlo_f0_bench_calibrar [--vueltas N] [tabla|barrido|salida]
//
// 1. `tabla` over a repository of 50 labelled batches beside the 50
//    extractions it cannot avoid (goal: at most 1.1 times).
// 2. `barrido` over 100,000 rows beside 50,000 rows (goal: at most 2.2
//    times, i.e. linear in the rows).
// 3. Reading a 100 MB run table with `leer_salida` beside reading it and
//    cutting it into lines (goal: at most 3 times).
// Each figure is the best of N rounds (3 by default). Naming one part runs
// only that part.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <texto/utf8.hpp>

#include "kerlo_f0/calibrar/barrido.hpp"
#include "kerlo_f0/calibrar/tabla.hpp"
#include "kerlo_f0/campana/registro.hpp"
#include "kerlo_f0/extraer/tanda.hpp"
#include "kerlo_f0/medir/salida.hpp"
#include "kerlo_f0/proceso.hpp"

using namespace kerlo_f0;
namespace fs = std::filesystem;

namespace {

constexpr int TANDAS = 50;

double ms_de(auto&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The best of each of two runs over N rounds, the two taking turns so that
// a change of load on the machine hits both alike.
template <class F, class G>
std::pair<double, double> mejores_ms(int vueltas, F&& f, G&& g) {
  double a = 1e300, b = 1e300;
  for (int i = 0; i < vueltas; ++i) {
    a = std::min(a, ms_de(f));
    b = std::min(b, ms_de(g));
  }
  return {a, b};
}

void escribir(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

std::string git_o_morir(const fs::path& raiz, std::vector<std::string> args) {
  args.insert(args.begin(), {"git", "-C", raiz.string()});
  auto r = proceso::ejecutar(args);
  if (!r || !r->estado.exito()) {
    fmt::print(stderr, "falló {}: {}\n", fmt::join(args, " "),
               r ? texto::con_reemplazo(r->errores) : r.error());
    std::exit(1);
  }
  return texto::con_reemplazo(r->salida);
}

void entorno_hermetico(const fs::path& base) {
  ::setenv("HOME", base.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (base / ".config").c_str(), 1);
  ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  ::setenv("GIT_AUTHOR_NAME", "Banco", 1);
  ::setenv("GIT_AUTHOR_EMAIL", "banco@example.com", 1);
  ::setenv("GIT_COMMITTER_NAME", "Banco", 1);
  ::setenv("GIT_COMMITTER_EMAIL", "banco@example.com", 1);
}

// A workspace where crate b calls 50 public functions of crate a; batch i
// removes function i, so each batch raises one DT-2a finding. Every finding
// is labelled in the campaign register, alternately true and false.
std::vector<std::string> repo_etiquetado(const fs::path& raiz) {
  git_o_morir(raiz, {"init", "-q", "-b", "main"});
  escribir(raiz / "Cargo.toml", "[workspace]\nmembers = [\"crates/a\", \"crates/b\"]\n");
  escribir(raiz / "crates/a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
  escribir(raiz / "crates/b/Cargo.toml",
           "[package]\nname = \"b\"\nversion = \"0.1.0\"\n\n[dependencies]\na = { path = \"../a\" }\n");
  auto lib = [](int desde) {
    std::string s;
    for (int i = desde; i < TANDAS; ++i) s += fmt::format("pub fn f{}(x: u8) -> u8 {{\n    x\n}}\n\n", i);
    return s;
  };
  std::string main_b = "fn main() {\n";
  for (int i = 0; i < TANDAS; ++i) main_b += fmt::format("    a::f{}(1);\n", i);
  main_b += "}\n";
  escribir(raiz / "crates/a/src/lib.rs", lib(0));
  escribir(raiz / "crates/b/src/main.rs", main_b);
  git_o_morir(raiz, {"add", "-A"});
  git_o_morir(raiz, {"commit", "-q", "-m", "base"});
  std::vector<std::string> shas;
  campana::MapaCampana filas;
  for (int i = 0; i < TANDAS; ++i) {
    escribir(raiz / "crates/a/src/lib.rs", lib(i + 1));
    git_o_morir(raiz, {"commit", "-q", "-am", fmt::format("quita f{}", i)});
    std::string sha = git_o_morir(raiz, {"rev-parse", "HEAD"});
    sha.pop_back();
    campana::FilaCampana f{sha, Detector::DT2a, "Aviso", fmt::format("crates/a/src/lib.rs::f{}", i),
                           "e", i % 2 ? "falso" : "verdadero", ""};
    filas[campana::clave(f)] = f;
    shas.push_back(sha);
  }
  if (auto w = campana::escribir_campana(campana::ruta(campana::Registro::Campana, raiz), filas); !w) {
    fmt::print(stderr, "{}\n", w.error());
    std::exit(1);
  }
  return shas;
}

std::vector<calibrar::Rasgos> filas_al_azar(size_t n) {
  std::mt19937_64 azar(39);
  std::vector<calibrar::Rasgos> out(n);
  for (auto& r : out) {
    r.verdadero = azar() % 10 != 0;
    r.citas = azar() % 30;
    r.archivos = azar() % 8;
    if (azar() % 3) r.df = azar() % 25;
  }
  return out;
}

// About 100 MB of run table: per batch a T line, three D lines, two H lines
// with escaped evidence and implicated names, a C line now and then.
std::string tabla_de_corrida(size_t bytes) {
  std::string s;
  s.reserve(bytes + 4096);
  for (uint64_t i = 0; s.size() < bytes; ++i) {
    const std::string sha = fmt::format("{:040x}", i * 0x9e3779b97f4a7c15ull);
    s += fmt::format("T\t{}\t{}\t{}\t{}\n", sha, 100 + i % 900, i % 7, i % 2);
    for (const char* d : {"DT-1", "DT-2a", "DT-2b"}) s += fmt::format("D\t{}\t{}\t{}\n", sha, d, i % 50);
    for (int h = 0; h < 2; ++h)
      s += fmt::format(
          "H\t{}\tDT-2a\tAviso\tcrates/nucleo/src/n{}.rs::funcion_{}\t    let y = nucleo::funcion_{}(x);\\n"
          "(atenuado: el autor re-toca su símbolo)\\n(el nombre «funcion_{}» se declara en 3 archivos)\t"
          "crates/app{}/src/main.rs;crates/app{}/src/lib.rs\t{}\n",
          sha, i % 40, h, h, h, i % 50, (i + 1) % 50, h + 1);
    if (i % 100 == 0) s += "C\t400\t1\t2\n";
  }
  return s;
}

std::string leer(const fs::path& p) {
  std::string s(fs::file_size(p), '\0');
  std::ifstream(p, std::ios::binary).read(s.data(), static_cast<std::streamsize>(s.size()));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int vueltas = 3;
  std::string solo;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--vueltas" && i + 1 < argc)
      vueltas = std::atoi(argv[++i]);
    else
      solo = argv[i];
  }
  auto corre = [&](std::string_view parte) { return solo.empty() || solo == parte; };

  std::string plantilla = (fs::temp_directory_path() / "kerlo-banco-calibrar-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) return 1;
  const fs::path base = plantilla;
  entorno_hermetico(base);

  // 1. tabla beside its extractions.
  if (corre("tabla")) {
  const fs::path raiz = base / "ws";
  fs::create_directories(raiz);
  const auto shas = repo_etiquetado(raiz);
  const extraer::git::GitCliente git{raiz.string()};
  size_t filas = 0;
  const auto [ms_tabla, ms_extraer] = mejores_ms(
      vueltas,
      [&] {
        auto t = calibrar::tabla(git);
        if (!t) std::exit(1);
        filas = t->rasgos.size();
      },
      [&] {
        for (const auto& sha : shas)
          if (!extraer::extraer_tanda(git, sha)) std::exit(1);
      });
  fmt::print("tabla: {} filas de {} tandas en {:.1f} ms; {} extracciones {:.1f} ms; razón {:.3f} (meta ≤ 1.1)\n",
             filas, shas.size(), ms_tabla, shas.size(), ms_extraer, ms_tabla / ms_extraer);

  }

  // 2. barrido, linear in the rows.
  if (corre("barrido")) {
  const auto cien_mil = filas_al_azar(100000);
  const auto cincuenta_mil = filas_al_azar(50000);
  const auto [ms_100k, ms_50k] = mejores_ms(
      vueltas, [&] { (void)calibrar::barrido(cien_mil, 0.1); },
      [&] { (void)calibrar::barrido(cincuenta_mil, 0.1); });
  fmt::print("barrido: 100000 filas {:.1f} ms; 50000 filas {:.1f} ms; razón {:.3f} (meta ≤ 2.2)\n", ms_100k,
             ms_50k, ms_100k / ms_50k);

  }

  // 3. leer_salida beside a read and a cut into lines.
  if (corre("salida")) {
  const fs::path corrida = base / "f0_salida.tsv";
  {
    const std::string t = tabla_de_corrida(100u << 20);
    std::ofstream(corrida, std::ios::binary) << t;
  }
  size_t lineas = 0, hallazgos = 0;
  double ms_solo = 1e300, ms_corte = 1e300;
  const auto [ms_salida, ms_crudo] = mejores_ms(
      vueltas,
      [&] {
        std::string t = leer(corrida);
        const auto t0 = std::chrono::steady_clock::now();
        const auto s = medir::leer_salida(std::move(t));
        ms_solo = std::min(
            ms_solo, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        hallazgos = s.hallazgos.size();
      },
      [&] {
        const std::string t = leer(corrida);
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::string_view> l;
        size_t ini = 0;
        while (ini < t.size()) {
          size_t fin = t.find('\n', ini);
          if (fin == std::string::npos) fin = t.size();
          l.emplace_back(t.data() + ini, fin - ini);
          ini = fin + 1;
        }
        lineas = l.size();
        ms_corte = std::min(
            ms_corte, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      });
  fmt::print("leer_salida: {} MB, {} líneas, {} hallazgos: lectura y análisis {:.1f} ms (el análisis solo {:.1f} ms); "
             "lectura y corte {:.1f} ms (el corte solo {:.1f} ms); razón {:.3f} (meta ≤ 3)\n",
             fs::file_size(corrida) >> 20, lineas, hallazgos, ms_salida, ms_solo, ms_crudo, ms_corte,
             ms_salida / ms_crudo);

  }

  fs::remove_all(base);
  return 0;
}
