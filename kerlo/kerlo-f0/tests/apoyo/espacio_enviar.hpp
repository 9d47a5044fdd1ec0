#pragma once
// The two-crate workspace of the verdict tests: crates/b (a binary) depends
// on crates/a, whose src/lib.rs and b's src/main.rs get the given texts.
#include <string_view>

#include "apoyo/repo_temporal.hpp"

namespace pruebas {

inline void espacio_enviar(RepoTemporal& repo, std::string_view lib_rs,
                           std::string_view main_rs = "fn main() {\n    a::enviar(1);\n}\n") {
  repo.escribir("Cargo.toml", "[workspace]\nmembers = [\"crates/a\", \"crates/b\"]\n");
  repo.escribir("crates/a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
  repo.escribir("crates/b/Cargo.toml",
                "[package]\nname = \"b\"\nversion = \"0.1.0\"\n\n[dependencies]\na = { path = \"../a\" }\n");
  repo.escribir("crates/a/src/lib.rs", lib_rs);
  repo.escribir("crates/b/src/main.rs", main_rs);
}

}  // namespace pruebas
