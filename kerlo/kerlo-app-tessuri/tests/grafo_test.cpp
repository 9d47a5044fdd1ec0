/*
 * Feeds hand-built verdicts and cones to construir_grafo and checks the view it returns: ranked
 * and placed nodes, edges, finding marks, panel lines, header and suggestion. No repository or
 * window is needed, since small helpers fill in just the fields a test is about. Nodes come out
 * sorted by key and edges refer to them by index, so expected edges must be read against that
 * order. Unit splitting and column layout are also tested alone, and the same rules show again in
 * the marks and positions of whole graphs.
 */
#include "kerlo_app_tessuri/grafo.hpp"
#include "kerlo_app_tessuri/panel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kerlo_app_tessuri {
namespace {

using kerlo_f0::Hallazgo;
using kerlo_f0::Veredicto;
using kerlo_f0::extraer::veredicto::ConoIncremental;
using kerlo_f0::extraer::veredicto::ConoPorSemilla;

ClaveSimbolo k(std::string archivo, std::string simbolo) { return {std::move(archivo), std::move(simbolo)}; }

// Nothing here checks that `directos` is contained in `cono`. The callers keep to that themselves,
// listing a direct member in both.
ConoPorSemilla semilla(ClaveSimbolo s, std::vector<ClaveSimbolo> cono, std::vector<ClaveSimbolo> directos) {
  ConoPorSemilla c;
  c.semilla = std::move(s);
  c.cono = std::move(cono);
  c.directos = std::move(directos);
  return c;
}

Hallazgo hallazgo(Detector d, Tono t, std::string unidad) {
  Hallazgo h;
  h.detector = d;
  h.tono = t;
  h.unidad = std::move(unidad);
  return h;
}

// The defaults feed the header checks: a 40-digit sha to be shortened, a message with a body to be
// dropped, and 7 ms. `completo` is left untouched, which the header prints as "completo=no".
Veredicto veredicto(std::string mensaje = "cambio\n\ncuerpo", std::vector<Hallazgo> hs = {}) {
  Veredicto v;
  v.evento_tanda.sha = "0123456789abcdef0123456789abcdef01234567";
  v.evento_tanda.autor = "Ana Prueba <ana@example.com>";
  v.evento_tanda.mensaje = std::move(mensaje);
  v.hallazgos = std::move(hs);
  v.ms = 7;
  return v;
}

TEST(ConstruirGrafo, SinSemillasSoloEncabezadoSugerenciaYLineas) {
  ConoIncremental c;
  // The header's universe comes from these three fields and not from the seeds: three paths give
  // "3 .rs", though the graph itself has no node.
  c.archivos = {"a.rs", "b.rs", "c.rs"};
  c.nodos = 12;
  c.aristas = 30;
  auto v = veredicto("cambio\n\ncuerpo", {hallazgo(Detector::DT1, Tono::Aviso, "src/a/lib.rs::parse")});
  GrafoVista g = construir_grafo(v, c);
  EXPECT_TRUE(g.nodos.empty());
  EXPECT_TRUE(g.aristas.empty());
  // The sha is cut to its first ten digits.
  EXPECT_EQ(g.encabezado,
            "V · 0123456789 · Ana Prueba <ana@example.com> · «cambio» · completo=no · 7 ms · universo 3 .rs "
            "(12 nodos, 30 aristas)");
  // An Aviso finding is worded with "atajá", where an Info one gets "revisá". The path is reduced
  // to its last component, here and in the findings line.
  EXPECT_EQ(g.sugerencia, "➜ atajá DT-1 en lib.rs::parse");
  EXPECT_EQ(g.hallazgos, std::vector<std::string>{"DT-1 Aviso — lib.rs::parse"});
}

TEST(ConstruirGrafo, SugerenciaSinHallazgosNiCono) {
  GrafoVista g = construir_grafo(veredicto(), ConoIncremental{});
  EXPECT_EQ(g.sugerencia, "➜ cerrá la tanda: sin cono, 7 ms");
}

TEST(ConstruirGrafo, RangosIdsYAristas) {
  // s1 -> {a (direct), s2 (transitive)}, s2 -> {a (transitive), b (direct)}.
  ConoIncremental c;
  // s2 is in the cone of s1 but not among its directs, so it must give an edge with `directa`
  // false while keeping its own seed rank. Likewise a is direct for s1 and transitive for s2.
  c.por_semilla = {semilla(k("z.rs", "s1"), {k("m.rs", "a"), k("z.rs", "s2")}, {k("m.rs", "a")}),
                   semilla(k("z.rs", "s2"), {k("m.rs", "a"), k("m.rs", "b")}, {k("m.rs", "b")})};
  GrafoVista g = construir_grafo(veredicto(), c);
  ASSERT_EQ(g.nodos.size(), 4u);
  // Key order: file path by bytes, then symbol.
  const std::vector<std::pair<ClaveSimbolo, Rango>> esperados = {
      {k("m.rs", "a"), Rango::Directo},
      {k("m.rs", "b"), Rango::Directo},
      {k("z.rs", "s1"), Rango::Semilla},
      {k("z.rs", "s2"), Rango::Semilla},  // a seed in another's cone stays a seed
  };
  // An id equals the node's position in the vector, which is what lets an edge hold two plain
  // indices.
  for (uint32_t i = 0; i < esperados.size(); ++i) {
    EXPECT_EQ(g.nodos[i].id, i);
    EXPECT_EQ(g.nodos[i].clave, esperados[i].first) << i;
    EXPECT_EQ(g.nodos[i].rango, esperados[i].second) << i;
  }
  // Grouped by seed in cone order; a shared member gets two edges with
  // `directa` decided per seed.
  const std::vector<AristaVista> aristas = {{2, 0, true}, {2, 3, false}, {3, 0, false}, {3, 1, true}};
  // With m.rs::a at 0, m.rs::b at 1, s1 at 2 and s2 at 3, the first edge reads s1 to a, direct.
  EXPECT_EQ(g.aristas, aristas);
}

TEST(ConstruirGrafo, DirectoDeUnaSemillaGanaAConoDeOtra) {
  ConoIncremental c;
  // The seed that reaches x only transitively comes first on purpose: a rank fixed at first sight
  // would stay Cono. The later direct mention has to raise it.
  c.por_semilla = {semilla(k("a.rs", "s1"), {k("b.rs", "x")}, {}),
                   semilla(k("a.rs", "s2"), {k("b.rs", "x")}, {k("b.rs", "x")})};
  GrafoVista g = construir_grafo(veredicto(), c);
  ASSERT_EQ(g.nodos.size(), 3u);
  EXPECT_EQ(g.nodos[2].clave, k("b.rs", "x"));
  EXPECT_EQ(g.nodos[2].rango, Rango::Directo);
}

TEST(ConstruirGrafo, MarcasYLineasDeHallazgos) {
  ConoIncremental c;
  c.por_semilla = {semilla(k("src/a/lib.rs", "parse"), {k("a::b", "c")}, {k("a::b", "c")})};
  // Half of these findings mark a node. The two on parse land on one node in finding order, and
  // "a::b::c" splits at its last separator into file a::b and symbol c. The two without a symbol
  // match nothing, and neither does otro.rs::nadie, which is outside the graph.
  auto v = veredicto("m", {
                              hallazgo(Detector::DT2a, Tono::Info, "src/a/lib.rs::parse"),
                              hallazgo(Detector::DT1, Tono::Aviso, "src/a/lib.rs"),
                              hallazgo(Detector::DT2b, Tono::Info, "src/lib.rs::"),
                              hallazgo(Detector::DT1, Tono::Aviso, "a::b::c"),
                              hallazgo(Detector::DT2b, Tono::Aviso, "src/a/lib.rs::parse"),
                              hallazgo(Detector::DT1, Tono::Info, "otro.rs::nadie"),
                          });
  GrafoVista g = construir_grafo(v, c);
  ASSERT_EQ(g.nodos.size(), 2u);
  EXPECT_EQ(g.nodos[0].clave, k("a::b", "c"));
  EXPECT_EQ(g.nodos[0].marcas, (std::vector<std::pair<Detector, Tono>>{{Detector::DT1, Tono::Aviso}}));
  EXPECT_EQ(g.nodos[1].marcas, (std::vector<std::pair<Detector, Tono>>{{Detector::DT2a, Tono::Info},
                                                                        {Detector::DT2b, Tono::Aviso}}));
  const std::vector<std::string> lineas = {
      "DT-2a Info — lib.rs::parse", "DT-1 Aviso — lib.rs",  "DT-2b Info — lib.rs",
      "DT-1 Aviso — a::b::c",       "DT-2b Aviso — lib.rs::parse", "DT-1 Info — otro.rs::nadie",
  };
  // All six findings get a line in their given order, whether or not they marked a node.
  EXPECT_EQ(g.hallazgos, lineas);
}

// The holes, then the files left unread for their size, each in the
// engine's words, under the holes' heading.
TEST(ConstruirGrafo, AgujerosYArchivosSinLeerEnLasLineas) {
  auto v = veredicto("m", {hallazgo(Detector::DT2a, Tono::Info, "src/a.py::f")});
  v.agujeros = {{"src/roto.py", 2}};
  // Given with b before a, while the expected lines have a first: unread files are listed by path.
  v.sin_leer = {{"gen/b.py", kerlo_f0::motivo_de_tamano()}, {"gen/a.py", kerlo_f0::motivo_de_tamano()}};
  GrafoVista g = construir_grafo(v, ConoIncremental{});
  const std::vector<std::string> agujeros = {
      "src/roto.py no se pudo leer entero (2 agujero(s) nuevo(s)) — DT-2a callado ahí",
      "gen/a.py sin leer: supera el límite de lectura (5242880 bytes)",
      "gen/b.py sin leer: supera el límite de lectura (5242880 bytes)",
  };
  EXPECT_EQ(g.agujeros, agujeros);
  ASSERT_EQ(cuantas_lineas(g), 5u);
  EXPECT_EQ(linea_del_panel(g, 1).texto, "agujeros · 3");
  EXPECT_EQ(linea_del_panel(g, 3).texto, agujeros[1]);
  EXPECT_EQ(linea_del_panel(g, 3).clase, ClaseDeLinea::Agujero);

  // Only unread files: the heading still stands.
  v.agujeros.clear();
  // The heading's number counts unread files too, so it reads 1 with no hole left.
  v.sin_leer = {{"gen/a.py", kerlo_f0::motivo_de_tamano()}};
  g = construir_grafo(v, ConoIncremental{});
  EXPECT_EQ(g.agujeros, std::vector<std::string>{agujeros[1]});
  EXPECT_EQ(linea_del_panel(g, 1).texto, "agujeros · 1");
}

TEST(ClaveDeUnidad, CortaEnElUltimoSeparador) {
  struct Caso {
    const char* que;
    std::string unidad;
    std::optional<ClaveSimbolo> clave;
    std::string nombre;
  };
  // A key needs text on both sides of the last "::", otherwise there is none. The visible name is
  // more lenient: it drops the directories and an empty symbol's trailing "::", but keeps
  // "::parse" whole.
  const std::vector<Caso> casos = {
      {"file and symbol", "src/a/lib.rs::parse", k("src/a/lib.rs", "parse"), "lib.rs::parse"},
      {"no separator", "src/a/lib.rs", std::nullopt, "lib.rs"},
      {"empty symbol", "src/lib.rs::", std::nullopt, "lib.rs"},
      {"empty file", "::parse", std::nullopt, "::parse"},
      {"last separator counts", "a::b::c", k("a::b", "c"), "a::b::c"},
      {"no slash", "lib.rs::f", k("lib.rs", "f"), "lib.rs::f"},
      {"empty text", "", std::nullopt, ""},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(clave_de_unidad(c.unidad), c.clave) << c.que;
    EXPECT_EQ(nombre_visible(c.unidad), c.nombre) << c.que;
  }
}

TEST(LayoutCono, ColumnasCentradasContraLaMasAlta) {
  // Counts per rank (1, 3, 9), interleaved in node order.
  std::vector<std::pair<uint32_t, Rango>> nodos;
  uint32_t id = 0;
  for (int i = 0; i < 9; ++i) nodos.emplace_back(id++, Rango::Cono);
  for (int i = 0; i < 3; ++i) nodos.emplace_back(id++, Rango::Directo);
  nodos.emplace_back(id++, Rango::Semilla);
  auto p = layout_cono(nodos);
  ASSERT_EQ(p.size(), 13u);
  // Nine rows span 8 * 104 = 832. Three span 208, so they start (832 - 208) / 2 = 312 lower, at
  // 360, and the single seed sits at 48 + 416 = 464. Positions come back in input order, not by
  // column.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p[i], (PosicionNodo{uint32_t(i), 48 + 2 * 266, 48.0f + 104 * i}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p[9 + i], (PosicionNodo{uint32_t(9 + i), 48 + 266, 360.0f + 104 * i}));
  EXPECT_EQ(p[12], (PosicionNodo{12, 48, 464}));
}

TEST(LayoutCono, SinNodosYUnSoloNodo) {
  EXPECT_TRUE(layout_cono({}).empty());
  std::vector<std::pair<uint32_t, Rango>> uno = {{0, Rango::Directo}};
  // A rank keeps its column even when those before it are empty: a lone direct node stays at 48 +
  // 266 = 314.
  EXPECT_EQ(layout_cono(uno), (std::vector<PosicionNodo>{{0, 314, 48}}));
}

TEST(ConstruirGrafo, PosicionesDeLosNodos) {
  ConoIncremental c;
  c.por_semilla = {semilla(k("a.rs", "s"), {k("b.rs", "d"), k("c.rs", "t")}, {k("b.rs", "d")})};
  GrafoVista g = construir_grafo(veredicto(), c);
  ASSERT_EQ(g.nodos.size(), 3u);
  // With one node per column nothing needs centring, so the three share y 48 and differ by rank
  // alone.
  EXPECT_EQ(std::make_pair(g.nodos[0].x, g.nodos[0].y), std::make_pair(48.0f, 48.0f));
  EXPECT_EQ(std::make_pair(g.nodos[1].x, g.nodos[1].y), std::make_pair(314.0f, 48.0f));
  EXPECT_EQ(std::make_pair(g.nodos[2].x, g.nodos[2].y), std::make_pair(580.0f, 48.0f));
}

TEST(Encabezado, CortesYPrimeraLinea) {
  const std::string ochenta_ascii(80, 'a');
  // 80 scalar values: "ñ" is two bytes, the emoji four; the cut falls
  // after 60 of them, never inside one.
  std::string mixta;
  // Each round adds three scalars in seven bytes, so twenty rounds make exactly 60 scalars in 140
  // bytes. `resto` adds 6 * 3 + 2 = 20 more to reach 80. A cut counted in bytes would fail here.
  for (int i = 0; i < 20; ++i) mixta += "ñ😀x";
  std::string sesenta_mixta;
  for (int i = 0; i < 20; ++i) sesenta_mixta += "ñ😀x";
  std::string resto;
  for (int i = 0; i < 6; ++i) resto += "ñ😀x";
  resto += "ñ😀";
  struct Caso {
    const char* que;
    std::string mensaje;
    std::string entre;  // what the header shows between « and »
  };
  const std::vector<Caso> casos = {
      {"first line only", "titulo\ncuerpo", "titulo"},
      {"trimmed", "  \t titulo  \r\nmas", "titulo"},
      {"empty first line", "\ntitulo", ""},
      {"80 ASCII cut at 60", ochenta_ascii, std::string(60, 'a')},
      {"80 mixed scalars cut at 60", mixta + resto, sesenta_mixta},
      {"no message", "", ""},
  };
  for (const Caso& c : casos) {
    GrafoVista g = construir_grafo(veredicto(c.mensaje), ConoIncremental{});
    const auto a = g.encabezado.find("«");
    const auto b = g.encabezado.find("»");
    ASSERT_NE(a, std::string::npos) << c.que;
    ASSERT_NE(b, std::string::npos) << c.que;
    // The opening quote mark takes two bytes in UTF-8, hence the 2 added to the start and taken
    // off the length.
    EXPECT_EQ(g.encabezado.substr(a + 2, b - a - 2), c.entre) << c.que;
  }
}

TEST(Encabezado, ShaCortoYCompleto) {
  auto v = veredicto();
  // Shorter than the ten digits the header keeps, so it must be shown as it is.
  v.evento_tanda.sha = "abc";
  v.completo = true;
  v.ms = 1234;
  GrafoVista g = construir_grafo(v, ConoIncremental{});
  EXPECT_EQ(g.encabezado,
            "V · abc · Ana Prueba <ana@example.com> · «cambio» · completo=sí · 1234 ms · universo 0 .rs "
            "(0 nodos, 0 aristas)");
}

}  // namespace
}  // namespace kerlo_app_tessuri
