/*
 * Checks how commit reports are drawn from a git repository by its own shell script and appended
 * to a history log on disk, with real git, bash and files. Repo builds the commits in one go and
 * makes the script log its arguments, so a test can tell which ranges were asked for, or that
 * nothing ran. Calls to sincronizar grow a Historial, and igual_en_disco reopens the log to
 * compare it with the copy in memory. The later tests call tandas_del_rango directly, with canned
 * documents or failing scripts, and compare the exact error text.
 */
#include "kerlo_f0/extraer/historial.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

#include "apoyo/base_privada.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"

using kerlo_f0::extraer::git::GitCliente;
using kerlo_f0::extraer::historial::sincronizar;
using kerlo_f0::extraer::historial::Sincronizado;
using kerlo_f0::extraer::historial::tandas_del_rango;
using kerlo_store::Historial;
using pruebas::CambioEntorno;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

namespace {

// The repository's report script: logs each call's arguments, builds one
// record per commit of the range with git log (a single sha is that commit
// alone), fails once on its third call while the flag file exists, and
// answers a canned document when one is named.
constexpr std::string_view SCRIPT = R"(#!/usr/bin/env bash
set -eu
printf '%s\n' "$*" >> "$KERLO_PRUEBA_LLAMADAS"
if [ -n "${KERLO_PRUEBA_FALLA:-}" ] && [ -e "$KERLO_PRUEBA_FALLA" ]; then
  n=$(wc -l < "$KERLO_PRUEBA_LLAMADAS")
  if [ "$n" -ge 3 ]; then rm -f "$KERLO_PRUEBA_FALLA"; printf '  se cayó en la llamada %s \n\n' "$n" >&2; exit 4; fi
fi
if [ -n "${KERLO_PRUEBA_RESPUESTA:-}" ]; then cat "$KERLO_PRUEBA_RESPUESTA"; exit 0; fi
rango="$2"
case "$rango" in *..*) args=(--reverse "$rango") ;; *) args=(-1 "$rango") ;; esac
formato='{"etiqueta":"commit %H","autor":"%an <%ae>","ts":%ct,"mensaje":"%s","simbolos_tocados":[],"delta_evidencia":[],"trailers":[]}'
printf '{"tandas":['
git log "${args[@]}" --format="$formato" | paste -sd, -
printf ']}\n'
)";

// A repository of `n` commits ("c0", "c1", ...) with the script in the first.
struct Repo {
  // Declared first because the members below are initialised from it, in this order; it is also
  // destroyed after them.
  RepoTemporal repo;
  fs::path llamadas = repo.fuera() / "llamadas.txt";
  // The script runs under `set -u`, so without this variable it would stop at its first line of
  // work.
  CambioEntorno env_llamadas{"KERLO_PRUEBA_LLAMADAS", llamadas.string()};
  // Oldest first, so shas[i] is the commit whose message is "c" followed by i.
  std::vector<std::string> shas;

  // One git fast-import for all the commits (with RepoTemporal's names and
  // dates), then the tree checked out.
  explicit Repo(int n) {
    // fast-import reads exactly as many bytes as `data` announces, so the size must be that of the
    // script text. Mark :1 names the blob for the first commit below.
    std::string flujo = fmt::format("blob\nmark :1\ndata {}\n{}\n", SCRIPT.size(), SCRIPT);
    for (int i = 0; i < n; ++i) {
      // Dates lie 100 seconds apart: commit 7 gets FECHA_BASE + 700, which the first test expects
      // in its record.
      const uint64_t fecha = RepoTemporal::FECHA_BASE + 100 * static_cast<uint64_t>(i);
      const std::string mensaje = "c" + std::to_string(i);
      // No parent is named: within one fast-import run, a further commit on the same branch takes
      // the branch's current tip as its parent.
      flujo += fmt::format(
          "commit refs/heads/main\nauthor Ana Prueba <ana@example.com> {0} +0000\n"
          "committer Beto Prueba <beto@example.com> {0} +0000\ndata {1}\n{2}\n",
          fecha, mensaje.size(), mensaje);
      // Later commits inherit the tree, so the script is there whichever commit is checked out.
      if (i == 0) flujo += "M 100755 :1 scripts/informe-cambio.sh\n";
    }
    kerlo_f0::proceso::Opciones op;
    op.entrada = flujo;
    auto r = kerlo_f0::proceso::ejecutar({"git", "-C", repo.raiz_texto(), "fast-import", "--quiet"}, op);
    EXPECT_TRUE(r.has_value() && r->estado.exito());
    // fast-import writes objects and refs but leaves the index and work tree alone; without this
    // reset the script would not exist on disk.
    repo.git({"reset", "-q", "--hard"});
    // The added newline ends the last sha, so the find below meets a terminator for each one.
    std::string lista = repo.git({"rev-list", "--reverse", "main"}) + "\n";
    for (size_t i = 0; i < lista.size();) {
      const size_t fin = lista.find('\n', i);
      shas.push_back(lista.substr(i, fin - i));
      i = fin + 1;
    }
    EXPECT_EQ(shas.size(), static_cast<size_t>(n));
  }
  GitCliente git() const { return GitCliente{repo.raiz_texto()}; }
  // The calls' arguments, one per line; the log is emptied.
  std::vector<std::string> tomar_llamadas() {
    std::vector<std::string> v;
    // When nothing has run since the last call there is no log file; the tests that expect no
    // calls rely on that reading as empty text.
    std::string s = pruebas::leer_archivo(llamadas), linea;
    for (char c : s) {
      if (c == '\n') {
        v.push_back(linea);
        linea.clear();
      } else {
        linea += c;
      }
    }
    // The script's `>>` creates the file again. Removing it also restarts the line count that
    // decides when the script fails.
    fs::remove(llamadas);
    return v;
  }
};

// Records progress reports as pairs of revisions done and revisions to do. The callback keeps a
// pointer to this object, which must outlive the call it is passed to.
struct Avance {
  std::vector<std::pair<uint64_t, uint64_t>> llamadas;
  kerlo_f0::extraer::historial::Progreso funcion() {
    return [this](uint64_t a, uint64_t b) { llamadas.emplace_back(a, b); };
  }
};

std::vector<std::string> ids(const Historial& h) {
  std::vector<std::string> v;
  for (const auto& e : h.entradas()) v.push_back(e.id);
  return v;
}

// Opens the log afresh from its path, so an entry held in memory but not written would show. The
// ASSERT leaves just this helper; the calling test goes on.
void igual_en_disco(const Historial& h) {
  auto d = Historial::abrir(h.ruta());
  ASSERT_TRUE(d.has_value()) << d.error();
  EXPECT_EQ(d->entradas(), h.entradas());
}

// The half-open slice [desde, hasta). Nothing checks the bounds, so hasta must not pass v.size().
std::vector<std::string> primeras(const std::vector<std::string>& v, size_t desde, size_t hasta) {
  return {v.begin() + static_cast<long>(desde), v.begin() + static_cast<long>(hasta)};
}

}  // namespace

TEST(Sincronizar, DoscientasCincuentaRevisionesYSusLimites) {
  Repo r(251);
  const auto& s = r.shas;
  const auto git = r.git();
  pruebas::DirTemporal t;

  // HEAD at the 250th commit: an empty history runs the script four times.
  r.repo.git({"checkout", "-q", s[249]});
  {
    // Nothing here creates a/, so the history has to make its own parent directory.
    Historial h(t.dir / "a/tandas.log");
    Avance av;
    auto res = sincronizar(git, h, std::nullopt, av.funcion());
    ASSERT_TRUE(res.has_value()) << res.error();
    EXPECT_EQ(res->agregadas, 250u);
    EXPECT_EQ(res->revisiones, 250u);
    // The first commit is asked for alone because a range a..b leaves a out. Each range then
    // starts at the sha where the one before ended: 1 + 100 + 100 + 49 = 250 records, none
    // repeated.
    EXPECT_EQ(r.tomar_llamadas(), (std::vector<std::string>{"--json " + s[0], "--json " + s[0] + ".." + s[100],
                                                             "--json " + s[100] + ".." + s[200],
                                                             "--json " + s[200] + ".." + s[249]}));
    // The counts include the first commit, hence 101 and not 100 after the first range.
    EXPECT_EQ(av.llamadas, (std::vector<std::pair<uint64_t, uint64_t>>{{101, 250}, {201, 250}, {250, 250}}));
    EXPECT_EQ(ids(h), primeras(s, 0, 250));
    kerlo_core::Tanda t7{"commit " + s[7], "Ana Prueba <ana@example.com>", RepoTemporal::FECHA_BASE + 700, "c7",
                         {}, {}, {}};
    // The entry's number is its position counted from zero.
    EXPECT_EQ(h.entradas()[7], (kerlo_store::Entrada{s[7], 7, t7}));
    igual_en_disco(h);

    // Newest stored sha is HEAD: nothing listed, the script not run.
    auto otra = sincronizar(git, h, std::nullopt, av.funcion());
    ASSERT_TRUE(otra.has_value()) << otra.error();
    EXPECT_EQ(otra->agregadas, 0u);
    EXPECT_EQ(otra->revisiones, 0u);
    EXPECT_TRUE(r.tomar_llamadas().empty());
    EXPECT_EQ(av.llamadas.size(), 3u);
  }

  r.repo.git({"checkout", "-q", "main"});
  // A history holding the first commit, then 250 new revisions.
  const auto base = t.dir / "b/tandas.log";
  {
    Historial h(base);
    Avance av;
    // The limit cuts what is added, not what is counted: 1 added out of 251 pending.
    auto res = sincronizar(git, h, 1, av.funcion());
    ASSERT_TRUE(res.has_value()) << res.error();
    EXPECT_EQ(res->agregadas, 1u);
    EXPECT_EQ(res->revisiones, 251u);
    EXPECT_TRUE(av.llamadas.empty()) << "not called for the first revision alone";
    EXPECT_EQ(r.tomar_llamadas(), (std::vector<std::string>{"--json " + s[0]}));
  }
  // copy_file makes no directories. The copy lets the next two blocks start from the same
  // one-entry log.
  fs::create_directories(t.dir / "c");
  fs::copy_file(base, t.dir / "c/tandas.log");
  {
    auto h = Historial::abrir(base).value();
    Avance av;
    auto res = sincronizar(git, h, 10, av.funcion());
    ASSERT_TRUE(res.has_value()) << res.error();
    EXPECT_EQ(res->agregadas, 10u);
    EXPECT_EQ(res->revisiones, 250u);
    // With a limit the total reported is the limited one, 10, although 250 revisions are pending.
    EXPECT_EQ(av.llamadas, (std::vector<std::pair<uint64_t, uint64_t>>{{10, 10}}));
    EXPECT_EQ(r.tomar_llamadas(), (std::vector<std::string>{"--json " + s[0] + ".." + s[10]}));
    EXPECT_EQ(ids(h), primeras(s, 0, 11));
  }
  {
    auto h = Historial::abrir(t.dir / "c/tandas.log").value();
    Avance av;
    auto res = sincronizar(git, h, 300, av.funcion());
    ASSERT_TRUE(res.has_value()) << res.error();
    EXPECT_EQ(res->agregadas, 250u);
    EXPECT_EQ(res->revisiones, 250u);
    // A limit above the pending count changes nothing. The stored commit is not counted, so the
    // steps are 100, 200 and 250.
    EXPECT_EQ(av.llamadas, (std::vector<std::pair<uint64_t, uint64_t>>{{100, 250}, {200, 250}, {250, 250}}));
    EXPECT_EQ(r.tomar_llamadas().size(), 3u);
    EXPECT_EQ(ids(h), s);
    igual_en_disco(h);
  }
}

TEST(Sincronizar, HistoriaReescritaSeRechazaAntesDeCorrerNada) {
  Repo r(3);
  pruebas::DirTemporal t;
  Historial h(t.dir / "tandas.log");
  ASSERT_TRUE(sincronizar(r.git(), h, std::nullopt, {}).has_value());
  // Drops the calls of the first run, so the check below sees just those of the second.
  r.tomar_llamadas();
  // Goes back to c1 and commits beside c2, so the last stored sha still names a commit but is no
  // ancestor of HEAD.
  r.repo.git({"reset", "-q", "--hard", "HEAD~1"});
  r.repo.commit("otra");
  auto res = sincronizar(r.git(), h, std::nullopt, {});
  ASSERT_FALSE(res.has_value());
  EXPECT_EQ(res.error(), "el historial termina en " + r.shas[2].substr(0, 12) +
                             " y eso ya no es ancestro de HEAD: el git se reescribió.\n"
                             "kerlo no cose dos historias en el mismo log (IF-7). Mové "
                             "02_pelun/kerlo/historial/ y volvé a barrer desde cero.");
  EXPECT_TRUE(r.tomar_llamadas().empty());
  EXPECT_EQ(h.entradas().size(), 3u);
}

// 130 commits take three calls, of 1, 100 and 29 records, and the script fails on the third. It
// deletes the flag file as it fails, so the next run succeeds although the call count is already
// past three.
TEST(Sincronizar, FallaEnElSegundoTrozoYCompletaAlVolver) {
  Repo r(130);
  pruebas::DirTemporal t;
  const auto bandera = t.dir / "falla";
  pruebas::escribir_archivo(bandera, "");
  CambioEntorno env("KERLO_PRUEBA_FALLA", bandera.string());
  Historial h(t.dir / "tandas.log");
  auto res = sincronizar(r.git(), h, std::nullopt, {});
  ASSERT_FALSE(res.has_value());
  // The script's message has blanks and newlines around it; the error carries it trimmed.
  EXPECT_EQ(res.error(), "informe-cambio.sh --json " + r.shas[100] + ".." + r.shas[129] + ": se cayó en la llamada 3");
  EXPECT_EQ(ids(h), primeras(r.shas, 0, 101)) << "what was appended stays";
  igual_en_disco(h);

  // Resumes from a freshly opened log, so the file alone must tell where to go on: 130 - 101 = 29
  // left.
  auto h2 = Historial::abrir(h.ruta()).value();
  auto otra = sincronizar(r.git(), h2, std::nullopt, {});
  ASSERT_TRUE(otra.has_value()) << otra.error();
  EXPECT_EQ(otra->agregadas, 29u);
  EXPECT_EQ(otra->revisiones, 29u);
  EXPECT_EQ(ids(h2), r.shas);
  igual_en_disco(h2);
}

TEST(Sincronizar, ElPrimerErrorDeAgregarSeDevuelve) {
  Repo r(6);
  pruebas::DirTemporal t;
  Historial h(t.dir / "tandas.log");
  // Room for a couple of frames only.
  auto previa = std::signal(SIGXFSZ, SIG_IGN);
  rlimit viejo{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &viejo), 0);
  rlimit tope = viejo;
  // Just the soft limit is lowered, so it can be raised again. Child processes inherit it too, but
  // the script's log stays far below 600 bytes here.
  tope.rlim_cur = 600;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tope), 0);
  auto res = sincronizar(r.git(), h, std::nullopt, {});
  // The limit holds for the whole process, so it is put back before a failed check on the result
  // can leave the test.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &viejo), 0);
  std::signal(SIGXFSZ, previa);

  ASSERT_FALSE(res.has_value());
  // How many entries fit depends on their size on disk, so the test takes the count k and requires
  // that the error name shas[k], the first one not stored.
  const size_t k = h.entradas().size();
  ASSERT_GE(k, 1u);
  ASSERT_LT(k, 6u);
  EXPECT_EQ(res.error(), "kerlo-store: no pude escribir " + r.shas[k] + ": File too large");
  EXPECT_EQ(ids(h), primeras(r.shas, 0, k));
  igual_en_disco(h);
}

TEST(Sincronizar, HeadSinNacerYLimiteCero) {
  RepoTemporal repo;
  // Would fail if it were run, so the success with limit 0 below shows that it was not.
  repo.escribir("scripts/informe-cambio.sh", "exit 9\n");
  repo.commit("c0");
  repo.git({"checkout", "-q", "--orphan", "vacia"});
  pruebas::DirTemporal t;
  Historial h(t.dir / "tandas.log");
  auto res = sincronizar(GitCliente{repo.raiz_texto()}, h, std::nullopt, {});
  // An unborn HEAD cannot be listed: git's own error, returned unchanged.
  ASSERT_FALSE(res.has_value());
  EXPECT_TRUE(res.error().starts_with("git ")) << res.error();
  repo.git({"checkout", "-q", "main"});
  auto cero = sincronizar(GitCliente{repo.raiz_texto()}, h, 0, {});
  ASSERT_TRUE(cero.has_value()) << cero.error();
  EXPECT_EQ(cero->agregadas, 0u);
  EXPECT_EQ(cero->revisiones, 1u);
  EXPECT_TRUE(h.entradas().empty());
}

// The script answers with the canned file before it looks at its range, so R1..R2 need not exist
// and serves just to be found in the error texts.
TEST(TandasDelRango, Documentos) {
  Repo r(1);
  const auto respuesta = r.repo.fuera() / "respuesta.json";
  CambioEntorno env("KERLO_PRUEBA_RESPUESTA", respuesta.string());
  const std::string sha(40, 'a');
  // Mixed case on purpose: the sha must come back as written, not lowered.
  const std::string SHA = "ABCDEF0123456789ABCDEF0123456789abcdef01";
  auto obj = [](const std::string& etiqueta, const std::string& autor = "Ana") {
    return nlohmann::json{{"etiqueta", etiqueta}, {"autor", autor},           {"ts", 5},
                          {"mensaje", "m"},       {"simbolos_tocados", nlohmann::json::array()},
                          {"delta_evidencia", nlohmann::json::array()}, {"trailers", nlohmann::json::array()}}
        .dump();
  };
  // Takes the parser's own message for the same text, so the expectation does not depend on the
  // library's wording.
  auto error_json = [](const std::string& doc) {
    try {
      const auto valor = nlohmann::json::parse(doc);
      (void)valor;
    } catch (const nlohmann::json::exception& e) {
      return std::string(e.what());
    }
    return std::string("?");
  };
  struct Caso {
    const char* que;
    std::string documento;
    std::vector<std::string> shas;  // on success
    std::string error;              // otherwise
  };
  // A label is accepted when it is "commit " and 40 hex digits, with white space allowed after
  // them. The NUL in the quoting case is added apart because the literal is built with an explicit
  // length of 8.
  const Caso casos[] = {
      {"one object without \"tandas\"", obj("commit " + sha), {sha}, ""},
      {"a \"tandas\" array in order", "{\"tandas\":[" + obj("commit " + SHA) + "," + obj("commit " + sha) + "]}",
       {SHA, sha}, ""},
      {"an empty \"tandas\" array", "{\"tandas\":[]}", {}, ""},
      {"a top-level array is one record",
       "[\"commit " + sha + "\",\"Ana\",5,\"m\",[[\"a.rs\",\"f\",\"nace\"]],[],[]]", {sha}, ""},
      {"trailing white space after the sha", obj("commit " + sha + " \t\n"), {sha}, ""},
      {"39 digits", obj("commit " + sha.substr(1)), {}, "etiqueta sin sha: \"commit " + sha.substr(1) + "\""},
      {"a capital Commit", obj("Commit " + sha), {}, "etiqueta sin sha: \"Commit " + sha + "\""},
      {"not hex", obj("commit " + std::string(39, 'a') + "g"), {},
       "etiqueta sin sha: \"commit " + std::string(39, 'a') + "g\""},
      {"quoting of the label", obj(std::string("x\"\\\t\r\n\x01\x7f", 8) + std::string(1, '\0') + "y"), {},
       "etiqueta sin sha: \"x\\\"\\\\\\t\\r\\n\\u{1}\\u{7f}\\u{0}y\""},
      {"a blank author", obj("commit " + sha, " \t"), {}, "tanda inválida en R1..R2: tanda sin autor (IF-10/R11)"},
      {"a batch that is no record", "{\"tandas\":[1]}", {},
       "una tanda de R1..R2 no parsea: " + kerlo_core::Tanda::desde_valor_json(nlohmann::json(1)).error()},
      {"the first failing batch decides", "{\"tandas\":[" + obj("commit " + sha) + "," + obj("x") + "," +
                                              obj("commit " + sha, "") + "]}",
       {}, "etiqueta sin sha: \"x\""},
      {"not JSON", "{\"tandas\":", {}, "el --json de R1..R2 no parsea: " + error_json("{\"tandas\":")},
      {"something after the document", obj("commit " + sha) + " x", {},
       "el --json de R1..R2 no parsea: " + error_json(obj("commit " + sha) + " x")},
  };
  for (const auto& c : casos) {
    pruebas::escribir_archivo(respuesta, c.documento);
    auto res = tandas_del_rango(r.repo.raiz(), "R1..R2");
    if (c.error.empty()) {
      ASSERT_TRUE(res.has_value()) << c.que << ": " << res.error();
      std::vector<std::string> v;
      for (const auto& [s, t] : *res) {
        v.push_back(s);
        EXPECT_TRUE(t.etiqueta.find(s) != std::string::npos) << c.que;
      }
      EXPECT_EQ(v, c.shas) << c.que;
    } else {
      ASSERT_FALSE(res.has_value()) << c.que;
      EXPECT_EQ(res.error(), c.error) << c.que;
    }
  }
}

// What the script prints on standard output and its exit code stay out of the error. Its standard
// error is trimmed, and the byte 0xFF, which is not UTF-8, becomes U+FFFD.
TEST(TandasDelRango, ScriptQueFallaOQueNoArranca) {
  RepoTemporal repo;
  repo.escribir("scripts/informe-cambio.sh", "echo salida\nprintf '\\n  roto: \\xff algo \\t\\n' >&2\nexit 3\n");
  auto res = tandas_del_rango(repo.raiz(), "HEAD");
  ASSERT_FALSE(res.has_value());
  EXPECT_EQ(res.error(), "informe-cambio.sh --json HEAD: roto: \xEF\xBF\xBD algo");

  pruebas::DirTemporal vacio;
  // PATH holds just an empty directory, so bash is not found. This comes after the repository is
  // built, which needs git from PATH.
  pruebas::CambioPath path({vacio.dir.string()});
  auto sin_bash = tandas_del_rango(repo.raiz(), "HEAD");
  ASSERT_FALSE(sin_bash.has_value());
  EXPECT_EQ(sin_bash.error(), "no pude correr informe-cambio.sh: No such file or directory");
}
