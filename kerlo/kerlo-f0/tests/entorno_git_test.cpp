// A caller's environment that would point git elsewhere or change what it
// prints: git children never see it, and the verdict stays the one of the
// repository as it is.
#include "extraer/entorno_git.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "apoyo/avisos.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"
#include "kerlo_f0/proceso.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// Sets the variables in our own environment until destroyed.
class EnElEntorno {
 public:
  explicit EnElEntorno(Variables v) : v_(std::move(v)) {
    for (const auto& [n, valor] : v_) ::setenv(n.c_str(), valor.c_str(), 1);
  }
  ~EnElEntorno() {
    for (const auto& [n, valor] : v_) ::unsetenv(n.c_str());
  }

 private:
  Variables v_;
};

std::string texto_de(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The verdict's findings and cone files, or its error, as one text.
std::string resumen(const git::GitCliente& g, const std::string& commit) {
  std::expected<std::pair<Veredicto, veredicto::ConoIncremental>, std::string> v =
      std::unexpected(std::string("sin correr"));
  pruebas::avisos_de([&] { v = veredicto::veredicto_de_tanda(g, commit); });
  if (!v) return "error: " + v.error();
  std::string out;
  for (const auto& h : v->first.hallazgos) out += fmt::format("{} {} [{}]\n", texto(h.detector), h.unidad, h.evidencia);
  for (const auto& a : v->second.archivos) out += "archivo " + a + "\n";
  return out;
}

}  // namespace

TEST(EntornoGit, QueVariablesSeQuitan) {
  struct Caso {
    const char* nombre;
    bool quitada;
  };
  const std::vector<Caso> casos = {
      {"GIT_DIR", true}, {"GIT_WORK_TREE", true}, {"GIT_INDEX_FILE", true}, {"GIT_OBJECT_DIRECTORY", true},
      {"GIT_ALTERNATE_OBJECT_DIRECTORIES", true}, {"GIT_COMMON_DIR", true}, {"GIT_NAMESPACE", true},
      {"GIT_GRAFT_FILE", true}, {"GIT_REPLACE_REF_BASE", true}, {"GIT_NO_REPLACE_OBJECTS", true},
      {"GIT_CONFIG_PARAMETERS", true}, {"GIT_CONFIG_COUNT", true}, {"GIT_CONFIG_KEY_0", true},
      {"GIT_CONFIG_VALUE_12", true}, {"GIT_EXTERNAL_DIFF", true}, {"GIT_DIFF_OPTS", true},
      {"GIT_LITERAL_PATHSPECS", true}, {"GIT_ICASE_PATHSPECS", true}, {"GIT_NOTES_REF", true},
      {"GIT_TRACE", true}, {"GIT_TRACE2_EVENT", true}, {"GIT_ATTR_SOURCE", true},
      // The caller's choice of configuration files and discovery stays, as
      // HOME does; so does everything that is not git's.
      {"GIT_CONFIG_NOSYSTEM", false}, {"GIT_CONFIG_GLOBAL", false}, {"GIT_CEILING_DIRECTORIES", false},
      {"GIT_AUTHOR_NAME", false}, {"GIT_DIRS", false}, {"MI_GIT_DIR", false}, {"HOME", false}, {"PATH", false},
  };
  for (const auto& c : casos) EXPECT_EQ(git::cambia_lo_que_lee(c.nombre), c.quitada) << c.nombre;
}

TEST(EntornoGit, LoQueElMotorPoneGana) {
  EnElEntorno e({{"GIT_DIR", "/de/quien/llama"}, {"GIT_CONFIG_KEY_3", "x"}, {"KERLO_PRUEBA_ENTORNO", "sigue"}});
  proceso::Opciones o;
  o.entorno = git::entorno_hijo({{"GIT_CEILING_DIRECTORIES", "/techo"}, {"GIT_DIR", "/del/motor"}});
  auto r = proceso::ejecutar({"env"}, o);
  ASSERT_TRUE(r.has_value()) << r.error();
  const std::string env = "\n" + texto_de(r->salida);
  EXPECT_NE(env.find("\nGIT_DIR=/del/motor\n"), std::string::npos) << env;
  EXPECT_NE(env.find("\nGIT_CEILING_DIRECTORIES=/techo\n"), std::string::npos) << env;
  EXPECT_NE(env.find("\nKERLO_PRUEBA_ENTORNO=sigue\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("GIT_CONFIG_KEY_3"), std::string::npos) << env;
  EXPECT_EQ(env.find("/de/quien/llama"), std::string::npos) << env;
}

// Each variable set in our environment, one case at a time: the verdict is
// the one computed without it. Where the variable visibly changes what a
// plain git child prints, the case checks that too, so it shows the variable
// would have mattered.
TEST(EntornoGit, ElVeredictoNoCambiaConElEntornoDeQuienLlama) {
  RepoTemporal otro;  // another repository a variable could point at
  otro.escribir("x.rs", "pub fn otra() {}\n");
  otro.commit("otro");

  RepoTemporal repo;
  repo.escribir("Cargo.toml", "[workspace]\nmembers = [\"crates/a\", \"crates/b\"]\n");
  repo.escribir("crates/a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
  repo.escribir("crates/b/Cargo.toml",
                "[package]\nname = \"b\"\nversion = \"0.1.0\"\n\n[dependencies]\na = { path = \"../a\" }\n");
  repo.escribir("crates/a/src/lib.rs", "pub fn enviar(x: u8) -> u8 {\n    x\n}\n\npub fn otro() {}\n");
  repo.escribir("crates/b/src/main.rs", "mod otro;\nfn main() {\n    a::enviar(1);\n}\n");
  repo.escribir("crates/b/src/otro.rs", "pub fn usa() {\n    a::enviar(2);\n}\n");
  repo.commit("primero");
  repo.escribir("crates/a/src/lib.rs", "pub fn enviar(x: u16) -> u8 {\n    x as u8\n}\n\npub fn otro() {}\n");
  const std::string c = repo.commit("ensancha enviar");
  const fs::path dir = repo.fuera();
  // A replaced object under refs/replace/ (honoured by default, so part of
  // the verdict) and one under another base.
  const std::string main_rs = repo.git({"rev-parse", c + ":crates/b/src/main.rs"});
  pruebas::escribir_archivo(dir / "sin_llamada.rs", "fn main() {}\n");
  const std::string sin_llamada = repo.git({"hash-object", "-w", (dir / "sin_llamada.rs").string()});
  const std::string lib_rs = repo.git({"rev-parse", c + ":crates/a/src/lib.rs"});
  repo.git({"update-ref", "refs/replace/" + main_rs, sin_llamada});
  repo.git({"update-ref", "refs/otro/" + lib_rs, sin_llamada});
  repo.git({"notes", "--ref=otras", "add", "-m", "una nota", c});
  pruebas::escribir_archivo(dir / "injertos", c + "\n");
  pruebas::escribir_archivo(dir / "diff.sh", "#!/bin/sh\necho basura\n");
  fs::permissions(dir / "diff.sh", fs::perms::owner_all);
  fs::create_directories(dir / "objetos_vacios");

  git::GitCliente g{repo.raiz_texto()};
  const std::string base = resumen(g, c);
  // The replaced caller leaves enviar with the other one.
  ASSERT_FALSE(base.starts_with("error")) << base;
  ASSERT_NE(base.find("DT-"), std::string::npos) << base;
  // What plain git children print about the commit, both outputs.
  auto show = [&] {
    std::string out;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"show", c}, {"diff", c + "^", c}, {"cat-file", "-p", c + ":crates/b/src/main.rs"}}) {
      std::vector<std::string> argv = {"git", "-C", repo.raiz_texto()};
      argv.insert(argv.end(), args.begin(), args.end());
      auto r = proceso::ejecutar(argv);
      out += r ? texto_de(r->salida) + texto_de(r->errores) : r.error();
    }
    return out;
  };
  const std::string show_base = show();

  struct Caso {
    Variables variables;
    bool cambia_show;  // a plain git child would print something else
  };
  const std::string otro_git = (otro.raiz() / ".git").string();
  const std::vector<Caso> casos = {
      {{{"GIT_DIR", otro_git}}, true},
      {{{"GIT_WORK_TREE", otro.raiz_texto()}}, false},
      {{{"GIT_INDEX_FILE", (dir / "no/hay/indice").string()}}, false},
      {{{"GIT_OBJECT_DIRECTORY", (dir / "objetos_vacios").string()}}, true},
      {{{"GIT_ALTERNATE_OBJECT_DIRECTORIES", otro_git + "/objects"}}, false},
      {{{"GIT_COMMON_DIR", otro_git}}, true},
      {{{"GIT_NAMESPACE", "otro"}}, false},
      {{{"GIT_GRAFT_FILE", (dir / "injertos").string()}}, true},
      {{{"GIT_REPLACE_REF_BASE", "refs/otro/"}}, true},
      {{{"GIT_NO_REPLACE_OBJECTS", "1"}}, true},
      {{{"GIT_CONFIG_PARAMETERS", "'color.ui'='always'"}}, true},
      {{{"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "color.ui"}, {"GIT_CONFIG_VALUE_0", "always"}}, true},
      {{{"GIT_EXTERNAL_DIFF", (dir / "diff.sh").string()}}, true},
      {{{"GIT_DIFF_OPTS", "-u0"}}, true},
      {{{"GIT_LITERAL_PATHSPECS", "1"}}, false},
      {{{"GIT_GLOB_PATHSPECS", "1"}}, false},
      {{{"GIT_ICASE_PATHSPECS", "1"}}, false},
      {{{"GIT_NOTES_REF", "refs/notes/otras"}}, true},
      {{{"GIT_TRACE", "1"}}, true},
  };
  for (const auto& caso : casos) {
    const std::string que = caso.variables.front().first;
    EnElEntorno e(caso.variables);
    EXPECT_EQ(resumen(g, c), base) << que;
    if (caso.cambia_show) {
      EXPECT_NE(show(), show_base) << que;
    }
  }
  EXPECT_EQ(resumen(g, c), base);
}
