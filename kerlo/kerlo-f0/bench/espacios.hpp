#pragma once
// The workspaces the verdict benchmarks judge, each a hermetic git
// repository of two commits ("base", then the judged change) in a fresh
// temporary directory:
//
//   "generado": 50 crates of 40 files each, all depending on a core crate by
//   path; the judged commit removes and reshapes public items of the core.
//   "heredado": the same, each crate inheriting the core from the root's
//   [workspace.dependencies] in one of the ways a manifest can write it.
//   "debian": the same arrangement over the Rust crate sources that Debian's
//   librust-*-dev packages install under /usr/share/cargo/registry, around a
//   widely used crate as the core (refused when none of those is installed).
//   "python": the sources of Debian's python3-flask as a package; the judged
//   commit removes public functions its modules import relatively.
//   "dart": a generated Dart package whose consumers reach the core through
//   barrels; the judged commit removes and reshapes public functions.
//   "mil": a core crate of 1,000 files and a crate that calls into each of
//   them; the judged commit removes one called public function from every
//   core file, so a thousand files have an owner to find.
//   "datos": two small crates, the second calling the first; the judged
//   commit removes the called function and adds a sparse 300 MB data file
//   beside it.
//   "grande": the same change with a generated 50 MB Rust file (1.2 M
//   one-line functions) added instead, over the reader's size limit.
//   "cincomil": "mil" with 5,000 files.
//
//   banco::Espacio e = banco::crear_espacio("debian");  // sets HOME and git's identity
//   ... judge HEAD in e.raiz ...
//   banco::borrar_espacio(e);
//
// Any failure (no temporary directory, git, no Debian sources) is reported
// on standard error and ends the process with 1.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "generador.hpp"

namespace banco {

// n{j}_0 removed, n{j}_1 reshaped and N{j}.b removed in the first ten files
// of the core.
inline void cambiar_generado(const fs::path& raiz) {
  for (int j = 0; j < 10; ++j) {
    const fs::path p = raiz / "crates/nucleo/src" / fmt::format("n{}.rs", j);
    std::string s = leer(p);
    const std::string quitar = fmt::format("pub fn n{}_0(", j);
    const size_t a = s.find(quitar);
    const size_t b = s.find("}\n\n", a);
    s.erase(a, b + 3 - a);
    const std::string firma = fmt::format("pub fn n{}_1(x: u32)", j);
    s.replace(s.find(firma), firma.size(), fmt::format("pub fn n{}_1(x: u64)", j));
    const std::string campo = "    pub b: u32,\n";
    s.erase(s.find(campo), campo.size());
    escribir(p, s);
  }
}

// The generated workspace with the core inherited from the workspace: the
// root declares its path once, and the crates take it in turn as a dotted
// key, an inline table with features, a table of its own and under a
// target's dependencies.
inline void heredado(const fs::path& raiz) {
  generar(raiz);
  static constexpr const char* FORMAS[] = {
      "[dependencies]\nnucleo.workspace = true\n",
      "[dependencies]\nnucleo = { workspace = true, features = [] }\n",
      "[dependencies.nucleo]\nworkspace = true\n",
      "[target.'cfg(unix)'.dependencies]\nnucleo.workspace = true\n",
  };
  for (int i = 1; i < 50; ++i) {
    const std::string nombre = fmt::format("c{:02}", i);
    escribir(raiz / "crates" / nombre / "Cargo.toml",
             fmt::format("[package]\nname = \"{}\"\nversion = \"0.1.0\"\n\n{}", nombre, FORMAS[i % 4]));
  }
  escribir(raiz / "Cargo.toml", leer(raiz / "Cargo.toml") +
                                    "\n[workspace.dependencies]\nnucleo = { path = \"crates/nucleo\", version = \"0.1.0\" }\n");
}

// The first `tope` Rust files of a crate's src/, in path order.
inline size_t copiar_rs(const fs::path& desde, const fs::path& hacia, size_t tope) {
  std::vector<fs::path> rs;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(desde / "src", ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".rs") rs.push_back(it->path());
  std::sort(rs.begin(), rs.end());
  if (rs.size() > tope) rs.resize(tope);
  for (const auto& p : rs) escribir(hacia / "src" / fs::relative(p, desde / "src"), leer(p));
  return rs.size();
}

inline std::vector<fs::path> crates_debian() {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/share/cargo/registry", ec))
    if (fs::is_directory(e.path() / "src")) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

inline size_t pub_fns(const fs::path& crate) {
  size_t n = 0;
  std::error_code ec;
  // Items at the top or in an impl block, not those a macro writes.
  static const std::regex re(R"(\n(    )?pub fn [A-Za-z_][A-Za-z0-9_]*\()");
  for (auto it = fs::recursive_directory_iterator(crate / "src", ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".rs") {
      const std::string s = leer(it->path());
      n += std::distance(std::sregex_iterator(s.begin(), s.end(), re), std::sregex_iterator());
    }
  return n;
}

inline void debian(const fs::path& raiz) {
  auto todas = crates_debian();
  if (todas.size() < 2) {
    fmt::print(stderr, "no hay fuentes de crates en /usr/share/cargo/registry\n");
    std::exit(1);
  }
  // The core: a widely used crate with plain public functions. Another
  // crate would do as a workspace but not as a change: with few public
  // functions the judged commit has nothing to remove, and the verdict
  // would be measured without a single query name or seed.
  static constexpr const char* PREFERIDOS[] = {"bytes-", "chrono-", "itertools-", "indexmap-", "regex-syntax-"};
  fs::path nucleo;
  for (const char* preferido : PREFERIDOS) {
    for (const auto& c : todas)
      if (c.filename().string().starts_with(preferido)) nucleo = c;
    if (!nucleo.empty()) break;
  }
  if (nucleo.empty()) {
    fmt::print(stderr,
               "núcleo: no está instalado ninguno de los crates preferidos (bytes, chrono, itertools, indexmap, "
               "regex-syntax) en /usr/share/cargo/registry — sin él el cambio no quita nada público y no se mide "
               "detección; scripts/setup instala librust-bytes-dev\n");
    std::exit(1);
  }
  const size_t mejor = pub_fns(nucleo);
  fmt::print("núcleo: {} ({} pub fn)\n", nucleo.filename().string(), mejor);
  copiar_rs(nucleo, raiz / "crates/nucleo", 40);
  escribir(raiz / "crates/nucleo/Cargo.toml", "[package]\nname = \"nucleo\"\nversion = \"0.1.0\"\n");
  std::string miembros = "\"crates/nucleo\"";
  int puestos = 0;
  for (const auto& c : todas) {
    if (c == nucleo || puestos == 49) continue;
    const std::string nombre = fmt::format("c{:02}", ++puestos);
    copiar_rs(c, raiz / "crates" / nombre, 40);
    escribir(raiz / "crates" / nombre / "Cargo.toml", fmt::format(fmt::runtime(CARGO_CRATE), nombre));
    miembros += fmt::format(", \"crates/{}\"", nombre);
  }
  escribir(raiz / "Cargo.toml", fmt::format("[workspace]\nmembers = [{}]\n", miembros));
}

// Twenty public functions of the core, at most two per file: every other
// one renamed (removed), the rest gain a type parameter (reshaped).
inline void cambiar_debian(const fs::path& raiz) {
  static const std::regex re(R"(\n((    )?)pub fn ([A-Za-z_][A-Za-z0-9_]*)\()");
  std::vector<fs::path> rs;
  for (const auto& e : fs::recursive_directory_iterator(raiz / "crates/nucleo/src"))
    if (e.is_regular_file() && e.path().extension() == ".rs") rs.push_back(e.path());
  std::sort(rs.begin(), rs.end());
  int hechas = 0;
  for (const auto& p : rs) {
    if (hechas >= 20) break;
    std::string s = leer(p), out;
    auto ini = std::sregex_iterator(s.begin(), s.end(), re);
    size_t previo = 0;
    int en_este = 0;
    for (auto it = ini; it != std::sregex_iterator() && hechas < 20 && en_este < 2; ++it, ++hechas, ++en_este) {
      const auto& m = *it;
      out.append(s, previo, m.position(0) - previo);
      out += hechas % 2 == 0 ? fmt::format("\n{}pub fn {}_quitada(", m[1].str(), m[3].str())
                             : fmt::format("\n{}pub fn {}<Zz>(", m[1].str(), m[3].str());
      previo = m.position(0) + m.length(0);
    }
    out.append(s, previo);
    escribir(p, out);
  }
}

// The Python sources of Debian's python3-flask, as the package "flask" of
// a project with a pyproject.toml.
inline void python(const fs::path& raiz) {
  const fs::path desde = "/usr/lib/python3/dist-packages/flask";
  std::error_code ec;
  if (!fs::is_regular_file(desde / "helpers.py", ec)) {
    fmt::print(stderr, "no están las fuentes de python3-flask en {} — scripts/setup instala python3-flask\n",
               desde.string());
    std::exit(1);
  }
  size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(desde, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".py") {
      escribir(raiz / "flask" / fs::relative(it->path(), desde), leer(it->path()));
      ++n;
    }
  fmt::print("paquete: flask ({} módulos)\n", n);
  escribir(raiz / "pyproject.toml", "[project]\nname = \"flask\"\nversion = \"2.2.2\"\n");
}

// Removes the top-level `def nombre(` and its body: up to the next line that
// starts at column 0 (a closing ")" of a signature does not end it).
inline void quitar_def_python(std::string& s, std::string_view nombre) {
  const size_t a = s.find(fmt::format("\ndef {}(", nombre));
  if (a == std::string::npos) {
    fmt::print(stderr, "no está def {} en flask/helpers.py\n", nombre);
    std::exit(1);
  }
  size_t b = s.find('\n', a + 1);
  while (b != std::string::npos && b + 1 < s.size() && (s[b + 1] == ' ' || s[b + 1] == '\n' || s[b + 1] == ')'))
    b = s.find('\n', b + 1);
  s.erase(a + 1, (b == std::string::npos ? s.size() : b + 1) - (a + 1));
}

// Two public helpers that app.py and cli.py import with "from .helpers
// import" removed, and one reshaped (a parameter dropped).
inline void cambiar_python(const fs::path& raiz) {
  const fs::path p = raiz / "flask/helpers.py";
  std::string s = leer(p);
  quitar_def_python(s, "get_debug_flag");
  quitar_def_python(s, "get_load_dotenv");
  const std::string firma = "def get_flashed_messages(\n    with_categories: bool = False, category_filter: t.Iterable[str] = ()\n)";
  const size_t f = s.find(firma);
  if (f == std::string::npos) {
    fmt::print(stderr, "no está la firma de get_flashed_messages en flask/helpers.py\n");
    std::exit(1);
  }
  s.replace(f, firma.size(), "def get_flashed_messages(\n    with_categories: bool = False\n)");
  escribir(p, s);
}

// A Dart package "paquete": 40 core files (a class N{j} and functions
// n{j}_0..n{j}_4) behind two barrels (lib/paquete.dart exports
// lib/src/nucleo.dart, which exports every core file), and 24 folders of 20
// consumer files that import only the top barrel and call n{j}_0, n{j}_1
// and build N{j}.
inline void dart(const fs::path& raiz) {
  escribir(raiz / "pubspec.yaml", "name: paquete\nenvironment:\n  sdk: '>=3.0.0 <4.0.0'\n");
  std::string barril;
  for (int j = 0; j < 40; ++j) {
    std::string s = fmt::format("class N{0} {{\n  final int a;\n  final int b;\n  N{0}(this.a, this.b);\n}}\n\n", j);
    for (int k = 0; k < 5; ++k)
      s += fmt::format("int n{}_{}(int x) {{\n  final y = x * {};\n  return y ^ (y >> 3);\n}}\n\n", j, k, k + 3);
    escribir(raiz / "lib/src/nucleo" / fmt::format("n{}.dart", j), s);
    barril += fmt::format("export 'nucleo/n{}.dart';\n", j);
  }
  escribir(raiz / "lib/src/nucleo.dart", barril);
  escribir(raiz / "lib/paquete.dart", "library paquete;\n\nexport 'src/nucleo.dart';\n");
  for (int i = 1; i <= 24; ++i)
    for (int j = 0; j < 20; ++j) {
      std::string s = "import 'package:paquete/paquete.dart';\n\n";
      s += fmt::format("class S{0}_{1} {{\n  final int v;\n  final List<int> w;\n  S{0}_{1}(this.v, this.w);\n}}\n\n", i, j);
      s += fmt::format(
          "int f{0}_{1}(int x) {{\n  final a = n{1}_0(x);\n  final b = n{1}_1(a);\n  final n = N{1}(a, b);\n"
          "  return ayuda{0}_{1}(n.a + n.b);\n}}\n\n",
          i, j);
      for (int k = 0; k < 8; ++k)
        s += fmt::format(
            "int ayuda{0}_{1}{2}(int y) {{\n  var t = y;\n  for (var i = 0; i < {3}; i++) {{\n    t = (t << 1) ^ 0x9e37;\n  }}\n"
            "  if (t % 3 == 0) {{\n    return t;\n  }} else if (t % 3 == 1) {{\n    return t + 1;\n  }}\n  return t - 2;\n}}\n\n",
            i, j, k == 0 ? std::string() : fmt::format("_{}", k), k + 2);
      escribir(raiz / "lib/src" / fmt::format("c{:02}", i) / fmt::format("m{}.dart", j), s);
    }
}

// n{j}_0 removed and n{j}_1 reshaped (its parameter a double) in the first
// ten core files.
inline void cambiar_dart(const fs::path& raiz) {
  for (int j = 0; j < 10; ++j) {
    const fs::path p = raiz / "lib/src/nucleo" / fmt::format("n{}.dart", j);
    std::string s = leer(p);
    const size_t a = s.find(fmt::format("int n{}_0(", j));
    const size_t b = s.find("}\n\n", a);
    s.erase(a, b + 3 - a);
    const std::string firma = fmt::format("int n{}_1(int x)", j);
    s.replace(s.find(firma), firma.size(), fmt::format("int n{}_1(double x)", j));
    escribir(p, s);
  }
}

// The core of `archivos` files (n{j}_0 and n{j}_1 in each) and the crate
// "c01" whose file m{j}.rs calls nucleo::n{j}_0.
inline void nucleo_llamado(const fs::path& raiz, int archivos) {
  std::string lib, usos;
  for (int j = 0; j < archivos; ++j) {
    std::string s;
    for (int k = 0; k < 2; ++k)
      s += fmt::format("pub fn n{}_{}(x: u32) -> u32 {{\n    x.wrapping_mul({})\n}}\n\n", j, k, k + 3);
    escribir(raiz / "crates/nucleo/src" / fmt::format("n{}.rs", j), s);
    lib += fmt::format("pub mod n{};\npub use n{}::*;\n", j, j);
    escribir(raiz / "crates/c01/src" / fmt::format("m{}.rs", j),
             fmt::format("pub fn f{0}(x: u32) -> u32 {{\n    nucleo::n{0}_0(x) + 1\n}}\n", j));
    usos += fmt::format("pub mod m{};\n", j);
  }
  escribir(raiz / "crates/nucleo/src/lib.rs", lib);
  escribir(raiz / "crates/nucleo/Cargo.toml", "[package]\nname = \"nucleo\"\nversion = \"0.1.0\"\n");
  escribir(raiz / "crates/c01/src/lib.rs", usos);
  escribir(raiz / "crates/c01/Cargo.toml", fmt::format(fmt::runtime(CARGO_CRATE), "c01"));
  escribir(raiz / "Cargo.toml", "[workspace]\nmembers = [\"crates/nucleo\", \"crates/c01\"]\n");
}

// n{j}_0 removed from every core file.
inline void quitar_llamadas(const fs::path& raiz, int archivos) {
  for (int j = 0; j < archivos; ++j) {
    const fs::path p = raiz / "crates/nucleo/src" / fmt::format("n{}.rs", j);
    std::string s = leer(p);
    const size_t b = s.find("}\n\n");
    s.erase(0, b + 3);
    escribir(p, s);
  }
}

// Crate "nucleo" with queda and quitada, crate "c01" calling quitada.
inline void pequeno(const fs::path& raiz) {
  escribir(raiz / "crates/nucleo/src/lib.rs",
           "pub fn queda(x: u32) -> u32 {\n    x + 1\n}\n\npub fn quitada(x: u32) -> u32 {\n    x * 2\n}\n");
  escribir(raiz / "crates/nucleo/Cargo.toml", "[package]\nname = \"nucleo\"\nversion = \"0.1.0\"\n");
  escribir(raiz / "crates/c01/src/lib.rs", "pub fn f(x: u32) -> u32 {\n    nucleo::quitada(nucleo::queda(x))\n}\n");
  escribir(raiz / "crates/c01/Cargo.toml", fmt::format(fmt::runtime(CARGO_CRATE), "c01"));
  escribir(raiz / "Cargo.toml", "[workspace]\nmembers = [\"crates/nucleo\", \"crates/c01\"]\n");
}

// quitada removed from the small core.
inline void quitar_quitada(const fs::path& raiz) {
  escribir(raiz / "crates/nucleo/src/lib.rs", "pub fn queda(x: u32) -> u32 {\n    x + 1\n}\n");
}

// The one-function change, with a 300 MB data file of zeros beside it
// (sparse on disk) added to git.
inline void cambiar_con_datos(const fs::path& raiz) {
  quitar_quitada(raiz);
  const fs::path datos = raiz / "datos.bin";
  std::ofstream(datos, std::ios::binary).close();
  fs::resize_file(datos, 300u * 1000 * 1000);
  git_o_morir(raiz, {"add", "datos.bin"});
}

// The one-function change, with a generated Rust module of 1.2 M one-line
// functions (about 50 MB) added to the core.
inline void cambiar_con_grande(const fs::path& raiz) {
  escribir(raiz / "crates/nucleo/src/lib.rs", "pub mod generado;\n\npub fn queda(x: u32) -> u32 {\n    x + 1\n}\n");
  std::string s;
  s.reserve(50u * 1000 * 1000);
  for (int i = 0; i < 1200000; ++i) s += fmt::format("pub fn g{:07}(x: u32) -> u32 {{ x + 1 }}\n", i);
  escribir(raiz / "crates/nucleo/src/generado.rs", s);
  git_o_morir(raiz, {"add", "crates/nucleo/src/generado.rs"});
}
inline void mil(const fs::path& raiz) { nucleo_llamado(raiz, 1000); }
inline void cambiar_mil(const fs::path& raiz) { quitar_llamadas(raiz, 1000); }

// "mil" five times over, to see how the verdict grows with the change.
inline void cinco_mil(const fs::path& raiz) { nucleo_llamado(raiz, 5000); }
inline void cambiar_cinco_mil(const fs::path& raiz) { quitar_llamadas(raiz, 5000); }

// A removed function of `lengua` ("rs", "py" or "dart") and a caller file
// that calls it (for Rust, in its own crate, beside a caller in another);
// with `grande`, that file goes on with 10 MB of other lines after the call.
inline void con_caller(const fs::path& raiz, std::string_view lengua, bool grande) {
  auto relleno = [grande](std::string_view plantilla) {
    std::string s;
    if (!grande) return s;
    s.reserve(10u * 1024 * 1024 + 64);
    for (int i = 0; s.size() < 10u * 1024 * 1024; ++i) s += fmt::format(fmt::runtime(plantilla), i);
    return s;
  };
  if (lengua == "rs") {
    // The caller in the core's own crate, whose callers' texts are read.
    pequeno(raiz);
    escribir(raiz / "crates/nucleo/src/lib.rs", "pub mod uso;\n\n" + leer(raiz / "crates/nucleo/src/lib.rs"));
    escribir(raiz / "crates/nucleo/src/uso.rs",
             "pub fn f(x: u32) -> u32 {\n    crate::quitada(x)\n}\n" + relleno("pub const C{}: u32 = 1;\n"));
  } else if (lengua == "py") {
    escribir(raiz / "pyproject.toml", "[project]\nname = \"p\"\n");
    escribir(raiz / "pkg/__init__.py", "");
    escribir(raiz / "pkg/a.py", "def queda():\n    return 1\n\n\ndef quitada():\n    return 2\n");
    escribir(raiz / "pkg/b.py",
             "from pkg.a import quitada\n\n\ndef g():\n    return quitada()\n\n\n" + relleno("V{} = 1\n"));
  } else {
    escribir(raiz / "pubspec.yaml", "name: p\n");
    escribir(raiz / "lib/a.dart", "int queda() => 1;\n\nint quitada() => 2;\n");
    escribir(raiz / "bin/main.dart",
             "import 'package:p/a.dart';\n\nvoid main() {\n  quitada();\n}\n\n" + relleno("int v{} = 1;\n"));
  }
}

// A removed Dart function and a caller file that calls it, then calls it
// again with type arguments nested `profundidad` deep
// (`quitada<List<List<…int…>>>()`); with `comentada` that second call is
// behind "//".
inline void con_caller_anidado(const fs::path& raiz, int profundidad, bool comentada) {
  std::string tipo;
  for (int i = 0; i < profundidad; ++i) tipo += "List<";
  tipo += "int" + std::string(static_cast<size_t>(profundidad), '>');
  escribir(raiz / "pubspec.yaml", "name: p\n");
  escribir(raiz / "lib/a.dart", "int queda() => 1;\n\nint quitada<T>() => 2;\n");
  escribir(raiz / "bin/main.dart", fmt::format("import 'package:p/a.dart';\n\nvoid main() {{\n  quitada<int>();\n  {}quitada<{}>();\n}}\n",
                                                comentada ? "// " : "", tipo));
}

// quitada removed from the file that declares it in con_caller.
inline void quitar_quitada_de(const fs::path& raiz, std::string_view lengua) {
  if (lengua == "rs") escribir(raiz / "crates/nucleo/src/lib.rs", "pub mod uso;\n\npub fn queda(x: u32) -> u32 {\n    x + 1\n}\n");
  else if (lengua == "py") escribir(raiz / "pkg/a.py", "def queda():\n    return 1\n");
  else escribir(raiz / "lib/a.dart", "int queda() => 1;\n");
}

struct Espacio {
  fs::path base;  // the temporary directory: HOME, git's configuration, the workspace
  fs::path raiz;  // the workspace's repository, HEAD the judged change
};

// A workspace in a fresh temporary directory: `generar` writes its base
// commit, `cambiar` the judged change committed over it as `mensaje`.
template <class Generar, class Cambiar>
Espacio crear_espacio_con(Generar generar, Cambiar cambiar, const std::string& mensaje) {
  std::string plantilla = (fs::temp_directory_path() / "kerlo-banco-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) {
    fmt::print(stderr, "no pude crear {}\n", plantilla);
    std::exit(1);
  }
  Espacio e{plantilla, fs::path(plantilla) / "ws"};
  entorno_hermetico(e.base);
  fs::create_directories(e.raiz);
  git_o_morir(e.raiz, {"init", "-q", "-b", "main"});
  generar(e.raiz);
  git_o_morir(e.raiz, {"add", "-A"});
  git_o_morir(e.raiz, {"commit", "-q", "-m", "base"});
  cambiar(e.raiz);
  git_o_morir(e.raiz, {"commit", "-q", "-a", "-m", mensaje});
  return e;
}

// `modo` "heredado", "debian", "python", "dart", "mil", "cincomil", "datos", "grande", or anything else for the
// generated workspace.
inline Espacio crear_espacio(std::string_view modo) {
  using Paso = void (*)(const fs::path&);
  Paso base = [](const fs::path& raiz) { generar(raiz); }, cambio = cambiar_generado;
  if (modo == "heredado") base = heredado;
  else if (modo == "debian") base = debian, cambio = cambiar_debian;
  else if (modo == "python") base = python, cambio = cambiar_python;
  else if (modo == "dart") base = dart, cambio = cambiar_dart;
  else if (modo == "mil") base = mil, cambio = cambiar_mil;
  else if (modo == "datos") base = pequeno, cambio = cambiar_con_datos;
  else if (modo == "grande") base = pequeno, cambio = cambiar_con_grande;
  else if (modo == "cincomil") base = cinco_mil, cambio = cambiar_cinco_mil;
  return crear_espacio_con(base, cambio, "quita y reforma el núcleo");
}

inline void borrar_espacio(const Espacio& e) {
  std::error_code ec;
  fs::remove_all(e.base, ec);
}

}  // namespace banco
