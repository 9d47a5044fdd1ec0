#pragma once
// The two workspaces the verdict benchmarks judge, each a hermetic git
// repository of two commits ("base", then the judged change) in a fresh
// temporary directory:
//
//   "generado": 50 crates of 40 files each, all depending on a core crate by
//   path; the judged commit removes and reshapes public items of the core.
//   "debian": the same arrangement over the Rust crate sources that Debian's
//   librust-*-dev packages install under /usr/share/cargo/registry (a widely
//   used crate, or the one with the most public functions, is the core).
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
  // The core: a widely used crate with plain public functions when one is
  // installed, else the crate with the most public functions.
  fs::path nucleo;
  size_t mejor = 0;
  for (const char* preferido : {"bytes-", "chrono-", "itertools-", "indexmap-", "regex-syntax-"}) {
    for (const auto& c : todas)
      if (c.filename().string().starts_with(preferido)) nucleo = c;
    if (!nucleo.empty()) break;
  }
  if (!nucleo.empty()) mejor = pub_fns(nucleo);
  if (mejor == 0)
    for (const auto& c : todas)
      if (size_t n = pub_fns(c); n > mejor) {
        mejor = n;
        nucleo = c;
      }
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

struct Espacio {
  fs::path base;  // the temporary directory: HOME, git's configuration, the workspace
  fs::path raiz;  // the workspace's repository, HEAD the judged change
};

// `modo` "debian" or anything else for the generated workspace.
inline Espacio crear_espacio(std::string_view modo) {
  std::string plantilla = (fs::temp_directory_path() / "kerlo-banco-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) {
    fmt::print(stderr, "no pude crear {}\n", plantilla);
    std::exit(1);
  }
  Espacio e{plantilla, fs::path(plantilla) / "ws"};
  entorno_hermetico(e.base);
  fs::create_directories(e.raiz);
  git_o_morir(e.raiz, {"init", "-q", "-b", "main"});
  if (modo == "debian")
    debian(e.raiz);
  else
    generar(e.raiz);
  git_o_morir(e.raiz, {"add", "-A"});
  git_o_morir(e.raiz, {"commit", "-q", "-m", "base"});
  if (modo == "debian")
    cambiar_debian(e.raiz);
  else
    cambiar_generado(e.raiz);
  git_o_morir(e.raiz, {"commit", "-q", "-a", "-m", "quita y reforma el núcleo"});
  return e;
}

inline void borrar_espacio(const Espacio& e) {
  std::error_code ec;
  fs::remove_all(e.base, ec);
}

}  // namespace banco
