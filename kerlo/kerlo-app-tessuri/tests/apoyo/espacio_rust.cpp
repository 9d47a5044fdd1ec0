/*
 * Writes small source trees into a temporary repository and commits them in steps, so that the
 * last commit carries a known set of changes. quitar_pruebas builds on the workspace of
 * espacio_rust, whose crates its manifest names again, while paquete_con_agujero writes a Python
 * package under paths of its own. Each call adds two commits on top of what is there.
 */
#include "apoyo/espacio_rust.hpp"

#include <fmt/format.h>

namespace pruebas {

std::pair<std::string, std::string> espacio_rust(RepoTemporal& repo) {
  repo.escribir("Cargo.toml", "[workspace]\nmembers = [\"crates/a\", \"crates/b\"]\n");
  repo.escribir("crates/a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
  repo.escribir("crates/b/Cargo.toml",
                "[package]\nname = \"b\"\nversion = \"0.1.0\"\n\n[dependencies]\na = { path = \"../a\" }\n");
  repo.escribir("crates/a/src/lib.rs",
                "pub struct Msg {\n    pub a: u8,\n    pub b: u8,\n}\n\npub fn enviar(x: u8) -> u8 {\n    x\n}\n\n"
                "pub fn queda() {}\n\n#[test]\nfn t1() {\n    queda();\n}\n");
  repo.escribir("crates/b/src/main.rs",
                "fn usa() {\n    let m = a::Msg { a: 1, b: 2 };\n    a::enviar(m.b);\n}\n\n"
                "fn main() {\n    usa();\n}\n");
  const std::string primero = repo.commit("primero: a y b");
  // Only crates/a changes: usa in crates/b still sets the field b and reads m.b, so it remains a
  // user of what was removed.
  repo.escribir("crates/a/src/lib.rs",
                "pub struct Msg {\n    pub a: u8,\n}\n\npub fn enviar(x: u16) -> u8 {\n    x as u8\n}\n\n"
                "pub fn queda() {}\n");
  const std::string ultimo = repo.commit("quita b y t1, ensancha enviar");
  return {primero, ultimo};
}

void quitar_pruebas(RepoTemporal& repo, int cuantas) {
  // escribir gets the whole manifest, so a and b are listed again to stay members beside c.
  repo.escribir("Cargo.toml", "[workspace]\nmembers = [\"crates/a\", \"crates/b\", \"crates/c\"]\n");
  repo.escribir("crates/c/Cargo.toml", "[package]\nname = \"c\"\nversion = \"0.1.0\"\n");
  std::string pruebas = "pub fn base() {}\n";
  // Doubled braces are fmt's escape for literal ones, and {:04} pads the number: i = 7 gives
  // prueba_0007, which keeps names of up to four digits in numeric order.
  for (int i = 0; i < cuantas; ++i) pruebas += fmt::format("\n#[test]\nfn prueba_{:04}() {{\n    base();\n}}\n", i);
  repo.escribir("crates/c/src/lib.rs", pruebas);
  repo.commit("c con sus pruebas");
  repo.escribir("crates/c/src/lib.rs", "pub fn base() {}\n");
  repo.commit("quita las pruebas de c");
}

void paquete_con_agujero(RepoTemporal& repo) {
  repo.escribir("pyproject.toml", "[project]\nname = \"pkg\"\nversion = \"0.1\"\n");
  repo.escribir("pkg/__init__.py", "");
  repo.escribir("pkg/a.py", "def quitada(x):\n    return x\n\n\ndef otra(y):\n    return y * 2\n");
  repo.escribir("pkg/b.py", "from pkg.a import quitada, otra\n\n\ndef usa():\n    return quitada(otra(1))\n");
  repo.escribir("pkg/test_b.py", "from pkg.b import usa\n\n\ndef test_b():\n    assert usa() == 2\n");
  repo.commit("paquete");
  // The parenthesis after y is never closed, so Python cannot parse this definition. pkg/b.py is
  // left as it was and still imports both names.
  repo.escribir("pkg/a.py", "def otra(y:\n    return y * 2\n");
  repo.escribir("pkg/test_b.py", "from pkg.b import usa\n");
  repo.commit("quita quitada y test_b, rompe otra");
}

}  // namespace pruebas
