// The viewer's model without a window: init's graph and fit, every message,
// the node tints, and the screen's boxes laid out at the window's size.
#include "kerlo_app_tessuri/visor.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "apoyo/montada.hpp"
#include "kerlo_app_tessuri/panel.hpp"
#include "kerlo_app_tessuri/pantalla.hpp"
#include "tessuri_compositor/accesible.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/memo.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_raster/imagen.hpp"
#include "tessuri_ui/geometria.hpp"

namespace kerlo_app_tessuri {
namespace {

namespace ng = tessuri_widget_nodegraph;
using kerlo_f0::extraer::veredicto::ConoIncremental;
using kerlo_f0::extraer::veredicto::ConoPorSemilla;
using pruebas::Montada;

// The expected numbers below derive from this size: the canvas is 1280 − 360 = 920 wide and 800 −
// 58 = 742 high, so its centre is (460, 371).
const std::pair<uint32_t, uint32_t> VENTANA{1280, 800};

// One finding and one seed whose cone holds three symbols, two of them direct. The graph made from
// it has four nodes, the seed and the three symbols, which is why tests can use node numbers 1 to
// 3.
Analisis analisis() {
  Analisis a;
  a.first.evento_tanda.sha = "0123456789abcdef0123456789abcdef01234567";
  a.first.evento_tanda.autor = "Ana <ana@example.com>";
  a.first.evento_tanda.mensaje = "cambio";
  kerlo_f0::Hallazgo h;
  h.detector = Detector::DT2b;
  h.unidad = "src/lib.rs::semilla";
  a.first.hallazgos = {h};
  ConoPorSemilla s;
  s.semilla = {"src/lib.rs", "semilla"};
  s.cono = {{"src/a.rs", "d1"}, {"src/a.rs", "d2"}, {"src/b.rs", "t1"}};
  s.directos = {{"src/a.rs", "d1"}, {"src/a.rs", "d2"}};
  a.second.por_semilla = {s};
  return a;
}

Model con_grafo() { return modelo_de_analisis(analisis(), VENTANA); }

// Ties the numbers 0 to 5 to these six kinds, so a reordering that shifts a tag fails here.
TEST(Msg, EtiquetasEnOrden) {
  EXPECT_EQ(Msg{Msg::Seleccionar{1}}.tag(), 0);
  EXPECT_EQ(Msg{Msg::Deseleccionar{}}.tag(), 1);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments;
  // messages with a single value do without them.
  EXPECT_EQ((Msg{Msg::MoverNodo{1, 2, 3}}.tag()), 2);
  EXPECT_EQ((Msg{Msg::Pan{1, 2}}.tag()), 3);
  EXPECT_EQ(Msg{Msg::Zoom{1}}.tag(), 4);
  EXPECT_EQ(Msg{Msg::DesplazarPanel{40}}.tag(), 5);
}

// The first argument is the program's name, the second the revision, and a third is ignored. With
// no revision, or with no arguments at all, the answer is HEAD.
TEST(Iniciar, RevisionYTitulo) {
  EXPECT_EQ(revision_de({"kerlo"}), "HEAD");
  EXPECT_EQ(revision_de({}), "HEAD");
  EXPECT_EQ(revision_de({"kerlo", "HEAD~2", "otra"}), "HEAD~2");
  EXPECT_EQ(KerloVisor::titulo(), "kerlo — el veredicto del cono");
}

TEST(Iniciar, ElGrafoSeEncuadraEnElLienzoReal) {
  // The canvas is the window less the 360 px panel and the 58 px bar: the
  // graph's box centre lands on the canvas centre, not the window's.
  struct Caso {
    std::optional<std::pair<uint32_t, uint32_t>> superficie;
    // The expected centre, measured from the canvas's own corner, so the bar's height is not added
    // to y. For 1600×1000: (1600 − 360) / 2 = 620 and (1000 − 58) / 2 = 471.
    float cx, cy;
  };
  // Without a surface the fit has to match the 1280×800 one, which makes that the size assumed
  // until a real one is known.
  for (const Caso& c : {Caso{VENTANA, 460, 371}, Caso{std::pair<uint32_t, uint32_t>{1600, 1000}, 620, 471},
                        Caso{std::nullopt, 460, 371}}) {
    Model m = modelo_de_analisis(analisis(), c.superficie);
    // Stops the case here if nodes are missing: with none, the extents below would keep their
    // starting values and the centre would mean nothing.
    ASSERT_EQ(m.grafo.nodos.size(), 4u);
    const ng::NodegraphMetrics mt = metricas();
    // The extents start inverted, so the first node replaces all four of them.
    float x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const NodoVista& n : m.grafo.nodos) {
      x0 = std::min(x0, n.x);
      y0 = std::min(y0, n.y);
      x1 = std::max(x1, n.x + mt.node_width);
      y1 = std::max(y1, n.y + mt.node_height(0, 0));
    }
    // A graph point g is drawn at pan + zoom · g. Applying that to the middle of the box that
    // encloses the nodes must give the canvas centre.
    EXPECT_NEAR(m.vista.pan.x + m.vista.zoom * (x0 + x1) / 2, c.cx, 1e-3);
    EXPECT_NEAR(m.vista.pan.y + m.vista.zoom * (y0 + y1) / 2, c.cy, 1e-3);
    // A fresh model has no moved nodes: the fit works through pan and zoom and leaves the
    // overrides empty.
    EXPECT_TRUE(m.posiciones.empty());
    EXPECT_FALSE(m.error || m.seleccion);
  }
}

TEST(Iniciar, ElTercerColumnaQuedaALaIzquierdaDelPanel) {
  Model m = con_grafo();
  // The bound is the canvas's right edge, 1280 − 360 = 920. It is checked for the right side of
  // each node, whatever its column, so none starts out under the panel.
  for (const NodoVista& n : m.grafo.nodos)
    EXPECT_LE(m.vista.pan.x + m.vista.zoom * (n.x + metricas().node_width), 920.0f) << n.clave.simbolo;
}

TEST(Iniciar, ElErrorSeGuardaTalCual) {
  // The trailing newline matters here: the model has to keep it, and the text for the bar, checked
  // at the end, has to drop it.
  Model m = modelo_de_error("fatal: not a git repository (or any of the parent directories): .git\n");
  EXPECT_EQ(m.error, "fatal: not a git repository (or any of the parent directories): .git\n");
  EXPECT_TRUE(m.grafo.nodos.empty() && m.grafo.aristas.empty() && m.grafo.hallazgos.empty());
  EXPECT_TRUE(m.grafo.encabezado.empty() && m.grafo.sugerencia.empty());
  // With no graph to fit, the view stays at no pan and zoom 1.
  EXPECT_EQ(m.vista, (Vista{{0, 0}, 1}));
  EXPECT_EQ(texto_de_error(*m.error), "kerlo: fatal: not a git repository (or any of the parent directories): .git");
}

TEST(Actualizar, MoverInsertaYLuegoAcumula) {
  Model m = con_grafo();
  // A copy, not a reference: the model is moved from and assigned again below, while the original
  // position is still needed for comparison.
  const NodoVista n = m.grafo.nodos[2];
  m = actualizar(std::move(m), Msg{Msg::MoverNodo{2, 10, -5}}, VENTANA);
  // The first move stores an absolute position, the computed one plus the delta, and not the delta
  // itself.
  ASSERT_EQ(m.posiciones, (std::vector<Posicion>{{2, n.x + 10, n.y - 5}}));
  // The second delta adds to the stored override: 10 + 1.5 = 11.5 and −5 + 2 = −3. There is still
  // one entry for the node, not two.
  m = actualizar(std::move(m), Msg{Msg::MoverNodo{2, 1.5f, 2}}, VENTANA);
  EXPECT_EQ(m.posiciones, (std::vector<Posicion>{{2, n.x + 11.5f, n.y - 3}}));
  // The computed position never changes; the override is what is drawn.
  EXPECT_EQ(m.grafo.nodos[2], n);
  EXPECT_EQ(posicion_efectiva(m, m.grafo.nodos[2]), (std::pair{n.x + 11.5f, n.y - 3}));
  // A node without an override is drawn at its computed position.
  EXPECT_EQ(posicion_efectiva(m, m.grafo.nodos[1]), (std::pair{m.grafo.nodos[1].x, m.grafo.nodos[1].y}));
  const Model antes = m;
  // No node has number 99, so the message must leave the model untouched, without even a stray
  // override.
  m = actualizar(std::move(m), Msg{Msg::MoverNodo{99, 1, 1}}, VENTANA);
  EXPECT_EQ(m, antes);
}

TEST(Actualizar, SeleccionPanYZoom) {
  Model m = con_grafo();
  m = actualizar(std::move(m), Msg{Msg::Seleccionar{1}}, VENTANA);
  EXPECT_EQ(m.seleccion, 1u);
  // Selecting another node replaces the selection; no deselection is needed in between.
  m = actualizar(std::move(m), Msg{Msg::Seleccionar{3}}, VENTANA);
  EXPECT_EQ(m.seleccion, 3u);
  m = actualizar(std::move(m), Msg{Msg::Deseleccionar{}}, VENTANA);
  EXPECT_EQ(m.seleccion, std::nullopt);
  // The starting view comes from the fit, so it is saved and the pan is checked relative to it.
  // The zoom must stay exactly as it was.
  const Vista v = m.vista;
  m = actualizar(std::move(m), Msg{Msg::Pan{40, 25}}, VENTANA);
  EXPECT_EQ(m.vista, (Vista{{v.pan.x + 40, v.pan.y + 25}, v.zoom}));
}

// The zoom has to be limited before the pan is worked out from it. At zoom 4, a delta of −1 asks
// for a factor of e^0.1 ≈ 1.105; using that factor on the pan would take x from 123 to 460 − 337 ·
// 1.105 ≈ 87.6, and the graph would slide while its size stayed the same.
TEST(Actualizar, ZoomEnLosTopesNoMueveElPan) {
  struct Caso {
    float zoom, delta;
  };
  // Negative deltas zoom in and positive ones zoom out, so both limits, 4 and 0.25, are pushed
  // outwards, by a small step and by a very large one.
  for (const Caso& c : {Caso{4, -1}, Caso{4, -30}, Caso{0.25f, 1}, Caso{0.25f, 30}}) {
    Model m;
    m.vista = {{123, -45}, c.zoom};
    m = actualizar(std::move(m), Msg{Msg::Zoom{c.delta}}, VENTANA);
    EXPECT_EQ(m.vista.zoom, c.zoom);
    EXPECT_NEAR(m.vista.pan.x, 123, 1e-3);
    EXPECT_NEAR(m.vista.pan.y, -45, 1e-3);
  }
}

TEST(Actualizar, ZoomAlrededorDelCentroDelLienzo) {
  // A 1280×800 surface: a 920×742 canvas, centre (460, 371); the graph
  // point under it stays under it.
  struct Caso {
    // The surface goes in with the message, so the centre follows the current window: for 1000×600
    // it is (1000 − 360) / 2 = 320 and (600 − 58) / 2 = 271.
    std::optional<std::pair<uint32_t, uint32_t>> superficie;
    bool error;
    float cx, cy;
  };
  const std::vector<Caso> casos = {
      {VENTANA, false, 460, 371},
      {std::pair<uint32_t, uint32_t>{1000, 600}, false, 320, 271},  // follows a resize
      {VENTANA, true, 460, 385},                                    // the error bar is 30 high
  };
  for (const Caso& c : casos) {
    // The error is what changes the bar's height: the canvas is then 800 − 30 = 770 high and its
    // centre is at y 385.
    Model m = c.error ? modelo_de_error("x") : Model{};
    m.vista = {{30, 20}, 1.5f};
    // The inverse of pan + zoom · g, which finds the graph point under the centre before the zoom.
    // In the first case that is ((460 − 30) / 1.5, (371 − 20) / 1.5) ≈ (286.67, 234).
    const float gx = (c.cx - 30) / 1.5f, gy = (c.cy - 20) / 1.5f;
    m = actualizar(std::move(m), Msg{Msg::Zoom{-1}}, c.superficie);
    // One step of −1 multiplies the zoom by e^0.1, from 1.5 to about 1.658. To hold the point
    // still in the first case, pan x must go from 30 to 460 − 1.658 · 286.67 ≈ −15.2.
    EXPECT_FLOAT_EQ(m.vista.zoom, 1.5f * std::exp(0.1f));
    EXPECT_NEAR(m.vista.pan.x + m.vista.zoom * gx, c.cx, 1e-3);
    EXPECT_NEAR(m.vista.pan.y + m.vista.zoom * gy, c.cy, 1e-3);
  }
}

// The tone decides first, and the detector's value only breaks ties between equal tones. No marks
// means no tint.
TEST(TintDeNodo, GanaLaMarcaMasSevera) {
  using M = std::vector<std::pair<Detector, Tono>>;
  struct Caso {
    const char* que;
    M marcas;
    std::optional<Detector> tint;
  };
  // The winner comes last in some lists and first in another, so an answer that just took the
  // first or the last mark would fail.
  const std::vector<Caso> casos = {
      {"none", {}, std::nullopt},
      {"Aviso DT-1 over Info DT-2b", {{Detector::DT2b, Tono::Info}, {Detector::DT1, Tono::Aviso}}, Detector::DT1},
      {"Info DT-1 and DT-2a", {{Detector::DT1, Tono::Info}, {Detector::DT2a, Tono::Info}}, Detector::DT2a},
      {"higher byte among equal tones", {{Detector::DT3, Tono::Aviso}, {Detector::DT2a, Tono::Aviso}}, Detector::DT3},
  };
  for (const Caso& c : casos) EXPECT_EQ(tint_de_nodo(c.marcas), c.tint) << c.que;
  // The table is indexed by the detector's numeric value, so reordering the enum without
  // reordering the table gives nodes the wrong colours.
  EXPECT_EQ(TINTES[uint8_t(Detector::DT1)], Color::from_rgba8(0x4c, 0x80, 0xc8));
  EXPECT_EQ(TINTES[uint8_t(Detector::DT2a)], Color::from_rgba8(0xc8, 0x92, 0x40));
}

TEST(Paleta, ElWidgetRecibeSusValoresPorDefecto) {
  // Compares the palette made from the app's dark one with the widget's own default, so a colour
  // changed on one side alone shows up here.
  EXPECT_EQ(paleta_widget(paleta_dark()), ng::NodegraphPalette::predeterminada());
}

TEST(Pantalla, CajasALaMedidaDeLaVentana) {
  // One model, fitted to 1280×800, is laid out at three sizes: the boxes must follow the window
  // given to the layout, not the one used for the fit.
  Model modelo = con_grafo();
  struct Caso {
    float w, h;
  };
  // In the narrowest case the panel keeps its 360 and the canvas gets the remaining 40.
  for (const Caso& c : {Caso{1280, 800}, Caso{1000, 600}, Caso{400, 300}}) {
    Montada s(modelo, c.w, c.h);
    // Node 0 is the root. Its two children are the bar and the body, and the body's two are the
    // canvas box and the panel.
    const size_t barra = s.hijo(0, 0), cuerpo = s.hijo(0, 1);
    const size_t caja = s.hijo(cuerpo, 0), panel = s.hijo(cuerpo, 1);
    EXPECT_EQ(s.rect(0), (tessuri_layout::Rect{0, 0, c.w, c.h}));
    EXPECT_EQ(s.rect(barra), (tessuri_layout::Rect{0, 0, c.w, 58}));
    // Rectangles are in window coordinates, not relative to the parent: the body and both of its
    // children start at y 58.
    EXPECT_EQ(s.rect(cuerpo), (tessuri_layout::Rect{0, 58, c.w, c.h - 58}));
    EXPECT_EQ(s.rect(caja), (tessuri_layout::Rect{0, 58, c.w - 360, c.h - 58}));
    EXPECT_EQ(s.rect(panel), (tessuri_layout::Rect{c.w - 360, 58, 360, c.h - 58}));
    // Below the title, the list takes the rest of the panel and cuts its
    // lines at its edges.
    const float alto_titulo = s.rect(s.hijo(panel, 0)).height;
    // The title's height is measured and not written as a number, so this holds whatever the font
    // gives.
    EXPECT_EQ(s.rect(s.lista()), (tessuri_layout::Rect{c.w - 360, 58 + alto_titulo, 360, c.h - 58 - alto_titulo}));
    EXPECT_TRUE(s.m.nodes[s.lista()].clip_children);
    // The canvas fills its box and clips the graph to it.
    const size_t lienzo = s.hijo(caja, 0);
    EXPECT_EQ(s.rect(lienzo), s.rect(caja));
    EXPECT_TRUE(s.m.nodes[lienzo].clip_children);
    // Texts sit at their boxes' edges: the header lines at x 0, the panel
    // title and lines at the panel's left edge, one below the other.
    EXPECT_EQ(s.rect(s.hijo(barra, 0)).x, 0);
    EXPECT_EQ(s.rect(s.hijo(barra, 0)).y, 0);
    EXPECT_EQ(s.rect(s.hijo(barra, 1)).y, s.rect(s.hijo(barra, 0)).height);
    EXPECT_EQ(s.m.nodes[s.hijo(barra, 0)].text->alignment, 0);
    EXPECT_EQ(s.m.nodes[s.hijo(barra, 0)].text->text, modelo.grafo.encabezado);
    EXPECT_EQ(s.m.nodes[s.hijo(barra, 1)].text->text, modelo.grafo.sugerencia);
    EXPECT_EQ(s.m.nodes[s.hijo(panel, 0)].text->text, "hallazgos · 1");
    // The finding's unit is src/lib.rs::semilla, but the line shows the file name without its
    // directory.
    EXPECT_EQ(s.m.nodes[s.linea(0)].text->text, "DT-2b Info — lib.rs::semilla");
    EXPECT_EQ(s.rect(s.linea(0)).x, c.w - 360);
    EXPECT_EQ(s.rect(s.linea(0)).y, 58 + alto_titulo);
  }
}

TEST(Pantalla, LosAgujerosVanBajoSuPropioTituloTrasLosHallazgos) {
  // The title counts exactly the finding lines under it; the holes follow
  // under a heading of their own, muted; no hole, no heading.
  const Palette p = paleta_dark();
  struct Linea {
    std::string texto;
    float tamano;
    Color color;
  };
  const Linea hallazgo{"DT-2b Info — lib.rs::semilla", TAMANO_HALLAZGO, p.fg_muted};
  // The wording comes from the shared function, so this test is about the line's place, size and
  // colour and not about how a hole is phrased.
  auto agujero = [&](const char* ruta, uint64_t n) {
    return Linea{kerlo_f0::texto_de_agujero(ruta, n), TAMANO_HALLAZGO, p.fg_placeholder};
  };
  auto titulo_agujeros = [&](int m) { return Linea{fmt::format("agujeros · {}", m), TAMANO_TITULO_PANEL, p.fg_muted}; };
  struct Caso {
    const char* que;
    bool con_hallazgo;
    std::vector<std::pair<std::string, uint64_t>> agujeros;
    std::vector<Linea> esperadas;  // the panel's texts after its title
  };
  const std::vector<Caso> casos{
      {"one finding, one hole", true, {{"src/roto.py", 1}},
       {hallazgo, titulo_agujeros(1), agujero("src/roto.py", 1)}},
      {"no hole: no heading", true, {}, {hallazgo}},
      {"holes without findings", false, {{"src/a.py", 2}, {"src/b.py", 1}},
       {titulo_agujeros(2), agujero("src/a.py", 2), agujero("src/b.py", 1)}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Analisis a = analisis();
    if (!c.con_hallazgo) a.first.hallazgos.clear();
    a.first.agujeros.clear();
    for (const auto& [ruta, n] : c.agujeros) a.first.agujeros.emplace(ruta, n);
    Montada s(modelo_de_analisis(a, VENTANA), 1280, 800);
    const size_t panel = s.panel(), titulo = s.hijo(panel, 0);
    // Holes do not add to this count: with two holes and no finding the title still says 0.
    EXPECT_EQ(s.m.nodes[titulo].text->text, fmt::format("hallazgos · {}", c.con_hallazgo ? 1 : 0));
    // Every text under the title, in order, each right below the one before.
    std::vector<size_t> textos;
    // A node's descendants follow it directly, up to subtree_end, which is excluded. Starting
    // after the title therefore collects the texts below it in drawing order, at whatever depth
    // they are.
    for (size_t i = titulo + 1; i < s.m.nodes[panel].subtree_end; ++i)
      if (s.m.nodes[i].text) textos.push_back(i);
    // The loop below indexes both lists with the same k, so unequal sizes have to stop the test
    // here.
    ASSERT_EQ(textos.size(), c.esperadas.size());
    float y = s.rect(titulo).y + s.rect(titulo).height;
    for (size_t k = 0; k < textos.size(); ++k) {
      const auto& t = *s.m.nodes[textos[k]].text;
      EXPECT_EQ(textos[k], s.linea(k));
      EXPECT_EQ(t.text, c.esperadas[k].texto) << k;
      EXPECT_EQ(t.size, c.esperadas[k].tamano) << k;
      EXPECT_EQ(t.colour, c.esperadas[k].color) << k;
      EXPECT_EQ(tessuri_compositor::accesible::etiqueta(s.m.nodes[textos[k]]), std::optional(t.text)) << k;
      const tessuri_layout::Rect r = s.rect(textos[k]);
      EXPECT_EQ(r.x, 1280 - 360) << k;
      EXPECT_EQ(r.y, y) << k;
      // The next text must start exactly where this one ends, with no gap or overlap.
      y = r.y + r.height;
    }
  }
}

// A model with n finding lines, and nothing else.
Model con_lineas(size_t n, float desplazamiento = 0) {
  Model m;
  for (size_t i = 0; i < n; ++i) m.grafo.hallazgos.push_back(fmt::format("DT-1 Aviso — lib.rs::prueba_{}", i));
  // Sets the offset directly, without a message, so layout can be tested apart from the update.
  m.desplazamiento_panel = desplazamiento;
  return m;
}

TEST(Panel, LaRuedaMueveLaListaSinSalirseDeSusLineas) {
  struct Caso {
    const char* que;
    // The current offset, the wheel's notches, and the heights of the visible list and of its
    // content. A notch is worth 40, and the result stays between 0 and the content's excess over
    // the list, rounded up: 280 + 40 = 320 is held to 1000 − 700 = 300.
    float actual, dy, lista, contenido;
    // Empty when the offset would not change, so the caller can tell "nothing to do" from a move
    // to 0.
    std::optional<float> esperado;
  };
  const Caso casos[] = {
      {"one notch towards the end", 0, 1, 700, 1000, 40},
      {"three notches", 0, 3, 700, 1000, 120},
      {"back towards the start", 100, -1, 700, 1000, 60},
      {"not above the first line", 0, -1, 700, 1000, std::nullopt},
      {"stops at the start", 20, -1, 700, 1000, 0},
      {"stops with the last line at the bottom", 280, 1, 700, 1000, 300},
      {"at the end nothing moves", 300, 1, 700, 1000, std::nullopt},
      {"a list that fits never moves", 0, 3, 700, 650, std::nullopt},
      {"a fraction of a line is not left cut", 0, 10, 700, 1000.4f, 301},
      {"a taller window brings it back in range", 500, -1, 700, 1000, 300},
      {"a horizontal-only wheel", 40, 0, 700, 1000, std::nullopt},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(desplazamiento_tras_rueda(c.actual, c.dy, c.lista, c.contenido), c.esperado) << c.que;
}

TEST(Panel, LaRuedaLeeLasMedidasDelUltimoCuadro) {
  namespace geo = tessuri_ui::geometria;
  // The measurements live outside the model and may remain from another test, so they are emptied
  // first.
  geo::publicar_geometria({});
  EXPECT_EQ(rueda_del_panel(0, 1), std::nullopt) << "nothing measured";
  // The content exceeds the list by 1200 − 724 = 476, the furthest offset. From 0 one notch gives
  // 40; from 476 there is nowhere left to go.
  geo::publicar_geometria({{{920, 76, 360, 724}, CLAVE_LISTA, 10}, {{920, 76, 360, 1200}, CLAVE_CONTENIDO, 11}});
  EXPECT_EQ(rueda_del_panel(0, 1), (Msg{Msg::DesplazarPanel{40}}));
  EXPECT_EQ(rueda_del_panel(476, 1), std::nullopt) << "at the end";
}

TEST(Actualizar, DesplazarPanelLlevaLaListaAllí) {
  Model m = con_grafo();
  // The message carries the offset to land on, not an amount to add. The model is copied, not
  // moved, because it is compared afterwards.
  Model d = actualizar(m, Msg{Msg::DesplazarPanel{120}}, VENTANA);
  EXPECT_EQ(d.desplazamiento_panel, 120);
  // Putting back the one field that should differ lets a whole-model comparison cover all the
  // others.
  d.desplazamiento_panel = 0;
  EXPECT_EQ(d, m) << "nothing else changes";
  // A negative offset is brought up to 0, even though the wheel's own calculation would not send
  // one.
  EXPECT_EQ(actualizar(m, Msg{Msg::DesplazarPanel{-5}}, VENTANA).desplazamiento_panel, 0);
}

TEST(Pantalla, LaListaDesplazadaSubeSusLineasYElTituloQueda) {
  Montada quieta(con_lineas(80), 1280, 800), movida(con_lineas(80, 200), 1280, 800);
  // Both trees have the same shape, so an index found in one is valid in the other.
  const size_t titulo = quieta.hijo(quieta.panel(), 0);
  EXPECT_EQ(movida.rect(titulo), quieta.rect(titulo));
  EXPECT_EQ(movida.rect(movida.lista()), quieta.rect(quieta.lista()));
  // The first, a middle and the last line, so that a shift applied to just part of the list is
  // noticed.
  for (size_t k : {size_t{0}, size_t{40}, size_t{79}}) {
    EXPECT_EQ(movida.rect(movida.linea(k)).y, quieta.rect(quieta.linea(k)).y - 200) << k;
    EXPECT_EQ(movida.rect(movida.linea(k)).x, quieta.rect(quieta.linea(k)).x) << k;
  }
  // The 80 lines do not fit: the last one starts below the list's bottom.
  const tessuri_layout::Rect lista = quieta.rect(quieta.lista());
  EXPECT_GT(quieta.rect(quieta.linea(79)).y, lista.y + lista.height);
}

// A thousand finding lines, every seventh long enough for two rows and one
// with a tab, then two holes.
Model lista_larga() {
  Model m;
  for (size_t i = 0; i < 1000; ++i)
    m.grafo.hallazgos.push_back(
        i % 7 == 3 ? fmt::format("DT-2a Info — crates/un_crate_de_nombre_largo/src/modulo/submodulo/otro_modulo.rs::"
                                 "una_funcion_de_nombre_muy_largo_{}",
                                 i)
        : i == 500 ? std::string("DT-3 Aviso — lib.rs::con\tun_tab")
                   : fmt::format("DT-1 Aviso — lib.rs::prueba_{}", i));
  // The heading is not stored here: the screen adds it, which makes 1000 + 1 + 2 = 1003 lines in
  // the panel.
  m.grafo.agujeros = {kerlo_f0::texto_de_agujero("src/a.py", 2), kerlo_f0::texto_de_agujero("src/b.py", 1)};
  return m;
}

// The screen painted at 1280 × 800, culled to it or whole, and how many
// draw objects its scene holds.
struct Pintada {
  tessuri_raster::ImagenCpu imagen;
  // Comparing this count between two paintings tells how much work culling saved, which the pixels
  // cannot show.
  size_t objetos = 0;
};
Pintada pintar(Montada& s, bool culling) {
  namespace rango = tessuri_compositor::render::rango;
  tessuri_raster::Scene escena;
  {
    // The clip applies while this object lives, hence the inner block: it covers the painting and
    // ends before the scene is rasterised. With no rectangle, nothing is culled.
    rango::VisibleClip visible(culling ? std::optional(tessuri_raster::Rect{0, 0, 1280, 800}) : std::nullopt);
    tessuri_compositor::Affine xf;
    rango::paint_range(escena, s.m, s.mapa, s.ts, false, 0, false, 0, 0, s.m.nodes.size(), xf);
  }
  auto im = tessuri_raster::rasterizar(escena, 1280, 800, tessuri_raster::Color{0, 0, 0, 1});
  EXPECT_TRUE(im.has_value());
  // A failed rasterisation has already been reported above; the empty image keeps this from
  // reading a missing value.
  return {im.value_or(tessuri_raster::ImagenCpu{}), escena.encoding().draw_tags.size()};
}

TEST(Pantalla, UnaListaLargaSoloEscribeLoQueSeVeYCadaLineaQuedaEnSuSitio) {
  Model m = lista_larga();
  const size_t n = 1003;  // the findings, the holes' heading, two holes
  float maximo = 0;
  {
    // While this object lives, screens are built with the whole list and not with the kept column.
    // The block ends its effect before the comparisons below.
    pruebas::ListaEntera entera;
    Montada s(m, 1280, 800);
    // Rounded up in the same way as the wheel's limit, so the last offset tested is one the wheel
    // can reach.
    maximo = std::ceil(s.rect(s.contenido()).height - s.rect(s.lista()).height);
    // Two rows where the line is long.
    EXPECT_EQ(s.rect(s.linea(3)).height, 2 * s.rect(s.linea(0)).height);
  }
  // Also guarantees that 6000 and 6013 are offsets within the list's range.
  ASSERT_GT(maximo, 10000);
  // The start, one notch, a far offset, one that is no multiple of 40, and the very end.
  for (float y : {0.0f, 40.0f, 6000.0f, 6013.0f, maximo}) {
    SCOPED_TRACE(y);
    m.desplazamiento_panel = y;
    // Declared outside the block so that the screen outlives the switch that was on while it was
    // built.
    std::optional<Montada> entera;
    {
      pruebas::ListaEntera e;
      entera.emplace(m, 1280, 800);
    }
    Montada guardada(m, 1280, 800);
    // If both screens had been built the same way, the comparisons below would pass without
    // proving anything.
    ASSERT_TRUE(guardada.guardada());
    ASSERT_FALSE(entera->guardada());
    EXPECT_EQ(guardada.rect(guardada.contenido()), entera->rect(entera->contenido()));
    const tessuri_layout::Rect lista = guardada.rect(guardada.lista());
    EXPECT_EQ(lista, entera->rect(entera->lista()));
    // Counted and checked once after the loop, so a fault that touches the whole list gives one
    // number and not a thousand messages.
    size_t sin_texto = 0, fuera_de_sitio = 0, mal_nombradas = 0, en_la_lista = 0;
    for (size_t k = 0; k < n; ++k) {
      const size_t i = guardada.linea(k), j = entera->linea(k);
      const tessuri_layout::Rect r = guardada.rect(i), e = entera->rect(j);
      fuera_de_sitio += !(r == e);
      // The same accessible name: the line's text as the list shows it.
      mal_nombradas += tessuri_compositor::accesible::etiqueta(guardada.m.nodes[i]) !=
                       std::optional(entera->m.nodes[j].text->text);
      // The missing text is tested first, so a line without one is counted and never read.
      sin_texto += !guardada.m.nodes[i].text || guardada.m.nodes[i].text->text != entera->m.nodes[j].text->text;
      // A line counts as soon as part of it is inside the list; one that just touches an edge does
      // not.
      en_la_lista += e.y + e.height > lista.y && e.y < lista.y + lista.height;
    }
    EXPECT_EQ(fuera_de_sitio, 0u);
    EXPECT_EQ(mal_nombradas, 0u);
    EXPECT_EQ(sin_texto, 0u);
    EXPECT_GT(en_la_lista, 50u);

    // The culled paint gives the whole paint's pixels, with the lines out
    // of sight left out: every line draws at least once, and only those of
    // the few blocks that meet the window (a block either side of the list
    // and one above it, under the title) are drawn.
    const Pintada recortada = pintar(guardada, true), todo = pintar(*entera, false);
    EXPECT_EQ(recortada.imagen.words, todo.imagen.words);
    const Pintada sin_recorte = pintar(guardada, false);
    EXPECT_EQ(sin_recorte.imagen.words, todo.imagen.words);
    // Both counts are unsigned, so the subtraction below would wrap to a huge number if culling
    // drew more.
    ASSERT_GE(sin_recorte.objetos, recortada.objetos);
    const size_t dejadas = sin_recorte.objetos - recortada.objetos;
    // At least n − en_la_lista − 4 blocks of lines must go undrawn, each worth one object or more.
    // It is written as a sum so that nothing unsigned is subtracted.
    EXPECT_GE(dejadas + en_la_lista + 4 * LINEAS_POR_BLOQUE, n) << dejadas << " draw objects left out";
  }
}

// A long list's column is built once: frames that only scroll splice the
// kept one (a mark left on a kept line shows in each), and new lines build
// it again.
TEST(Pantalla, LaColumnaDeUnaListaLargaSeGuardaMientrasSoloSeDesplaza) {
  namespace memo = tessuri_compositor::render::memo;
  Model m = lista_larga();
  // Outlives the separate screens built below, as it must for one frame to reuse what an earlier
  // one kept.
  memo::MemoRegistry memos;
  auto marcar = [&](std::string_view linea) {
    // Changes the kept nodes behind the screen's back. A frame that reuses them shows the mark;
    // one that builds the column again writes the real text over it. If nothing was kept under
    // this key, at() throws and the test fails.
    for (auto& n : memos.entries.at(CLAVE_LINEAS).nodes)
      if (n.text && n.text->text == linea) n.text->text = "marca";
  };
  auto linea_500 = [&](const Montada& s) { return s.m.nodes[s.linea(500)].text->text; };
  std::optional<Montada> s;
  s.emplace(m, 1280, 800, &memos);
  ASSERT_TRUE(s->guardada());
  // Saved before marking: it finds the line to mark, and at the end it is the text that must
  // return.
  const std::string texto = linea_500(*s);
  marcar(texto);
  for (float y : {40.0f, 6000.0f, 6013.0f}) {
    // Only the offset changes, so it must not count as new content for the kept column.
    m.desplazamiento_panel = y;
    s.emplace(m, 1280, 800, &memos);
    EXPECT_EQ(linea_500(*s), "marca") << y;
  }
  m.grafo.hallazgos[7] = "DT-1 Aviso — lib.rs::otra";
  s.emplace(m, 1280, 800, &memos);
  EXPECT_EQ(linea_500(*s), texto) << "new lines";
}

TEST(Pantalla, LaRuedaSobreLaListaLaDesplazaPorLaCadenaDelCompositor) {
  namespace hit = tessuri_compositor::render::hit;
  Montada s(con_lineas(80), 1280, 800);
  // What the runtime publishes after the frame.
  tessuri_ui::geometria::publicar_de(s.m.nodes, s.mapa);
  const tessuri_layout::Rect lista = s.rect(s.lista());
  // A point well inside the list, below the title and away from the edges.
  const auto cadena = hit::hit_test_scroll_chain(s.m.nodes, s.mapa, lista.x + 100, lista.y + 300);
  ASSERT_FALSE(cadena.empty());
  // The list comes first in the chain, so it is the first to be offered the wheel.
  EXPECT_EQ(cadena.front(), s.lista());
  auto msgs = hit::consume_scroll_chain(s.m.nodes, cadena, 0, 2);
  ASSERT_EQ(msgs.size(), 1u);
  // Two notches from offset 0 give 2 · 40 = 80. The message travels type-erased through the
  // compositor and is unboxed here to compare it.
  EXPECT_EQ(std::move(msgs[0]).unbox<Msg>(), (Msg{Msg::DesplazarPanel{80}}));
  // Towards the start there is nowhere to go: no message.
  EXPECT_TRUE(hit::consume_scroll_chain(s.m.nodes, cadena, 0, -1).empty());
  // Over the title the list is not in the chain.
  const tessuri_layout::Rect titulo = s.rect(s.hijo(s.panel(), 0));
  for (size_t i : hit::hit_test_scroll_chain(s.m.nodes, s.mapa, titulo.x + 5, titulo.y + 2))
    EXPECT_NE(i, s.lista());
}

TEST(Pantalla, LasLineasDeLaBarraNoSeParten) {
  Analisis a = analisis();
  a.first.evento_tanda.mensaje = "un mensaje de commit bastante largo para una ventana angosta";
  const Model modelo = modelo_de_analisis(a, VENTANA);
  // 200 is narrower than the panel alone, so the header could not fit on one line without being
  // cut.
  Montada ancha(modelo, 1280, 800), angosta(modelo, 200, 150);
  const size_t barra = ancha.hijo(0, 0);
  for (size_t k : {size_t{0}, size_t{1}}) {
    const size_t t = ancha.hijo(barra, k);
    ASSERT_TRUE(angosta.m.nodes[t].text);
    // The limit and the ellipsis are checked as well as the height, because together they are what
    // cuts the text instead of wrapping it.
    EXPECT_EQ(angosta.m.nodes[t].text->max_lines, std::optional<uint32_t>(1)) << k;
    EXPECT_TRUE(angosta.m.nodes[t].text->ellipsis) << k;
    // As high as the one line it is in a wide window, and no wider than 200.
    EXPECT_EQ(angosta.rect(t).height, ancha.rect(t).height) << k;
    EXPECT_LE(angosta.rect(t).width, 200) << k;
  }
  // So the suggestion sits right below the header line, inside the bar.
  const size_t sug = angosta.hijo(barra, 1);
  // The bar starts at y 0, so the first line's height is also where the second must start.
  EXPECT_EQ(angosta.rect(sug).y, angosta.rect(angosta.hijo(barra, 0)).height);
  EXPECT_LE(angosta.rect(sug).y + angosta.rect(sug).height, 58);
}

TEST(Pantalla, UnTabDelMensajeSeVeComoUnBlanco) {
  Analisis a = analisis();
  a.first.evento_tanda.mensaje = "arreglo\tdel lector";
  Montada s(modelo_de_analisis(a, VENTANA), 1280, 800);
  // From the root to the bar, and from the bar to its first line, where the commit message is
  // shown between «».
  const std::string& t = s.m.nodes[s.hijo(s.hijo(0, 0), 0)].text->text;
  EXPECT_NE(t.find("«arreglo del lector»"), std::string::npos) << t;
}

TEST(TextoDeUnaLinea, LosControlesDeEspacioSonBlancos) {
  struct Caso {
    std::string_view entrada, esperado;
  };
  // Each separator becomes one blank and runs are not merged, so \r\n gives two. A byte that is
  // not valid UTF-8 passes through, and the tab after it is still replaced.
  for (const Caso& c : std::vector<Caso>{{"a\tb", "a b"},
                                         {"a\r\nb", "a  b"},
                                         {"a\vb\fc", "a b c"},
                                         {"x\u2028y\u2029z", "x y z"},
                                         {"x\u0085y", "x y"},
                                         // Other blanks and all other text stay as they are.
                                         {"a\u00a0b\u2003c", "a\u00a0b\u2003c"},
                                         {"cerrá ➜ ya", "cerrá ➜ ya"},
                                         {"roto \xff\t", "roto \xff "},
                                         {"", ""}})
    EXPECT_EQ(texto_de_una_linea(c.entrada), c.esperado) << c.entrada;
}

TEST(Pantalla, BarraDeError) {
  // One newline inside the message and one at its end: the first has to become a blank, the second
  // has to disappear.
  Montada s(modelo_de_error("fatal: no\nes repo\n"), 1280, 800);
  const size_t barra = s.hijo(0, 0), cuerpo = s.hijo(0, 1);
  EXPECT_EQ(s.rect(barra), (tessuri_layout::Rect{0, 0, 1280, 30}));
  EXPECT_EQ(s.m.nodes[barra].fill, Color::from_rgba8(0x78, 0x28, 0x28));
  EXPECT_EQ(s.m.nodes[barra].text->text, "kerlo: fatal: no es repo");
  EXPECT_EQ(s.m.nodes[barra].text->colour, Color::from_rgba8(255, 255, 255));
  EXPECT_EQ(s.m.nodes[barra].text->size, 12);
  // With no findings or holes the panel's subtree is four nodes: the panel, its title, the list
  // and the list's content.
  const size_t panel = s.hijo(cuerpo, 1);
  // The title, and a list without lines.
  EXPECT_EQ(s.m.nodes[panel].subtree_end, panel + 4);
  EXPECT_EQ(s.m.nodes[panel + 1].text->text, "hallazgos · 0");
  // A subtree that ends one past its own node has no descendants, so the content is there but
  // holds no line.
  EXPECT_EQ(s.m.nodes[s.contenido()].subtree_end, s.contenido() + 1);
}

}  // namespace
}  // namespace kerlo_app_tessuri
