/*
 * Turns fmt templates into Rust source trees below a root the caller picks, and runs git for the
 * benchmarks that need a repository there. Both generators build each file as a string and hand it
 * to escribir, gathering module and member lists along the way, so lib.rs and the root manifest
 * are written once their loops have finished. Names and constants come only from loop indices, so
 * equal arguments give identical trees. The environment helper changes the whole process, so it
 * has to run before the child processes meant to see it.
 */
#pragma once
// The generated workspace the benchmarks judge: a core crate "nucleo" of 40
// files (a struct N{j} with fields a and b, public functions n{j}_0..n{j}_4)
// and crates c01.. that depend on it by path, each file of theirs calling
// n{j}_0, n{j}_1 and building N{j}; or one big crate alone (generar_un_crate).
// Also the hermetic git set-up they share.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <texto/utf8.hpp>

#include "kerlo_f0/proceso.hpp"

namespace banco {

namespace fs = std::filesystem;

// Replaces an existing file. The temporary stream closes at the end of its statement, so the
// contents are out before the function returns, and binary mode keeps the bytes as given.
inline void escribir(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

// A file that cannot be opened gives an empty string, the same result as an empty file, so callers
// cannot tell the two apart.
inline std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Takes args by value because it puts the command prefix in front: {"add", "-A"} runs as git -C
// <raiz> add -A. The failure message prints that same extended list.
inline void git_o_morir(const fs::path& raiz, std::vector<std::string> args) {
  args.insert(args.begin(), {"git", "-C", raiz.string()});
  auto r = kerlo_f0::proceso::ejecutar(args);
  // Two failures meet here: no result at all, described by r.error(), and a run that ended with a
  // failing status, described by what it wrote to its error output.
  if (!r || !r->estado.exito()) {
    fmt::print(stderr, "falló {}: {}\n", fmt::join(args, " "), r ? texto::con_reemplazo(r->errores) : r.error());
    std::exit(1);
  }
}

// Moving HOME and XDG_CONFIG_HOME under base and skipping the system configuration keeps the
// machine's git settings out of the measurements. The fixed identity lets commits work without any
// configuration. setenv is not thread-safe, so call this before starting threads.
inline void entorno_hermetico(const fs::path& base) {
  ::setenv("HOME", base.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (base / ".config").c_str(), 1);
  ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  ::setenv("GIT_AUTHOR_NAME", "Banco", 1);
  ::setenv("GIT_AUTHOR_EMAIL", "banco@example.com", 1);
  ::setenv("GIT_COMMITTER_NAME", "Banco", 1);
  ::setenv("GIT_COMMITTER_EMAIL", "banco@example.com", 1);
}

// The pointer is not a compile-time constant, hence fmt::runtime where it is used. The doubled
// braces come out single, and the lone {} takes the crate name.
inline const char* CARGO_CRATE =
    "[package]\nname = \"{}\"\nversion = \"0.1.0\"\n\n[dependencies]\nnucleo = {{ path = \"../nucleo\" }}\n";

// The core and `crates` - 1 consuming crates of `archivos` files each. A
// `compilable` workspace names an edition (so "use nucleo::*" builds) and the
// resolver, for benchmarks that run cargo over it rather than only read it.
inline void generar(const fs::path& raiz, int crates = 50, int archivos = 40, bool compilable = false) {
  const std::string edicion = compilable ? "edition = \"2021\"\n" : "";
  std::string miembros;
  std::string lib = "";
  // The core has 40 files whatever `archivos` says. Consumer file j refers to n{j}, so a workspace
  // that must build needs `archivos` at 40 or less: m40 would call n40_0, which is not generated.
  for (int j = 0; j < 40; ++j) {
    std::string s = fmt::format("pub struct N{} {{\n    pub a: u32,\n    pub b: u32,\n}}\n\n", j);
    for (int k = 0; k < 5; ++k)
      s += fmt::format("pub fn n{}_{}(x: u32) -> u32 {{\n    let y = x.wrapping_mul({});\n    y ^ (y >> 3)\n}}\n\n", j, k, k + 3);
    escribir(raiz / "crates/nucleo/src" / fmt::format("n{}.rs", j), s);
    // The glob re-export lifts each module's items to the crate root, which is what lets consumers
    // write nucleo::n3_0 or reach n3_1 through "use nucleo::*".
    lib += fmt::format("pub mod n{};\npub use n{}::*;\n", j, j);
  }
  escribir(raiz / "crates/nucleo/src/lib.rs", lib);
  escribir(raiz / "crates/nucleo/Cargo.toml", "[package]\nname = \"nucleo\"\nversion = \"0.1.0\"\n" + edicion);
  miembros += "\"crates/nucleo\"";
  // Starts at 1 because nucleo counts as one of `crates`: 50 gives c01 to c49, and 1 leaves the
  // core alone.
  for (int i = 1; i < crates; ++i) {
    const std::string nombre = fmt::format("c{:02}", i);
    miembros += fmt::format(", \"crates/{}\"", nombre);
    std::string manifiesto = fmt::format(fmt::runtime(CARGO_CRATE), nombre);
    // The match begins at the newline of the blank line, so the edition lands right after the
    // version and stays inside [package]. Appended at the end, it would be read as a dependency.
    manifiesto.insert(manifiesto.find("\n[dependencies]"), edicion);
    escribir(raiz / "crates" / nombre / "Cargo.toml", manifiesto);
    std::string l;
    for (int j = 0; j < archivos; ++j) {
      std::string s = "use nucleo::*;\n\n";
      s += fmt::format("pub struct S{}_{} {{\n    pub v: u32,\n    pub w: Vec<u32>,\n}}\n\n", i, j);
      s += fmt::format(
          "pub fn f{0}_{1}(x: u32) -> u32 {{\n    let a = nucleo::n{1}_0(x);\n    let b = n{1}_1(a);\n"
          "    let n = N{1} {{ a, b }};\n    ayuda{0}_{1}(n.a + n.b)\n}}\n\n",
          i, j);
      // The first helper has no suffix because f{i}_{j} calls it by that name. The other seven end
      // in _1 to _7, and their loops run from 3 to 9 rounds.
      for (int k = 0; k < 8; ++k)
        s += fmt::format(
            "fn ayuda{0}_{1}{2}(y: u32) -> u32 {{\n    let mut t = y;\n    for i in 0..{3} {{\n        t = t.rotate_left(i) ^ 0x9e37;\n    }}\n"
            "    match t % 3 {{\n        0 => t,\n        1 => t + 1,\n        _ => t.saturating_sub(2),\n    }}\n}}\n\n",
            i, j, k == 0 ? std::string() : fmt::format("_{}", k), k + 2);
      escribir(raiz / "crates" / nombre / "src" / fmt::format("m{}.rs", j), s);
      l += fmt::format("pub mod m{};\n", j);
    }
    escribir(raiz / "crates" / nombre / "src/lib.rs", l);
  }
  escribir(raiz / "Cargo.toml",
           fmt::format("[workspace]\nmembers = [{}]\n{}", miembros, compilable ? "resolver = \"2\"\n" : ""));
}

// One crate "nucleo" of `archivos` files of about 10.5 KB each (a record
// with its methods and a run of private steps, each file calling the one
// before it), the only member of the workspace.
inline void generar_un_crate(const fs::path& raiz, int archivos = 900) {
  std::string lib;
  for (int j = 0; j < archivos; ++j) {
    // File 0 refers to the last one, so the files form a ring: with 900 files, m0 uses m899 and m1
    // uses m0.
    const int previo = j == 0 ? archivos - 1 : j - 1;
    std::string s = fmt::format("use std::collections::HashMap;\n\nuse crate::m{0}::{{carga{0}, Registro{0}}};\n\n", previo);
    // The ring of carga functions still terminates, since each call halves n and stops at 1:
    // carga5(4) calls carga4(2), which calls carga3(1).
    s += fmt::format(
        "/// Los valores de la parte {0}, por clave.\n#[derive(Debug, Clone, Default)]\npub struct Registro{0} {{\n"
        "    pub clave: String,\n    pub valores: Vec<u64>,\n    pub indice: HashMap<String, usize>,\n}}\n\n"
        "impl Registro{0} {{\n"
        "    pub fn nuevo(clave: &str) -> Self {{\n        Self {{ clave: clave.to_string(), ..Default::default() }}\n    }}\n\n"
        "    pub fn agregar(&mut self, nombre: &str, v: u64) -> usize {{\n        let k = self.valores.len();\n"
        "        self.valores.push(v);\n        *self.indice.entry(nombre.to_owned()).or_insert(k)\n    }}\n\n"
        "    pub fn suma(&self) -> u64 {{\n        self.valores.iter().copied().fold(0u64, |a, b| a.wrapping_add(b))\n    }}\n\n"
        "    pub fn del_previo(&self, otro: &Registro{1}) -> Option<u64> {{\n"
        "        let v = otro.valores.first()?;\n        Some(v ^ self.suma())\n    }}\n}}\n\n"
        "pub fn carga{0}(n: u64) -> Registro{0} {{\n    let mut r = Registro{0}::nuevo(\"parte{0}\");\n"
        "    for i in 0..n {{\n        r.agregar(&format!(\"v{{}}\", i), paso{0}_0(i));\n    }}\n"
        "    if n > 1 {{\n        let _ = r.del_previo(&carga{1}(n / 2));\n    }}\n    r\n}}\n\n",
        j, previo);
    // Each step may call the next with t / 2, and step 22 goes back to step 0. The multiplier (31
    // to 53) and the loop bound (2 to 24) vary with k, so no two bodies in a file are equal.
    for (int k = 0; k < 23; ++k)
      s += fmt::format(
          "fn paso{0}_{1}(x: u64) -> u64 {{\n    let mut t = x.wrapping_mul({2});\n    for i in 0..{3} {{\n"
          "        t = t.rotate_left(i) ^ 0x9e37_79b9;\n        if t % 7 == 0 {{\n            t = t.saturating_sub(i as u64);\n"
          "        }}\n    }}\n    let v: Vec<u64> = (0..4).map(|k| t >> k).collect();\n"
          "    match v.iter().sum::<u64>() % 3 {{\n        0 => t,\n        1 => paso{0}_{4}(t / 2),\n"
          "        _ => t.wrapping_add(v[1]),\n    }}\n}}\n\n",
          j, k, 31 + k, k + 2, k == 22 ? 0 : k + 1);
    escribir(raiz / "crates/nucleo/src" / fmt::format("m{}.rs", j), s);
    lib += fmt::format("pub mod m{};\n", j);
  }
  escribir(raiz / "crates/nucleo/src/lib.rs", lib);
  escribir(raiz / "crates/nucleo/Cargo.toml", "[package]\nname = \"nucleo\"\nversion = \"0.1.0\"\n");
  escribir(raiz / "Cargo.toml", "[workspace]\nmembers = [\"crates/nucleo\"]\n");
}

}  // namespace banco
