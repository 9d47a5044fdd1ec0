// The viewer as a screen reader reads it, the real program on the small
// Rust workspace: under a private session bus with AT-SPI's accessibility
// bus, the window's name is the viewer's title, the findings lines and the
// node titles are there with their roles, Tab moves the focus from node to
// node, and a node's action selects it (the viewer marks it checked); with
// more findings than the list shows, every line is there, the ones out of
// its sight too (a client reads a node at a time: 200 of them here, where
// the frame tests check a thousand in the tree the runtime hands over).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apoyo/espacio_rust.hpp"
#include "apoyo/lector.hpp"
#include "apoyo/programa.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_app_tessuri/grafo.hpp"
#include "kerlo_app_tessuri/visor.hpp"
#include "kerlo_f0/extraer/git.hpp"

namespace kerlo_app_tessuri {
namespace {

namespace lector = tessuri_ui::pruebas::lector;
using namespace std::chrono_literals;
using lector::Oido;
using lector::Visto;
using pruebas::Programa;

bool marcado(AtspiAccessible* a) {
  AtspiStateSet* s = atspi_accessible_get_state_set(a);
  const bool si = atspi_state_set_contains(s, ATSPI_STATE_CHECKED);
  g_object_unref(s);
  return si;
}

TEST(Lector, LeeElVisorMueveElFocoYSeleccionaUnNodo) {
  if (auto f = lector::faltan(); !f.empty()) GTEST_SKIP() << f;
  if (!lector::en_sesion_propia()) return;

  pruebas::RepoTemporal repo;
  pruebas::espacio_rust(repo);
  kerlo_f0::extraer::git::GitCliente git{repo.raiz_texto()};
  auto veredicto = kerlo_f0::extraer::veredicto::veredicto_de_tanda(git, "HEAD");
  ASSERT_TRUE(veredicto.has_value());
  const GrafoVista g = construir_grafo(veredicto->first, veredicto->second);
  ASSERT_FALSE(g.hallazgos.empty());
  ASSERT_GE(g.nodos.size(), 2u);

  lector::Lanzador bus;
  ASSERT_TRUE(bus.anunciar()) << "el lanzador del bus de accesibilidad no responde";
  Programa p = Programa::lanzar(repo.raiz(), {}, repo.fuera() / "home");
  ASSERT_TRUE(p.esperar_linea("primer-present")) << p.errores();

  lector::iniciar_lector();
  lector::Oyente oyente({"object:state-changed:focused", "object:state-changed:checked"});
  AtspiAccessible* ventana = lector::buscar_ventana(std::string(TITULO), 15s);
  ASSERT_NE(ventana, nullptr) << "la ventana del visor no aparece en el bus de accesibilidad\n" << p.errores();

  // The panel's lines as static text, the nodes as list items named by
  // their symbols.
  std::vector<Visto> esperados{{"static", fmt::format("hallazgos · {}", g.hallazgos.size())}};
  for (const std::string& l : g.hallazgos) esperados.push_back({"static", l});
  for (const auto& n : g.nodos_a_specs()) esperados.push_back({"list item", n.titulo});
  lector::Recorrido r;
  lector::esperar(
      [&] {
        r.leer(ventana);
        return std::all_of(esperados.begin(), esperados.end(), [&](const Visto& v) { return r.contiene(v); });
      },
      10s);
  ASSERT_FALSE(r.vistos.empty());
  EXPECT_EQ(r.vistos[0], (Visto{"frame", std::string(TITULO)}));
  for (const Visto& v : esperados) EXPECT_TRUE(r.contiene(v)) << v.rol << " «" << v.nombre << "»";

  // Tab: the focus lands on one node, then on another.
  const auto id = p.ventana();
  ASSERT_TRUE(id);
  const std::string tab = fmt::format("xdotool windowfocus --sync {} key Tab", *id);
  auto nodo_enfocado = [](const Oido& o) {
    return o.tipo == "object:state-changed:focused" && o.rol == "list item" && o.detalle1 == 1;
  };
  ASSERT_EQ(std::system(tab.c_str()), 0);
  ASSERT_TRUE(oyente.esperar(nodo_enfocado, 5s)) << oyente.resumen();
  const std::string primero =
      std::find_if(oyente.oidos().begin(), oyente.oidos().end(), nodo_enfocado)->nombre;
  ASSERT_EQ(std::system(tab.c_str()), 0);
  EXPECT_TRUE(oyente.esperar([&](const Oido& o) { return nodo_enfocado(o) && o.nombre != primero; }, 5s))
      << oyente.resumen();

  // The last node's action: the viewer selects it, and marks it checked.
  const std::string titulo = g.nodos_a_specs().back().titulo;
  AtspiAccessible* nodo = r.buscar({"list item", titulo});
  ASSERT_NE(nodo, nullptr);
  EXPECT_FALSE(marcado(nodo));
  AtspiAction* accion = atspi_accessible_get_action_iface(nodo);
  ASSERT_NE(accion, nullptr);
  ASSERT_GE(atspi_action_get_n_actions(accion, nullptr), 1);
  gchar* n = atspi_action_get_action_name(accion, 0, nullptr);
  EXPECT_STREQ(n, "click");
  g_free(n);
  EXPECT_TRUE(atspi_action_do_action(accion, 0, nullptr));
  g_object_unref(accion);
  EXPECT_TRUE(oyente.esperar(
      [&](const Oido& o) { return o.tipo == "object:state-changed:checked" && o.nombre == titulo && o.detalle1 == 1; },
      5s))
      << oyente.resumen();
  EXPECT_TRUE(marcado(nodo));
  g_object_unref(ventana);

  p.cerrar();
  EXPECT_EQ(p.esperar_salida(), 0) << p.errores();
}

TEST(Lector, LeeTodosLosHallazgosTambienLosQueLaListaNoMuestra) {
  if (auto f = lector::faltan(); !f.empty()) GTEST_SKIP() << f;
  if (!lector::en_sesion_propia()) return;

  pruebas::RepoTemporal repo;
  pruebas::espacio_rust(repo);
  pruebas::quitar_pruebas(repo, 200);
  kerlo_f0::extraer::git::GitCliente git{repo.raiz_texto()};
  auto veredicto = kerlo_f0::extraer::veredicto::veredicto_de_tanda(git, "HEAD");
  ASSERT_TRUE(veredicto.has_value());
  const GrafoVista g = construir_grafo(veredicto->first, veredicto->second);
  ASSERT_GE(g.hallazgos.size(), 200u);

  lector::Lanzador bus;
  ASSERT_TRUE(bus.anunciar()) << "el lanzador del bus de accesibilidad no responde";
  Programa p = Programa::lanzar(repo.raiz(), {}, repo.fuera() / "home");
  ASSERT_TRUE(p.esperar_linea("primer-present")) << p.errores();
  lector::iniciar_lector();
  AtspiAccessible* ventana = lector::buscar_ventana(std::string(TITULO), 15s);
  ASSERT_NE(ventana, nullptr) << "la ventana del visor no aparece en el bus de accesibilidad\n" << p.errores();

  // The list shows some sixty lines; the screen reader reads them all.
  std::vector<Visto> esperados;
  for (const std::string& l : g.hallazgos) esperados.push_back({"static", l});
  lector::Recorrido r;
  lector::esperar(
      [&] {
        r.leer(ventana);
        return std::all_of(esperados.begin(), esperados.end(), [&](const Visto& v) { return r.contiene(v); });
      },
      20s);
  size_t faltan = 0;
  for (const Visto& v : esperados) faltan += !r.contiene(v);
  EXPECT_EQ(faltan, 0u) << "of " << esperados.size();
  g_object_unref(ventana);

  p.cerrar();
  EXPECT_EQ(p.esperar_salida(), 0) << p.errores();
}

}  // namespace
}  // namespace kerlo_app_tessuri
