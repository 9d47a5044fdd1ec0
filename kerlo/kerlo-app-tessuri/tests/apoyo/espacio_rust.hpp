#pragma once
// The Rust workspace the window tests judge, in a hermetic temporary
// repository: crates/b depends on crates/a; the last commit drops field b
// of a::Msg (a DT-2b finding on the seed Msg, whose header is tinted),
// widens a::enviar, and removes the test t1 (a DT-1 line). b::usa uses both
// directly, b::main only through usa: three columns.
//
// On top of it, `quitar_pruebas` adds a crate c whose tests the commit after
// removes: far more finding lines than the panel holds; `paquete_con_agujero`
// a Python package whose last commit leaves one file the reader cannot read
// whole.
//
//   pruebas::RepoTemporal repo;
//   const auto [primero, ultimo] = pruebas::espacio_rust(repo);
//   pruebas::quitar_pruebas(repo, 1000);   // two more commits
#include <string>
#include <utility>

#include "apoyo/repo_temporal.hpp"

namespace pruebas {

// The first and the last commit.
std::pair<std::string, std::string> espacio_rust(RepoTemporal& repo);

// Crate c with `cuantas` tests (prueba_0000, prueba_0001, …), then a commit
// that removes them all.
void quitar_pruebas(RepoTemporal& repo, int cuantas);

// The package pkg: pkg/b.py calls pkg/a.py's quitada and otra; then a commit
// that removes quitada and breaks the line of otra's definition (the hole
// "pkg/a.py", one new spot) and removes the test test_b of pkg/test_b.py
// (one finding line).
void paquete_con_agujero(RepoTemporal& repo);

}  // namespace pruebas
