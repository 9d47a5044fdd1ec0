// The viewer as a screen reader reads it, the real program on the small
// Rust workspace: under a private session bus with AT-SPI's accessibility
// bus, the window's name is the viewer's title, the findings lines and the
// node titles are there with their roles, Tab moves the focus from node to
// node, and a node's action selects it (the viewer marks it checked); with
// more findings than the list shows, every line is there, the ones out of
// its sight too (a client reads a node at a time: 200 of them here, where
// the frame tests check a thousand in the tree the runtime hands over); a
// hole comes after the finding, under its own heading. On
// the frame benchmark's 2,450-node graph, fitted, every node is a list
// item, and one far off the canvas is read, lies where it is, does not
// show, and is selected by its action.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/espacio_rust.hpp"
#include "apoyo/lector.hpp"
#include "apoyo/programa.hpp"
#include "apoyo/repo_temporal.hpp"
#include "apoyo/veredicto_sintetico.hpp"
#include "kerlo_app_tessuri/grafo.hpp"
#include "kerlo_app_tessuri/pantalla.hpp"
#include "kerlo_app_tessuri/visor.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "tessuri_ui/run.hpp"
#include "tessuri_widget_nodegraph/nodegraph.hpp"
#include "tessuri_widget_nodegraph/vista.hpp"

namespace kerlo_app_tessuri {
namespace {

namespace lector = tessuri_ui::pruebas::lector;
using namespace std::chrono_literals;
using lector::Oido;
using lector::Visto;
using pruebas::Programa;

bool marcado(AtspiAccessible* a) { return lector::tiene(a, ATSPI_STATE_CHECKED); }

// The graph of the repository's HEAD, as the viewer builds it.
std::optional<GrafoVista> grafo_de_head(pruebas::RepoTemporal& repo) {
  kerlo_f0::extraer::git::GitCliente git{repo.raiz_texto()};
  auto veredicto = kerlo_f0::extraer::veredicto::veredicto_de_tanda(git, "HEAD");
  EXPECT_TRUE(veredicto.has_value());
  if (!veredicto) return std::nullopt;
  return construir_grafo(veredicto->first, veredicto->second);
}

// The program on the repository up to its first present (under the bus
// announced before), then the reader's side started and the viewer's window
// as it finds it on the bus; null when either does not come.
AtspiAccessible* ventana_leida(pruebas::RepoTemporal& repo, std::optional<Programa>& p) {
  p.emplace(Programa::lanzar(repo.raiz(), {}, repo.fuera() / "home"));
  if (!p->esperar_linea("primer-present")) {
    ADD_FAILURE() << p->errores();
    return nullptr;
  }
  lector::iniciar_lector();
  AtspiAccessible* ventana = lector::buscar_ventana(std::string(TITULO), 15s);
  if (ventana == nullptr) ADD_FAILURE() << "la ventana del visor no aparece en el bus de accesibilidad\n" << p->errores();
  return ventana;
}

// The node's action selects it: its checked state's event comes, then the
// state.
void seleccionar(AtspiAccessible* nodo, const std::string& titulo, lector::Oyente& oyente) {
  EXPECT_FALSE(marcado(nodo));
  EXPECT_TRUE(lector::pulsar(nodo));
  EXPECT_TRUE(oyente.esperar(
      [&](const Oido& o) { return o.tipo == "object:state-changed:checked" && o.nombre == titulo && o.detalle1 == 1; },
      10s))
      << oyente.resumen();
  EXPECT_TRUE(marcado(nodo));
}

TEST(Lector, LeeElVisorMueveElFocoYSeleccionaUnNodo) {
  if (auto f = lector::faltan(); !f.empty()) GTEST_SKIP() << f;
  if (!lector::en_sesion_propia()) return;

  pruebas::RepoTemporal repo;
  pruebas::espacio_rust(repo);
  const std::optional<GrafoVista> grafo = grafo_de_head(repo);
  ASSERT_TRUE(grafo);
  const GrafoVista& g = *grafo;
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
  // No hole: no holes' heading.
  ASSERT_TRUE(g.agujeros.empty());
  for (const Visto& v : r.vistos) EXPECT_FALSE(v.nombre.starts_with("agujeros")) << v.nombre;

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
  seleccionar(nodo, titulo, oyente);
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
  const std::optional<GrafoVista> grafo = grafo_de_head(repo);
  ASSERT_TRUE(grafo);
  const GrafoVista& g = *grafo;
  ASSERT_GE(g.hallazgos.size(), 200u);

  lector::Lanzador bus;
  ASSERT_TRUE(bus.anunciar()) << "el lanzador del bus de accesibilidad no responde";
  std::optional<Programa> p;
  AtspiAccessible* ventana = ventana_leida(repo, p);
  ASSERT_NE(ventana, nullptr);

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

  p->cerrar();
  EXPECT_EQ(p->esperar_salida(), 0) << p->errores();
}

TEST(Lector, LeeElAgujeroBajoSuTituloTrasElHallazgo) {
  if (auto f = lector::faltan(); !f.empty()) GTEST_SKIP() << f;
  if (!lector::en_sesion_propia()) return;

  pruebas::RepoTemporal repo;
  pruebas::espacio_rust(repo);
  pruebas::paquete_con_agujero(repo);
  const std::optional<GrafoVista> grafo = grafo_de_head(repo);
  ASSERT_TRUE(grafo);
  const GrafoVista& g = *grafo;
  ASSERT_EQ(g.hallazgos.size(), 1u);
  ASSERT_EQ(g.agujeros.size(), 1u);

  lector::Lanzador bus;
  ASSERT_TRUE(bus.anunciar()) << "el lanzador del bus de accesibilidad no responde";
  std::optional<Programa> p;
  AtspiAccessible* ventana = ventana_leida(repo, p);
  ASSERT_NE(ventana, nullptr);

  // The panel is the window's last part: from its title on, the reader
  // reads these four texts and no other, in this order (the list's boxes
  // between them are unnamed panels).
  const std::vector<Visto> esperados{{"static", "hallazgos · 1"},
                                     {"static", g.hallazgos[0]},
                                     {"static", "agujeros · 1"},
                                     {"static", g.agujeros[0]}};
  std::vector<Visto> panel;
  lector::Recorrido r;
  lector::esperar(
      [&] {
        r.leer(ventana);
        auto titulo = std::find(r.vistos.begin(), r.vistos.end(), esperados[0]);
        panel.clear();
        std::copy_if(titulo, r.vistos.end(), std::back_inserter(panel),
                     [](const Visto& v) { return v.rol == "static"; });
        return panel == esperados;
      },
      10s);
  std::string leidos;
  for (const Visto& v : panel) leidos += fmt::format("{} «{}»\n", v.rol, v.nombre);
  ASSERT_EQ(panel.size(), esperados.size()) << leidos;
  for (size_t k = 0; k < panel.size(); ++k) EXPECT_EQ(panel[k], esperados[k]) << leidos;
  g_object_unref(ventana);

  p->cerrar();
  EXPECT_EQ(p->esperar_salida(), 0) << p->errores();
}

// The viewer on the frame benchmark's large graph, fitted into its window,
// in place of an analysis; it leaves on its own after a minute.
struct VisorGrande {
  using Model = kerlo_app_tessuri::Model;
  using Msg = kerlo_app_tessuri::Msg;
  static std::string titulo() { return std::string(TITULO); }
  static Model init(tessuri_ui::Handle<Msg>& h) {
    std::thread([h] {
      std::this_thread::sleep_for(60s);
      h.salir();
    }).detach();
    return modelo_de_analisis(pruebas::veredicto_2450(), h.tamano_superficie());
  }
  static Model update(Model m, Msg msg, tessuri_ui::Handle<Msg>& h) {
    return actualizar(std::move(m), std::move(msg), h.tamano_superficie());
  }
  static tessuri_compositor::View<Msg> view(const Model& m) { return pantalla(m); }
};

TEST(Lector, CadaNodoDelGrafoGrandeEstaEnElArbolAunFueraDelLienzo) {
  if (auto f = lector::faltan(); !f.empty()) GTEST_SKIP() << f;
  if (!lector::en_sesion_propia()) return;

  // The model the window shows: the graph fitted into a 1280 × 800 window.
  const Model m = modelo_de_analisis(pruebas::veredicto_2450(), VENTANA_INICIAL);
  const auto specs = m.grafo.nodos_a_specs(m.posiciones);
  ASSERT_GT(specs.size(), 2400u);
  const auto [ancho, alto] = lienzo(VENTANA_INICIAL, false);
  const auto me = metricas();
  const float z = m.vista.zoom;
  // The node lowest on the screen, far below the canvas.
  const auto* lejos = &specs.front();
  for (const auto& n : specs)
    if (n.y > lejos->y) lejos = &n;
  const float x0 = m.vista.pan.x + z * lejos->x, y0 = ALTO_BARRA + m.vista.pan.y + z * lejos->y;
  ASSERT_GT(y0, ALTO_BARRA + alto + 2 * tessuri_widget_nodegraph::VISIBLE_MARGIN);

  lector::Lanzador bus;
  ASSERT_TRUE(bus.anunciar()) << "el lanzador del bus de accesibilidad no responde";
  lector::Hijo visor;
  visor.pid = fork();
  if (visor.pid == 0) {
    tessuri_ui::run<VisorGrande>();
    _exit(0);
  }
  ASSERT_GT(visor.pid, 0);

  lector::iniciar_lector();
  lector::Oyente oyente({"object:state-changed:checked"});
  AtspiAccessible* ventana = lector::buscar_ventana(std::string(TITULO), 20s);
  ASSERT_NE(ventana, nullptr) << "la ventana del visor no aparece en el bus de accesibilidad";

  // One list item per node, named by its title.
  std::vector<std::string> esperados, leidos;
  for (const auto& n : specs) esperados.push_back(n.titulo);
  std::sort(esperados.begin(), esperados.end());
  lector::Recorrido r;
  lector::esperar(
      [&] {
        r.leer(ventana);
        leidos.clear();
        for (const Visto& v : r.vistos)
          if (v.rol == "list item") leidos.push_back(v.nombre);
        return leidos.size() >= esperados.size();
      },
      30s);
  std::sort(leidos.begin(), leidos.end());
  EXPECT_EQ(leidos.size(), esperados.size());
  EXPECT_TRUE(leidos == esperados);

  // The far node: where the canvas would draw it, visible but not showing.
  AtspiAccessible* nodo = r.buscar({"list item", lejos->titulo});
  ASSERT_NE(nodo, nullptr) << lejos->titulo;
  EXPECT_TRUE(lector::tiene(nodo, ATSPI_STATE_VISIBLE));
  EXPECT_FALSE(lector::tiene(nodo, ATSPI_STATE_SHOWING));
  AtspiComponent* c = atspi_accessible_get_component_iface(nodo);
  ASSERT_NE(c, nullptr);
  AtspiRect* e = atspi_component_get_extents(c, ATSPI_COORD_TYPE_WINDOW, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_NEAR(e->x, x0, 1);
  EXPECT_NEAR(e->y, y0, 1);
  EXPECT_NEAR(e->width, z * me.node_width, 1);
  EXPECT_NEAR(e->height, tessuri_widget_nodegraph::metricas_escaladas(me, z).node_height(0, 0), 1);
  g_free(e);
  g_object_unref(c);
  // A node on the canvas shows.
  for (const auto& n : specs) {
    const float cy = ALTO_BARRA + m.vista.pan.y + z * (n.y + me.header_height / 2);
    const float cx = m.vista.pan.x + z * (n.x + me.node_width / 2);
    if (cx < 0 || cx > ancho || cy < ALTO_BARRA || cy > ALTO_BARRA + alto) continue;
    AtspiAccessible* visto = r.buscar({"list item", n.titulo});
    ASSERT_NE(visto, nullptr) << n.titulo;
    EXPECT_TRUE(lector::tiene(visto, ATSPI_STATE_SHOWING)) << n.titulo;
    break;
  }

  // Its action selects it.
  seleccionar(nodo, lejos->titulo, oyente);
  g_object_unref(ventana);
}

}  // namespace
}  // namespace kerlo_app_tessuri
