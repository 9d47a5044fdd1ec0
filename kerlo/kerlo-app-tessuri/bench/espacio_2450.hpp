#pragma once
// A generated workspace whose judged change has the shape of the frame
// benchmark's large graph: one reshaped core function `raiz` whose cone
// holds about 2,450 symbols (980 direct dependents, each called by one or
// two functions more) and eight reshaped core functions `s0`..`s7`, each
// called by one direct dependent, so their cones lie inside raiz's. Only
// reshaped functions are seeds: a removed one has no symbol in the graph
// after the change.
//
//   banco::Espacio e = banco::crear_espacio_2450();  // sets HOME and git's identity
//   ... judge HEAD in e.raiz ...
//   banco::borrar_espacio(e);
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "espacios.hpp"

namespace banco {

// 20 consuming crates of 49 files: 980 files, one direct dependent each.
inline void generar_2450(const fs::path& raiz) {
  std::string nucleo = "pub fn raiz(x: u32) -> u32 {\n    x.wrapping_mul(31) ^ (x >> 5)\n}\n\n";
  for (int k = 0; k < 8; ++k) nucleo += fmt::format("pub fn s{0}(x: u32) -> u32 {{\n    x ^ {1}\n}}\n\n", k, k + 11);
  escribir(raiz / "crates/nucleo/src/lib.rs", nucleo);
  escribir(raiz / "crates/nucleo/Cargo.toml", "[package]\nname = \"nucleo\"\nversion = \"0.1.0\"\n");
  std::string miembros = "\"crates/nucleo\"";
  int archivo = 0;
  for (int i = 1; i <= 20; ++i) {
    const std::string nombre = fmt::format("c{:02}", i);
    miembros += fmt::format(", \"crates/{}\"", nombre);
    escribir(raiz / "crates" / nombre / "Cargo.toml", fmt::format(fmt::runtime(CARGO_CRATE), nombre));
    std::string lib;
    for (int j = 0; j < 49; ++j, ++archivo) {
      const std::string pequena = i == 1 && j < 8 ? fmt::format(" + nucleo::s{}(x)", j) : std::string();
      std::string s = fmt::format("pub fn d{0}_{1}(x: u32) -> u32 {{\n    nucleo::raiz(x){2}\n}}\n\n", i, j, pequena);
      s += fmt::format("pub fn e{0}_{1}(x: u32) -> u32 {{\n    d{0}_{1}(x) ^ 3\n}}\n\n", i, j);
      // Every other file one dependent more: 980 + 490 further symbols.
      if (archivo % 2 == 0) s += fmt::format("pub fn g{0}_{1}(x: u32) -> u32 {{\n    e{0}_{1}(x) + 7\n}}\n\n", i, j);
      escribir(raiz / "crates" / nombre / "src" / fmt::format("m{}.rs", j), s);
      lib += fmt::format("pub mod m{};\n", j);
    }
    escribir(raiz / "crates" / nombre / "src/lib.rs", lib);
  }
  escribir(raiz / "Cargo.toml", fmt::format("[workspace]\nmembers = [{}]\n", miembros));
}

// raiz and s0..s7 reshaped: each takes a u64.
inline void cambiar_2450(const fs::path& raiz) {
  const fs::path p = raiz / "crates/nucleo/src/lib.rs";
  std::string s = leer(p);
  for (int k = -1; k < 8; ++k) {
    const std::string nombre = k < 0 ? std::string("raiz") : fmt::format("s{}", k);
    const std::string firma = fmt::format("pub fn {}(x: u32)", nombre);
    s.replace(s.find(firma), firma.size(), fmt::format("pub fn {}(x: u64)", nombre));
  }
  escribir(p, s);
}

inline Espacio crear_espacio_2450() {
  return crear_espacio_con(generar_2450, cambiar_2450, "reforma raiz y s0..s7");
}

}  // namespace banco
