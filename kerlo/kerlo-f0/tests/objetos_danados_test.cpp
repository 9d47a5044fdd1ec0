// Verdicts on damaged object stores: a changed file whose tree names an
// object that git cannot read ends the verdict with an error naming the
// file and the revision, never a verdict that takes the file as absent. A
// submodule's entry, which names a commit of another repository, is judged
// as before. A caller file whose object is gone makes git grep complain on
// standard error and go on, whether or not other files match: the caller
// search fails with git's text instead of judging as if nobody called.
// What git only advises on standard error (a grafts file, a branch named
// like a commit id) is no such complaint: those repositories are judged. A
// complaint about the repository alone (a stale alternates line, a damaged
// commit-graph) leaves the search whole: a notice, and the verdict goes on.
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "apoyo/avisos.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/herramienta_veredicto.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::Corrida;
using pruebas::herramienta_en;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

namespace {

// A crate whose second commit removes a::quitada, still called by b.rs,
// and keeps a::queda.
struct QuitaQuitada {
  RepoTemporal repo;
  std::string padre, head;
  QuitaQuitada() {
    repo.escribir("Cargo.toml", "[package]\nname = \"c\"\nversion = \"0.1.0\"\n");
    repo.escribir("src/lib.rs", "pub mod a;\npub mod b;\n");
    repo.escribir("src/a.rs", "pub fn quitada() {}\n\npub fn queda() {}\n");
    repo.escribir("src/b.rs", "pub fn usa() {\n    crate::a::quitada();\n    crate::a::queda();\n}\n");
    padre = repo.commit("uno");
    repo.escribir("src/a.rs", "pub fn queda() {}\n");
  }
  void cerrar() { head = repo.commit("quita quitada"); }

  // Detector and unit of each finding, or the error.
  std::vector<std::string> hallazgos() {
    git::GitCliente git{repo.raiz_texto()};
    auto v = veredicto::veredicto_de_tanda(git, "HEAD");
    if (!v) return {"error: " + v.error()};
    std::vector<std::string> r;
    for (const auto& h : v->first.hallazgos) r.push_back(fmt::format("{} {}", texto(h.detector), h.unidad));
    return r;
  }

  // Packs every object, each whole (no deltas), and damages the pack where
  // it holds the object of a revision's path: `en_el_indice`, the index
  // sends git past the pack's end before the object's header; otherwise the
  // second half of the object's bytes is overwritten, so its content breaks
  // off. Returns the object's id.
  std::string danar_en_el_pack(const std::string& objeto, bool en_el_indice) {
    const std::string id = repo.git({"rev-parse", objeto});
    repo.git({"repack", "-adq", "--window=0"});
    fs::path pack, indice;
    for (const auto& e : fs::directory_iterator(repo.raiz() / ".git/objects/pack")) {
      if (e.path().extension() == ".pack") pack = e.path();
      if (e.path().extension() == ".idx") indice = e.path();
    }
    std::string bytes_indice = pruebas::leer_archivo(indice);
    // Offset of each object, in pack order, from git's own reading of the
    // index: "id type size size-in-pack offset".
    std::map<uint64_t, std::string> por_lugar;
    std::istringstream lineas(repo.git({"verify-pack", "-v", indice.string()}));
    for (std::string l; std::getline(lineas, l);) {
      std::istringstream campos(l);
      std::string suyo, tipo;
      uint64_t tam = 0, en_pack = 0, lugar = 0;
      if (campos >> suyo >> tipo >> tam >> en_pack >> lugar && suyo.size() == 40) por_lugar.emplace(lugar, suyo);
    }
    const auto suyo = std::find_if(por_lugar.begin(), por_lugar.end(), [&](const auto& p) { return p.second == id; });
    fs::permissions(pack, fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(indice, fs::perms::owner_write, fs::perm_options::add);
    if (en_el_indice) {
      // Index version 2: header (8), fan-out (256 × 4), ids (n × 20), CRCs
      // (n × 4), then 4-byte offsets, all in id order.
      const size_t n = static_cast<unsigned char>(bytes_indice[8 + 255 * 4 + 3]) |
                       static_cast<size_t>(static_cast<unsigned char>(bytes_indice[8 + 255 * 4 + 2])) << 8;
      size_t k = 0;
      for (const auto& [lugar, otro] : por_lugar) k += otro < id;
      const size_t en = 8 + 256 * 4 + n * 24 + k * 4;
      bytes_indice.replace(en, 4, std::string("\x7f\xff\xff\xf0", 4));
      pruebas::escribir_archivo(indice, bytes_indice);
    } else {
      std::string bytes_pack = pruebas::leer_archivo(pack);
      const uint64_t desde = suyo->first;
      const uint64_t hasta = std::next(suyo) == por_lugar.end() ? bytes_pack.size() - 20 : std::next(suyo)->first;
      const uint64_t mitad = desde + (hasta - desde) / 2;
      bytes_pack.replace(mitad, hasta - mitad, std::string(hasta - mitad, '\xff'));
      pruebas::escribir_archivo(pack, bytes_pack);
    }
    return id;
  }

  // Removes the loose object of a revision's path; returns its id.
  std::string borrar_objeto(const std::string& objeto) {
    const std::string id = repo.git({"rev-parse", objeto});
    fs::remove(repo.raiz() / ".git/objects" / id.substr(0, 2) / id.substr(2));
    return id;
  }
};

}  // namespace

TEST(ObjetosDanados, UnTextoQueElArbolNombraYGitNoLeeEsUnErrorConSuRutaYRevision) {
  {
    QuitaQuitada intacto;
    intacto.cerrar();
    EXPECT_EQ(intacto.hallazgos(), std::vector<std::string>{"DT-2a src/a.rs::quitada"});
    EXPECT_EQ(herramienta_en(intacto.repo.raiz()).codigo, 0);
  }
  struct Caso {
    const char* que;
    std::string sufijo;  // the side whose object goes: the commit's or its parent's
  };
  const Caso casos[] = {
      {"the text after the change", ""},
      {"the text before the change", "^"},
  };
  for (const auto& c : casos) {
    QuitaQuitada h;
    h.cerrar();
    const std::string revision = h.head + c.sufijo;
    const std::string id = h.borrar_objeto(revision + ":src/a.rs");
    const std::string error = fmt::format(git::ERROR_ILEGIBLE, "\"src/a.rs\"", revision, id);
    EXPECT_EQ(h.hallazgos(), std::vector<std::string>{"error: " + error}) << c.que;
    const Corrida corrida = herramienta_en(h.repo.raiz());
    EXPECT_EQ(corrida.codigo, 1) << c.que << "\n" << corrida.salida;
    EXPECT_EQ(corrida.salida, fmt::format("rev HEAD\nerror {}\n", error)) << c.que;
  }
}

TEST(ObjetosDanados, UnFuenteQueNoEstaEnElArbolSigueAusente) {
  // Added in the change: nothing before it, and no error for that.
  QuitaQuitada h;
  h.repo.escribir("src/nuevo.rs", "pub fn nueva() {}\n");
  h.cerrar();
  EXPECT_EQ(h.hallazgos(), std::vector<std::string>{"DT-2a src/a.rs::quitada"});
}

TEST(ObjetosDanados, UnSubmoduloSeJuzgaComoAntes) {
  // A submodule whose path reads as a source names a commit this
  // repository does not hold.
  QuitaQuitada h;
  h.repo.git({"update-index", "--add", "--cacheinfo", "160000,1111111111111111111111111111111111111111,sub.rs"});
  fs::create_directories(h.repo.raiz() / "sub.rs");
  h.cerrar();
  ASSERT_EQ(h.repo.git({"ls-tree", "HEAD", "sub.rs"}), "160000 commit 1111111111111111111111111111111111111111\tsub.rs");
  EXPECT_EQ(h.hallazgos(), std::vector<std::string>{"DT-2a src/a.rs::quitada"});
  EXPECT_EQ(herramienta_en(h.repo.raiz()).codigo, 0);
}

TEST(ObjetosDanados, UnLlamadorIlegibleTerminaElVeredictoEnElPasoDelGrep) {
  QuitaQuitada h;
  h.cerrar();
  const std::string id = h.borrar_objeto(h.padre + ":src/b.rs");
  const std::string error =
      fmt::format("git grep [\"quitada\"]@{0}: error: '{0}:src/b.rs': unable to read {1}", h.padre, id);
  EXPECT_EQ(h.hallazgos(), std::vector<std::string>{"error: " + error});
  const Corrida corrida = herramienta_en(h.repo.raiz());
  EXPECT_EQ(corrida.codigo, 1) << corrida.salida;
  EXPECT_EQ(corrida.salida, fmt::format("rev HEAD\nerror {}\n", error));
}

// src/a.rs matches "quitada" at the parent, so git exits 0 beside its
// complaint; a name nobody holds makes it exit 1 with the same complaint.
// Only an exit 1 with nothing on standard error is "no match".
TEST(ObjetosDanados, LaQuejaDelGrepEsUnErrorConOSinCoincidencias) {
  QuitaQuitada h;
  h.cerrar();
  git::GitCliente g{h.repo.raiz_texto()};
  const auto nadie = g.callers(h.padre, std::vector<std::string>{"nadie"});
  ASSERT_TRUE(nadie.has_value()) << nadie.error();
  EXPECT_TRUE(nadie->empty());

  const std::string id = h.borrar_objeto(h.padre + ":src/b.rs");
  const std::string queja = fmt::format("error: '{}:src/b.rs': unable to read {}", h.padre, id);
  for (const std::string nombre : {"quitada", "nadie"}) {
    const auto r = g.callers(h.padre, std::vector<std::string>{nombre});
    ASSERT_FALSE(r.has_value()) << nombre;
    EXPECT_EQ(r.error(), fmt::format("git grep [\"{}\"]@{}: {}", nombre, h.padre, queja));
  }
}

// Two ordinary repositories where git has advice for standard error: one
// with .git/info/grafts, one with a branch named like the parent's id. Each
// is judged, by the engine and by the tool; with the caller's object gone,
// the grep's complaint still ends the verdict, its text without the advice.
TEST(ObjetosDanados, ElConsejoDeGitNoEsUnaQuejaYLaQuejaSigueSiendoUnError) {
  struct Caso {
    const char* que;
    std::function<void(QuitaQuitada&)> aconsejar;
  };
  const Caso casos[] = {
      {"grafts", [](QuitaQuitada& h) { pruebas::escribir_archivo(h.repo.raiz() / ".git/info/grafts", h.padre + "\n"); }},
      {"branch named like a commit id", [](QuitaQuitada& h) { h.repo.git({"branch", h.padre}); }},
  };
  for (const auto& c : casos) {
    QuitaQuitada h;
    h.cerrar();
    c.aconsejar(h);
    EXPECT_EQ(h.hallazgos(), std::vector<std::string>{"DT-2a src/a.rs::quitada"}) << c.que;
    const Corrida corrida = herramienta_en(h.repo.raiz());
    EXPECT_EQ(corrida.codigo, 0) << c.que << "\n" << corrida.salida;

    const std::string id = h.borrar_objeto(h.padre + ":src/b.rs");
    const std::string error =
        fmt::format("git grep [\"quitada\"]@{0}: error: '{0}:src/b.rs': unable to read {1}", h.padre, id);
    EXPECT_EQ(h.hallazgos(), std::vector<std::string>{"error: " + error}) << c.que;
  }
}

// A damaged pack can make git stop in the header or in the content of an
// object it is answering: the error names the object and the path.
TEST(ObjetosDanados, UnPackDanadoDaUnErrorConElObjetoYLaRuta) {
  struct Caso {
    const char* que;
    bool en_el_indice;
    std::string error;  // {0}: the object, {1}: the commit
  };
  const Caso casos[] = {
      {"the header", true, "cat-file header raro: \"\" (objeto {0} de \"src/a.rs\" en {1})"},
      {"the content", false, "cat-file cuerpo: la salida terminó antes de tiempo (objeto {0} de \"src/a.rs\" en {1})"},
  };
  for (const auto& c : casos) {
    QuitaQuitada h;
    h.cerrar();
    const std::string id = h.danar_en_el_pack(h.head + ":src/a.rs", c.en_el_indice);
    const std::string error = fmt::format(fmt::runtime(c.error), id, h.head);
    EXPECT_EQ(h.hallazgos(), std::vector<std::string>{"error: " + error}) << c.que;
    const Corrida corrida = herramienta_en(h.repo.raiz());
    EXPECT_EQ(corrida.codigo, 1) << c.que << "\n" << corrida.salida;
    EXPECT_EQ(corrida.salida, fmt::format("rev HEAD\nerror {}\n", error)) << c.que;
  }
}

// git grep complains about the repository itself and still searches every
// file, to success: a line of objects/info/alternates that names a folder
// gone since, a commit-graph file cut short. The verdict is the intact
// repository's, git's complaint a notice; with the caller's object gone as
// well, the grep's complaint still ends the verdict.
TEST(ObjetosDanados, UnaQuejaDelRepositorioEsUnAvisoYElVeredictoSigue) {
  struct Caso {
    const char* que;
    std::function<void(QuitaQuitada&)> danar;
    std::string queja;  // {0}: the folder outside the repository
  };
  const Caso casos[] = {
      {"stale alternates line",
       [](QuitaQuitada& h) {
         pruebas::escribir_archivo(h.repo.raiz() / ".git/objects/info/alternates",
                                   (h.repo.fuera() / "ya-no-esta/objects").string() + "\n");
       },
       "error: unable to normalize alternate object path: {0}/ya-no-esta/objects"},
      {"commit-graph cut short",
       [](QuitaQuitada& h) {
         h.repo.git({"commit-graph", "write", "--reachable"});
         const fs::path grafo = h.repo.raiz() / ".git/objects/info/commit-graph";
         const std::string bytes = pruebas::leer_archivo(grafo);
         fs::permissions(grafo, fs::perms::owner_write, fs::perm_options::add);
         pruebas::escribir_archivo(grafo, bytes.substr(0, 10));
       },
       "error: commit-graph file is too small"},
  };
  for (const auto& c : casos) {
    QuitaQuitada h;
    h.cerrar();
    c.danar(h);
    const std::string queja = fmt::format(fmt::runtime(c.queja), h.repo.fuera().string());
    const std::string aviso = fmt::format("kerlo: git grep@{}: {} — queja del repositorio, no de un archivo "
                                          "buscado: la búsqueda sigue",
                                          h.padre, queja);
    std::vector<std::string> hallazgos;
    const auto avisos = pruebas::avisos_de([&] { hallazgos = h.hallazgos(); });
    EXPECT_EQ(hallazgos, std::vector<std::string>{"DT-2a src/a.rs::quitada"}) << c.que;
    EXPECT_NE(std::ranges::find(avisos, aviso), avisos.end()) << c.que << "\n" << fmt::format("{}", fmt::join(avisos, "\n"));
    const Corrida corrida = herramienta_en(h.repo.raiz());
    EXPECT_EQ(corrida.codigo, 0) << c.que << "\n" << corrida.salida << corrida.errores;
    EXPECT_NE(corrida.errores.find(aviso + "\n"), std::string::npos) << c.que << "\n" << corrida.errores;

    // A name nobody holds: git exits 1 beside the same complaint, and that
    // is still no match.
    git::GitCliente g{h.repo.raiz_texto()};
    const auto nadie = g.callers(h.padre, std::vector<std::string>{"nadie"});
    ASSERT_TRUE(nadie.has_value()) << c.que << ": " << nadie.error();
    EXPECT_TRUE(nadie->empty()) << c.que;

    const std::string id = h.borrar_objeto(h.padre + ":src/b.rs");
    const auto r = g.callers(h.padre, std::vector<std::string>{"quitada"});
    ASSERT_FALSE(r.has_value()) << c.que;
    EXPECT_NE(r.error().find(fmt::format("error: '{}:src/b.rs': unable to read {}", h.padre, id)), std::string::npos)
        << c.que << "\n" << r.error();
    EXPECT_EQ(h.hallazgos(), std::vector<std::string>{"error: " + r.error()}) << c.que;
    EXPECT_EQ(herramienta_en(h.repo.raiz()).codigo, 1) << c.que;
  }
}

// Many complaints about the repository are told by kind, each kind once
// with how many distinct lines it has (a line repeated counts once): a
// kind is the line with its paths and numbers masked. git's own lines of
// the batch reader come the same way, prefixed, never one by one; and the
// grep's error, once the caller's object is gone, names each kind once.
TEST(ObjetosDanados, CadaClaseDeQuejaDelRepositorioSeNombraUnaVezConSuCuenta) {
  const std::string alterna = "error: unable to normalize alternate object path: ";
  struct Caso {
    const char* que;
    std::vector<std::string> alternas;  // lines of objects/info/alternates; {0}: the folder outside
    bool grafo_cortado;
    std::vector<std::string> clases;  // each kind as told; {0}: the folder outside
  };
  std::vector<std::string> muchas;
  for (int i = 0; i < 300; ++i) muchas.push_back(fmt::format("{{0}}/ya-no-esta{}/objects", i));
  const Caso casos[] = {
      {"300 stale alternates lines, each its own folder",
       muchas,
       false,
       {alterna + "… (300 líneas de esta clase, la primera: " + alterna + "{0}/ya-no-esta0/objects)"}},
      {"one stale alternates line written three times",
       {"{0}/ya-no-esta/objects", "{0}/ya-no-esta/objects", "{0}/ya-no-esta/objects"},
       false,
       {alterna + "{0}/ya-no-esta/objects"}},
      {"two kinds: stale lines, one of them repeated, and a commit-graph cut short",
       {"{0}/a/objects", "{0}/b/objects", "{0}/a/objects"},
       true,
       {alterna + "… (2 líneas de esta clase, la primera: " + alterna + "{0}/a/objects)",
        "error: commit-graph file is too small"}},
  };
  for (const auto& c : casos) {
    QuitaQuitada h;
    h.cerrar();
    const std::string fuera = h.repo.fuera().string();
    std::string alternas;
    for (const auto& l : c.alternas) alternas += fmt::format(fmt::runtime(l), fuera) + "\n";
    pruebas::escribir_archivo(h.repo.raiz() / ".git/objects/info/alternates", alternas);
    if (c.grafo_cortado) {
      h.repo.git({"commit-graph", "write", "--reachable"});
      const fs::path grafo = h.repo.raiz() / ".git/objects/info/commit-graph";
      const std::string bytes = pruebas::leer_archivo(grafo);
      fs::permissions(grafo, fs::perms::owner_write, fs::perm_options::add);
      pruebas::escribir_archivo(grafo, bytes.substr(0, 10));
    }
    std::vector<std::string> clases, avisos;
    for (const auto& k : c.clases) clases.push_back(fmt::format(fmt::runtime(k), fuera));
    for (const auto& k : clases)
      avisos.push_back(fmt::format(
          "kerlo: git grep@{}: {} — queja del repositorio, no de un archivo buscado: la búsqueda sigue", h.padre, k));
    for (const auto& k : clases) avisos.push_back("kerlo: git cat-file: " + k);

    std::vector<std::string> hallazgos;
    EXPECT_EQ(pruebas::avisos_de([&] { hallazgos = h.hallazgos(); }), avisos) << c.que;
    EXPECT_EQ(hallazgos, std::vector<std::string>{"DT-2a src/a.rs::quitada"}) << c.que;
    const Corrida corrida = herramienta_en(h.repo.raiz());
    EXPECT_EQ(corrida.codigo, 0) << c.que << "\n" << corrida.salida << corrida.errores;
    EXPECT_EQ(corrida.errores, fmt::format("{}\n", fmt::join(avisos, "\n"))) << c.que;

    const std::string id = h.borrar_objeto(h.padre + ":src/b.rs");
    clases.push_back(fmt::format("error: '{}:src/b.rs': unable to read {}", h.padre, id));
    git::GitCliente g{h.repo.raiz_texto()};
    const auto r = g.callers(h.padre, std::vector<std::string>{"quitada"});
    ASSERT_FALSE(r.has_value()) << c.que;
    EXPECT_EQ(r.error(), fmt::format("git grep [\"quitada\"]@{}: {}", h.padre, fmt::join(clases, "\n"))) << c.que;
  }
}
