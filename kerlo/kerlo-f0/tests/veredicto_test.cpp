/*
 * Builds small git repositories, commits a change and checks what is concluded about it at three
 * levels: the data that extraer_tanda collects, the verdict and cones that veredicto_de_tanda
 * pairs, and the one line that sugerencia makes from that pair. Most cases start from the same
 * workspace, in which crate b calls a function of crate a that a later commit removes or alters.
 * Two tests put a script named git at the front of PATH for a single call. PATH belongs to the
 * whole process, so they restore it right after that call, before their assertions can leave the
 * test.
 */
#include "kerlo_f0/extraer/veredicto.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "apoyo/avisos.hpp"
#include <gtest/gtest.h>

#include "apoyo/espacio_enviar.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/campana/supresiones.hpp"
#include "kerlo_f0/extraer/tanda.hpp"
#include "kerlo_f0/extraer/toolchain.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

using pruebas::avisos_de;

namespace {

const std::string LIB_1 =
    "pub fn enviar(x: u8) -> u8 {\n    x\n}\n\npub fn queda() {}\n\n#[test]\nfn t1() {\n    queda();\n}\n";
const std::string MAIN_B = "fn main() {\n    a::enviar(1);\n}\n";

// A workspace where crates/b depends on crates/a by path, b calling a::enviar.
std::string primer_commit(RepoTemporal& repo, const std::string& lib = LIB_1) {
  pruebas::espacio_enviar(repo, lib, MAIN_B);
  // The returned id is what the tests compare with the sha and padre of a verdict.
  return repo.commit("primero");
}

// Serves as the failure message and also to compare two verdicts for equality. It leaves out the
// elapsed ms, which can differ between two runs over the same commit.
std::string describir(const Veredicto& v) {
  std::string s;
  for (const auto& h : v.hallazgos)
    s += fmt::format("{} {} {} [{}]\n{}\n", kerlo_f0::texto(h.detector), kerlo_f0::texto(h.tono), h.unidad, fmt::join(h.implicados, ","),
                     h.evidencia);
  return s;
}

// Keeps the order of the findings and any repeats, so comparing the result also checks how they
// are sorted. Tone, files and evidence are left to the tests that care about them.
std::vector<std::string> unidades(const Veredicto& v) {
  std::vector<std::string> r;
  for (const auto& h : v.hallazgos) r.push_back(fmt::format("{} {}", kerlo_f0::texto(h.detector), h.unidad));
  return r;
}

}  // namespace

// Two commits by one author, with HEAD at c2 and c1 as its parent. The second removes a public
// function and a test at once, so one change yields a DT-2a and a DT-1.
class QuitaEnviar : public ::testing::Test {
 protected:
  void SetUp() override {
    c1 = primer_commit(repo);
    // Crate b is not touched, so its call to a::enviar is left pointing at nothing.
    repo.escribir("crates/a/src/lib.rs", "pub fn queda() {}\n");
    c2 = repo.commit("quita enviar y t1");
  }
  RepoTemporal repo;
  std::string c1, c2;
};

// Asks for HEAD by name and expects the full id of c2 in the verdict and in the finding, so the
// revision must be resolved before it is recorded.
TEST_F(QuitaEnviar, Dt1YDt2aConElCodigoDelCallerYLaNota) {
  git::GitCliente git{repo.raiz_texto()};
  auto r = veredicto::veredicto_de_tanda(git, "HEAD");
  ASSERT_TRUE(r.has_value()) << r.error();
  const Veredicto& v = r->first;
  EXPECT_EQ(v.evento_tanda.sha, c2);
  EXPECT_EQ(v.evento_tanda.padre, c1);
  EXPECT_EQ(v.evento_tanda.autor, "Ana Prueba <ana@example.com>");
  EXPECT_EQ(v.evento_tanda.mensaje, "quita enviar y t1");
  EXPECT_EQ(v.evento_tanda.archivos, std::vector<std::string>{"crates/a/src/lib.rs"});
  EXPECT_FALSE(v.completo);
  // An ASSERT, because the lines below index the first and second findings.
  ASSERT_EQ(unidades(v), (std::vector<std::string>{"DT-2a crates/a/src/lib.rs::enviar", "DT-1 crates/a/src/lib.rs::t1"}))
      << describir(v);
  const Hallazgo& h = v.hallazgos[0];
  EXPECT_EQ(h.sha, c2);
  EXPECT_EQ(h.implicados, std::vector<std::string>{"crates/b/src/main.rs"});
  // The same author last touched the file, hence the attenuation note.
  EXPECT_EQ(h.evidencia,
            "    a::enviar(1);\n(atenuado: el autor re-toca su símbolo)\n"
            "(el nombre «enviar» se declara en 1 archivo del árbol)");
  EXPECT_EQ(v.hallazgos[1].implicados, std::vector<std::string>{"crates/a/src/lib.rs"});
  // The first of the two findings is chosen, and its directories are dropped:
  // crates/a/src/lib.rs::enviar becomes lib.rs::enviar.
  EXPECT_EQ(veredicto::sugerencia(v, r->second), "➜ revisá DT-2a en lib.rs::enviar");
  EXPECT_TRUE(v.agujeros.empty());
}

// Checks the raw data behind the verdict for the same change, one table at a time, so a wrong
// finding can be traced to the table that caused it.
TEST_F(QuitaEnviar, LaExtraccionLlenaCallersDuenosYAlcance) {
  git::GitCliente git{repo.raiz_texto()};
  auto t = extraer_tanda(git, c2);
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(t->datos.evento.sha, c2);
  EXPECT_EQ(t->datos.extensiones_fuente, std::vector<std::string>{"rs"});
  // Two functions vanished but one name is looked up: the removed test t1 gets no entry.
  ASSERT_EQ(t->datos.callers_por_nombre.size(), 1u);
  // Hits have the form commit:path:line:text and come from the parent c1, the last tree that still
  // holds the declaration. That declaration is itself one of the hits, so the number of hits is
  // not the number of callers.
  EXPECT_EQ(t->datos.callers_por_nombre.at("enviar"),
            (std::vector<std::string>{c1 + ":crates/a/src/lib.rs:1:pub fn enviar(x: u8) -> u8 {",
                                      c1 + ":crates/b/src/main.rs:2:    a::enviar(1);"}));
  // The author is recorded for the changed file and not for b's main.rs, which only calls it.
  EXPECT_EQ(t->datos.ultimo_autor_por_archivo,
            (std::unordered_map<std::string, std::string>{{"crates/a/src/lib.rs", "Ana Prueba <ana@example.com>"}}));
  EXPECT_EQ(t->datos.crate_por_archivo, (std::unordered_map<std::string, std::string>{
                                              {"crates/a/src/lib.rs", "crates/a"}, {"crates/b/src/main.rs", "crates/b"}}));
  // A crate counts among its own consumers, so a is listed beside b.
  EXPECT_EQ(t->datos.consumidores_por_crate,
            (std::unordered_map<std::string, std::set<std::string>>{{"crates/a", {"crates/a", "crates/b"}}}));
  EXPECT_EQ(t->datos.miembros_workspace, (std::set<std::string>{"crates/a", "crates/b"}));
  // b is another crate: its bindings are read too (it binds none).
  EXPECT_EQ(t->datos.ligaduras_por_archivo,
            (std::unordered_map<std::string, std::set<std::string>>{{"crates/b/src/main.rs", {}}}));
  const auto& d = t->datos.diff_por_archivo.at("crates/a/src/lib.rs");
  EXPECT_EQ(d.tests_quitados, std::set<std::string>{"t1"});
  EXPECT_TRUE(d.tests_agregados.empty());
  // queda was in the file before the change too, so this set is not a list of added lines.
  EXPECT_EQ(d.unicas_despues, std::set<std::string>{"pub fn queda() {}"});
  EXPECT_TRUE(t->datos.importado_como.empty());
  EXPECT_TRUE(t->datos.declaraciones.archivos_vistos.empty());
  EXPECT_TRUE(t->datos.marcas_alambre.empty());
  EXPECT_EQ(t->cobertura, (sintaxis::Cobertura{1, 0, 0}));
}

// The row names the commit, the detector and the unit. It silences that DT-2a alone: the DT-1 of
// the same commit stays and becomes the suggestion.
TEST_F(QuitaEnviar, UnaFilaDelRegistroCallaElDt2a) {
  ASSERT_TRUE(campana::escribir_supresion(repo.raiz(), c2, Detector::DT2a, "crates/a/src/lib.rs::enviar",
                                          "se quita a propósito", kerlo_f0::Alcance::Tanda)
                  .has_value());
  // Nothing is committed after the row is written, so the register takes effect from the working
  // tree.
  ASSERT_TRUE(fs::exists(repo.raiz() / ".kerlo" / "supresiones.tsv"));
  git::GitCliente git{repo.raiz_texto()};
  auto r = veredicto::veredicto_de_tanda(git, c2);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(unidades(r->first), std::vector<std::string>{"DT-1 crates/a/src/lib.rs::t1"});
  EXPECT_EQ(veredicto::sugerencia(r->first, r->second), "➜ revisá DT-1 en lib.rs::t1");
}

// Both units survive with another shape: Msg loses a field and enviar takes u16 instead of u8.
// That makes them DT-2b findings, and also seeds, since they still exist after the change.
TEST(Veredicto, CambioDeFirmaDaDt2bYUnaSemillaConElCallerEnSuCono) {
  RepoTemporal repo;
  primer_commit(repo, "pub struct Msg {\n    pub a: u8,\n    pub b: u8,\n}\n\npub fn enviar(x: u8) -> u8 {\n    x\n}\n");
  // main uses both units, and a field that is about to go, so each seed has the same single
  // caller.
  repo.escribir("crates/b/src/main.rs", "fn main() {\n    let m = a::Msg { a: 1, b: 2 };\n    a::enviar(m.b);\n}\n");
  repo.commit("b usa Msg");
  repo.escribir("crates/a/src/lib.rs", "pub struct Msg {\n    pub a: u8,\n}\n\npub fn enviar(x: u16) -> u8 {\n    x as u8\n}\n");
  const std::string c = repo.commit("quita b, ensancha enviar");
  git::GitCliente git{repo.raiz_texto()};
  auto r = veredicto::veredicto_de_tanda(git, c);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(unidades(r->first),
            (std::vector<std::string>{"DT-2b crates/a/src/lib.rs::Msg", "DT-2b crates/a/src/lib.rs::enviar"}))
      << describir(r->first);
  const auto& conos = r->second;
  EXPECT_EQ(conos.archivos, (std::vector<std::string>{"crates/a/src/lib.rs", "crates/b/src/main.rs"}));
  std::vector<std::string> semillas;
  for (const auto& s : conos.por_semilla) semillas.push_back(grafo::texto(s.semilla));
  ASSERT_EQ(semillas, (std::vector<std::string>{"crates/a/src/lib.rs::Msg", "crates/a/src/lib.rs::enviar"}));
  const grafo::ClaveSimbolo main_b{"crates/b/src/main.rs", "main"};
  // Nothing calls main, so the cone ends after one step and equals the direct callers.
  for (const auto& s : conos.por_semilla) {
    EXPECT_EQ(s.cono, std::vector<grafo::ClaveSimbolo>{main_b}) << grafo::texto(s.semilla);
    EXPECT_EQ(s.directos, std::vector<grafo::ClaveSimbolo>{main_b}) << grafo::texto(s.semilla);
  }
}

// With no parent there is nothing to compare with: padre is an empty string, the shapes before are
// empty, and no callers or authors are looked up. The commit must still be read without an error.
TEST(Veredicto, CommitRaizSeLeeEnElArbolVacio) {
  RepoTemporal repo;
  const std::string c = primer_commit(repo);
  git::GitCliente git{repo.raiz_texto()};
  auto t = extraer_tanda(git, c);
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(t->datos.evento.padre, "");
  EXPECT_TRUE(t->datos.callers_por_nombre.empty());
  EXPECT_TRUE(t->datos.ultimo_autor_por_archivo.empty());
  EXPECT_TRUE(t->datos.formas_antes.empty());
  // The two Rust files are counted and the manifests are not.
  EXPECT_EQ(t->datos.formas_despues.size(), 2u);
  auto r = veredicto::veredicto_de_tanda(git, c);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->first.hallazgos.empty());
  EXPECT_EQ(r->first.evento_tanda.padre, "");
  // Every unit is new: all are seeds.
  EXPECT_EQ(r->second.por_semilla.size(), 4u);
}

// Against the first parent, the merge changes lib.rs alone. Against the second it would show
// otro.rs as new and miss the removal of enviar, so both the parent and the file list are checked.
TEST(Veredicto, MergeSeJuzgaContraSuPrimerPadre) {
  RepoTemporal repo;
  primer_commit(repo);
  repo.rama("tema");
  // t1 stays, which leaves the DT-2a as the one finding to expect.
  repo.escribir("crates/a/src/lib.rs", "pub fn queda() {}\n\n#[test]\nfn t1() {\n    queda();\n}\n");
  repo.commit("quita enviar en tema");
  repo.cambiar("main");
  // Gives main a commit of its own after the branch point, so the histories diverge and the two
  // parents can be told apart.
  repo.escribir("crates/b/src/otro.rs", "pub fn nada() {}\n");
  const std::string base = repo.commit("otro en main");
  const std::string m = repo.merge("tema", "une tema");
  git::GitCliente git{repo.raiz_texto()};
  auto r = veredicto::veredicto_de_tanda(git, m);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->first.evento_tanda.padre, base);
  EXPECT_EQ(r->first.evento_tanda.archivos, std::vector<std::string>{"crates/a/src/lib.rs"});
  EXPECT_EQ(unidades(r->first), std::vector<std::string>{"DT-2a crates/a/src/lib.rs::enviar"}) << describir(r->first);
}

// An annotated tag is an object with its own id. The verdict must record the commit it points to,
// not the tag.
TEST(Veredicto, EtiquetaAnotadaYRevisionDesconocida) {
  RepoTemporal repo;
  primer_commit(repo);
  repo.escribir("crates/a/src/lib.rs", "pub fn queda() {}\n");
  const std::string c = repo.commit("quita");
  repo.tag("v1", "anotada");
  git::GitCliente git{repo.raiz_texto()};
  auto r = veredicto::veredicto_de_tanda(git, "v1");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->first.evento_tanda.sha, c);
  EXPECT_EQ(r->first.hallazgos.size(), 2u);

  auto mal = veredicto::veredicto_de_tanda(git, "no-existe");
  ASSERT_FALSE(mal.has_value());
  // The message from resolving the revision must reach the caller unchanged.
  EXPECT_EQ(mal.error(), git.resolve("no-existe").error());
  EXPECT_FALSE(mal.error().empty());
}

// A Rust file that stops parsing is a hole: DT-2a stays silent there.
TEST(Veredicto, RustQueDejaDeLeerseEsUnAgujero) {
  RepoTemporal repo;
  primer_commit(repo);
  // The broken text also drops enviar and t1, so a reader that ignored the parse error would
  // report enviar as removed.
  repo.escribir("crates/a/src/lib.rs", "pub fn queda( {}\n");
  const std::string c = repo.commit("rompe lib.rs");
  git::GitCliente git{repo.raiz_texto()};
  // Declared outside the lambda so that the result outlives avisos_de, which returns the warnings
  // raised while the lambda runs.
  std::expected<std::pair<Veredicto, veredicto::ConoIncremental>, std::string> r;
  const auto avisos = avisos_de([&] { r = veredicto::veredicto_de_tanda(git, c); });
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(avisos, std::vector<std::string>{
                        "kerlo: crates/a/src/lib.rs no se pudo leer entero (1 agujero(s) nuevo(s)) — DT-2a callado ahí"});
  // The hole is kept in the verdict too, as a count per file, and not just printed.
  EXPECT_EQ(r->first.agujeros, (std::map<std::string, uint64_t>{{"crates/a/src/lib.rs", 1}}));
  // The test is still reported as vanished; the removed units are not.
  EXPECT_EQ(unidades(r->first), std::vector<std::string>{"DT-1 crates/a/src/lib.rs::t1"}) << describir(r->first);
}

// Files m00 to m60 are 61 callers in crate a, one over the limit of 60, so m60 is left without
// bindings. The caller in crate b does not use up a place, which gives 60 + 1 = 61 entries.
TEST(Veredicto, SesentaYUnCallersDelMismoCrate) {
  RepoTemporal repo;
  std::string lib = "pub fn enviar(x: u8) -> u8 {\n    x\n}\n";
  for (int i = 0; i < 61; ++i) {
    lib += fmt::format("mod m{:02};\n", i);
    // Two digits in the file name make text order equal to number order, so the first 60 are m00
    // to m59. The parameter has no padding: m07 binds v7. A different name in each file shows that
    // bindings are not mixed between files.
    repo.escribir(fmt::format("crates/a/src/m{:02}.rs", i), fmt::format("fn f{}(v{}: u8) {{\n    crate::enviar(v{});\n}}\n", i, i, i));
  }
  primer_commit(repo, lib);
  // Cuts everything before the first mod line, which removes enviar and keeps the 61 module
  // declarations.
  lib.replace(0, lib.find("mod "), "");
  repo.escribir("crates/a/src/lib.rs", lib);
  const std::string c = repo.commit("quita enviar");
  git::GitCliente git{repo.raiz_texto()};
  std::expected<TandaExt, std::string> t;
  const auto avisos = avisos_de([&] { t = extraer_tanda(git, c); });
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(avisos, std::vector<std::string>{
                        "kerlo: 61 archivos de caller en el mismo crate — se resuelve el ámbito de los primeros 60"});
  // The 60 of the same crate, and b's caller, of another crate.
  ASSERT_EQ(t->datos.ligaduras_por_archivo.size(), 61u);
  EXPECT_TRUE(t->datos.ligaduras_por_archivo.contains("crates/b/src/main.rs"));
  EXPECT_TRUE(t->datos.ligaduras_por_archivo.contains("crates/a/src/m59.rs"));
  EXPECT_FALSE(t->datos.ligaduras_por_archivo.contains("crates/a/src/m60.rs"));
  EXPECT_EQ(t->datos.ligaduras_por_archivo.at("crates/a/src/m07.rs"), std::set<std::string>{"v7"});
}

// A failing batch read of caller files is reported, and the extraction goes on.
TEST(Veredicto, LecturaFallidaDeCallersDejaUnAviso) {
  RepoTemporal repo;
  // The parent commit must hold both the declaration and its callers, so m.rs is committed on its
  // own before enviar is removed.
  primer_commit(repo, "pub fn enviar(x: u8) -> u8 {\n    x\n}\nmod m;\n");
  repo.escribir("crates/a/src/m.rs", "fn f(v: u8) {\n    crate::enviar(v);\n}\n");
  repo.commit("m llama a enviar");
  repo.escribir("crates/a/src/lib.rs", "mod m;\n");
  const std::string c = repo.commit("quita enviar");

  // A git whose object reader stops answering at the request for the caller
  // file (the blob pairs before it go through), as a reader failing in the
  // middle of a read does. The reader asks for a file at a commit by the
  // id it found in the trees.
  const std::string blob_m = repo.git({"rev-parse", c + "^:crates/a/src/m.rs"});
  const auto real = toolchain::buscar_programa("git");
  ASSERT_TRUE(real.has_value());
  const fs::path dir = repo.fuera() / "bin";
  fs::create_directories(dir);
  {
    std::ofstream f(dir / "git");
    // With --batch among its arguments, the script copies the NUL-ended requests to the real git
    // one by one. At the request for m.rs it stops copying, so git sees its input end and exits
    // without answering. Any other command goes straight to the real git. It needs bash because
    // plain sh does not promise read -d.
    f << "#!/bin/bash\nfor a in \"$@\"; do\n  if [ \"$a\" = \"--batch\" ]; then\n"
         "    while IFS= read -r -d '' p; do\n"
         "      case \"$p\" in *:crates/a/src/m.rs|" << blob_m << ") exit 0;; esac\n"
         "      printf '%s\\0' \"$p\"\n"
         "    done | \"" << real->string() << "\" \"$@\"\n    exit $?\n  fi\ndone\nexec \""
      << real->string() << "\" \"$@\"\n";
  }
  fs::permissions(dir / "git", fs::perms::owner_all);
  // Copied into a string at once, because the pointer from getenv may no longer be valid after
  // setenv.
  const std::string path_viejo = std::getenv("PATH");
  ::setenv("PATH", (dir.string() + ":" + path_viejo).c_str(), 1);
  // Created after PATH has changed, so the script is found whether the client looks for git now or
  // at its first use.
  git::GitCliente git{repo.raiz_texto()};
  std::expected<TandaExt, std::string> t;
  const auto avisos = avisos_de([&] { t = extraer_tanda(git, c); });
  ::setenv("PATH", path_viejo.c_str(), 1);
  ASSERT_TRUE(t.has_value()) << t.error();
  ASSERT_EQ(avisos.size(), 1u);
  // m.rs of the same crate and b's caller, of another crate, in one read.
  EXPECT_TRUE(avisos[0].starts_with("kerlo: no se pudieron leer 2 archivos de caller (")) << avisos[0];
  EXPECT_TRUE(avisos[0].ends_with(") — sin ligaduras ni imports")) << avisos[0];
  EXPECT_TRUE(t->datos.ligaduras_por_archivo.empty());
  // The declaration, the call in m.rs and the call in b. The hits come from a search that does not
  // use the broken reader, so they survive while the bindings stay empty.
  EXPECT_EQ(t->datos.callers_por_nombre.at("enviar").size(), 3u);
}

// Feeds hand-made findings and cones to sugerencia, without a repository, to fix the order of its
// choices: a finding before any cone, the Aviso tone before an earlier Info, and a closing line
// when there is no finding.
TEST(Sugerencia, Formas) {
  auto h = [](Detector d, Tono t, std::string unidad) {
    Hallazgo x;
    x.detector = d;
    x.tono = t;
    x.unidad = std::move(unidad);
    return x;
  };
  // The cone is filled with copies of one key because its length is what the line prints and what
  // the choice depends on.
  auto semilla = [](size_t cono, uint64_t aciertos, uint64_t menciones, std::string nombre) {
    veredicto::ConoPorSemilla s;
    s.semilla = {"a.rs", std::move(nombre)};
    s.cono.assign(cono, grafo::ClaveSimbolo{"b.rs", "x"});
    s.aciertos = aciertos;
    s.menciones = menciones;
    return s;
  };
  struct Caso {
    const char* que;
    std::vector<Hallazgo> hallazgos;
    std::vector<veredicto::ConoPorSemilla> conos;
    uint64_t ms;
    std::string linea;
  };
  // The letter takes two bytes in UTF-8, so 39 of them make 78 bytes. This separates a limit
  // counted in characters from one counted in bytes.
  auto enes = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "ñ";
    return s;
  };
  // With q and r both at length 3, the later one wins, so the line shows r's recall of 2/4. The
  // prefix up to the unit is 17 characters: 17 + 39 + 3 = 59 fits whole, while 17 + 40 + 3 = 60 is
  // cut to its first 58 characters plus the ellipsis, 59 in total.
  const std::vector<Caso> casos = {
      {"info", {h(Detector::DT2a, Tono::Info, "src/red/cliente.rs::enviar")}, {}, 0, "➜ revisá DT-2a en cliente.rs::enviar"},
      {"el aviso gana aunque venga después",
       {h(Detector::DT1, Tono::Info, "a.rs::t"), h(Detector::DT2b, Tono::Aviso, "x/y/z.rs::S")},
       {},
       0,
       "➜ atajá DT-2b en z.rs::S"},
      {"clave sin ::", {h(Detector::DT3, Tono::Info, "src/uno.rs")}, {}, 0, "➜ revisá DT-3 en uno.rs"},
      {"sin hallazgos, el cono más largo; empate: el último",
       {},
       {semilla(2, 1, 1, "p"), semilla(3, 1, 2, "q"), semilla(3, 2, 4, "r"), semilla(1, 0, 0, "s")},
       17,
       "➜ cerrá la tanda: cono 3, recall 2/4, 17 ms"},
      {"sin cono", {}, {}, 5, "➜ cerrá la tanda: sin cono, 5 ms"},
      // "➜ " is 2 characters; the rest makes 59 or 60.
      {"59 caracteres enteros", {h(Detector::DT1, Tono::Info, std::string(39, 'p') + "::t")}, {}, 0,
       "➜ revisá DT-1 en " + std::string(39, 'p') + "::t"},
      {"60 caracteres se cortan", {h(Detector::DT1, Tono::Info, std::string(40, 'p') + "::t")}, {}, 0,
       "➜ revisá DT-1 en " + std::string(40, 'p') + ":…"},
      {"59 caracteres de más bytes enteros", {h(Detector::DT1, Tono::Info, enes(39) + "::t")}, {}, 0,
       "➜ revisá DT-1 en " + enes(39) + "::t"},
      {"60 caracteres de más bytes se cortan", {h(Detector::DT1, Tono::Info, enes(40) + "::t")}, {}, 0,
       "➜ revisá DT-1 en " + enes(40) + ":…"},
  };
  for (const auto& c : casos) {
    // The remaining fields keep their defaults: findings, time and seeds are enough to determine
    // the line.
    Veredicto v;
    v.hallazgos = c.hallazgos;
    v.ms = c.ms;
    veredicto::ConoIncremental conos;
    conos.por_semilla = c.conos;
    EXPECT_EQ(veredicto::sugerencia(v, conos), c.linea) << c.que;
  }
}

// Callers that sit only in the change (here the old path of a renamed file)
// are inside it: no owner, no bindings, no finding.
TEST(Veredicto, CallersSoloDentroDelCambio) {
  RepoTemporal repo;
  primer_commit(repo, "pub fn enviar(x: u8) -> u8 {\n    x\n}\nmod m;\n");
  // Empties b's main, so that no caller remains outside the files of the later change.
  repo.escribir("crates/b/src/main.rs", "fn main() {}\n");
  repo.escribir("crates/a/src/m.rs", "fn f(v: u8) {\n    crate::enviar(v);\n}\n\nfn g() {}\n");
  repo.commit("m llama a enviar");
  repo.escribir("crates/a/src/lib.rs", "mod m2;\n");
  repo.mover("crates/a/src/m.rs", "crates/a/src/m2.rs");
  // The signature of f and the whole of g stay as they were, so the two paths are similar enough
  // to be paired as a rename.
  repo.escribir("crates/a/src/m2.rs", "fn f(v: u8) {\n    let _ = v;\n}\n\nfn g() {}\n");
  const std::string c = repo.commit("quita enviar, mueve m");
  git::GitCliente git{repo.raiz_texto()};
  auto t = extraer_tanda(git, c);
  ASSERT_TRUE(t.has_value()) << t.error();
  // The map goes from the new path to the old one. Hits in the parent tree carry the old path, so
  // without it m.rs would look like a caller outside the change.
  EXPECT_EQ(t->datos.renombres, (std::unordered_map<std::string, std::string>{{"crates/a/src/m2.rs", "crates/a/src/m.rs"}}));
  // The declaration in lib.rs and the call in m.rs. Both are found, and both are inside the
  // change, so the tables below stay empty.
  EXPECT_EQ(t->datos.callers_por_nombre.at("enviar").size(), 2u);
  EXPECT_TRUE(t->datos.ultimo_autor_por_archivo.empty());
  EXPECT_TRUE(t->datos.ligaduras_por_archivo.empty());
  auto r = veredicto::veredicto_de_tanda(git, c);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->first.hallazgos.empty()) << describir(r->first);
}

// A commit that only adds units asks git for no callers, yet the register
// is read.
TEST(Veredicto, SoloAgregaUnidades) {
  RepoTemporal repo;
  primer_commit(repo);
  repo.escribir("crates/a/src/lib.rs", LIB_1 + "\npub fn nueva() {}\n");
  const std::string c = repo.commit("agrega nueva");
  // The unit t9 does not exist in the tree, so the row can be read back without silencing anything
  // in this verdict.
  ASSERT_TRUE(campana::escribir_supresion(repo.raiz(), c, Detector::DT1, "crates/a/src/lib.rs::t9", "x",
                                          kerlo_f0::Alcance::Always)
                  .has_value());
  git::GitCliente git{repo.raiz_texto()};
  auto t = extraer_tanda(git, c);
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_TRUE(t->datos.callers_por_nombre.empty());
  EXPECT_TRUE(t->datos.ultimo_autor_por_archivo.empty());
  EXPECT_TRUE(t->datos.crate_por_archivo.empty());
  EXPECT_TRUE(t->datos.consumidores_por_crate.empty());
  EXPECT_TRUE(t->datos.miembros_workspace.empty());
  // Asked with a commit other than the one the row was written for, and still suppressed: a row
  // with the Always scope is not tied to its commit.
  EXPECT_TRUE(t->datos.supresiones.suprime("otro", Detector::DT1, "crates/a/src/lib.rs::t9"));
  auto r = veredicto::veredicto_de_tanda(git, c);
  ASSERT_TRUE(r.has_value()) << r.error();
  // The three functions that were already there are unchanged, so the added one is the single
  // seed.
  ASSERT_EQ(r->second.por_semilla.size(), 1u);
  EXPECT_EQ(r->second.por_semilla[0].semilla, (grafo::ClaveSimbolo{"crates/a/src/lib.rs", "nueva"}));
  // Mentions and time are taken from the result because the time varies from run to run. What is
  // fixed is a cone of 0 and no hits, since nothing calls nueva.
  EXPECT_EQ(veredicto::sugerencia(r->first, r->second),
            fmt::format("➜ cerrá la tanda: cono 0, recall 0/{}, {} ms", r->second.por_semilla[0].menciones, r->first.ms));
}

// Another unit of the same kind and signature that the file already had is
// no new name of the removed one.
TEST(Veredicto, DosFnConLaMismaFirmaVaciaQuitaLaLlamada) {
  RepoTemporal repo;
  primer_commit(repo, "pub fn quitar() {}\n\npub fn queda() {}\n");
  repo.escribir("crates/b/src/main.rs", "fn main() {\n    a::quitar();\n    a::queda();\n}\n");
  repo.commit("b llama a las dos");
  // queda has the same kind and empty signature as quitar. Taking it for the renamed function
  // would silence the finding while main still calls quitar.
  repo.escribir("crates/a/src/lib.rs", "pub fn queda() {}\n");
  const std::string c = repo.commit("quita quitar");
  git::GitCliente git{repo.raiz_texto()};
  auto r = veredicto::veredicto_de_tanda(git, c);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(unidades(r->first), std::vector<std::string>{"DT-2a crates/a/src/lib.rs::quitar"}) << describir(r->first);
}

// A private method of the same name added in another impl of the file leaves
// the public one, and its callers, alone.
TEST(Veredicto, MetodoPrivadoHomonimoEnOtroImpl) {
  RepoTemporal repo;
  const std::string lib =
      "pub struct W;\npub struct Otro;\n\nimpl W {\n    pub fn add_ignore(&mut self, glob: &str) {}\n}\n";
  primer_commit(repo, lib);
  repo.escribir("crates/b/src/main.rs", "fn main() {\n    let mut w = a::W;\n    w.add_ignore(\"*.o\");\n}\n");
  repo.commit("b usa W");
  // Both methods share the key crates/a/src/lib.rs::add_ignore, because a Rust key omits the type.
  // The new one lacks the glob parameter, so mixing them up would look like a signature change and
  // accuse b's main.
  repo.escribir("crates/a/src/lib.rs", lib + "\nimpl Otro {\n    fn add_ignore(&mut self) {}\n}\n");
  const std::string c = repo.commit("Otro gana un add_ignore privado");
  git::GitCliente git{repo.raiz_texto()};
  auto r = veredicto::veredicto_de_tanda(git, c);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->first.hallazgos.empty()) << describir(r->first);
}

// A test moved to another file of the same change did not vanish.
TEST(Veredicto, TestMovidoAOtroArchivo) {
  RepoTemporal repo;
  primer_commit(repo);
  repo.escribir("crates/a/src/lib.rs", "pub fn enviar(x: u8) -> u8 {\n    x\n}\n\npub fn queda() {}\n");
  // A file under tests/ is compiled as a crate of its own, so the call becomes a::queda(). The
  // body is thus not identical, and recognising the move cannot depend on equal text.
  repo.escribir("crates/a/tests/t.rs", "#[test]\nfn t1() {\n    a::queda();\n}\n");
  const std::string c = repo.commit("t1 pasa a tests/");
  git::GitCliente git{repo.raiz_texto()};
  auto r = veredicto::veredicto_de_tanda(git, c);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->first.hallazgos.empty()) << describir(r->first);
}

// One cat-file child answers the revision and every object read of a
// verdict: the blob pairs, the bound names of same-crate callers, the
// imports of front-end callers and the re-exporting __init__ files.
TEST(Veredicto, UnSoloLectorDeObjetosYNingunRevParse) {
  RepoTemporal repo;
  primer_commit(repo, "pub fn enviar(x: u8) -> u8 {\n    x\n}\nmod m;\n");
  repo.escribir("crates/a/src/m.rs", "fn f(v: u8) {\n    crate::enviar(v);\n}\n");
  repo.escribir("pyproject.toml", "[project]\nname = \"pkg\"\n");
  // The package re-exports the function that will be removed, so this file has to be read as well
  // as the direct importer app.py.
  repo.escribir("pkg/__init__.py", "from .helpers import avisar\n");
  repo.escribir("pkg/helpers.py", "def avisar(x):\n    return x\n\n\ndef otra():\n    pass\n");
  repo.escribir("pkg/app.py", "from .helpers import avisar\n\n\ndef correr():\n    return avisar(1)\n");
  repo.commit("callers en rust y en python");
  repo.escribir("crates/a/src/lib.rs", "mod m;\n");
  repo.escribir("pkg/helpers.py", "def otra():\n    pass\n");
  const std::string c = repo.commit("quita enviar y avisar");
  git::GitCliente git{repo.raiz_texto()};
  // Confirms first that this change really makes the extraction read bindings and imports. If it
  // did not, a single reader process would prove little.
  const auto t = extraer_tanda(git, c);
  ASSERT_TRUE(t.has_value()) << t.error();
  ASSERT_FALSE(t->datos.ligaduras_por_archivo.empty());
  ASSERT_FALSE(t->datos.imports_por_archivo.empty());
  // The result with the real git is the reference for the run through the script. Both ask for
  // HEAD by name, so each has to resolve a revision.
  const auto sin_falso = veredicto::juzgar(git, "HEAD");
  ASSERT_TRUE(sin_falso.has_value()) << sin_falso.error();

  // A git that notes each command it runs, then runs the real one.
  const auto real = toolchain::buscar_programa("git");
  ASSERT_TRUE(real.has_value());
  const fs::path dir = repo.fuera() / "bin";
  fs::create_directories(dir);
  {
    std::ofstream f(dir / "git");
    // Finds the subcommand by skipping -C and -c along with the value that follows each: from -C
    // dir cat-file --batch it logs cat-file. It then runs the real git with the arguments
    // untouched, so behaviour does not change.
    f << "#!/bin/sh\nfor a; do case \"$p\" in -C|-c) p=;; *) case \"$a\" in -C|-c) p=$a;; "
         "*) [ -z \"$o\" ] && o=$a;; esac;; esac; done\necho \"$o\" >> \""
      << (dir / "corridas").string() << "\"\nexec \"" << real->string() << "\" \"$@\"\n";
  }
  fs::permissions(dir / "git", fs::perms::owner_all);
  const std::string path_viejo = std::getenv("PATH");
  ::setenv("PATH", (dir.string() + ":" + path_viejo).c_str(), 1);
  const auto con_falso = veredicto::juzgar(git, "HEAD");
  ::setenv("PATH", path_viejo.c_str(), 1);
  ASSERT_TRUE(con_falso.has_value()) << con_falso.error();
  // Equal findings and cones show that the script only observed, which makes its counts valid for
  // the ordinary run.
  EXPECT_EQ(describir(con_falso->veredicto), describir(sin_falso->veredicto));
  EXPECT_EQ(con_falso->veredicto.evento_tanda.sha, c);
  EXPECT_EQ(con_falso->conos, sin_falso->conos);

  std::ifstream corridas(dir / "corridas");
  std::map<std::string, int> por_orden;
  // The log has one line for each git process started, so the tally counts processes and not
  // requests.
  for (std::string l; std::getline(corridas, l);) ++por_orden[l];
  EXPECT_EQ(por_orden["cat-file"], 1);
  EXPECT_EQ(por_orden.count("rev-parse"), 0u);
  // Two names were removed, enviar and avisar, in different languages, and one search has to serve
  // both.
  EXPECT_EQ(por_orden["grep"], 1);
}
