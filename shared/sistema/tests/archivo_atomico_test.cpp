// Replacing a file: unique temporaries under the file's lock, stale
// temporaries removed, and two processes rewriting one file at once without
// failures or a reader ever seeing a mixed file.
#include "sistema/archivo_atomico.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <pruebas/dir_temporal.hpp>

using namespace sistema;
using pruebas::DirTemporal;
namespace fs = std::filesystem;

namespace {

// A directory is listed in no particular order, so the names are sorted to compare them with a
// fixed list. Comparing the full list also catches leftover files.
std::vector<std::string> nombres(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The content a writer puts at its round: large enough that a torn or mixed
// file cannot pass for a whole one.
std::string version(char escritor, int ronda) {
  // The first line holds the writer and the round, "b12" for writer b in round 12, so a reader can
  // rebuild the whole expected text from it.
  return std::string(1, escritor) + std::to_string(ronda) + "\n" + std::string(20000, escritor) + "\n";
}

}  // namespace

TEST(ArchivoAtomico, NombresDeTemporales) {
  const fs::path p = "/x/campana.tsv";
  struct Caso {
    const char* nombre;
    bool temporal;
  };
  // After ".tmp" the name must either end or go on with a dot and at least one more character.
  // That is why "campana.tsv.tmp." and "campana.tsv.tmpx" are both false.
  const std::vector<Caso> casos = {
      {"campana.tsv.tmp", true},       {"campana.tsv.tmp.a1B2c3", true}, {"campana.tsv", false},
      {"campana.tsv.lock", false},     {"campana.tsv.tmp.", false},      {"campana.tsv.tmpx", false},
      {"otro.tsv.tmp.a1B2c3", false},  {"campana.tsv.tm", false},
  };
  for (const auto& c : casos) EXPECT_EQ(es_temporal_de(p, c.nombre), c.temporal) << c.nombre;
  EXPECT_EQ(cerrojo_de(p), fs::path("/x/campana.tsv.lock"));
}

TEST(ArchivoAtomico, UnTemporalDejadoPorUnaCaidaSeQuitaEnLaSiguienteEscritura) {
  DirTemporal t;
  const auto p = t.dir / "campana.tsv";
  pruebas::escribir_archivo(t.dir / "campana.tsv.tmp", "viejo de nombre fijo");
  pruebas::escribir_archivo(t.dir / "campana.tsv.tmp.Zx81Qa", "a medias");
  // Shares the suffix but belongs to another file, whose writer holds a different lock; removing
  // it could break a write in progress.
  pruebas::escribir_archivo(t.dir / "otro.tsv.tmp.Zx81Qa", "de otro registro");
  fs::create_directories(t.dir / "campana.tsv.tmp.dir");  // not ours: stays
  ASSERT_TRUE(reemplazar(p, "nuevo\n").has_value());
  EXPECT_EQ(pruebas::leer_archivo(p), "nuevo\n");
  // The lock file stays after the write. Only the two stale temporaries are gone.
  EXPECT_EQ(nombres(t.dir), (std::vector<std::string>{"campana.tsv", "campana.tsv.lock", "campana.tsv.tmp.dir",
                                                      "otro.tsv.tmp.Zx81Qa"}));
  // mkostemp creates the file for its owner only, so these bits show that the default mode 0644
  // was applied.
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(ArchivoAtomico, ElModoPedidoYaEnElTemporal) {
  struct Caso {
    mode_t modo;
  };
  for (const Caso c : {Caso{0644}, Caso{0600}}) {
    SCOPED_TRACE(c.modo);
    DirTemporal t;
    const auto p = t.dir / "capa.json";
    // The old file is then opened up to 0666, wider than both requested modes, so a mode carried
    // over from it would be noticed.
    pruebas::escribir_archivo(p, "viejo");
    ::chmod(p.c_str(), 0666);
    // A failed stat gives 0, which matches neither requested mode and so fails the comparison.
    auto modo_de = [](const fs::path& r) {
      struct stat st {};
      return ::stat(r.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    mode_t del_temporal = 0;
    // The callback runs after the temporary is flushed and before the rename, the one moment when
    // its mode can be seen under its own name. Returning 0 lets the write go on.
    ASSERT_TRUE(reemplazar(
                    p, "nuevo",
                    [&](const fs::path& tmp) {
                      del_temporal = modo_de(tmp);
                      return 0;
                    },
                    c.modo)
                    .has_value());
    EXPECT_EQ(del_temporal, c.modo);
    EXPECT_EQ(modo_de(p), c.modo);
    // The lock file gets its mode from open, which the umask may narrow, so the test looks for
    // extra bits instead of equality. The file itself is set with fchmod, which ignores the umask.
    EXPECT_EQ(modo_de(cerrojo_de(p)) & ~c.modo, 0u);  // never wider than the file
    EXPECT_EQ(pruebas::leer_archivo(p), "nuevo");
  }
}

TEST(ArchivoAtomico, SincronizarUnaCarpetaQueNoEstaEsUnError) {
  DirTemporal t;
  EXPECT_TRUE(sincronizar_carpeta(t.dir).has_value());
  auto r = sincronizar_carpeta(t.dir / "no-esta");
  ASSERT_FALSE(r.has_value());
  // The folder fails to open, before any sync; only EINVAL from the sync itself is forgiven.
  EXPECT_EQ(r.error(), ENOENT);
}

TEST(ArchivoAtomico, ElTemporalEsUnicoEnCadaEscritura) {
  DirTemporal t;
  const auto p = t.dir / "r.tsv";
  std::set<fs::path> vistos;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(reemplazar(p, "x", [&](const fs::path& tmp) {
                  vistos.insert(tmp);
                  return 0;
                }).has_value());
  }
  // A repeated name would collapse in the set and leave fewer than five.
  EXPECT_EQ(vistos.size(), 5u);
}

TEST(ArchivoAtomico, DosProcesosReescribenUnRegistroALaVez) {
  DirTemporal t;
  const auto p = t.dir / "campana.tsv";
  constexpr int RONDAS = 400;
  // The file must exist before the children start, or the first read could fail with ENOENT. Round
  // -1 marks this initial version and parses back like the others.
  ASSERT_TRUE(reemplazar(p, version('a', -1)).has_value());
  std::vector<pid_t> hijos;
  for (char escritor : {'a', 'b'}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child reports through its exit code and leaves with _exit, so it runs neither the
      // destructor of its copy of the temporary folder nor the rest of the test program.
      int fallos = 0;
      for (int i = 0; i < RONDAS; ++i) fallos += reemplazar(p, version(escritor, i)).has_value() ? 0 : 1;
      ::_exit(fallos == 0 ? 0 : 1);
    }
    hijos.push_back(pid);
  }
  // Meanwhile every read sees one writer's whole version.
  int lecturas = 0;
  bool terminaron = false;
  while (!terminaron) {
    // The reader takes no lock. It relies on the rename alone: the file it opened stays whole even
    // if the name moves to a newer one while it reads.
    auto leido = leer_entero(p);
    ASSERT_TRUE(leido.has_value()) << texto_errno(leido.error());
    const char c = leido->front();
    const auto corte = leido->find('\n');
    ASSERT_NE(corte, std::string::npos);
    // For "b12" the newline is at 3, so substr(1, 2) gives "12".
    const int ronda = std::stoi(leido->substr(1, corte - 1));
    ASSERT_EQ(*leido, version(c, ronda)) << "lectura " << lecturas;
    ++lecturas;
    int estado = 0;
    // Assumed true until a child is found still running. A finished child's pid is set to 0 so
    // that it is not waited for twice; waitpid would also take 0 to mean any child in the process
    // group.
    terminaron = true;
    for (pid_t& h : hijos) {
      if (h == 0) continue;
      const pid_t r = ::waitpid(h, &estado, WNOHANG);
      if (r == 0) {
        terminaron = false;
        continue;
      }
      EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "un escritor vio fallar una escritura";
      h = 0;
    }
  }
  EXPECT_GT(lecturas, 0);
  const std::string ultimo = pruebas::leer_archivo(p);
  // Either writer may come last, but the final file must be that writer's round 399.
  EXPECT_TRUE(ultimo == version('a', RONDAS - 1) || ultimo == version('b', RONDAS - 1));
  EXPECT_EQ(nombres(t.dir), (std::vector<std::string>{"campana.tsv", "campana.tsv.lock"}));
}
