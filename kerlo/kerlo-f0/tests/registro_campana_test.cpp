// The campaign registers: their file format, lenient reading, whole writes
// through a temporary sibling, and the judged rows.
#include "kerlo_f0/campana/registro.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <sistema/archivo_atomico.hpp>

#include "apoyo/dir_temporal.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::campana;
using sistema::es_temporal_de;
using sistema::reemplazar;
using pruebas::DirTemporal;
namespace fs = std::filesystem;

namespace {

// Spelled out by hand instead of taken from CABECERA, so a change to the header the writer uses
// shows up in the byte comparisons below.
const std::string CAB = "# sha\tdetector\ttono\tunidad\tevidencia\tetiqueta\tcausa\n";

// The parameters do not follow the column order: the label comes before the evidence here, while
// the row stores evidence, label, cause. The tone is fixed to "Aviso", so a row with another tone
// has to be built field by field.
FilaCampana fila(std::string sha, Detector d, std::string unidad, std::string etiqueta = "pendiente",
                 std::string evidencia = "ev", std::string causa = "") {
  return {std::move(sha), d, "Aviso", std::move(unidad), std::move(evidencia), std::move(etiqueta), std::move(causa)};
}

// The names in `dir` that are temporaries of the register `nombre`.
std::vector<std::string> temporales(const fs::path& dir, const std::string& nombre) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (es_temporal_de(dir / nombre, e.path().filename().string())) out.push_back(e.path().filename().string());
  }
  return out;
}

// Keys each row as the reader does, by sha, detector and unit. Of two rows that differ only in
// tone, evidence, label or cause, the later one stays.
MapaCampana mapa(std::initializer_list<FilaCampana> filas) {
  MapaCampana m;
  for (const auto& f : filas) m.insert_or_assign(clave(f), f);
  return m;
}

}  // namespace

TEST(RegistroCampana, CabeceraYRutas) {
  // 45 visible characters and spaces, six tabs between the seven columns, and the closing line
  // feed.
  EXPECT_EQ(CABECERA.size(), 52u);
  EXPECT_EQ(std::string(CABECERA), CAB);
  DirTemporal t;
  EXPECT_EQ(ruta(Registro::Campana, t.dir), t.dir / ".kerlo/campana.tsv");
  EXPECT_EQ(ruta(Registro::Retro, t.dir), t.dir / ".kerlo/juicios_retro.tsv");
  fs::create_directories(t.dir / "02_pelun/kerlo/historial");
  // The path depends on what is on disk: once the historial folder exists, the retro register
  // moves from .kerlo to the corpus folder beside it. The corpus folder itself need not exist yet.
  EXPECT_EQ(ruta(Registro::Retro, t.dir), t.dir / "02_pelun/kerlo/corpus/juicios_retro.tsv");
  EXPECT_EQ(clave("s", Detector::DT2b, "a.rs::T"), "s\tDT-2b\ta.rs::T");
}

TEST(RegistroCampana, LecturaIndulgente) {
  struct Caso { const char* que; std::string archivo; MapaCampana esperado; };
  // With the defaults of `fila` this is the row that the plain literals below spell. Its empty
  // cause still needs the tab before it: without that tab the line has six fields and is dropped.
  const auto f1 = fila("s1", Detector::DT2a, "a.rs::f");
  const Caso casos[] = {
      {"only the header", CAB, {}},
      {"empty file", "", {}},
      {"one row", CAB + "s1\tDT-2a\tAviso\ta.rs::f\tev\tpendiente\t\n", mapa({f1})},
      {"six fields are skipped", CAB + "s1\tDT-2a\tAviso\ta.rs::f\tev\tpendiente\n", {}},
      {"lower-case detector is skipped", CAB + "s1\tdt-2a\tAviso\ta.rs::f\tev\tpendiente\t\n", {}},
      {"padded detector is skipped", CAB + "s1\tDT-2a \tAviso\ta.rs::f\tev\tpendiente\t\n", {}},
      {"fields past the seventh ignored", "s1\tDT-2a\tAviso\ta.rs::f\tev\tpendiente\t\textra\tmas\n", mapa({f1})},
      {"CRLF reads like LF", "# cabecera\r\n\r\ns1\tDT-2a\tAviso\ta.rs::f\tev\tpendiente\t\r\n", mapa({f1})},
      {"last line without line feed", "s1\tDT-2a\tAviso\ta.rs::f\tev\tpendiente\t", mapa({f1})},
      {"the later duplicate wins",
       "s1\tDT-2a\tAviso\ta.rs::f\tprimera\tpendiente\t\ns1\tDT-2a\tInfo\ta.rs::f\tsegunda\tfalso\tno\n",
       mapa({{"s1", Detector::DT2a, "Info", "a.rs::f", "segunda", "falso", "no"}})},
      {"tone and label kept as read", "s1\tDT-3\traro\tu\tev\tquizás\t\n",
       mapa({{"s1", Detector::DT3, "raro", "u", "ev", "quizás", ""}})},
      {"unit and cause unescaped", "s1\tDT-1\tInfo\ta\\tb\tev\tfalso\tuna\\nlinea\n",
       mapa({{"s1", Detector::DT1, "Info", "a\tb", "ev", "falso", "una\nlinea"}})},
  };
  for (const auto& c : casos) {
    DirTemporal t;
    t.escribir("r.tsv", c.archivo);
    auto r = leer_campana(t.dir / "r.tsv");
    // A bad row never fails the read: the result has a value in each case, and the map just lacks
    // that row.
    ASSERT_TRUE(r.has_value()) << c.que << ": " << r.error();
    EXPECT_EQ(*r, c.esperado) << c.que;
  }
}

TEST(RegistroCampana, EscribirReescribeDesdeElMapa) {
  DirTemporal t;
  const auto p = t.dir / "hondo/mas/campana.tsv";
  // Neither the file nor its folders exist yet, which reads as an empty register, not as an error.
  // The write that follows creates the folders and leaves the header alone in the file.
  auto r = leer_campana(p);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->empty());
  ASSERT_TRUE(escribir_campana(p, {}).has_value());
  EXPECT_EQ(pruebas::leer_archivo(p), CAB);

  // A malformed line, a lower-case detector, a stray comment and an earlier
  // duplicate are gone after one read and write; CRLF becomes LF; rows come
  // out in key order.
  pruebas::escribir_archivo(p, "# otra cosa\r\nzz\tDT-1\tInfo\tu\tev\tpendiente\t\r\n"
                               "s1\tdt-1\tInfo\tu\tev\tpendiente\t\ncorta\tDT-1\n"
                               "aa\tDT-2b\tAviso\tu\tvieja\tpendiente\t\naa\tDT-2b\tAviso\tu\tnueva\tverdadero\t\n"
                               "aa\tDT-1\tInfo\tu\tev\tpendiente\t\textra\n");
  auto m = leer_campana(p);
  ASSERT_TRUE(m.has_value());
  // The writer sees only the map, so whatever the reader skipped is lost for good with this call.
  // Of the six data lines above three rows remain: zz, the later aa DT-2b, and aa DT-1 without its
  // eighth field.
  ASSERT_TRUE(escribir_campana(p, *m).has_value());
  EXPECT_EQ(pruebas::leer_archivo(p), CAB +
                                          "aa\tDT-1\tInfo\tu\tev\tpendiente\t\n"
                                          "aa\tDT-2b\tAviso\tu\tnueva\tverdadero\t\n"
                                          "zz\tDT-1\tInfo\tu\tev\tpendiente\t\n");
  EXPECT_TRUE(temporales(t.dir, "campana.tsv").empty());
}

TEST(RegistroCampana, EvidenciaConSeparadoresIdaYVuelta) {
  DirTemporal t;
  const auto p = t.dir / "campana.tsv";
  // Holds real tabs and line breaks next to a literal backslash followed by t. On disk a tab
  // becomes \t and the literal pair becomes \\t, so the backslash must be escaped too or both
  // would read back as a tab. The cause below ends in a carriage return, which unescaped would be
  // taken for part of a CRLF line end.
  const std::string ev = "a\tb\nc\r\nd\\e\\tf\\\n\t";
  const auto m = mapa({fila("s", Detector::DT2b, "x.rs::T\tU", "falso", ev, "causa\tcon\\barra\r")});
  ASSERT_TRUE(escribir_campana(p, m).has_value());
  const std::string bytes = pruebas::leer_archivo(p);
  EXPECT_EQ(bytes, CAB + "s\tDT-2b\tAviso\tx.rs::T\\tU\ta\\tb\\nc\\r\\nd\\\\e\\\\tf\\\\\\n\\t\tfalso\tcausa\\tcon\\\\barra\\r\n");
  auto r = leer_campana(p);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, m);
}

TEST(RegistroCampana, Errores) {
  DirTemporal t;
  fs::create_directories(t.dir / "retro.tsv");
  // The message says campana.tsv although the file is retro.tsv: the prefix is fixed text, not the
  // name of the path.
  auto dir = leer_campana(t.dir / "retro.tsv");
  ASSERT_FALSE(dir.has_value());
  EXPECT_EQ(dir.error(), "campana.tsv: Is a directory");

  // The retro register through its own path: the same text.
  fs::create_directories(ruta(Registro::Retro, t.dir));
  auto e = etiquetadas(t.dir, Registro::Retro);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error(), "campana.tsv: Is a directory");

  // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it. Unlike a malformed row,
  // which is skipped, this fails the whole read.
  t.escribir("malo.tsv", CAB + "s\tDT-1\tInfo\t\xC3\x28\tev\tpendiente\t\n");
  auto utf = leer_campana(t.dir / "malo.tsv");
  ASSERT_FALSE(utf.has_value());
  EXPECT_EQ(utf.error(), "campana.tsv: no es utf8");

  t.escribir("archivo", "x");
  // The parent is a regular file, so the write stops at creating the folder, and the error names
  // that folder by its full path.
  auto mk = escribir_campana(t.dir / "archivo/campana.tsv", {});
  ASSERT_FALSE(mk.has_value());
  EXPECT_EQ(mk.error(), "mkdir " + (t.dir / "archivo").string() + ": Not a directory");

  // The target is a directory: the rename fails, nothing else is left.
  fs::create_directories(t.dir / "ocupado.tsv/dentro");
  auto w = escribir_campana(t.dir / "ocupado.tsv", {});
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error(), "campana.tsv: Is a directory");
  EXPECT_TRUE(temporales(t.dir, "ocupado.tsv").empty());
}

TEST(RegistroCampana, UnFalloAntesDelRenombreDejaElViejoEntero) {
  DirTemporal t;
  const auto p = t.dir / "juicios_retro.tsv";
  const std::string viejo = CAB + "s\tDT-1\tInfo\tu\tjuicio de alguien\tfalso\tno aplica\n";
  pruebas::escribir_archivo(p, viejo);
  bool llamado = false;
  // The callback runs between the finished temporary and the rename. A nonzero errno from it calls
  // off the replacement, and comes back as the error.
  auto r = reemplazar(p, CAB, [&](const fs::path& temporal) {
    llamado = true;
    // The temporary is whole and flushed by now, beside the register.
    EXPECT_EQ(temporal.parent_path(), t.dir);
    EXPECT_TRUE(es_temporal_de(p, temporal.filename().string())) << temporal;
    EXPECT_EQ(pruebas::leer_archivo(temporal), CAB);
    return ENOSPC;
  });
  // Without this check the expectations inside the callback would pass unnoticed if it were never
  // called.
  EXPECT_TRUE(llamado);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().error, ENOSPC);
  // The failure is not attributed to the temporary, although it struck while that file existed.
  EXPECT_FALSE(r.error().en_temporal);
  EXPECT_EQ(pruebas::leer_archivo(p), viejo);
  EXPECT_TRUE(temporales(t.dir, "juicios_retro.tsv").empty());

  // The same replacement with no callback goes through, so the failure above came from the
  // returned ENOSPC alone.
  ASSERT_TRUE(reemplazar(p, CAB).has_value());
  EXPECT_EQ(pruebas::leer_archivo(p), CAB);
  EXPECT_TRUE(temporales(t.dir, "juicios_retro.tsv").empty());
}

TEST(RegistroCampana, Etiquetadas) {
  DirTemporal t;
  const auto p = ruta(Registro::Campana, t.dir);
  // Given out of key order and with all kinds of label: the pending row must disappear, and the
  // other five are kept as judged.
  ASSERT_TRUE(escribir_campana(p, mapa({
                                      fila("b", Detector::DT3, "u", "verdadero"),
                                      fila("b", Detector::DT1, "u", "falso"),
                                      fila("a", Detector::DT2c, "z", "dudoso"),
                                      fila("a", Detector::DT2a, "z", "pendiente"),
                                      fila("a", Detector::DT2a, "y", "Verdadero"),
                                      fila("a", Detector::DT2a, "x", "verdadero"),
                                  }))
                  .has_value());
  auto e = etiquetadas(t.dir, Registro::Campana);
  ASSERT_TRUE(e.has_value()) << e.error();
  // Only the exact label "verdadero" gives true. "Verdadero" with a capital and "dudoso" count as
  // judged but false, the same as "falso".
  const Etiquetadas esperado = {
      {{"a", Detector::DT2a, "x"}, true},  {{"a", Detector::DT2a, "y"}, false},
      {{"a", Detector::DT2c, "z"}, false}, {{"b", Detector::DT1, "u"}, false},
      {{"b", Detector::DT3, "u"}, true},
  };
  EXPECT_EQ(*e, esperado);
  // The two registers are separate files: the rows written to the campaign one do not appear here,
  // and the absent retro file gives an empty result.
  auto vacio = etiquetadas(t.dir, Registro::Retro);
  ASSERT_TRUE(vacio.has_value());
  EXPECT_TRUE(vacio->empty());
}
