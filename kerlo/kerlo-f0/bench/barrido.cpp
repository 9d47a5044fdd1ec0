// The validity sweep as the batch tool runs it, beside what it cannot avoid.
//
//   kerlo_f0_bench_barrido [--crates N] [--vueltas N]
//
// The generated workspace of the verdict benchmark, then 40 commits over its
// core crate: each removes a public function, reshapes one or drops a field
// that the other crates use, and every fourth one brings back the function
// removed three commits before (so some findings no longer hold at HEAD).
//
// Two ratios per round:
// - the sweep (the verdict of each of the 40 revisions, `barrido_de` of
//   their findings, `unicos`, `decidir`) over the 40 verdicts alone, in the
//   same run (goal: at most 1.15);
// - `decidir` over its git floor: one "git grep" at HEAD of the same names
//   and one "git cat-file --batch" of the same files, all requests written
//   at once (goal: at most 1.3).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "generador.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"
#include "kerlo_f0/extraer/vigencia.hpp"
#include "kerlo_f0/proceso.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using namespace banco;
using Reloj = std::chrono::steady_clock;

namespace {

double ms_desde(Reloj::time_point t) { return std::chrono::duration<double, std::milli>(Reloj::now() - t).count(); }

void reemplazar(std::string& s, const std::string& de, const std::string& a) {
  const size_t p = s.find(de);
  if (p == std::string::npos) {
    fmt::print(stderr, "no está: {}\n", de);
    std::exit(1);
  }
  s.replace(p, de.size(), a);
}

std::string funcion(int j, int k) {
  return fmt::format("pub fn n{}_{}(x: u32) -> u32 {{\n    let y = x.wrapping_mul({});\n    y ^ (y >> 3)\n}}\n\n", j, k,
                     k + 3);
}

// Commit k changes core file n{k}.rs.
void historia(const fs::path& raiz, std::vector<std::string>& revs, const git::GitCliente& git) {
  for (int k = 0; k < 40; ++k) {
    const fs::path p = raiz / "crates/nucleo/src" / fmt::format("n{}.rs", k);
    std::string s = leer(p);
    switch (k % 4) {
      case 0: reemplazar(s, funcion(k, 0), ""); break;
      case 1: reemplazar(s, fmt::format("pub fn n{}_1(x: u32)", k), fmt::format("pub fn n{}_1(x: u64)", k)); break;
      case 2: reemplazar(s, "    pub b: u32,\n", ""); break;
      case 3: {
        reemplazar(s, funcion(k, 0), "");
        const fs::path q = raiz / "crates/nucleo/src" / fmt::format("n{}.rs", k - 3);
        escribir(q, leer(q) + funcion(k - 3, 0));
        break;
      }
    }
    escribir(p, s);
    git_o_morir(raiz, {"commit", "-q", "-a", "-m", fmt::format("núcleo, paso {}", k)});
    revs.push_back(*git.resolve("HEAD"));
  }
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int crates = 50, vueltas = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--crates") crates = std::atoi(argv[i + 1]);
    if (a == "--vueltas") vueltas = std::atoi(argv[i + 1]);
  }
  std::string plantilla = (fs::temp_directory_path() / "kerlo-banco-barrido-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) return 1;
  const fs::path base = plantilla;
  const fs::path raiz = base / "ws";
  entorno_hermetico(base);
  fs::create_directories(raiz);
  git_o_morir(raiz, {"init", "-q", "-b", "main"});
  generar(raiz, crates);
  git_o_morir(raiz, {"add", "-A"});
  git_o_morir(raiz, {"commit", "-q", "-m", "base"});
  git::GitCliente git{raiz.string()};
  std::vector<std::string> revs;
  historia(raiz, revs, git);

  std::vector<double> r_barrido, r_decidir;
  for (int v = 0; v < vueltas; ++v) {
    // The verdicts alone.
    auto t = Reloj::now();
    size_t hallazgos = 0;
    for (const auto& rev : revs) {
      auto j = veredicto::veredicto_de_tanda(git, rev);
      if (!j) {
        fmt::print(stderr, "{}\n", j.error());
        return 1;
      }
      hallazgos += j->first.hallazgos.size();
    }
    const double m_veredictos = ms_desde(t);

    // The sweep as the tool runs it.
    t = Reloj::now();
    std::vector<vigencia::HallazgoBarrido> todos;
    for (const auto& rev : revs) {
      auto j = veredicto::veredicto_de_tanda(git, rev);
      if (!j) return 1;
      for (const auto& h : j->first.hallazgos) todos.push_back(vigencia::barrido_de(rev, h));
    }
    const auto unicos = vigencia::unicos(todos);
    const auto t_decidir = Reloj::now();
    const auto veredictos = vigencia::decidir(git, unicos);
    const double m_decidir = ms_desde(t_decidir);
    const double m_barrido = ms_desde(t);
    const std::string linea = vigencia::sugerencia_barrido(veredictos, todos.size(), 7);

    // decidir's floor: the same search and the same texts, straight from git.
    std::vector<std::string> grep = {"git", "-C", git.raiz_repo, "grep", "--no-color", "-F", "-n"};
    std::string lote;
    std::vector<std::string> vistos;
    auto pedir = [&](const std::string& r) {
      if (std::find(vistos.begin(), vistos.end(), r) != vistos.end()) return;
      vistos.push_back(r);
      lote += "HEAD:" + r + "\n";
    };
    size_t nombres = 0;
    for (const auto& h : unicos) {
      const auto n = vigencia::nombre_de(h.unidad);
      if ((h.detector == "DT-2a" || h.detector == "DT-2b") && n && !n->empty()) {
        grep.insert(grep.end(), {"-e", std::string(*n)});
        ++nombres;
      }
      pedir(h.unidad.substr(0, h.unidad.find("::")));
      if (h.detector == "DT-2b")
        for (const auto& i : h.implicados) pedir(i);
    }
    grep.push_back("HEAD");
    const auto t_piso = Reloj::now();
    (void)proceso::ejecutar(grep);
    proceso::Opciones o;
    o.entrada = lote;
    (void)proceso::ejecutar({"git", "-C", git.raiz_repo, "cat-file", "--batch"}, o);
    const double m_piso = ms_desde(t_piso);

    size_t vigentes = 0;
    for (const auto& x : veredictos) vigentes += x.vigente;
    r_barrido.push_back(m_barrido / m_veredictos);
    r_decidir.push_back(m_decidir / m_piso);
    fmt::print(
        "vuelta {}: 40 veredictos {:.0f} ms · barrido {:.0f} ms (decidir {:.1f} ms) · razón {:.3f} · decidir {:.1f} ms "
        "sobre piso {:.1f} ms ({} nombres, {} textos) · razón {:.2f} · {} hallazgos, {} únicos, {} vigentes · {}\n",
        v + 1, m_veredictos, m_barrido, m_decidir, m_barrido / m_veredictos, m_decidir, m_piso, nombres, vistos.size(),
        m_decidir / m_piso, hallazgos, unicos.size(), vigentes, linea);
    std::fflush(stdout);
  }
  fmt::print("mediana: barrido/veredictos {:.3f} (meta ≤ 1.15) · decidir/piso {:.2f} (meta ≤ 1.3)\n", mediana(r_barrido),
             mediana(r_decidir));
  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
