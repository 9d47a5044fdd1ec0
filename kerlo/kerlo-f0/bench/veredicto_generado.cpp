// The verdict on a workspace beside its floor, measured in one run.
//
//   kerlo_f0_bench_veredicto_generado [generado|heredado|debian|python|dart|mil|cincomil|datos|grande|datos-grep|py-grande|callers-grandes|callers-anidados|un-crate|clave-honda|imports-grandes] [--vueltas N] [--conservar]
//
// The workspaces are those of espacios.hpp: "generado" (50 generated crates
// around a core crate), "heredado" (the same crates inheriting the core from
// the workspace), "debian" (the same arrangement over Debian's
// packaged Rust crate sources), "python" (Debian's flask sources), "dart"
// (a generated package with barrels), "mil" (a change of 1,000 files,
// each losing a public function another file calls), "cincomil" (the same
// with 5,000 files, beside the verdict of "mil" in the same run), "datos" (a
// one-file change with a 300 MB data file beside it) and "grande" (the same
// change with a 50 MB Rust file beside it). The floor is that of piso.hpp.
// Each round prints the verdict, its floor and their ratio; for "grande" also
// git's own patch of the commit ("git diff-tree -p") and the verdict's
// ratio to it. Each step prints the threads it ran on beside its time. The
// last line gives the medians. --conservar keeps the workspace (both of
// "datos-grep") and prints its path, to profile the verdict alone
// (kerlo_f0_bench_veredicto HEAD in it).
//
// "un-crate" is one crate of 900 files (9.3 MB) whose change alters no form;
// its verdict is measured against the reader's forms and uses of the same
// files (see un_crate).
//
// "datos-grep" is a change that removes 40 public functions of a small core,
// two of them still called, beside an untouched 300 MB text file of short
// lines at the parent; it is measured against the floor of the same change
// without that file, judged in the same run, and the peak memory of the
// verdict tool (kerlo_f0_bench_veredicto, beside this program, with its git
// children) is given for both.
// "imports-grandes" judges a caller file with a use tree 40,000 levels deep
// (exit status, peak memory, the finding), then caller files of 80,000
// import lines of the removed function, in Rust and Python, beside the same
// files importing a function of its name from another module.
// "callers-grandes" removes a function that one caller file calls, in
// Rust, Python and Dart: the verdict with a caller file that goes on with
// 10 MB of other lines after the call, beside the verdict with the small
// caller, judged in the same run; their time ratio, the peak memory of the
// verdict tool for both, and whether both give the same findings.
// "clave-honda" is "generado" with a test fixture's manifest of 100 KB
// whose dotted key has 50,000 parts, judged by the verdict tool in a
// process of its own beside the same workspace without that manifest: the
// exit code of both, their times and ratio, whether the findings are the
// same, and whether the fixture is named among the files left unread.
// "callers-anidados" is the same with a Dart caller file that calls the
// function with type arguments nested 2,000 and 10,000 deep, against the
// same file with that call behind "//" (see callers_anidados).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "kerlo_f0/detectar/detectar.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/tanda.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"
#include "aparte.hpp"
#include "espacios.hpp"
#include "piso.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
namespace fs = std::filesystem;

namespace {

// A verdict beside git's own patch of the same commit, which a change with
// an oversized source cannot cost less than.
struct ContraParche {
  std::vector<double> parches, razones;

  void medir(const git::GitCliente& git, const std::string& sha, double veredicto_ms) {
    const double parche = banco::git_ms(git, {"diff-tree", "-p", "-r", "-M", "--root", sha});
    parches.push_back(parche);
    razones.push_back(veredicto_ms / parche);
    fmt::print("  veredicto {:.0f} ms · git diff-tree -p {:.0f} ms · razón {:.2f}\n", veredicto_ms, parche,
               razones.back());
  }
  void medianas() const {
    if (parches.empty()) return;
    fmt::print("medianas contra git diff-tree -p: {:.0f} ms · razón {:.2f}\n", banco::mediana(parches),
               banco::mediana(razones));
  }
};

// "cincomil" is "mil" five times over: the verdict of "mil" judged in the
// same run, and how many times longer the larger one takes.
void comparar_con_mil(double mediana_cincomil, int vueltas) {
  using namespace banco;
  const Espacio mil = crear_espacio("mil");
  git::GitCliente git{mil.raiz.string()};
  std::vector<double> veredictos;
  for (int v = 0; v < vueltas; ++v) {
    auto j = veredicto::juzgar(git, "HEAD");
    if (!j) {
      fmt::print(stderr, "{}\n", j.error());
      std::exit(1);
    }
    veredictos.push_back(static_cast<double>(j->veredicto.ms));
  }
  const double m = mediana(veredictos);
  fmt::print("mil en la misma corrida: veredicto {:.0f} ms · cincomil/mil {:.2f}\n", m, mediana_cincomil / m);
  borrar_espacio(mil);
}

// "datos-grep": the core's 40 functions q0..q39 and queda, c01 calling q0
// and q1; with `datos`, a 300 MB text file of short lines beside them.
banco::Espacio espacio_datos_grep(bool datos) {
  using namespace banco;
  auto base = [datos](const fs::path& raiz) {
    std::string lib;
    for (int i = 0; i < 40; ++i) lib += fmt::format("pub fn q{}(x: u32) -> u32 {{\n    x + {}\n}}\n\n", i, i);
    escribir(raiz / "crates/nucleo/src/lib.rs", lib + "pub fn queda(x: u32) -> u32 {\n    x\n}\n");
    escribir(raiz / "crates/nucleo/Cargo.toml", "[package]\nname = \"nucleo\"\nversion = \"0.1.0\"\n");
    escribir(raiz / "crates/c01/src/lib.rs", "pub fn f(x: u32) -> u32 {\n    nucleo::q0(nucleo::q1(nucleo::queda(x)))\n}\n");
    escribir(raiz / "crates/c01/Cargo.toml", fmt::format(fmt::runtime(CARGO_CRATE), "c01"));
    escribir(raiz / "Cargo.toml", "[workspace]\nmembers = [\"crates/nucleo\", \"crates/c01\"]\n");
    if (!datos) return;
    // Compressed fast: its lines, not git's time to store them, are the point.
    git_o_morir(raiz, {"config", "core.compression", "1"});
    fs::create_directories(raiz / "datos");
    std::ofstream f(raiz / "datos/registro.txt", std::ios::binary);
    std::string bloque;
    for (uint64_t n = 0, escritos = 0; escritos < 300u * 1000 * 1000; ++n) {
      bloque += fmt::format("registro {:08} q{}\n", n, n % 40);
      if (bloque.size() >= (1u << 20)) {
        f << bloque;
        escritos += bloque.size();
        bloque.clear();
      }
    }
  };
  auto cambio = [](const fs::path& raiz) {
    escribir(raiz / "crates/nucleo/src/lib.rs", "pub fn queda(x: u32) -> u32 {\n    x\n}\n");
  };
  return crear_espacio_con(base, cambio, "quita 40 funciones");
}

// The verdict tool beside this program, run in `dir` on HEAD by a child of
// this process; prints the peak resident memory of the tool, with the git
// processes it waits for, in KB. Run as "--pico-de DIR" by a fresh image of
// this program: a child keeps the peak of the image it was copied from,
// which here may hold the memory of earlier verdicts.
int pico_de(const char* dir) {
  const fs::path herramienta = fs::canonical("/proc/self/exe").parent_path() / "kerlo_f0_bench_veredicto";
  const pid_t pid = ::fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    if (::chdir(dir) != 0) ::_exit(127);
    const int nulo = ::open("/dev/null", O_WRONLY);
    if (nulo >= 0) ::dup2(nulo, STDOUT_FILENO);
    ::execl(herramienta.c_str(), herramienta.c_str(), "HEAD", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int estado = 0;
  rusage uso{};
  if (::wait4(pid, &estado, 0, &uso) != pid || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return 1;
  fmt::print("{}\n", uso.ru_maxrss);
  return 0;
}

// Peak resident memory in MB of the verdict tool judging HEAD in `dir`;
// negative when it could not run.
double pico_mb_de_la_herramienta(const fs::path& dir) {
  auto r = proceso::ejecutar({fs::canonical("/proc/self/exe").string(), "--pico-de", dir.string()});
  if (!r || !r->estado.exito()) return -1;
  return std::strtod(std::string(r->salida.begin(), r->salida.end()).c_str(), nullptr) / 1024.0;
}

// The "datos-grep" rounds: the verdict beside the data file, the verdict
// and the floor without it, and the peak memory of both verdicts.
int datos_grep(int vueltas, bool conservar) {
  using namespace banco;
  const Espacio con = espacio_datos_grep(true);
  const Espacio sin = espacio_datos_grep(false);
  if (conservar) {
    fmt::print("espacio {}\nespacio {}\n", con.raiz.string(), sin.raiz.string());
    return 0;
  }
  git::GitCliente git_con{con.raiz.string()}, git_sin{sin.raiz.string()};
  const std::string sha_sin = *git_sin.resolve("HEAD"), padre_sin = *git_sin.resolve("HEAD^");
  auto ext = extraer_tanda(git_sin, sha_sin);
  if (!ext) {
    fmt::print(stderr, "{}\n", ext.error());
    return 1;
  }
  const Lectura lectura = lo_que_lee(git_sin, sha_sin, padre_sin, *ext);
  fmt::print("modo datos-grep · {} hilos · {} nombres · {} líneas de caller · 300 MB de datos al lado\n",
             hilos_del_piso(), lectura.nombres.size(), lectura.lineas_caller);
  std::vector<double> con_datos, sin_datos, pisos, razones;
  for (int v = 0; v < vueltas; ++v) {
    auto j_con = veredicto::juzgar(git_con, "HEAD");
    auto j_sin = veredicto::juzgar(git_sin, "HEAD");
    if (!j_con || !j_sin) {
      fmt::print(stderr, "{}\n", !j_con ? j_con.error() : j_sin.error());
      return 1;
    }
    if (j_con->veredicto.hallazgos.size() != j_sin->veredicto.hallazgos.size()) {
      fmt::print(stderr, "el veredicto con datos difiere del veredicto sin ellos\n");
      return 1;
    }
    std::vector<Texto> del_cono;
    for (const auto& a : j_sin->conos.archivos) del_cono.push_back({gramatica_de(a), leer(sin.raiz / a)});
    const Piso piso = medir_piso(git_sin, sha_sin, padre_sin, lectura, del_cono);
    con_datos.push_back(static_cast<double>(j_con->veredicto.ms));
    sin_datos.push_back(static_cast<double>(j_sin->veredicto.ms));
    pisos.push_back(piso.total());
    razones.push_back(con_datos.back() / piso.total());
    fmt::print("vuelta {}: veredicto con datos {} ms · sin datos {} ms · piso sin datos {:.0f} ms · razón {:.2f} · "
               "{} hallazgos\n",
               v + 1, j_con->veredicto.ms, j_sin->veredicto.ms, piso.total(), razones.back(),
               j_con->veredicto.hallazgos.size());
    std::fflush(stdout);
  }
  const double pico_con = pico_mb_de_la_herramienta(con.raiz), pico_sin = pico_mb_de_la_herramienta(sin.raiz);
  fmt::print("pico de memoria del veredicto (con sus git): con datos {:.0f} MB · sin datos {:.0f} MB · diferencia "
             "{:.0f} MB\n",
             pico_con, pico_sin, pico_con - pico_sin);
  fmt::print("medianas de {} vueltas: veredicto con datos {:.0f} ms · sin datos {:.0f} ms · piso sin datos {:.0f} ms · "
             "razón {:.2f}\n",
             vueltas, mediana(con_datos), mediana(sin_datos), mediana(pisos), mediana(razones));
  borrar_espacio(con);
  borrar_espacio(sin);
  return 0;
}

// "py-grande": a generated Python module of 100,000 one-line functions
// (2.4 MB), added by one commit; the next appends one function to it. The
// verdict of the append is measured beside that of the addition (which reads
// one text where the append reads two) and beside its floor; the append's
// ratio to the addition is the point. Nothing is removed, so there are no
// callers to search.
int py_grande(int vueltas, bool conservar) {
  using namespace banco;
  const auto generar = [](const fs::path& raiz) {
    escribir(raiz / "pyproject.toml", "[project]\nname = \"generado\"\nversion = \"0.1.0\"\n");
    escribir(raiz / "generado/__init__.py", "");
  };
  const auto agregar = [](const fs::path& raiz) {
    std::string s;
    s.reserve(2500000);
    for (int i = 0; i < 100000; ++i) s += fmt::format("def f{:05}(x): return x\n", i);
    escribir(raiz / "generado/modulo.py", s);
    git_o_morir(raiz, {"add", "generado/modulo.py"});
  };
  const Espacio espacio = crear_espacio_con(generar, agregar, "agrega el módulo generado");
  const fs::path& raiz = espacio.raiz;
  {
    std::string s = leer(raiz / "generado/modulo.py");
    s += "def nueva(x): return x\n";
    escribir(raiz / "generado/modulo.py", s);
    git_o_morir(raiz, {"commit", "-q", "-a", "-m", "le agrega una función"});
  }
  git::GitCliente git{raiz.string()};
  const std::string sha = *git.resolve("HEAD");
  const std::string agrega = *git.resolve("HEAD^");
  if (conservar) {
    fmt::print("espacio {}\n", raiz.string());
    return 0;
  }
  auto ext = extraer_tanda(git, sha);
  if (!ext) {
    fmt::print(stderr, "{}\n", ext.error());
    return 1;
  }
  const Lectura lectura = lo_que_lee(git, sha, agrega, *ext);
  ext = TandaExt{};
  fmt::print("modo py-grande · {} hilos · {} archivos cambiados · {} nombres\n", hilos_del_piso(), lectura.cambiados,
             lectura.nombres.size());
  std::vector<double> veredictos, de_agregar, pisos, contra_agregar, razones;
  for (int v = 0; v < vueltas; ++v) {
    auto j = veredicto::juzgar(git, sha);
    auto a = veredicto::juzgar(git, agrega);
    if (!j || !a) {
      fmt::print(stderr, "{}\n", !j ? j.error() : a.error());
      return 1;
    }
    const Piso piso = medir_piso(git, sha, agrega, lectura, {});
    const double ms = static_cast<double>(j->veredicto.ms), ms_agregar = static_cast<double>(a->veredicto.ms);
    veredictos.push_back(ms);
    de_agregar.push_back(ms_agregar);
    pisos.push_back(piso.total());
    contra_agregar.push_back(ms / ms_agregar);
    razones.push_back(ms / piso.total());
    fmt::print(
        "vuelta {}: veredicto {:.0f} ms · el que agrega el archivo {:.0f} ms · razón {:.2f} · piso {:.0f} ms (git "
        "{:.0f} + parse {:.0f} de {} textos, {:.1f} MB) · razón al piso {:.2f} (el que agrega: {:.2f}) · {} hallazgos\n",
        v + 1, ms, ms_agregar, contra_agregar.back(), piso.total(), piso.git, piso.parse, piso.textos,
        piso.bytes / 1e6, razones.back(), ms_agregar / piso.total(), j->veredicto.hallazgos.size());
    std::fflush(stdout);
  }
  fmt::print(
      "medianas de {} vueltas: veredicto {:.0f} ms · el que agrega el archivo {:.0f} ms · razón {:.2f} · piso {:.0f} "
      "ms · razón al piso {:.2f}\n",
      vueltas, mediana(veredictos), mediana(de_agregar), mediana(contra_agregar), mediana(pisos), mediana(razones));
  borrar_espacio(espacio);
  return 0;
}

// The findings of a verdict, one text each, to compare two verdicts.
std::vector<std::string> textos_de(const Veredicto& v) {
  std::vector<std::string> out;
  for (const auto& h : v.hallazgos) {
    std::string t = fmt::format("{} {}", kerlo_f0::texto(h.detector), h.unidad);
    for (const auto& i : h.implicados) t += " " + i;
    out.push_back(std::move(t));
  }
  return out;
}

int callers_grandes(int vueltas) {
  using namespace banco;
  bool iguales = true;
  for (const std::string_view lengua : {"rs", "py", "dart"}) {
    const Espacio chico = crear_espacio_con([&](const fs::path& r) { con_caller(r, lengua, false); },
                                            [&](const fs::path& r) { quitar_quitada_de(r, lengua); }, "quita quitada");
    const Espacio grande = crear_espacio_con([&](const fs::path& r) { con_caller(r, lengua, true); },
                                             [&](const fs::path& r) { quitar_quitada_de(r, lengua); }, "quita quitada");
    git::GitCliente git_chico{chico.raiz.string()}, git_grande{grande.raiz.string()};
    std::vector<double> de_chico, de_grande, razones;
    for (int v = 0; v < vueltas; ++v) {
      auto c = veredicto::juzgar(git_chico, "HEAD");
      auto g = veredicto::juzgar(git_grande, "HEAD");
      if (!c || !g) {
        fmt::print(stderr, "{}\n", !c ? c.error() : g.error());
        return 1;
      }
      const bool mismos = textos_de(c->veredicto) == textos_de(g->veredicto) && !c->veredicto.hallazgos.empty();
      iguales = iguales && mismos;
      de_chico.push_back(static_cast<double>(c->veredicto.ms));
      de_grande.push_back(static_cast<double>(g->veredicto.ms));
      razones.push_back((de_grande.back() + 1) / (de_chico.back() + 1));
      fmt::print("{} vuelta {}: caller chico {:.0f} ms · de 10 MB {:.0f} ms · {} hallazgos · {}\n", lengua, v + 1,
                 de_chico.back(), de_grande.back(), g->veredicto.hallazgos.size(),
                 mismos ? "los mismos" : "DISTINTOS");
      std::fflush(stdout);
    }
    const double pico_chico = pico_mb_de_la_herramienta(chico.raiz), pico_grande = pico_mb_de_la_herramienta(grande.raiz);
    const double m_chico = mediana(de_chico), m_grande = mediana(de_grande);
    const bool cumple = m_grande <= 2 * m_chico + 500 && pico_grande <= pico_chico + 64;
    fmt::print("{}: medianas de {} vueltas: chico {:.0f} ms · de 10 MB {:.0f} ms · razón {:.2f} · pico chico {:.0f} MB · "
               "de 10 MB {:.0f} MB · diferencia {:.0f} MB · {}\n",
               lengua, vueltas, m_chico, m_grande, mediana(razones), pico_chico, pico_grande, pico_grande - pico_chico,
               cumple ? "dentro de 2 × + 500 ms y 64 MB" : "FUERA de 2 × + 500 ms y 64 MB");
    borrar_espacio(chico);
    borrar_espacio(grande);
  }
  return iguales ? 0 : 1;
}

// One run of the verdict tool beside this program on HEAD of `dir`.
struct CorridaDeLaHerramienta {
  int codigo = -1;  // -1 when it ended by a signal or did not start
  double ms = 0;    // wall time, the start of the process included
  std::vector<std::string> hallazgos, agujeros;
};

CorridaDeLaHerramienta correr_la_herramienta(const fs::path& dir) {
  const fs::path herramienta = fs::canonical("/proc/self/exe").parent_path() / "kerlo_f0_bench_veredicto";
  proceso::Opciones opciones;
  opciones.directorio = dir;
  opciones.limite = std::chrono::minutes(10);
  CorridaDeLaHerramienta c;
  const auto t0 = banco::Reloj::now();
  auto r = proceso::ejecutar({herramienta.string(), "HEAD"}, opciones);
  c.ms = banco::ms_desde(t0);
  if (!r) return c;
  c.codigo = r->estado.por_senal ? -1 : r->estado.codigo;
  const std::string salida(r->salida.begin(), r->salida.end());
  for (std::size_t i = 0; i < salida.size();) {
    std::size_t fin = salida.find('\n', i);
    if (fin == std::string::npos) fin = salida.size();
    const std::string_view linea = std::string_view(salida).substr(i, fin - i);
    if (linea.starts_with("hallazgo ")) c.hallazgos.emplace_back(linea);
    if (linea.starts_with("agujero ")) c.agujeros.emplace_back(linea);
    i = fin + 1;
  }
  return c;
}

int clave_honda(int vueltas, bool conservar) {
  using namespace banco;
  const std::string fixture = "crates/c01/tests/datos/hondo/Cargo.toml";
  const Espacio con = crear_espacio_con(
      [&](const fs::path& raiz) {
        generar(raiz);
        std::string clave = "a";
        for (int i = 1; i < 50000; ++i) clave += ".a";
        escribir(raiz / fixture, "[package]\nname = \"hondo\"\n" + clave + " = 1\n");
      },
      cambiar_generado, "quita y reforma el núcleo");
  const Espacio sin = crear_espacio_con([](const fs::path& raiz) { generar(raiz); }, cambiar_generado,
                                        "quita y reforma el núcleo");
  if (conservar) {
    fmt::print("espacio {}\nespacio {}\n", con.raiz.string(), sin.raiz.string());
    return 0;
  }
  const std::string nombrado = fmt::format("agujero {} sin leer: {}", fixture, motivo_de_manifiesto_hondo());
  fmt::print("modo clave-honda · {} hilos · {} de {} KB con una clave de 50.000 partes\n", hilos_de_la_maquina(),
             fixture, fs::file_size(con.raiz / fixture) / 1024);
  bool bien = true;
  std::vector<double> de_con, de_sin, razones;
  for (int v = 0; v < vueltas; ++v) {
    // Taken in turns, so that neither gains from coming second.
    CorridaDeLaHerramienta c, s;
    if (v % 2) {
      s = correr_la_herramienta(sin.raiz);
      c = correr_la_herramienta(con.raiz);
    } else {
      c = correr_la_herramienta(con.raiz);
      s = correr_la_herramienta(sin.raiz);
    }
    const bool mismos = c.hallazgos == s.hallazgos && !s.hallazgos.empty();
    const bool con_nombre = c.agujeros == std::vector<std::string>{nombrado} && s.agujeros.empty();
    bien = bien && c.codigo == 0 && s.codigo == 0 && mismos && con_nombre;
    de_con.push_back(c.ms);
    de_sin.push_back(s.ms);
    razones.push_back(c.ms / s.ms);
    fmt::print("vuelta {}: con el manifiesto hondo {:.0f} ms (salida {}) · sin él {:.0f} ms (salida {}) · razón {:.2f} · "
               "{} hallazgos, {} · {}\n",
               v + 1, c.ms, c.codigo, s.ms, s.codigo, razones.back(), c.hallazgos.size(),
               mismos ? "los mismos" : "DISTINTOS", con_nombre ? "nombrado sin leer" : "NO NOMBRADO");
    std::fflush(stdout);
  }
  fmt::print("medianas de {} vueltas: con el manifiesto hondo {:.0f} ms · sin él {:.0f} ms · razón {:.2f} · {}\n",
             vueltas, mediana(de_con), mediana(de_sin), mediana(razones),
             bien ? "salida 0, los mismos hallazgos, nombrado" : "FALLA");
  borrar_espacio(con);
  borrar_espacio(sin);
  return bien ? 0 : 1;
}

// "imports-grandes": what the import rules cost. First a caller file whose
// use tree is 40,000 levels deep beside a use of the removed function: the
// verdict tool's exit status, its peak memory and the finding. Then, in
// Rust and in Python, a caller file of 80,000 import lines that take the
// removed function from its declaring module, beside the same file taking a
// function of that name from another module, judged in the same run.
inline constexpr int PROFUNDIDAD_DEL_USE = 40000;
inline constexpr int LINEAS_DE_IMPORT = 80000;

void con_use_hondo(const fs::path& raiz) {
  banco::pequeno(raiz);
  banco::escribir(raiz / "crates/nucleo/src/lib.rs", "pub mod uso;\n\n" + banco::leer(raiz / "crates/nucleo/src/lib.rs"));
  std::string uso = "use crate::{\n    quitada,\n    ";
  for (int i = 0; i < PROFUNDIDAD_DEL_USE; ++i) uso += "m::{";
  uso += "Fin";
  uso.append(PROFUNDIDAD_DEL_USE, '}');
  uso += ",\n};\n\npub fn f(x: u32) -> u32 {\n    quitada(x)\n}\n";
  banco::escribir(raiz / "crates/nucleo/src/uso.rs", uso);
}

// What the caller file's import lines take: the removed function from its
// declaring module, a function of its name from another module (the same
// grep hits, the same file read), or a function the change keeps (the file
// is no caller and is not read).
enum class Importa { Quitada, DeOtroModulo, OtroNombre };

// The core, quitada and one caller file of many import lines.
void con_imports(const fs::path& raiz, std::string_view lengua, Importa que) {
  using namespace banco;
  std::string s;
  s.reserve(LINEAS_DE_IMPORT * 40);
  const std::string_view nombre = que == Importa::OtroNombre ? "queda" : "quitada";
  if (lengua == "rs") {
    pequeno(raiz);
    escribir(raiz / "crates/nucleo/src/lib.rs",
             "pub mod otro;\npub mod uso;\n\n" + leer(raiz / "crates/nucleo/src/lib.rs"));
    escribir(raiz / "crates/nucleo/src/otro.rs", "pub fn quitada(x: u32) -> u32 {\n    x\n}\n");
    const std::string_view de = que == Importa::DeOtroModulo ? "crate::otro" : "crate";
    for (int i = 0; i < LINEAS_DE_IMPORT; ++i) s += fmt::format("use {}::{} as q{};\n", de, nombre, i);
    escribir(raiz / "crates/nucleo/src/uso.rs", s);
  } else {
    escribir(raiz / "pyproject.toml", "[project]\nname = \"p\"\n");
    escribir(raiz / "pkg/__init__.py", "");
    escribir(raiz / "pkg/a.py", "def queda():\n    return 1\n\n\ndef quitada():\n    return 2\n");
    escribir(raiz / "pkg/otro.py", "def quitada():\n    return 3\n");
    const std::string_view de = que == Importa::DeOtroModulo ? "pkg.otro" : "pkg.a";
    for (int i = 0; i < LINEAS_DE_IMPORT; ++i) s += fmt::format("from {} import {} as q{}\n", de, nombre, i);
    escribir(raiz / "pkg/b.py", s);
  }
}

void quitar_quitada_de_hondo(const fs::path& raiz) {
  banco::escribir(raiz / "crates/nucleo/src/lib.rs", "pub mod uso;\n\npub fn queda(x: u32) -> u32 {\n    x + 1\n}\n");
}

void quitar_de_imports(const fs::path& raiz, std::string_view lengua) {
  if (lengua == "rs")
    banco::escribir(raiz / "crates/nucleo/src/lib.rs",
                    "pub mod otro;\npub mod uso;\n\npub fn queda(x: u32) -> u32 {\n    x + 1\n}\n");
  else
    banco::escribir(raiz / "pkg/a.py", "def queda():\n    return 1\n");
}

int imports_grandes(int vueltas) {
  using namespace banco;
  bool cumple = true;
  {
    const Espacio hondo = crear_espacio_con(con_use_hondo, quitar_quitada_de_hondo, "quita quitada");
    git::GitCliente git{hondo.raiz.string()};
    const auto t0 = Reloj::now();
    auto j = veredicto::juzgar(git, "HEAD");
    const double ms = ms_desde(t0);
    if (!j) {
      fmt::print(stderr, "{}\n", j.error());
      return 1;
    }
    const std::vector<std::string> hallazgos = textos_de(j->veredicto);
    const double pico = pico_mb_de_la_herramienta(hondo.raiz);
    const bool bien = pico >= 0 && pico <= 256 &&
                      hallazgos == std::vector<std::string>{
                                       "DT-2a crates/nucleo/src/lib.rs::quitada crates/c01/src/lib.rs crates/nucleo/src/uso.rs"};
    cumple = cumple && bien;
    fmt::print("use de {} niveles: veredicto {:.0f} ms · herramienta {} · pico {:.0f} MB · {} · {}\n", PROFUNDIDAD_DEL_USE,
               ms, pico >= 0 ? "sale con 0" : "FALLA", pico, hallazgos.empty() ? "sin hallazgos" : hallazgos.front(),
               bien ? "dentro de 256 MB, con su hallazgo" : "FUERA de 256 MB o sin su hallazgo");
    borrar_espacio(hondo);
  }
  for (const std::string_view lengua : {"rs", "py"}) {
    auto espacio = [&](Importa que) {
      return crear_espacio_con([&](const fs::path& r) { con_imports(r, lengua, que); },
                               [&](const fs::path& r) { quitar_de_imports(r, lengua); }, "quita quitada");
    };
    const Espacio del = espacio(Importa::Quitada), otro = espacio(Importa::DeOtroModulo),
                  nombre = espacio(Importa::OtroNombre);
    git::GitCliente git_del{del.raiz.string()}, git_otro{otro.raiz.string()}, git_nombre{nombre.raiz.string()};
    // The file of import lines is implicated when it takes the removed
    // function, and only then.
    const std::string caller = lengua == "rs" ? "crates/nucleo/src/uso.rs" : "pkg/b.py";
    auto lo_implica = [&](const Veredicto& v) {
      return std::any_of(v.hallazgos.begin(), v.hallazgos.end(), [&](const Hallazgo& h) {
        return std::find(h.implicados.begin(), h.implicados.end(), caller) != h.implicados.end();
      });
    };
    std::vector<double> de_del, de_otro, de_nombre;
    bool implica_del = true, implica_otro = false;
    for (int v = 0; v < vueltas; ++v) {
      auto d = veredicto::juzgar(git_del, "HEAD");
      auto o = veredicto::juzgar(git_otro, "HEAD");
      auto n = veredicto::juzgar(git_nombre, "HEAD");
      if (!d || !o || !n) {
        fmt::print(stderr, "{}\n", !d ? d.error() : !o ? o.error() : n.error());
        return 1;
      }
      de_del.push_back(static_cast<double>(d->veredicto.ms));
      de_otro.push_back(static_cast<double>(o->veredicto.ms));
      de_nombre.push_back(static_cast<double>(n->veredicto.ms));
      implica_del = implica_del && lo_implica(d->veredicto);
      implica_otro = implica_otro || lo_implica(o->veredicto);
      fmt::print("{} vuelta {}: {} líneas que importan quitada del declarante {:.0f} ms ({}) · de otro módulo {:.0f} ms "
                 "({}) · otro nombre {:.0f} ms\n",
                 lengua, v + 1, LINEAS_DE_IMPORT, de_del.back(), lo_implica(d->veredicto) ? "implicado" : "NO implicado",
                 de_otro.back(), lo_implica(o->veredicto) ? "IMPLICADO" : "no implicado", de_nombre.back());
      std::fflush(stdout);
    }
    const double m_del = mediana(de_del), m_otro = mediana(de_otro), m_nombre = mediana(de_nombre);
    const bool bien = m_del <= 3 * m_otro + 500 && implica_del && !implica_otro;
    cumple = cumple && bien;
    fmt::print("{}: medianas de {} vueltas: del declarante {:.0f} ms · de otro módulo {:.0f} ms (razón {:.2f}) · otro "
               "nombre, sin leer el archivo, {:.0f} ms (razón {:.2f}, {}) · {}\n",
               lengua, vueltas, m_del, m_otro, (m_del + 1) / (m_otro + 1), m_nombre, (m_del + 1) / (m_nombre + 1),
               m_del <= 3 * m_nombre + 500 ? "dentro de 3 × + 500 ms" : "fuera de 3 × + 500 ms",
               bien ? "dentro de 3 × + 500 ms del mismo archivo" : "FUERA de 3 × + 500 ms, o el archivo mal implicado");
    borrar_espacio(del);
    borrar_espacio(otro);
    borrar_espacio(nombre);
  }
  return cumple ? 0 : 1;
}

// "callers-anidados": a removed Dart function whose caller file calls it
// with type arguments nested 2,000 and 10,000 deep, beside the same file with
// that call behind "//", judged in the same run. The nested one's parse runs
// over its budget and the file is left unread and named (2,000 deep sits
// near the budget: on a fast machine it may be read whole), and the finding
// stays.
int callers_anidados(int vueltas) {
  using namespace banco;
  bool cumplen = true;
  for (const int profundidad : {2000, 10000}) {
    const Espacio comentada = crear_espacio_con([&](const fs::path& r) { con_caller_anidado(r, profundidad, true); },
                                                [&](const fs::path& r) { quitar_quitada_de(r, "dart"); },
                                                "quita quitada");
    const Espacio anidada = crear_espacio_con([&](const fs::path& r) { con_caller_anidado(r, profundidad, false); },
                                              [&](const fs::path& r) { quitar_quitada_de(r, "dart"); },
                                              "quita quitada");
    git::GitCliente git_comentada{comentada.raiz.string()}, git_anidada{anidada.raiz.string()};
    std::vector<double> de_comentada, de_anidada;
    bool iguales = true;
    for (int v = 0; v < vueltas; ++v) {
      auto c = veredicto::juzgar(git_comentada, "HEAD");
      auto a = veredicto::juzgar(git_anidada, "HEAD");
      if (!c || !a) {
        fmt::print(stderr, "{}\n", !c ? c.error() : a.error());
        return 1;
      }
      const bool mismos = textos_de(c->veredicto) == textos_de(a->veredicto) && !c->veredicto.hallazgos.empty();
      const bool sin_leer = a->veredicto.sin_leer.contains("bin/main.dart");
      iguales = iguales && mismos;
      de_comentada.push_back(static_cast<double>(c->veredicto.ms));
      de_anidada.push_back(static_cast<double>(a->veredicto.ms));
      fmt::print("{} de hondo, vuelta {}: tras // {:.0f} ms · anidada {:.0f} ms · {} hallazgos · {} · {}\n",
                 profundidad, v + 1, de_comentada.back(), de_anidada.back(), a->veredicto.hallazgos.size(),
                 mismos ? "los mismos" : "DISTINTOS", sin_leer ? "sin leer, nombrada" : "leída entera");
      std::fflush(stdout);
    }
    const double m_comentada = mediana(de_comentada), m_anidada = mediana(de_anidada);
    const bool cumple = m_anidada <= 3 * m_comentada + 1000 && iguales;
    cumplen = cumplen && cumple;
    fmt::print("{} de hondo: medianas de {} vueltas: tras // {:.0f} ms · anidada {:.0f} ms · razón {:.2f} · {}\n",
               profundidad, vueltas, m_comentada, m_anidada, (m_anidada + 1) / (m_comentada + 1),
               cumple ? "dentro de 3 × + 1 s, con el hallazgo" : "FUERA de 3 × + 1 s o sin el hallazgo");
    borrar_espacio(comentada);
    borrar_espacio(anidada);
  }
  return cumplen ? 0 : 1;
}

// "un-crate": one crate of 900 files (about 9.5 MB) and a change to the
// bodies of two of them, no form changed, so the verdict finds nothing and
// its time is that of reading the whole crate. Measured against the Rust
// reader's forms and uses of the same files on as many threads, texts in
// memory, in the same run.
int un_crate(int vueltas, bool conservar) {
  using namespace banco;
  auto cambio = [](const fs::path& raiz) {
    for (const char* a : {"crates/nucleo/src/m0.rs", "crates/nucleo/src/m1.rs"}) {
      std::string s = leer(raiz / a);
      s.replace(s.find("wrapping_mul(31)"), 16, "wrapping_mul(41)");
      escribir(raiz / a, s);
    }
  };
  const Espacio espacio = crear_espacio_con([](const fs::path& raiz) { generar_un_crate(raiz); }, cambio,
                                            "cambia dos cuerpos");
  const fs::path& raiz = espacio.raiz;
  if (conservar) {
    fmt::print("espacio {}\n", raiz.string());
    return 0;
  }
  git::GitCliente git{raiz.string()};
  const std::string sha = *git.resolve("HEAD");
  const size_t hilos = hilos_del_piso();
  std::vector<double> veredictos, lecturas, razones;
  for (int v = 0; v < vueltas; ++v) {
    auto j = veredicto::juzgar(git, sha);
    if (!j) {
      fmt::print(stderr, "{}\n", j.error());
      return 1;
    }
    std::vector<BlobAntesDespues> blobs;
    size_t bytes = 0;
    for (const auto& a : j->conos.archivos) {
      blobs.push_back({a, std::nullopt, leer(raiz / a)});
      bytes += blobs.back().despues->size();
    }
    if (v == 0)
      fmt::print("modo un-crate · {} hilos · {} archivos cambiados · {} archivos del cono, {:.1f} MB\n", hilos,
                 j->veredicto.evento_tanda.archivos.size(), blobs.size(), static_cast<double>(bytes) / 1e6);
    const auto t0 = Reloj::now();
    const auto fu = sintaxis::extraer_formas_y_usos(blobs);
    const double lectura = ms_desde(t0);
    const double ms = static_cast<double>(j->veredicto.ms);
    veredictos.push_back(ms);
    lecturas.push_back(lectura);
    razones.push_back(ms / lectura);
    fmt::print("vuelta {}: veredicto {:.0f} ms ({} hilos) · formas y usos del cono {:.0f} ms ({} hilos) · razón {:.2f} · "
               "{} hallazgos · {} semillas · grafo {} nodos {} aristas · {}\n",
               v + 1, ms, hilos_de_la_maquina(), lectura, hilos_de_lectura(), razones.back(), j->veredicto.hallazgos.size(),
               j->conos.por_semilla.size(), j->conos.nodos, j->conos.aristas,
               veredicto::sugerencia(j->veredicto, j->conos));
    std::fflush(stdout);
  }
  fmt::print("medianas de {} vueltas: veredicto {:.0f} ms · formas y usos del cono {:.0f} ms · razón {:.2f}\n", vueltas,
             mediana(veredictos), mediana(lecturas), mediana(razones));
  borrar_espacio(espacio);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace banco;
  std::string modo = "generado";
  int vueltas = 3;
  bool conservar = false;
  if (argc == 3 && std::string_view(argv[1]) == "--pico-de") return pico_de(argv[2]);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--vueltas" && i + 1 < argc)
      vueltas = std::atoi(argv[++i]);
    else if (a == "--conservar")
      conservar = true;
    else
      modo = a;
  }
  if (modo == "datos-grep") return datos_grep(vueltas, conservar);
  if (modo == "py-grande") return py_grande(vueltas, conservar);
  if (modo == "callers-grandes") return callers_grandes(vueltas);
  if (modo == "callers-anidados") return callers_anidados(vueltas);
  if (modo == "un-crate") return un_crate(vueltas, conservar);
  if (modo == "clave-honda") return clave_honda(vueltas, conservar);
  if (modo == "imports-grandes") return imports_grandes(vueltas);
  const Espacio espacio = crear_espacio(modo);
  const fs::path& raiz = espacio.raiz;

  git::GitCliente git{raiz.string()};
  const std::string sha = *git.resolve("HEAD");
  const std::string padre = *git.resolve("HEAD^");

  // What the verdict must read, for the floor.
  auto ext = extraer_tanda(git, sha);
  if (!ext) {
    fmt::print(stderr, "{}\n", ext.error());
    return 1;
  }
  const Lectura lectura = lo_que_lee(git, sha, padre, *ext);
  const std::vector<std::string>& nombres = lectura.nombres;
  ext = TandaExt{};
  if (nombres.empty()) {
    fmt::print(stderr, "el cambio no quita ni reforma nada público: el veredicto no tendría nada que detectar\n");
    return 1;
  }
  if (conservar) {
    fmt::print("espacio {}\n", raiz.string());
    return 0;
  }

  const size_t hilos = hilos_del_piso();
  fmt::print("modo {} · {} hilos · {} archivos cambiados · {} nombres · {} líneas de caller · {} textos de caller\n",
             modo, hilos, lectura.cambiados, nombres.size(), lectura.lineas_caller,
             lectura.de_caller);
  std::vector<double> veredictos, pisos, razones;
  ContraParche contra_parche;
  for (int v = 0; v < vueltas; ++v) {
    auto j = veredicto::juzgar(git, sha);
    if (!j) {
      fmt::print(stderr, "{}\n", j.error());
      return 1;
    }
    // The same road in steps, to see where the time goes.
    auto t0 = Reloj::now();
    auto e = extraer_tanda(git, sha);
    const double m_ext = ms_desde(t0);
    t0 = Reloj::now();
    const auto datos = e->datos;
    auto ver = detectar::run_tanda(datos);
    const double m_det = ms_desde(t0);
    t0 = Reloj::now();
    const auto semillas = grafo::semillas_de_formas_cambiadas(e->datos.formas_antes, e->datos.formas_despues);
    const auto dirs = veredicto::dirs_de_archivos(raiz, e->datos.evento.archivos);
    const auto conos = veredicto::cono_incremental(raiz, dirs, semillas);
    const double m_cono = ms_desde(t0);
    {
      // The git client calls of the extraction, one by one.
      const std::vector<std::string> ext_rs = {"rs", "py", "dart"};
      auto r0 = Reloj::now();
      auto md = git.metadatos(sha);
      const double g_meta = ms_desde(r0);
      r0 = Reloj::now();
      auto af = git.archivos_fuente(sha, ext_rs);
      const double g_arch = ms_desde(r0);
      r0 = Reloj::now();
      auto bp = git.blobs_pareja(sha, af->archivos, af->renombres);
      const double g_blobs = ms_desde(r0);
      r0 = Reloj::now();
      auto cl = git.callers(padre, nombres, ext_rs);
      const double g_grep = ms_desde(r0);
      r0 = Reloj::now();
      auto df = git.diff_lineas(sha, ext_rs);
      const double g_diff = ms_desde(r0);
      // One process per file: of many files, the first 200 scaled up to all.
      const size_t con_dueno = e->datos.ultimo_autor_por_archivo.size();
      const size_t muestra = std::min<size_t>(con_dueno, 200);
      r0 = Reloj::now();
      auto it = e->datos.ultimo_autor_por_archivo.begin();
      for (size_t i = 0; i < muestra; ++i, ++it) (void)git.ultimo_autor_de(padre, it->first);
      const double g_autor = muestra == 0 ? 0 : ms_desde(r0) * static_cast<double>(con_dueno) / muestra;
      std::vector<std::string> con_autor;
      for (const auto& [k, a] : e->datos.ultimo_autor_por_archivo) con_autor.push_back(k);
      r0 = Reloj::now();
      (void)git.ultimos_autores_de(padre, con_autor);
      const double g_autores_juntos = ms_desde(r0);
      fmt::print("  git del cliente: metadatos {:.0f} · archivos {:.0f} · blobs {:.0f} · grep {:.0f} · diff {:.0f} · "
                 "autores ({}) {:.0f} ms uno tras otro, {:.0f} ms a la vez\n",
                 g_meta, g_arch, g_blobs, g_grep, g_diff, e->datos.ultimo_autor_por_archivo.size(), g_autor,
                 g_autores_juntos);
    }
    {
      // The cone's own steps over the same files.
      auto r0 = Reloj::now();
      std::vector<BlobAntesDespues> blobs;
      for (const auto& a : conos.archivos) blobs.push_back({a, std::nullopt, leer(raiz / a)});
      const double c_leer = ms_desde(r0);
      r0 = Reloj::now();
      auto fu = sintaxis::extraer_formas_y_usos(blobs);
      const double c_parse = ms_desde(r0);
      r0 = Reloj::now();
      auto g = grafo::GrafoSimbolos::construir(fu.formas.despues, fu.usos.despues);
      const double c_grafo = ms_desde(r0);
      // The same reading with files handed out one at a time instead of in
      // contiguous slices, to see what the split costs.
      r0 = Reloj::now();
      {
        std::atomic<size_t> siguiente{0};
        std::vector<sintaxis::ResultadoFormasYUsos> partes(blobs.size());
        std::vector<std::thread> ts;
        for (size_t h = 0; h < hilos; ++h)
          ts.emplace_back([&] {
            for (size_t i; (i = siguiente++) < blobs.size();) partes[i] = sintaxis::corrida_formas_y_usos(blobs, i, i + 1);
          });
        for (auto& x : ts) x.join();
      }
      const double c_dinamico = ms_desde(r0);
      fmt::print("  cono en pasos: leer {} archivos {:.0f} ms (1 hilo) · formas y usos {:.0f} ms ({} hilos; de a un "
                 "archivo: {:.0f} ms, {} hilos) · grafo {:.0f} ms (1 hilo)\n",
                 blobs.size(), c_leer, c_parse, hilos_de_lectura(), c_dinamico, hilos, c_grafo);
    }
    fmt::print("  pasos: extracción {:.0f} ms (lectura en {} hilos) · detectores {:.0f} ms (1 hilo) · conos {:.0f} ms ({} "
               "hilos)\n",
               m_ext, hilos_de_lectura(), m_det, m_cono, hilos_de_lectura());
    std::vector<Texto> del_cono;
    for (const auto& a : j->conos.archivos) del_cono.push_back({gramatica_de(a), leer(raiz / a)});
    const Piso piso = medir_piso(git, sha, padre, lectura, del_cono);
    const double razon = static_cast<double>(j->veredicto.ms) / piso.total();
    veredictos.push_back(static_cast<double>(j->veredicto.ms));
    pisos.push_back(piso.total());
    razones.push_back(razon);
    fmt::print(
        "vuelta {}: veredicto {} ms ({} hilos) · piso {:.0f} ms (git {:.0f} + parse {:.0f} de {} textos, {:.1f} MB, {} "
        "hilos) · razón {:.2f} · {} hallazgos · {} semillas · grafo {} nodos {} aristas · {}\n",
        v + 1, j->veredicto.ms, hilos_de_la_maquina(), piso.total(), piso.git, piso.parse, piso.textos, piso.bytes / 1e6,
        hilos, razon,
        j->veredicto.hallazgos.size(), j->conos.por_semilla.size(), j->conos.nodos, j->conos.aristas,
        veredicto::sugerencia(j->veredicto, j->conos));
    if (modo == "grande") contra_parche.medir(git, sha, static_cast<double>(j->veredicto.ms));
    std::fflush(stdout);
  }
  contra_parche.medianas();
  fmt::print("medianas de {} vueltas: veredicto {:.0f} ms · piso {:.0f} ms · razón {:.2f}\n", vueltas,
             mediana(veredictos), mediana(pisos), mediana(razones));
  if (modo == "cincomil") comparar_con_mil(mediana(veredictos), vueltas);
  borrar_espacio(espacio);
  return 0;
}
