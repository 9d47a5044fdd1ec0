/*
 * Builds a small git repository with labelled registries on disk and checks how tabla joins the
 * labels with what the detectors find in each labelled commit. A label with a matching finding
 * becomes a feature row, one without a match is listed in fuera, and a commit that cannot be
 * extracted is also reported in mudas. The commits must exist before the labels are written, since
 * a label carries the sha it judges.
 */
#include "kerlo_f0/calibrar/tabla.hpp"

#include <gtest/gtest.h>

#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/campana/registro.hpp"
#include "kerlo_f0/campana/supresiones.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::calibrar;
using pruebas::RepoTemporal;

namespace {

// A batch that is not in the repository; it sorts before any real sha here.
const std::string AUSENTE = "000000000000000000000000000000000000dead";

void etiquetar(campana::MapaCampana& m, const std::string& sha, Detector d, const std::string& unidad,
               const std::string& etiqueta) {
  campana::FilaCampana f{sha, d, "Aviso", unidad, "evidencia", etiqueta, ""};
  // A later label with the same key replaces the earlier one in that map.
  m[campana::clave(f)] = f;
}

}  // namespace

TEST(Tabla, UneEtiquetasConLoQueHoyDisparan) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", "[workspace]\nmembers = [\"crates/a\", \"crates/b\"]\n");
  repo.escribir("crates/a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
  repo.escribir("crates/b/Cargo.toml",
                "[package]\nname = \"b\"\nversion = \"0.1.0\"\n\n[dependencies]\na = { path = \"../a\" }\n");
  repo.escribir("crates/a/src/lib.rs",
                "pub fn enviar(x: u8) -> u8 {\n    x\n}\n\npub fn queda() {}\n\n#[test]\nfn t1() {\n    queda();\n}\n");
  // This caller in the other crate is never edited, so it still names enviar after the second
  // commit removes it. It is the one file expected in archivos below.
  repo.escribir("crates/b/src/main.rs", "fn main() {\n    a::enviar(1);\n}\n");
  repo.commit("primero");
  // The rewrite drops both enviar and the test t1, which gives one DT-2a and one DT-1 finding in
  // the same commit.
  repo.escribir("crates/a/src/lib.rs", "pub fn queda() {}\n");
  const std::string c2 = repo.commit("quita enviar y t1");
  const std::string enviar = "crates/a/src/lib.rs::enviar";
  const std::string t1 = "crates/a/src/lib.rs::t1";

  campana::MapaCampana camp, retro;
  etiquetar(camp, c2, Detector::DT2a, enviar, "verdadero");
  etiquetar(camp, c2, Detector::DT1, t1, "falso");
  etiquetar(camp, c2, Detector::DT2c, "crates/a", "verdadero");
  // A pending label is no verdict: it appears neither among the rows nor in fuera.
  etiquetar(camp, c2, Detector::DT2b, "crates/a/src/lib.rs::queda", "pendiente");
  etiquetar(camp, AUSENTE, Detector::DT1, "x.rs::t", "verdadero");
  // This contradicts the campaign label for the same finding, to show which registry wins.
  etiquetar(retro, c2, Detector::DT2a, enviar, "falso");
  // No finding matches this unit, so the label must end up in fuera although its commit extracts
  // well.
  etiquetar(retro, c2, Detector::DT2a, "crates/a/src/lib.rs::nada", "verdadero");
  ASSERT_TRUE(campana::escribir_campana(campana::ruta(campana::Registro::Campana, repo.raiz()), camp));
  ASSERT_TRUE(campana::escribir_campana(campana::ruta(campana::Registro::Retro, repo.raiz()), retro));
  // Suppressed for every batch: calibration still sees it.
  ASSERT_TRUE(campana::escribir_supresion(repo.raiz(), c2, Detector::DT2a, enviar, "ruido", Alcance::Always));

  extraer::git::GitCliente git{repo.raiz_texto()};
  const auto t = tabla(git);
  ASSERT_TRUE(t.has_value()) << t.error();

  // Five distinct findings carry a verdict, but only the two that the detectors still report
  // become rows, with DT-1 ahead of DT-2a.
  ASSERT_EQ(t->rasgos.size(), 2u);
  EXPECT_EQ(t->rasgos[0].detector, Detector::DT1);
  EXPECT_EQ(t->rasgos[0].unidad, t1);
  EXPECT_FALSE(t->rasgos[0].verdadero);
  EXPECT_EQ(t->rasgos[1].detector, Detector::DT2a);
  EXPECT_EQ(t->rasgos[1].unidad, enviar);
  EXPECT_EQ(t->rasgos[1].sha, c2);
  EXPECT_TRUE(t->rasgos[1].verdadero) << "the campaign label wins over the retro one";
  EXPECT_EQ(t->rasgos[1].archivos, 1u);

  const std::string c10 = c2.substr(0, 10);
  // Entries follow the sha, cut to ten characters, and then the detector, not the order in which
  // the labels were added.
  EXPECT_EQ(t->fuera, (std::vector<std::string>{"0000000000 DT-1 x.rs::t",
                                                c10 + " DT-2a crates/a/src/lib.rs::nada",
                                                c10 + " DT-2c crates/a"}));
  ASSERT_EQ(t->mudas.size(), 1u);
  // Only the start and the end are compared, because the text between them comes from the failed
  // git call.
  EXPECT_TRUE(t->mudas[0].starts_with("0000000000 no extrae (git ")) << t->mudas[0];
  EXPECT_TRUE(t->mudas[0].ends_with(")")) << t->mudas[0];
}

TEST(Tabla, RegistroIlegibleDevuelveSuError) {
  RepoTemporal repo;
  repo.escribir("a.txt", "a\n");
  repo.commit("primero");
  // A directory where the registry file belongs makes reading fail. A registry that is merely
  // absent is no error, as the next test shows.
  std::filesystem::create_directories(campana::ruta(campana::Registro::Retro, repo.raiz()));
  extraer::git::GitCliente git{repo.raiz_texto()};
  const auto t = tabla(git);
  ASSERT_FALSE(t.has_value());
  EXPECT_TRUE(t.error().starts_with("campana.tsv: ")) << t.error();
}

TEST(Tabla, SinEtiquetasNoHayNada) {
  RepoTemporal repo;
  repo.escribir("a.txt", "a\n");
  repo.commit("primero");
  extraer::git::GitCliente git{repo.raiz_texto()};
  const auto t = tabla(git);
  ASSERT_TRUE(t.has_value()) << t.error();
  // With no registries at all the result is an empty table, not a failure.
  EXPECT_EQ(*t, Tabla{});
}
