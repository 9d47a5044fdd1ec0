// Verdicts on repositories that someone else controls: odd file names,
// .gitattributes, the user's git settings, renames, message searches and
// folder names with trailing blanks. Each gives the finding that the plain
// repository gives, or says why it cannot.
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "apoyo/avisos.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"
#include "kerlo_f0/proceso.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::avisos_de;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

namespace {

// Detector, unit, implicated files and evidence of each finding.
std::vector<std::string> hallazgos(const Veredicto& v) {
  std::vector<std::string> r;
  for (const auto& h : v.hallazgos)
    r.push_back(fmt::format("{} {} [{}] {}", texto(h.detector), h.unidad, fmt::join(h.implicados, ","), h.evidencia));
  return r;
}

std::vector<std::string> hallazgos_de(const RepoTemporal& repo, std::string_view revision) {
  git::GitCliente git{repo.raiz_texto()};
  auto r = veredicto::veredicto_de_tanda(git, revision);
  if (!r) return {"error: " + r.error()};
  return hallazgos(r->first);
}

// A workspace where crates/b calls a::enviar, declared in crates/a/src/<declara>
// from crates/b/src/<llama>.
void workspace(RepoTemporal& repo, const std::string& declara, const std::string& llama) {
  repo.escribir("Cargo.toml", "[workspace]\nmembers = [\"crates/a\", \"crates/b\"]\n");
  repo.escribir("crates/a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
  repo.escribir("crates/b/Cargo.toml",
                "[package]\nname = \"b\"\nversion = \"0.1.0\"\n\n[dependencies]\na = { path = \"../a\" }\n");
  repo.escribir("crates/a/src/lib.rs", "pub fn queda() {}\n\n#[test]\nfn t1() {\n    queda();\n}\n");
  repo.escribir("crates/a/src/" + declara, "// enviar manda\npub fn enviar(x: u8) -> u8 {\n    x\n}\n");
  repo.escribir("crates/b/src/" + llama, "fn main() {\n    a::enviar(1);\n}\n");
}

// Evidence of a DT-2a on a unit the same author touched, declared in one file.
std::string evidencia(std::string_view codigo, std::string_view nombre) {
  return fmt::format("{}\n(atenuado: el autor re-toca su símbolo)\n(el nombre «{}» se declara en 1 archivo del árbol)",
                     codigo, nombre);
}

const std::string ENVIAR = evidencia("    a::enviar(1);", "enviar");

}  // namespace

// A deleted declaring file, or a caller file, whose name git would quote
// gives the same finding as a plain name.
TEST(RepoHostil, NombresQueGitCitaDanElHallazgoDelNombreLlano) {
  const std::vector<std::string> nombres = {"llano.rs",   "we\"ird.rs",    "back\\slash.rs",
                                            "ta\tb.rs",   "line\nfeed.rs", std::string("lat\xE9.rs")};
  for (const auto& n : nombres) {
    {
      RepoTemporal repo;
      workspace(repo, n, "main.rs");
      repo.commit("uno");
      repo.borrar("crates/a/src/" + n);
      repo.commit("quita " + n);
      EXPECT_EQ(hallazgos_de(repo, "HEAD"),
                std::vector<std::string>{"DT-2a crates/a/src/" + n + "::enviar [crates/b/src/main.rs] " + ENVIAR})
          << n;
    }
    {
      RepoTemporal repo;
      workspace(repo, "util.rs", n);
      repo.commit("uno");
      repo.borrar("crates/a/src/util.rs");
      repo.commit("quita util.rs");
      EXPECT_EQ(hallazgos_de(repo, "HEAD"),
                std::vector<std::string>{"DT-2a crates/a/src/util.rs::enviar [crates/b/src/" + n + "] " + ENVIAR})
          << n;
    }
  }
}

// A caller in a file whose name holds ":" cannot be carried in a caller
// line: it is reported, not counted under another name.
TEST(RepoHostil, CallerEnUnNombreConDosPuntosSeAvisa) {
  RepoTemporal repo;
  workspace(repo, "util.rs", "a:b.rs");
  repo.commit("uno");
  repo.borrar("crates/a/src/util.rs");
  repo.commit("quita util.rs");
  std::vector<std::string> h;
  const auto avisos = avisos_de([&] { h = hallazgos_de(repo, "HEAD"); });
  EXPECT_EQ(h, std::vector<std::string>{}) << fmt::format("{}", h);
  EXPECT_EQ(avisos, std::vector<std::string>{"kerlo: \"crates/b/src/a:b.rs\" tiene «:» en el nombre — sus líneas de "
                                             "caller no se pueden llevar y no cuentan"});
}

// .gitattributes that make Rust files binary silence neither DT-1 nor DT-2a.
TEST(RepoHostil, AtributosBinariosNoCallanDt1NiDt2a) {
  std::vector<std::string> base;
  for (const char* atributos : {"", "*.rs -diff\n", "*.rs binary\n"}) {
    RepoTemporal repo;
    repo.escribir(".gitattributes", atributos);
    workspace(repo, "util.rs", "main.rs");
    repo.commit("uno");
    repo.borrar("crates/a/src/util.rs");
    repo.escribir("crates/a/src/lib.rs", "pub fn queda() {}\n");
    repo.commit("quita enviar y t1");
    const auto h = hallazgos_de(repo, "HEAD");
    if (base.empty()) {
      base = h;
      ASSERT_EQ(base.size(), 2u) << fmt::format("{}", base);
    }
    EXPECT_EQ(h, base) << atributos;
  }
}

// The user's git settings change neither the findings nor the change read.
TEST(RepoHostil, AjustesDeGitDelUsuarioNoCambianElVeredicto) {
  RepoTemporal repo;
  ::setenv("GIT_AUTHOR_NAME", "José Núñez", 1);  // restored with the repository's environment
  workspace(repo, "util.rs", "main.rs");
  repo.commit("uno");
  repo.escribir("crates/a/src/util.rs", "// enviar se fue\npub fn otra() {}\n");
  repo.commit("quita enviar — señal");
  git::GitCliente git{repo.raiz_texto()};
  auto base = veredicto::veredicto_de_tanda(git, "HEAD");
  ASSERT_TRUE(base.has_value()) << base.error();
  ASSERT_EQ(hallazgos(base->first),
            std::vector<std::string>{"DT-2a crates/a/src/util.rs::enviar [crates/b/src/main.rs] " + ENVIAR});
  EXPECT_EQ(base->first.evento_tanda.autor, "José Núñez <ana@example.com>");
  struct Ajuste { const char* clave; const char* valor; };
  const Ajuste ajustes[] = {
      {"grep.column", "true"},           {"i18n.logOutputEncoding", "UTF-16"},
      {"i18n.logOutputEncoding", "ISO-8859-1"}, {"grep.patternType", "perl"},
      {"core.quotePath", "true"},        {"color.ui", "always"},
      {"log.showSignature", "true"},     {"diff.noprefix", "true"},
  };
  for (const auto& a : ajustes) {
    repo.git({"config", "--global", a.clave, a.valor});
    auto r = veredicto::veredicto_de_tanda(git, "HEAD");
    repo.git({"config", "--global", "--unset", a.clave});
    ASSERT_TRUE(r.has_value()) << a.clave << "=" << a.valor << ": " << r.error();
    EXPECT_EQ(hallazgos(r->first), hallazgos(base->first)) << a.clave << "=" << a.valor;
    EXPECT_EQ(r->first.evento_tanda.autor, base->first.evento_tanda.autor) << a.clave << "=" << a.valor;
    EXPECT_EQ(r->first.evento_tanda.mensaje, "quita enviar — señal") << a.clave << "=" << a.valor;
  }
}

// A Rust file moved to a path that is not read is judged as its deletion.
TEST(RepoHostil, RenombreAUnaRutaQueNoSeLeeEsUnBorrado) {
  const std::string util =
      "pub fn f1() {}\npub fn f2() {}\npub fn f3() {}\npub fn f4() {}\n\n#[test]\nfn prueba_util() {\n    f3();\n}\n";
  std::vector<std::string> por_caso[2];
  for (int mover = 0; mover < 2; ++mover) {
    RepoTemporal repo;
    workspace(repo, "otro.rs", "main.rs");
    repo.escribir("crates/a/src/util.rs", util);
    repo.escribir("crates/b/src/main.rs", "fn main() {\n    a::f1();\n    a::f2();\n}\n");
    repo.commit("uno");
    if (mover)
      repo.mover("crates/a/src/util.rs", "crates/a/src/util.txt");
    else
      repo.borrar("crates/a/src/util.rs");
    repo.commit("se va util.rs");
    por_caso[mover] = hallazgos_de(repo, "HEAD");
  }
  EXPECT_EQ(por_caso[0], (std::vector<std::string>{
                             "DT-2a crates/a/src/util.rs::f1 [crates/b/src/main.rs] " + evidencia("    a::f1();", "f1"),
                             "DT-2a crates/a/src/util.rs::f2 [crates/b/src/main.rs] " + evidencia("    a::f2();", "f2"),
                             "DT-1 crates/a/src/util.rs::prueba_util [crates/a/src/util.rs] prueba_util\n"
                             "(el archivo se borró entero: 1 test(s) se fueron con él)",
                         }))
      << fmt::format("{}", por_caso[0]);
  EXPECT_EQ(por_caso[1], por_caso[0]);
}

// A Python file renamed in the change that deletes a called function is read
// on both sides: the finding is the one the change without the rename gives,
// under the new path.
TEST(RepoHostil, PythonRenombradoSeLeeDeAmbosLados) {
  std::vector<std::string> por_caso[2];
  for (int mover = 0; mover < 2; ++mover) {
    RepoTemporal repo;
    repo.escribir("pyproject.toml", "[project]\nname = \"p\"\n");
    // Enough kept text for git to see the move as a rename.
    const std::string resto = "def g():\n    return 1\n\n\ndef h():\n    return 2\n\n\ndef i():\n    return 3\n";
    repo.escribir("pkg/a.py", "def f(x):\n    return x\n\n\n" + resto);
    repo.escribir("b.py", "from pkg.a import f\n\nf(1)\n");
    repo.commit("uno");
    if (mover) repo.mover("pkg/a.py", "pkg/c.py");
    repo.escribir(mover ? "pkg/c.py" : "pkg/a.py", resto);
    repo.commit("quita f");
    if (mover) {
      EXPECT_EQ(repo.git({"diff-tree", "--name-status", "-M", "-r", "--no-commit-id", "HEAD"}).substr(0, 1), "R");
    }
    por_caso[mover] = hallazgos_de(repo, "HEAD");
  }
  // The import of f breaks with it as the call does.
  const std::string usos = "from pkg.a import f\nf(1)";
  ASSERT_EQ(por_caso[0], std::vector<std::string>{"DT-2a pkg/a.py::f [b.py] " + evidencia(usos, "f")}) << fmt::format("{}", por_caso[0]);
  EXPECT_EQ(por_caso[1], std::vector<std::string>{"DT-2a pkg/c.py::f [b.py] " + evidencia(usos, "f")}) << fmt::format("{}", por_caso[1]);
}

// ":/text" names the newest commit whose message matches: the verdict is
// that commit's.
TEST(RepoHostil, RevisionPorMensaje) {
  RepoTemporal repo;
  workspace(repo, "util.rs", "main.rs");
  repo.commit("uno");
  repo.borrar("crates/a/src/util.rs");
  const std::string c = repo.commit("quita util.rs");
  repo.escribir("crates/a/src/nuevo.rs", "pub fn nuevo() {}\n");
  repo.commit("agrega nuevo");
  git::GitCliente git{repo.raiz_texto()};
  auto r = veredicto::veredicto_de_tanda(git, ":/quita util");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->first.evento_tanda.sha, c);
  EXPECT_EQ(hallazgos(r->first),
            std::vector<std::string>{"DT-2a crates/a/src/util.rs::enviar [crates/b/src/main.rs] " + ENVIAR});
}

// Started in a folder "tw " beside a repository "tw", the verdict judges the
// folder's own repository.
TEST(RepoHostil, CarpetaConBlancoAlFinalNoEsSuVecina) {
  RepoTemporal repo;
  workspace(repo, "util.rs", "main.rs");
  repo.commit("uno");
  const fs::path tw = repo.fuera() / "tw";
  const fs::path tw_blanco = repo.fuera() / "tw ";
  // "tw" holds a change with a finding, "tw " (a clone of the same first
  // commit) one that only adds a unit.
  auto git_ok = [](const std::vector<std::string>& argv) {
    auto r = proceso::ejecutar(argv);
    return r.has_value() && r->estado.exito();
  };
  ASSERT_TRUE(git_ok({"git", "clone", "-q", repo.raiz_texto(), tw.string()}));
  ASSERT_TRUE(git_ok({"git", "clone", "-q", repo.raiz_texto(), tw_blanco.string()}));
  ASSERT_TRUE(git_ok({"git", "-C", tw.string(), "rm", "-q", "crates/a/src/util.rs"}));
  ASSERT_TRUE(git_ok({"git", "-C", tw.string(), "commit", "-qm", "quita"}));
  pruebas::escribir_archivo(tw_blanco / "crates/a/src/mas.rs", "pub fn mas() {}\n");
  ASSERT_TRUE(git_ok({"git", "-C", tw_blanco.string(), "add", "-A"}));
  ASSERT_TRUE(git_ok({"git", "-C", tw_blanco.string(), "commit", "-qm", "agrega"}));
  const auto antes = fs::current_path();
  fs::current_path(tw_blanco / "crates");
  auto git = git::GitCliente::detectar();
  fs::current_path(antes);
  ASSERT_TRUE(git.has_value()) << git.error();
  EXPECT_EQ(git->raiz_repo, tw_blanco.string());
  auto r = veredicto::veredicto_de_tanda(*git, "HEAD");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->first.evento_tanda.mensaje, "agrega");
  EXPECT_TRUE(r->first.hallazgos.empty()) << fmt::format("{}", hallazgos(r->first));
}
