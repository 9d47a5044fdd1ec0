// The window tests' workspace judged without a window: the graph they
// check the pixels of.
#include <gtest/gtest.h>

#include "apoyo/espacio_rust.hpp"
#include "kerlo_app_tessuri/grafo.hpp"
#include "kerlo_f0/extraer/git.hpp"

namespace kerlo_app_tessuri {
namespace {

// Node order drives everything below. The four symbols share one file, so they sort by bytes and
// the capital puts Msg first: Msg 0, enviar 1, main 2, usa 3. The edges use those indices.
TEST(Espacio, TresColumnasSemillasDt2bYUnaLineaDt1) {
  pruebas::RepoTemporal repo;
  const auto [primero, ultimo] = pruebas::espacio_rust(repo);
  kerlo_f0::extraer::git::GitCliente git{repo.raiz_texto()};
  auto r = kerlo_f0::extraer::veredicto::veredicto_de_tanda(git, ultimo);
  ASSERT_TRUE(r.has_value()) << r.error();
  GrafoVista g = construir_grafo(r->first, r->second);
  ASSERT_EQ(g.nodos.size(), 4u);
  // Columns sit 266 apart from x 48, and rows 104 apart. The two seeds take y 48 and 152, so a
  // column of one is centred at 48 + 104 / 2 = 100.
  const std::vector<std::tuple<std::string, Rango, float, float, size_t>> nodos = {
      {"Msg", Rango::Semilla, 48, 48, 1},
      {"enviar", Rango::Semilla, 48, 152, 1},
      {"main", Rango::Cono, 580, 100, 0},
      {"usa", Rango::Directo, 314, 100, 0},
  };
  for (size_t i = 0; i < nodos.size(); ++i) {
    const auto& [simbolo, rango, x, y, marcas] = nodos[i];
    EXPECT_EQ(g.nodos[i].clave.simbolo, simbolo);
    EXPECT_EQ(g.nodos[i].rango, rango) << simbolo;
    EXPECT_EQ(std::pair(g.nodos[i].x, g.nodos[i].y), std::pair(x, y)) << simbolo;
    EXPECT_EQ(g.nodos[i].marcas.size(), marcas) << simbolo;
  }
  EXPECT_EQ(g.nodos[0].marcas[0].first, Detector::DT2b);
  const std::vector<AristaVista> aristas = {{0, 2, false}, {0, 3, true}, {1, 2, false}, {1, 3, true}};
  EXPECT_EQ(g.aristas, aristas);
  // Three findings but only two marks: t1 is listed here although no node carries its name. The
  // suggestion takes up the first line.
  EXPECT_EQ(g.hallazgos, (std::vector<std::string>{"DT-2b Info — lib.rs::Msg", "DT-2b Info — lib.rs::enviar",
                                                   "DT-1 Info — lib.rs::t1"}));
  EXPECT_EQ(g.sugerencia, "➜ revisá DT-2b en lib.rs::Msg");
}

}  // namespace
}  // namespace kerlo_app_tessuri
