/*
 * Checks which functions and types depend, directly or through others, on a set of seed symbols,
 * using small Cargo workspaces written to a temporary directory. Crate directories are found from
 * file paths, widened to the crates that depend on them, and their Rust files are read, parsed and
 * linked into a graph from which each seed gets its cone. The same cone must come out whether the
 * files are read in one go, in two stages, or partly from earlier readings. The last tests compare
 * the text searches that find which files mention a name, with a plain search as the reference.
 */
#include "kerlo_f0/extraer/cono.hpp"

#include "apoyo/dir_temporal.hpp"
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "extraer/cono_interno.hpp"

namespace fs = std::filesystem;
namespace v = kerlo_f0::extraer::veredicto;
using kerlo_f0::grafo::ClaveSimbolo;
using Claves = std::vector<ClaveSimbolo>;
using Lista = std::vector<std::string>;
using Posiciones = std::vector<std::vector<uint32_t>>;

namespace {

// The shared temporary directory, by its canonical path (the universe
// canonicalises the root it is given).
struct DirTemporal : pruebas::DirTemporal {
  // The base is built first, so the directory already exists when its canonical path is taken. Use
  // this path for the calls: where the temporary directory is reached through a link, the other
  // spelling would differ.
  fs::path ruta;
  DirTemporal() : pruebas::DirTemporal("cono"), ruta(fs::canonical(dir)) {}
};

// Crates a, b -> a, c -> b, and d on its own.
void workspace(const DirTemporal& raiz) {
  raiz.escribir("Cargo.toml", "[workspace]\nmembers = [\"a\", \"b\", \"c\", \"d\"]\n");
  raiz.escribir("a/Cargo.toml", "[package]\nname = \"a\"\n");
  raiz.escribir("a/src/lib.rs",
                "pub fn base() -> u32 { 1 }\n"
                "pub fn otra() {}\n"
                "pub struct Punto { x: u32 }\n");
  // Build output that calls base. It must stay out of the universe, or it would add a file, a node
  // and an edge.
  raiz.escribir("a/target/debug/gen.rs", "fn generado() { base() }\n");
  raiz.escribir("b/Cargo.toml", "[package]\nname = \"b\"\n[dependencies]\na = { path = \"../a\" }\n");
  // Two of the three edges start here: medio calls base, and vieja names Punto in its signature.
  raiz.escribir("b/src/lib.rs",
                "pub fn medio() -> u32 { base() + 1 }\n"
                "pub fn suelto() {}\n"
                "pub fn vieja(p: Punto) {}\n");
  // "basement" contains "base", so the file counts as mentioning it, yet it gives no edge.
  raiz.escribir("b/src/nota.rs", "// la basement de datos\npub fn nada() {}\n");
  // The text before the bad bytes calls base, so a partial reading would show up as an extra node
  // or dependent.
  raiz.escribir("b/src/roto.rs", std::string("pub fn base2() { base() }\n\xff\xfe\n"));  // not UTF-8
  raiz.escribir("c/Cargo.toml", "[package]\nname = \"c\"\n[dependencies]\nb = { path = \"../b\" }\n");
  // Reaches base only through medio, so it belongs to the cone of base but not to its direct
  // dependents.
  raiz.escribir("c/src/main.rs", "fn main() { let _ = medio(); }\n");
  raiz.escribir("d/Cargo.toml", "[package]\nname = \"d\"\n");
  // Calls base without d depending on a: the crate graph, not the name, must keep it out.
  raiz.escribir("d/src/lib.rs", "pub fn x() { base() }\n");
}

}  // namespace

TEST(Cono, DirsDeArchivos) {
  DirTemporal raiz;
  workspace(raiz);
  // The result is sorted and without repeats, though c comes first and a twice in the input.
  // README.md and src/raiz.rs lie in no member, and the root manifest has no package, so neither
  // gives a directory.
  EXPECT_EQ(v::dirs_de_archivos(raiz.ruta, Lista{"c/src/main.rs", "a/src/lib.rs", "README.md", "a/src/x.rs",
                                                  "src/raiz.rs"}),
            (Lista{"a", "c"}));
  EXPECT_EQ(v::dirs_de_archivos(raiz.ruta, Lista{}), Lista{});
}

TEST(Cono, ConoIncrementalSobreUnWorkspaceTemporal) {
  DirTemporal raiz;
  workspace(raiz);
  // Six seeds go in and four come out: those of d/src/lib.rs and a/pie.py are dropped because
  // their files are outside the universe. A seed whose file is inside stays, even when it is not
  // declared there or the file cannot be read.
  const Claves semillas = {
      {"a/src/lib.rs", "base"},
      {"d/src/lib.rs", "x"},           // crate outside the universe
      {"a/src/lib.rs", "Punto"},
      {"a/pie.py", "base"},            // not a Rust file of the universe
      {"a/src/lib.rs", "vieja"},       // no longer declared there
      {"b/src/roto.rs", "base2"},      // unreadable file
  };
  // Starting from a, the universe takes in b, which depends on it, and c, which depends on b; d is
  // left out.
  const v::ConoIncremental r = v::cono_incremental(raiz.ruta, Lista{"a"}, semillas);

  EXPECT_EQ(r.archivos, (Lista{"a/src/lib.rs", "b/src/lib.rs", "b/src/nota.rs", "b/src/roto.rs", "c/src/main.rs"}));
  // base otra Punto | medio suelto vieja | nada | main
  EXPECT_EQ(r.nodos, 8u);
  // medio -> base, vieja -> Punto, main -> medio
  EXPECT_EQ(r.aristas, 3u);

  // The last number counts the files whose text contains the seed's name. Punto is in a/src/lib.rs
  // and b/src/lib.rs, so 2; vieja is only in b/src/lib.rs, so 1. That seed gets no cone from the
  // function of the same name in b, because a symbol is identified by its file and name together.
  const std::vector<v::ConoPorSemilla> esperado = {
      {{"a/src/lib.rs", "base"},
       {{"b/src/lib.rs", "medio"}, {"c/src/main.rs", "main"}},
       {{"b/src/lib.rs", "medio"}},
       1,
       1,   // b/src/lib.rs holds medio
       3},  // a/src/lib.rs, b/src/lib.rs, b/src/nota.rs ("basement"); the unreadable file mentions nothing
      {{"a/src/lib.rs", "Punto"}, {{"b/src/lib.rs", "vieja"}}, {{"b/src/lib.rs", "vieja"}}, 1, 1, 2},
      {{"a/src/lib.rs", "vieja"}, {}, {}, 1, 0, 1},
      {{"b/src/roto.rs", "base2"}, {}, {}, 0, 0, 0},
  };
  // Must stop the test on a mismatch, since the loop indexes both lists by the same position.
  ASSERT_EQ(r.por_semilla.size(), esperado.size());
  for (std::size_t i = 0; i < esperado.size(); ++i) {
    EXPECT_EQ(r.por_semilla[i], esperado[i]) << fmt::format("{}", esperado[i].semilla);
  }
}

TEST(Cono, LoQueLaExtraccionYaLeyoNoSeLeeDeNuevo) {
  namespace sx = kerlo_f0::extraer::sintaxis;
  DirTemporal raiz;
  workspace(raiz);
  const Claves semillas = {{"a/src/lib.rs", "base"}};
  const v::ConoIncremental sin = v::cono_incremental(raiz.ruta, Lista{"a"}, semillas);
  auto leido = [](const std::string& ruta, const std::string& texto) {
    return *sx::formas_y_usos_de(ruta, texto);
  };
  // Must match byte for byte what workspace() writes to c/src/main.rs; a reading is taken only if
  // its text equals the file's.
  const std::string main_rs = "fn main() { let _ = medio(); }\n";
  // What the extraction really read of the same bytes: the same cones.
  const std::vector<sx::TextoLeido> fieles = {{"c/src/main.rs", main_rs, leido("c/src/main.rs", main_rs)}};
  EXPECT_EQ(v::cono_incremental(raiz.ruta, Lista{"a"}, semillas, fieles), sin);
  // A reading the cone takes shows in its result; one of other bytes (the
  // file changed since) is not taken.
  const std::vector<sx::TextoLeido> marcados = {
      {"c/src/main.rs", main_rs, leido("c/src/main.rs", "fn main() { base() }\n")},
      {"b/src/lib.rs", "pub fn medio() {}\n", leido("b/src/lib.rs", "pub fn medio() {}\n")},
  };
  // The first reading carries the right bytes but the shapes of a main that calls base, so its use
  // is visible. The second has other bytes than the disk; if it were taken, medio would no longer
  // call base and would drop out.
  const v::ConoIncremental r = v::cono_incremental(raiz.ruta, Lista{"a"}, semillas, marcados);
  ASSERT_EQ(r.por_semilla.size(), 1u);
  // main is direct here only because of the planted reading; from the real text it is not.
  EXPECT_EQ(r.por_semilla[0].directos, (Claves{{"b/src/lib.rs", "medio"}, {"c/src/main.rs", "main"}}));
}

TEST(Cono, LaLecturaAdelantadaDaElMismoCono) {
  namespace sx = kerlo_f0::extraer::sintaxis;
  DirTemporal raiz;
  workspace(raiz);
  raiz.escribir("b/src/mal.rs", "pub fn medio2( { base() }\n");  // the parser rejects it
  const Claves semillas = {{"a/src/lib.rs", "base"}, {"a/src/lib.rs", "Punto"}, {"b/src/lib.rs", "medio"}};
  // The reference for all that follows: the cone computed in one go, with the file the parser
  // rejects already in place.
  const v::ConoIncremental tarde = v::cono_incremental(raiz.ruta, Lista{"a"}, semillas);
  ASSERT_EQ(tarde.por_semilla.size(), 3u);
  // Keeps the later comparisons from passing on empty cones.
  ASSERT_FALSE(tarde.por_semilla[0].cono.empty());

  // The changed files of a commit: read by the first stage, parsed by neither
  // until the second; a path outside the cone changes nothing.
  const Lista cambiados = {"b/src/lib.rs", "c/src/main.rs", "b/src/roto.rs", "b/src/mal.rs", "z/otro.rs"};
  // The four lists run in parallel: position k in each refers to the file l.archivos[k].
  const v::LecturaCono l = v::leer_cono(raiz.ruta, Lista{"a"}, cambiados, 3);
  ASSERT_EQ(l.archivos, tarde.archivos);
  ASSERT_EQ(l.textos.size(), l.archivos.size());
  ASSERT_EQ(l.leidos.size(), l.archivos.size());
  ASSERT_EQ(l.apartados.size(), l.archivos.size());
  for (std::size_t k = 0; k < l.archivos.size(); ++k) {
    const std::string& a = l.archivos[k];
    const bool cambiado = std::find(cambiados.begin(), cambiados.end(), a) != cambiados.end();
    EXPECT_EQ(l.apartados[k] != 0, cambiado) << a;
    // A file the parser rejects still has its text: b/src/mal.rs fails only later, when it is
    // parsed.
    EXPECT_EQ(l.textos[k].has_value(), a != "b/src/roto.rs") << a;  // not UTF-8: unreadable
    // Files set aside must have no parse yet, and the others must have one. Both bad files are
    // among those set aside, so they do not blur this check.
    EXPECT_EQ(l.leidos[k].has_value(), !cambiado) << a;
  }

  auto leido = [](const std::string& ruta, const std::string& texto) {
    return *sx::formas_y_usos_de(ruta, texto);
  };
  // A copy of b/src/lib.rs as workspace() writes it; if the two drift apart, the reading is no
  // longer taken and the second case stops testing its use.
  const std::string lib_b = "pub fn medio() -> u32 { base() + 1 }\npub fn suelto() {}\npub fn vieja(p: Punto) {}\n";
  // In the last case, taking the outdated reading would make main a direct dependent of base, and
  // the result would differ from the reference.
  const std::vector<std::vector<sx::TextoLeido>> lecturas = {
      // nothing the extraction read: every file set aside is parsed
      {},
      // the extraction's reading of the same bytes is taken
      {{"b/src/lib.rs", lib_b, leido("b/src/lib.rs", lib_b)}},
      // one of other bytes (the file changed since) is not
      {{"c/src/main.rs", "fn main() { base() }\n", leido("c/src/main.rs", "fn main() { base() }\n")},
       {"b/src/lib.rs", lib_b, leido("b/src/lib.rs", lib_b)}},
  };
  for (std::size_t i = 0; i < lecturas.size(); ++i) {
    // Each round repeats the first stage, so no reading supplied in one round can reach the next.
    EXPECT_EQ(v::cono_de_lectura(v::leer_cono(raiz.ruta, Lista{"a"}, cambiados, 3), semillas, lecturas[i]), tarde)
        << "lectura " << i;
  }
  // Nothing set aside: the same as well.
  EXPECT_EQ(v::cono_de_lectura(v::leer_cono(raiz.ruta, Lista{"a"}, {}, 1), semillas, {}), tarde);
}

TEST(Cono, SinSemillasElUniversoSigueLleno) {
  DirTemporal raiz;
  workspace(raiz);
  // No crate depends on c, so its one file is the whole universe. main calls medio, but b is
  // outside, hence one node and no edge.
  const v::ConoIncremental r = v::cono_incremental(raiz.ruta, Lista{"c"}, Claves{});
  EXPECT_EQ(r.archivos, (Lista{"c/src/main.rs"}));
  EXPECT_EQ(r.nodos, 1u);
  EXPECT_EQ(r.aristas, 0u);
  EXPECT_TRUE(r.por_semilla.empty());
}

TEST(Cono, UnSoloCrateEnLaRaizTieneSuCono) {
  DirTemporal raiz;
  raiz.escribir("Cargo.toml", "[package]\nname = \"solo\"\n");
  raiz.escribir("src/lib.rs", "pub fn f() {}\npub fn g() { f() }\n");
  const Lista dirs = v::dirs_de_archivos(raiz.ruta, Lista{"src/lib.rs"});
  // The root crate's directory is the empty string, which is not the same as an empty list.
  EXPECT_EQ(dirs, Lista{""});
  const v::ConoIncremental r = v::cono_incremental(raiz.ruta, dirs, Claves{{"src/lib.rs", "f"}});
  EXPECT_EQ(r.archivos, Lista{"src/lib.rs"});
  ASSERT_EQ(r.por_semilla.size(), 1u);
  EXPECT_EQ(r.por_semilla[0].cono, (Claves{{"src/lib.rs", "g"}}));
  EXPECT_EQ(r.por_semilla[0].directos, (Claves{{"src/lib.rs", "g"}}));
}

TEST(Cono, UnWorkspaceVirtualEnLaRaizNoEsCrate) {
  DirTemporal raiz;
  raiz.escribir("Cargo.toml", "[workspace]\nmembers = [\"a\"]\n");
  raiz.escribir("src/lib.rs", "pub fn f() {}\npub fn g() { f() }\n");
  const Lista dirs = v::dirs_de_archivos(raiz.ruta, Lista{"src/lib.rs"});
  EXPECT_TRUE(dirs.empty());
  // The sources are those of the single-crate case; only the missing [package] differs. With no
  // directory to start from, the result equals a default one, and the seed leaves no entry.
  EXPECT_EQ(v::cono_incremental(raiz.ruta, dirs, Claves{{"src/lib.rs", "f"}}), v::ConoIncremental{});
}

TEST(Menciones, DirectaYMultipatronCoinciden) {
  struct Caso {
    const char* que;
    std::vector<std::string_view> nombres;
    Lista textos;
    Posiciones esperado;
  };
  // Entry i of the expected result lists, in ascending order, the texts that contain name i. In
  // "ushers" the names she, he, hers and s overlap and all count; "his" adds his and s again, so s
  // gets {0, 1}. Repeated names each get their own list, and an empty name is in every text, even
  // an empty one.
  const std::vector<Caso> casos = {
      {"subcadena dentro de otro identificador", {"base"}, {"basement", "bas", "x base"}, {{0, 2}}},
      {"nombre vacío está en todo texto", {"", "a"}, {"", "b", "a"}, {{0, 1, 2}, {2}}},
      {"nombres repetidos", {"ab", "ab", "b"}, {"ab", "b"}, {{0}, {0}, {0, 1}}},
      {"solapados y sufijos", {"she", "he", "hers", "his", "s"}, {"ushers", "his", "xyz"},
       {{0}, {0}, {0}, {1}, {0, 1}}},
      {"un nombre que es prefijo de otro", {"new", "newtype", "ew"}, {"newt", "newtype"}, {{0, 1}, {1}, {0, 1}}},
      {"bytes fuera del alfabeto", {"ñu", "u"}, {"\xc3\xb1u", "\xc3\xb1", "\xff"}, {{0}, {0}}},
      {"sin textos", {"a", "b", "c", "d"}, {}, {{}, {}, {}, {}}},
      {"sin nombres", {}, {"abc"}, {}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(v::interno::menciones_directas(c.nombres, c.textos), c.esperado) << c.que;
    EXPECT_EQ(v::interno::menciones_multipatron(c.nombres, c.textos), c.esperado) << c.que;
    EXPECT_EQ(v::interno::textos_que_mencionan(c.nombres, c.textos), c.esperado) << c.que;
  }
}

TEST(Menciones, MultipatronIgualQueDirectaEnTextosAlAzar) {
  // The fixed seed and plain remainders give the same words on every run and platform, which the
  // standard distributions do not promise.
  std::mt19937 azar(12345);
  auto palabra = [&](std::size_t max) {
    std::string s;
    std::size_t n = azar() % max;
    // The alphabet is tiny and repeats a and b, so names often overlap, repeat or contain one
    // another. A length of zero is possible too, which brings in empty names.
    for (std::size_t i = 0; i < n; ++i) s.push_back("abcab_"[azar() % 6]);
    return s;
  };
  for (int vuelta = 0; vuelta < 50; ++vuelta) {
    std::vector<std::string> dueños;
    for (int i = 0; i < 12; ++i) dueños.push_back(palabra(5));
    // The views point into dueños, which must outlive them and not change while they are in use.
    std::vector<std::string_view> nombres(dueños.begin(), dueños.end());
    Lista textos;
    for (int i = 0; i < 20; ++i) textos.push_back(palabra(40));
    ASSERT_EQ(v::interno::menciones_multipatron(nombres, textos), v::interno::menciones_directas(nombres, textos))
        << "vuelta " << vuelta;
  }
}

TEST(Menciones, EnTramosIgualQueDeUnaVez) {
  std::mt19937 azar(777);
  auto palabra = [&](std::size_t max) {
    std::string s;
    std::size_t n = azar() % max;
    for (std::size_t i = 0; i < n; ++i) s.push_back("abcab_"[azar() % 6]);
    return s;
  };
  // Few names (one search per name) and many (the automaton), texts of very
  // different sizes, empty ones among them.
  for (int cuantos : {2, 12}) {
    for (int vuelta = 0; vuelta < 20; ++vuelta) {
      std::vector<std::string> dueños;
      for (int i = 0; i < cuantos; ++i) dueños.push_back(palabra(5));
      std::vector<std::string_view> nombres(dueños.begin(), dueños.end());
      Lista textos;
      // Positions 0, 7, 14, 21 and 28 may reach 399 letters, the rest 39, so parts with equal
      // numbers of texts would hold very unequal amounts of text.
      for (int i = 0; i < 30; ++i) textos.push_back(palabra(i % 7 == 0 ? 400 : 40));
      const Posiciones de_una_vez = v::interno::textos_que_mencionan(nombres, textos, 1);
      // Ties the undivided result to the plain search, so that the comparisons below do not merely
      // show that all divisions share one error.
      ASSERT_EQ(de_una_vez, v::interno::menciones_directas(nombres, textos));
      // 7 does not divide the 30 texts evenly, 30 allows one text to a part, and 100 asks for more
      // parts than there are texts.
      for (std::size_t partes : {2u, 3u, 7u, 30u, 100u}) {
        ASSERT_EQ(v::interno::textos_que_mencionan(nombres, textos, partes), de_una_vez)
            << cuantos << " nombres, vuelta " << vuelta << ", " << partes << " tramos";
      }
    }
  }
}
