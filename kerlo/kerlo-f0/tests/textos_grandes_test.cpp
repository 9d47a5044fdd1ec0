// Python and Dart texts over the reading limit: judged by their size like a
// Rust one, never parsed. Beside a change they leave its verdict as it is;
// a file that grows over the limit is a hole.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "apoyo/avisos.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;

namespace {

// What a user reads of a verdict: findings, holes, and the reader's counters.
struct Lectura {
  std::string juicio;
  sintaxis::Cobertura cobertura;
};

Lectura leer(const RepoTemporal& repo, const std::string& revision) {
  git::GitCliente git{repo.raiz_texto()};
  std::expected<veredicto::Juicio, std::string> j = std::unexpected(std::string("sin correr"));
  (void)pruebas::avisos_de([&] { j = veredicto::juzgar(git, revision); });
  if (!j) return {"error: " + j.error(), {}};
  std::string s;
  for (const auto& h : j->veredicto.hallazgos)
    s += fmt::format("{} {} [{}]\n", kerlo_f0::texto(h.detector), h.unidad, fmt::join(h.implicados, ","));
  for (const auto& [ruta, n] : j->veredicto.agujeros) s += fmt::format("agujero {} {}\n", ruta, n);
  return {s, j->cobertura};
}

// A text of `bytes` bytes: `cabeza`, then one comment line of `comentario`
// up to that size. Written straight to disk, the fast way.
void escribir_grande(const RepoTemporal& repo, const std::string& ruta, const std::string& cabeza,
                     const std::string& comentario, size_t bytes) {
  const std::filesystem::path p = repo.raiz() / ruta;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << cabeza << comentario;
  const std::string bloque(1 << 20, 'x');
  for (size_t resto = bytes - cabeza.size() - comentario.size() - 1; resto > 0;) {
    const size_t n = std::min(resto, bloque.size());
    f.write(bloque.data(), static_cast<std::streamsize>(n));
    resto -= n;
  }
  f << '\n';
}

// A Python module and a Dart library each with `quitada`, called from
// outside them.
void dos_lenguas(RepoTemporal& repo) {
  // The large texts are compressed fast; their size, not their bytes, is the point.
  repo.git({"config", "core.compression", "1"});
  repo.git({"config", "core.looseCompression", "1"});
  repo.escribir("pyproject.toml", "[project]\nname = \"p\"\n");
  repo.escribir("pubspec.yaml", "name: p\n");
  repo.escribir("pkg/a.py", "def queda(x):\n    return x\n\n\ndef quitada(x):\n    return x\n");
  repo.escribir("b.py", "from pkg.a import quitada\n\nquitada(1)\n");
  repo.escribir("lib/a.dart", "int queda(int x) => x;\n\nint quitada(int x) => x;\n");
  repo.escribir("bin/main.dart", "import 'package:p/a.dart';\n\nvoid main() {\n  quitada(1);\n}\n");
}

void quitar_quitada(RepoTemporal& repo) {
  repo.escribir("pkg/a.py", "def queda(x):\n    return x\n");
  repo.escribir("lib/a.dart", "int queda(int x) => x;\n");
}

constexpr size_t DOSCIENTOS_MB = 200u * 1000 * 1000;

}  // namespace

// Each large text declares a `quitada` of its own: were it read, the removed
// one would look moved there, and the change would give no finding.
TEST(TextosGrandes, UnPythonYUnDartSobreElLimiteNoCambianElVeredicto) {
  RepoTemporal repo;
  dos_lenguas(repo);
  repo.commit("uno");
  repo.rama("junto");
  quitar_quitada(repo);
  escribir_grande(repo, "gen/grande.py", "def quitada(x):\n    return x\n", "# ", DOSCIENTOS_MB);
  escribir_grande(repo, "lib/grande.dart", "int quitada(int x) => x;\n", "// ", DOSCIENTOS_MB);
  const std::string con = repo.commit("quita quitada, y dos generados grandes al lado");
  repo.cambiar("main");
  quitar_quitada(repo);
  const std::string solo = repo.commit("quita quitada");

  const Lectura sin_ellos = leer(repo, solo);
  ASSERT_EQ(sin_ellos.juicio, "DT-2a lib/a.dart::quitada [bin/main.dart]\nDT-2a pkg/a.py::quitada [b.py]\n");
  const Lectura con_ellos = leer(repo, con);
  EXPECT_EQ(con_ellos.juicio, sin_ellos.juicio);
  // Two more files seen, their texts skipped for their size.
  EXPECT_EQ(con_ellos.cobertura.vistos, sin_ellos.cobertura.vistos + 2);
  EXPECT_EQ(con_ellos.cobertura.omitidos, sin_ellos.cobertura.omitidos + 2);
}

// A file read before that grows over the limit could no longer be read: a
// hole, where DT-2a stays silent.
TEST(TextosGrandes, UnPythonOUnDartQueCreceSobreElLimiteEsUnAgujero) {
  struct Caso {
    const char* ruta;
    const char* queda;       // what stays of its text
    const char* comentario;  // how its language opens a comment
  };
  const Caso casos[] = {
      {"pkg/a.py", "def queda(x):\n    return x\n", "# "},
      {"lib/a.dart", "int queda(int x) => x;\n", "// "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ruta);
    RepoTemporal repo;
    dos_lenguas(repo);
    repo.commit("uno");
    escribir_grande(repo, c.ruta, c.queda, c.comentario, sintaxis::LIMITE_BYTES + 1);
    const std::string sha = repo.commit("quita quitada, y crece");
    EXPECT_EQ(leer(repo, sha).juicio, fmt::format("agujero {} 1\n", c.ruta));
  }
}

// A changed file over the limit is judged by its size, and named: in a
// notice and in the verdict, beside the holes, for the window to show. A
// file that grows over the limit is both a hole and unread.
TEST(TextosGrandes, UnArchivoCambiadoSobreElLimiteSeNombra) {
  struct Caso {
    const char* que;
    const char* ruta;
    const char* cabeza;
    const char* comentario;
    std::map<std::string, uint64_t> agujeros;
  };
  const Caso casos[] = {
      {"a generated Python module, added", "gen/modelo.py", "def generada(x):\n    return x\n", "# ", {}},
      {"a Dart library that grows over the limit", "lib/a.dart", "int queda(int x) => x;\n", "// ",
       {{"lib/a.dart", 1}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    RepoTemporal repo;
    dos_lenguas(repo);
    repo.commit("uno");
    escribir_grande(repo, c.ruta, c.cabeza, c.comentario, 8u * 1000 * 1000);
    const std::string sha = repo.commit("un texto de 8 MB");
    git::GitCliente git{repo.raiz_texto()};
    std::expected<veredicto::Juicio, std::string> j = std::unexpected(std::string("sin correr"));
    const auto avisos = pruebas::avisos_de([&] { j = veredicto::juzgar(git, sha); });
    ASSERT_TRUE(j.has_value()) << j.error();
    EXPECT_EQ(j->cobertura.omitidos, 1u);
    EXPECT_EQ(j->veredicto.agujeros, c.agujeros);
    const std::map<std::string, std::string> sin_leer = {{c.ruta, motivo_de_tamano()}};
    EXPECT_EQ(j->veredicto.sin_leer, sin_leer);
    const std::string aviso = fmt::format("kerlo: {} sin leer: supera el límite de lectura (5242880 bytes)", c.ruta);
    EXPECT_EQ(std::ranges::count(avisos, aviso), 1) << fmt::format("{}", fmt::join(avisos, "\n"));
  }
}
