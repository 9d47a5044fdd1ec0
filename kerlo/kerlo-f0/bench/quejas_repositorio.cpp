// The verdict of a repository whose objects/info/alternates holds many
// stale lines, each naming a folder gone since: every git command the
// verdict runs complains of each line, and the verdict goes on with one
// notice per kind of complaint.
//
//   kerlo_f0_bench_quejas_repositorio [--vueltas N]
//
// The verdict tool (kerlo_f0_bench_veredicto, beside this program) judges
// HEAD of a small workspace (a core crate whose change removes a function
// another crate calls) with 4,000 and with 40,000 such lines, in the same
// run. Each round prints the tool's wall time at both sizes and the lines
// it wrote on standard error; the last lines give the medians, their
// ratio, and git grep's own time at both sizes (what git spends on the
// lines, the same in every command). The larger must stay within
// 30 × + 0.5 s of the smaller, both must give the finding, and the tool's
// standard error must not grow with the lines (a notice per kind): the
// exit code is 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "espacios.hpp"
#include "kerlo_f0/proceso.hpp"
#include "piso.hpp"

using namespace kerlo_f0;
namespace fs = std::filesystem;

namespace {

constexpr size_t POCAS = 4000, MUCHAS = 40000;

// `n` lines of alternates, each a folder that does not exist.
void escribir_alternas(const banco::Espacio& e, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (e.base / fmt::format("ya-no-esta{}/objects", i)).string() + "\n";
  banco::escribir(e.raiz / ".git/objects/info/alternates", s);
}

struct Vuelta {
  double ms = 0;
  size_t lineas_de_error = 0;
  bool con_hallazgo = false;
};

Vuelta juzgar(const fs::path& herramienta, const fs::path& raiz) {
  proceso::Opciones o;
  o.directorio = raiz;
  o.limite = std::chrono::minutes(10);
  const auto t = banco::Reloj::now();
  auto r = proceso::ejecutar({herramienta.string(), "HEAD"}, o);
  Vuelta v{banco::ms_desde(t)};
  if (!r) {
    fmt::print(stderr, "{}\n", r.error());
    return v;
  }
  const std::string salida(r->salida.begin(), r->salida.end());
  for (uint8_t c : r->errores) v.lineas_de_error += c == '\n';
  v.con_hallazgo = r->estado.exito() &&
                   salida.find("hallazgo DT-2a Info crates/nucleo/src/lib.rs::quitada") != std::string::npos;
  if (!v.con_hallazgo) fmt::print(stderr, "sin el hallazgo:\n{}", salida);
  return v;
}

double grep_ms(const fs::path& raiz) {
  const auto t = banco::Reloj::now();
  auto r = proceso::ejecutar({"git", "-C", raiz.string(), "grep", "-F", "-e", "quitada", "HEAD^"});
  if (!r) fmt::print(stderr, "git: {}\n", r.error());
  return banco::ms_desde(t);
}

}  // namespace

int main(int argc, char** argv) {
  int vueltas = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--vueltas" && i + 1 < argc) {
      vueltas = std::atoi(argv[++i]);
    } else {
      fmt::print(stderr, "uso: kerlo_f0_bench_quejas_repositorio [--vueltas N]\n");
      return 2;
    }
  }
  const fs::path herramienta = fs::canonical("/proc/self/exe").parent_path() / "kerlo_f0_bench_veredicto";
  const banco::Espacio e = banco::crear_espacio_con(banco::pequeno, banco::quitar_quitada, "quita quitada");

  std::vector<double> pocas, muchas, razones;
  bool bien = true, legible = true;
  for (int v = 0; v < vueltas; ++v) {
    escribir_alternas(e, POCAS);
    const Vuelta p = juzgar(herramienta, e.raiz);
    escribir_alternas(e, MUCHAS);
    const Vuelta m = juzgar(herramienta, e.raiz);
    pocas.push_back(p.ms);
    muchas.push_back(m.ms);
    razones.push_back(m.ms / p.ms);
    bien = bien && p.con_hallazgo && m.con_hallazgo;
    legible = legible && m.lineas_de_error == p.lineas_de_error;
    fmt::print("vuelta {}: {} líneas {:.0f} ms ({} de error) · {} líneas {:.0f} ms ({} de error) · razón {:.2f}\n", v,
               POCAS, p.ms, p.lineas_de_error, MUCHAS, m.ms, m.lineas_de_error, razones.back());
  }
  escribir_alternas(e, POCAS);
  const double grep_pocas = grep_ms(e.raiz);
  escribir_alternas(e, MUCHAS);
  const double grep_muchas = grep_ms(e.raiz);
  banco::borrar_espacio(e);

  const double mp = banco::mediana(pocas), mm = banco::mediana(muchas);
  const bool dentro = mm <= 30 * mp + 500;
  fmt::print("medianas: {} líneas {:.0f} ms · {} líneas {:.0f} ms · razón {:.2f} · tope 30 × + 0,5 s = {:.0f} ms: {}\n",
             POCAS, mp, MUCHAS, mm, banco::mediana(razones), 30 * mp + 500, dentro ? "dentro" : "FUERA");
  fmt::print("git grep solo: {} líneas {:.0f} ms · {} líneas {:.0f} ms\n", POCAS, grep_pocas, MUCHAS, grep_muchas);
  fmt::print("hallazgo en todas las vueltas: {} · las mismas líneas de error con {} que con {}: {}\n",
             bien ? "sí" : "NO", MUCHAS, POCAS, legible ? "sí" : "NO");
  return dentro && bien && legible ? 0 : 1;
}
