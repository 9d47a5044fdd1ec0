/*
 * Exercises the suppression register, a tab-separated file kept under .kerlo or, in some trees,
 * under 02_pelun/kerlo/corpus. Loading turns its rows into two sets, one that applies to every
 * batch and one tied to a batch, and gives empty sets when the file cannot be used. Writing
 * replaces the row with the same key and returns an error text when it is refused. Each test works
 * in temporary directories of its own, so their order does not matter. A separate test covers the
 * JSON reader for a batch.
 */
#include "kerlo_f0/campana/supresiones.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>

#include "apoyo/dir_temporal.hpp"
#include "kerlo_f0/medir/campo_tsv.hpp"
#include "kerlo_f0/tanda_json.hpp"

using namespace kerlo_f0;
namespace fs = std::filesystem;

namespace {

using pruebas::DirTemporal;

// These entries hold only detector and unit. The sha of the row is dropped on loading because the
// suppression is not limited to that batch.
Supresiones siempre(std::initializer_list<std::pair<Detector, std::string>> s) {
  Supresiones out;
  for (const auto& [d, u] : s) out.siempre.emplace(d, u);
  return out;
}

// The sha is part of the key here, so the same detector and unit in another batch stay
// unsuppressed.
Supresiones por_tanda(std::initializer_list<std::tuple<std::string, Detector, std::string>> s) {
  Supresiones out;
  for (const auto& t : s) out.por_tanda.insert(t);
  return out;
}

}  // namespace

// Only the exact word tanda in the sixth field, once its outer blanks are trimmed, limits a row to
// its batch. A missing, unknown or capitalised scope means always, which is the wider effect. The
// sha and the detector are not trimmed: " s1 " stays as it is, and " DT-1" loses the row.
TEST(Supresiones, FilasDelRegistro) {
  struct Caso { const char* que; std::string registro; Supresiones esperado; };
  const Caso casos[] = {
      {"three fields: every batch", "s1\tDT-2a\ta.rs::f\n", siempre({{Detector::DT2a, "a.rs::f"}})},
      {"scope tanda padded with blanks", "s1\tDT-2a\tu\tcausa\t17\t  tanda \n",
       por_tanda({{"s1", Detector::DT2a, "u"}})},
      {"capitalised scope counts as always", "s1\tDT-1\tu\tc\t0\tTanda\n", siempre({{Detector::DT1, "u"}})},
      {"scope always", "s1\tDT-2b\tu\tc\t0\talways\n", siempre({{Detector::DT2b, "u"}})},
      {"unknown scope counts as always", "s1\tDT-3\tu\tc\t0\tquizas\n", siempre({{Detector::DT3, "u"}})},
      {"five fields: always", "s1\tDT-2c\tu\tc\t0\n", siempre({{Detector::DT2c, "u"}})},
      {"fields past the sixth ignored", "s1\tDT-1\tu\tc\t0\ttanda\textra\n",
       por_tanda({{"s1", Detector::DT1, "u"}})},
      {"sha kept untrimmed", " s1 \tDT-1\tu\t\t\ttanda\n", por_tanda({{" s1 ", Detector::DT1, "u"}})},
      {"unknown detector", "s1\tDT-9\tu\n", {}},
      {"detector in other case", "s1\tdt-1\tu\n", {}},
      {"detector with a blank", "s1\t DT-1\tu\n", {}},
      {"two fields", "s1\tDT-1\n", {}},
      {"one field", "s1\n", {}},
      {"comment and blank lines", "# s1\tDT-1\tu\n\n\r\n", {}},
      {"blank then # is a row", " #x\tDT-1\tu\n", siempre({{Detector::DT1, "u"}})},
      {"blank then # with too few fields", " # comentario\n", {}},
      {"escaped tab in the unit", "s\tDT-1\ta\\tb\n", siempre({{Detector::DT1, "a\tb"}})},
      {"unknown escape kept", "s\tDT-1\ta\\x\n", siempre({{Detector::DT1, "a\\x"}})},
      {"final lone backslash kept", "s\tDT-1\ta\\\n", siempre({{Detector::DT1, "a\\"}})},
      {"crlf like lf", "s\tDT-1\tu\r\ns\tDT-2a\tv\tc\t0\ttanda\r\n",
       [] {
         // Each builder fills one of the two sets, so an expected value with entries in both is
         // put together by hand.
         auto s = siempre({{Detector::DT1, "u"}});
         s.por_tanda.emplace("s", Detector::DT2a, "v");
         return s;
       }()},
      {"a line that is not utf-8 is skipped alone", "s\tDT-1\t\xFF\xFE\ns\tDT-2b\tok\n",
       siempre({{Detector::DT2b, "ok"}})},
      {"last line without line feed", "s\tDT-1\tu", siempre({{Detector::DT1, "u"}})},
  };
  for (const auto& c : casos) {
    // A new directory for each case keeps one register from being read by the next.
    DirTemporal t;
    t.escribir(".kerlo/supresiones.tsv", c.registro);
    EXPECT_EQ(campana::cargar_supresiones(t.dir), c.esperado) << c.que;
  }
}

TEST(Supresiones, RegistroAusenteIlegibleOHeredado) {
  DirTemporal sin;
  EXPECT_EQ(campana::cargar_supresiones(sin.dir), Supresiones{});

  // Opening the path is not enough to tell a usable register, since on Linux a directory can be
  // opened for reading as well.
  DirTemporal dir;  // the register's path is a directory: unreadable
  fs::create_directories(dir.dir / ".kerlo/supresiones.tsv");
  EXPECT_EQ(campana::cargar_supresiones(dir.dir), Supresiones{});

  DirTemporal heredada;
  // No .kerlo exists in this directory, so the rows can only have come from the other location.
  heredada.escribir("02_pelun/kerlo/corpus/supresiones.tsv", "s\tDT-1\tu\n");
  EXPECT_EQ(campana::cargar_supresiones(heredada.dir), siempre({{Detector::DT1, "u"}}));
}

// The backslash is escaped along with tab, line feed and carriage return, which makes the coding
// reversible. A literal backslash followed by t becomes two backslashes and a t, so it does not
// come back as a tab.
TEST(Supresiones, CodecDeCampo) {
  struct Caso { std::string texto; std::string escapado; };
  const Caso casos[] = {
      {"plano", "plano"},
      {"a\tb\nc", "a\\tb\\nc"},
      {"\\t literal", "\\\\t literal"},
      {"cr\r", "cr\\r"},
      {"ñandú::f", "ñandú::f"},
      {"", ""},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(medir::sanitizar(c.texto), c.escapado) << c.texto;
    EXPECT_EQ(medir::desanitizar(c.escapado), c.texto) << c.texto;
    // With no raw separators left in it, an escaped field cannot split its row or start a new one.
    const std::string e = medir::sanitizar(c.texto);
    EXPECT_EQ(e.find_first_of("\t\n\r"), std::string::npos);
  }
  // sanitizar would have doubled these backslashes, so such text can only come from elsewhere,
  // such as a row edited by hand. It is kept as found, not rejected.
  EXPECT_EQ(medir::desanitizar("a\\qb"), "a\\qb");
  EXPECT_EQ(medir::desanitizar("fin\\"), "fin\\");
}

TEST(Supresiones, EscribirCreaYReemplaza) {
  DirTemporal t;
  // The unit contains a tab and the cause a line feed, so both text fields have to be escaped to
  // keep the row on one line.
  ASSERT_TRUE(campana::escribir_supresion(t.dir, "s1", Detector::DT2a, "a.rs::f\tg", "no aplica\n",
                                          Alcance::Tanda)
                  .has_value());
  const std::string primera = t.leer(".kerlo/supresiones.tsv");
  // The fifth field is left out of the comparison: the prefix stops just before it and the suffix
  // begins just after it.
  ASSERT_TRUE(primera.starts_with("s1\tDT-2a\ta.rs::f\\tg\tno aplica\\n\t")) << primera;
  EXPECT_TRUE(primera.ends_with("\ttanda\n")) << primera;
  // No temporary file may remain beside the register after a successful write.
  for (const auto& e : fs::directory_iterator(t.dir / ".kerlo")) {
    EXPECT_FALSE(e.path().filename().string().starts_with("supresiones.tsv.tmp")) << e.path();
  }

  // Other rows, comments, blank lines and bytes that are not UTF-8 stay in
  // place; the old row of the same key goes; the new one is last.
  t.escribir(".kerlo/supresiones.tsv", std::string("# cabecera\r\n") + primera +
                                           "\ns2\tDT-1\tz\t\t0\talways\nraro\xFF\n");
  // The scope changes from Tanda to Always while sha, detector and unit stay the same. The old row
  // must go all the same, so the scope is not part of the key.
  ASSERT_TRUE(campana::escribir_supresion(t.dir, "s1", Detector::DT2a, "a.rs::f\tg", "otra",
                                          Alcance::Always)
                  .has_value());
  const std::string segunda = t.leer(".kerlo/supresiones.tsv");
  // The header went in with CR LF and comes back with LF alone, so a rewrite keeps the content of
  // other lines but unifies their endings.
  const std::string conservado = "# cabecera\n\ns2\tDT-1\tz\t\t0\talways\nraro\xFF\n";
  ASSERT_TRUE(segunda.starts_with(conservado + "s1\tDT-2a\ta.rs::f\\tg\totra\t")) << segunda;
  EXPECT_TRUE(segunda.ends_with("\talways\n")) << segunda;

  // The register holds nothing for a single batch any more. If the old row had survived, por_tanda
  // would not be empty and this would differ.
  auto s = siempre({{Detector::DT1, "z"}, {Detector::DT2a, "a.rs::f\tg"}});
  EXPECT_EQ(campana::cargar_supresiones(t.dir), s);
}

TEST(Supresiones, EscribirEnLaCasaHeredada) {
  DirTemporal t;
  // An existing historial directory is enough to select this location, and the write has to create
  // corpus itself.
  fs::create_directories(t.dir / "02_pelun/kerlo/historial");  // corpus/ does not exist yet
  ASSERT_TRUE(campana::escribir_supresion(t.dir, "s", Detector::DT1, "u", "c", Alcance::Always)
                  .has_value());
  EXPECT_TRUE(fs::is_regular_file(t.dir / "02_pelun/kerlo/corpus/supresiones.tsv"));
  EXPECT_EQ(campana::cargar_supresiones(t.dir), siempre({{Detector::DT1, "u"}}));
}

TEST(Supresiones, EscribirSinDirectorioPosible) {
  DirTemporal t;
  // A regular file occupies the name of the directory, so nothing can be created under it. The
  // error must carry the path and the system's own message.
  t.escribir(".kerlo", "soy un archivo");
  auto r = campana::escribir_supresion(t.dir, "s", Detector::DT1, "u", "c", Alcance::Always);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "mkdir " + (t.dir / ".kerlo").string() + ": Not a directory");
}

// White space may follow the object, but a second object makes the whole input fail, even though
// both are valid alone.
TEST(TandaJson, LecturaYValidacion) {
  const std::string objeto =
      R"({"etiqueta":"e","autor":"Ana","ts":7,"mensaje":"m","simbolos_tocados":[],)"
      R"("delta_evidencia":["d"],"trailers":[]})";
  auto t = tanda_desde_json(objeto + "\n\n \t\r\n");
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(t->autor, "Ana");
  EXPECT_EQ(t->ts, 7u);
  EXPECT_EQ(t->delta_evidencia, std::vector<std::string>{"d"});

  auto dos = tanda_desde_json(objeto + "\n" + objeto);
  ASSERT_FALSE(dos.has_value());
  EXPECT_TRUE(dos.error().starts_with("tanda no parsea (json): ")) << dos.error();

  std::string sin_autor = objeto;
  // The five characters replaced are Ana and its quotes. The result is still valid JSON with the
  // field present, so the refusal comes from the check on content, which treats an author made of
  // blanks as no author.
  sin_autor.replace(sin_autor.find("\"Ana\""), 5, "\"  \"");
  auto v = tanda_desde_json(sin_autor);
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error(), "tanda sin autor (IF-10/R11)");
}

// Each case puts something unsuitable where the register belongs. Loading must give empty sets and
// writing must refuse with its own message. Without a check of the file's kind, reading /dev/zero
// would not end and opening the FIFO could block until a writer came.
TEST(Supresiones, RegistroHostil) {
  struct Caso {
    const char* que;
    std::function<void(const fs::path&)> preparar;
    const char* error_al_escribir;
  };
  const std::vector<Caso> casos = {
      {"enlace a /dev/zero",
       [](const fs::path& casa) { fs::create_symlink("/dev/zero", casa / "supresiones.tsv"); },
       "supresiones.tsv: no es un archivo regular"},
      {"FIFO", [](const fs::path& casa) { ASSERT_EQ(::mkfifo((casa / "supresiones.tsv").c_str(), 0600), 0); },
       "supresiones.tsv: no es un archivo regular"},
      {"enlace fuera de la casa",
       [](const fs::path& casa) {
         // The target holds a valid row and lies just outside .kerlo, so an empty result shows
         // that the link was refused, not that the file was missing or had no rows.
         pruebas::escribir_archivo(casa.parent_path() / "ajeno.tsv", "s\tDT-1\tu\n");
         fs::create_symlink("../ajeno.tsv", casa / "supresiones.tsv");
       },
       "supresiones.tsv: fuera del árbol"},
      {"más grande que el tope",
       [](const fs::path& casa) {
         pruebas::escribir_archivo(casa / "supresiones.tsv", "s\tDT-1\tu\n");
         // Growing the file pads it with zero bytes to 16777217, one more than 16 MiB. The valid
         // row at the front must not be loaded either.
         fs::resize_file(casa / "supresiones.tsv", 16u * 1024u * 1024u + 1u);
       },
       "supresiones.tsv: demasiado grande"},
  };
  for (const auto& c : casos) {
    DirTemporal t;
    const fs::path casa = t.dir / ".kerlo";
    fs::create_directories(casa);
    c.preparar(casa);
    EXPECT_EQ(campana::cargar_supresiones(t.dir), Supresiones{}) << c.que;
    // A write has to keep the other rows of an existing register, so it meets the same obstacles
    // as a load but reports them instead of giving an empty result.
    const auto w = campana::escribir_supresion(t.dir, "s", Detector::DT1, "u", "c", Alcance::Always);
    ASSERT_FALSE(w.has_value()) << c.que;
    EXPECT_EQ(w.error(), c.error_al_escribir) << c.que;
  }
}
