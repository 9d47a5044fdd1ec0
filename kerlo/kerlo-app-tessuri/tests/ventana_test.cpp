// The real program on the display of DISPLAY (the test script starts an
// Xvfb when none is set): its window after the first present, checked
// against positions and colours computed here from the layout rules, then
// clicks, drags and the wheel through xdotool; the error model; the exit
// codes; the revision argument; scripts/run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include <fmt/ranges.h>

#include "apoyo/espacio_rust.hpp"
#include "apoyo/montada.hpp"
#include "apoyo/programa.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_app_tessuri/grafo.hpp"
#include "kerlo_app_tessuri/panel.hpp"
#include "kerlo_app_tessuri/pantalla.hpp"
#include "kerlo_app_tessuri/main.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/proceso.hpp"

namespace kerlo_app_tessuri {
namespace {

using pruebas::Captura;
using pruebas::Programa;
using namespace std::chrono_literals;

constexpr uint32_t BARRA = 0x161a24, LIENZO = 0x0e1016, PANEL = 0x12161e, CUERPO = 0x161a24, CABECERA = 0x12161e;
constexpr uint32_t ACENTO = 0x6e8cdc, GRIS = 0x767684, DT2B = 0xc89240, ERROR = 0x782828;

int canal(uint32_t c, int k) { return int(c >> (16 - 8 * k)) & 0xff; }
int distancia(uint32_t a, uint32_t b) {
  int d = 0;
  for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(canal(a, k) - canal(b, k)));
  return d;
}
std::string hex(uint32_t c) { return fmt::format("#{:06x}", c); }

struct Caja {
  float x, y, w, h;
  bool contiene(float px, float py, float margen = 0) const {
    return px >= x - margen && px <= x + w + margen && py >= y - margen && py <= y + h + margen;
  }
};

// Where the program draws the graph: the fit into the canvas (the window
// less the 360 px panel and the 58 px bar), offset by the bar.
struct Geometria {
  GrafoVista g;
  float zoom = 1, px = 0, py = 0;
  static constexpr float W = 160, ALTO = 22 + 18 + 6, CAB = 22;

  explicit Geometria(GrafoVista grafo) : g(std::move(grafo)) {
    float x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const NodoVista& n : g.nodos) {
      x0 = std::min(x0, n.x), y0 = std::min(y0, n.y);
      x1 = std::max(x1, n.x + W), y1 = std::max(y1, n.y + ALTO);
    }
    zoom = std::clamp(0.9f * std::min(920 / std::max(x1 - x0, 1.0f), 742 / std::max(y1 - y0, 1.0f)), 0.25f, 4.0f);
    px = 460 - zoom * (x0 + x1) / 2;
    py = 371 - zoom * (y0 + y1) / 2;
  }
  Caja caja(size_t i) const {
    return {px + zoom * g.nodos[i].x, 58 + py + zoom * g.nodos[i].y, W * zoom, ALTO * zoom};
  }
  // The cubic of edge k at t, window coordinates.
  std::pair<float, float> curva(size_t k, float t) const {
    const Caja s = caja(g.aristas[k].desde), d = caja(g.aristas[k].hasta);
    const float x0 = s.x + s.w, y0 = s.y + s.h / 2, x3 = d.x, y3 = d.y + d.h / 2;
    const float kk = std::max(std::abs(x3 - x0), 40.0f) * 0.5f;
    const float x1 = x0 + kk, x2 = x3 - kk;
    const float u = 1 - t;
    return {u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
            u * u * u * y0 + 3 * u * u * t * y0 + 3 * u * t * t * y3 + t * t * t * y3};
  }
};

// The best match for `color` within one pixel of (x, y).
int distancia_cerca(const Captura& c, float x, float y, uint32_t color) {
  int mejor = 255;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) mejor = std::min(mejor, distancia(c.pixel(int(x) + dx, int(y) + dy), color));
  return mejor;
}

// The first present may reach the X server a moment after its line: wait
// until the corner shows the panel rather than the background the window
// has before its first frame.
void dibujada(Programa& p) {
  p.capturar_hasta([](const Captura& c) { return c.pixel(c.ancho - 1, c.alto - 1) == PANEL; });
}

class Ventana : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "sin DISPLAY";
  }
  // The program on the workspace's last commit, after its first present.
  Programa abrir(const std::vector<std::string>& args = {}) {
    Programa p = Programa::lanzar(repo.raiz(), args, repo.fuera() / "home");
    EXPECT_TRUE(p.esperar_linea("primer-present")) << p.errores();
    EXPECT_TRUE(p.ventana());
    dibujada(p);
    return p;
  }
  GrafoVista grafo(const std::string& revision = "HEAD") {
    kerlo_f0::extraer::git::GitCliente git{repo.raiz_texto()};
    auto r = kerlo_f0::extraer::veredicto::veredicto_de_tanda(git, revision);
    EXPECT_TRUE(r.has_value());
    return construir_grafo(r->first, r->second);
  }
  static void cerrar(Programa& p) {
    p.cerrar();
    EXPECT_EQ(p.esperar_salida(), 0) << p.errores();
  }
  pruebas::RepoTemporal repo;
  std::pair<std::string, std::string> commits = pruebas::espacio_rust(repo);
};

// The canvas's pixels (the bar shows the elapsed milliseconds).
std::vector<uint32_t> bajo_la_barra_izquierda(const Captura& c) {
  std::vector<uint32_t> v;
  for (int y = 58; y < 800; ++y)
    for (int x = 0; x < 920; ++x) v.push_back(c.pixel(x, y));
  return v;
}

TEST_F(Ventana, ElGrafoEnLaVentana) {
  Programa p = abrir();
  const Geometria geo(grafo());
  ASSERT_EQ(geo.g.nodos.size(), 4u);
  EXPECT_EQ(p.titulo(), "kerlo — el veredicto del cono");
  const Captura c = p.capturar();
  ASSERT_EQ(c.ancho, 1280u);
  ASSERT_GE(c.alto, 800u);

  // The bar: rows 0–57, header ink from the left edge, accent ink below it.
  for (int y = 0; y < 58; ++y) EXPECT_EQ(hex(c.pixel(1270, y)), hex(BARRA)) << y;
  EXPECT_EQ(hex(c.pixel(1270, 58)), hex(PANEL));
  bool tinta_izquierda = false, acento = false;
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x) tinta_izquierda |= c.pixel(x, y) != BARRA;
  for (int y = 14; y < 58; ++y)
    for (int x = 0; x < 200; ++x) acento |= distancia(c.pixel(x, y), ACENTO) < 24;
  EXPECT_TRUE(tinta_izquierda);
  EXPECT_TRUE(acento);

  // Every node's header and body colour inside its box; the seeds carry
  // the DT-2b tint; the third column left of the panel.
  for (size_t i = 0; i < geo.g.nodos.size(); ++i) {
    const Caja b = geo.caja(i);
    const bool tinta = !geo.g.nodos[i].marcas.empty();
    const uint32_t cabecera = tinta ? DT2B : CABECERA;
    EXPECT_EQ(hex(c.pixel(int(b.x + b.w - 6), int(b.y + 3))), hex(cabecera)) << geo.g.nodos[i].clave.simbolo;
    EXPECT_EQ(hex(c.pixel(int(b.x + b.w / 2), int(b.y + geo.CAB * geo.zoom + 6))), hex(CUERPO))
        << geo.g.nodos[i].clave.simbolo;
    EXPECT_LT(b.x + b.w, 920) << geo.g.nodos[i].clave.simbolo;
  }

  // Each wire in its colour where no box covers it, the canvas 6 px below.
  for (size_t k = 0; k < geo.g.aristas.size(); ++k) {
    bool visto = false;
    for (float t = 0.1f; t <= 0.9f && !visto; t += 0.02f) {
      const auto [x, y] = geo.curva(k, t);
      bool libre = true;
      for (size_t i = 0; i < geo.g.nodos.size(); ++i) libre &= !geo.caja(i).contiene(x, y + 6, 4);
      for (size_t j = 0; j < geo.g.aristas.size() && libre; ++j)
        for (float u = 0; u <= 1; u += 0.005f) {
          const auto [ox, oy] = geo.curva(j, u);
          if (j != k && std::hypot(ox - x, oy - y) < 4) libre = false;
          if (std::hypot(ox - x, oy - y - 6) < 3) libre = false;
        }
      if (!libre) continue;
      visto = true;
      const uint32_t color = geo.g.aristas[k].directa ? ACENTO : GRIS;
      EXPECT_LT(distancia_cerca(c, x, y, color), 24) << "arista " << k << " en " << x << "," << y;
      EXPECT_EQ(hex(c.pixel(int(x), int(y + 6))), hex(LIENZO)) << "arista " << k;
    }
    EXPECT_TRUE(visto) << "arista " << k;
  }

  // The panel from x = 920, one band of ink per line, none past its
  // measured box.
  for (int y = 58; y < 800; y += 37) {
    EXPECT_EQ(hex(c.pixel(919, y)), hex(LIENZO)) << y;
    EXPECT_EQ(hex(c.pixel(1279, y)), hex(PANEL)) << y;
  }
  Model m;
  m.grafo = geo.g;
  pruebas::Montada montada(m, 1280, 800);
  ASSERT_TRUE(montada.calculada);
  std::vector<tessuri_layout::Rect> lineas;
  for (const auto& n : montada.m.nodes)
    if (n.text && montada.mapa.get(n.layout_node)->x >= 920) lineas.push_back(*montada.mapa.get(n.layout_node));
  // The title and the findings: no hole, so no holes' heading.
  ASSERT_TRUE(geo.g.agujeros.empty());
  ASSERT_EQ(lineas.size(), 1 + geo.g.hallazgos.size());
  int bandas = 0;
  bool en_banda = false;
  for (int y = 58; y < 800; ++y) {
    bool tinta = false;
    for (int x = 920; x < 1280; ++x)
      if (c.pixel(x, y) != PANEL) {
        tinta = true;
        bool dentro = false;
        for (const auto& r : lineas) dentro |= x <= r.x + r.width + 1 && y >= r.y - 1 && y <= r.y + r.height + 1;
        EXPECT_TRUE(dentro) << "ink outside every line at " << x << "," << y;
      }
    bandas += tinta && !en_banda;
    en_banda = tinta;
  }
  EXPECT_EQ(bandas, int(lineas.size()));
  cerrar(p);
}

TEST_F(Ventana, ClicSeleccionaYElLienzoDeselecciona) {
  Programa p = abrir();
  const Geometria geo(grafo());
  const Caja b = geo.caja(3);  // usa
  ASSERT_EQ(geo.g.nodos[3].clave.simbolo, "usa");
  const int bx = int(b.x + b.w / 2), by = int(b.y + b.h - 1);  // on the bottom edge
  auto borde = [&](const Captura& c) { return distancia_cerca(c, float(bx), float(by), ACENTO) < 24; };
  EXPECT_FALSE(borde(p.capturar()));
  p.clic(int(b.x + b.w / 2), int(b.y + b.h - 8));
  EXPECT_TRUE(borde(p.capturar_hasta(borde)));
  p.clic(450, 780);
  EXPECT_FALSE(borde(p.capturar_hasta([&](const Captura& c) { return !borde(c); })));
  cerrar(p);
}

TEST_F(Ventana, UnNodoTintadoSeleccionadoMuestraSuBordeEnLosCuatroLados) {
  Programa p = abrir();
  const Geometria geo(grafo());
  ASSERT_EQ(geo.g.nodos[0].clave.simbolo, "Msg");
  ASSERT_FALSE(geo.g.nodos[0].marcas.empty());
  const Caja b = geo.caja(0);
  const float medio_cabecera = b.y + geo.CAB * geo.zoom / 2;
  struct Lado {
    const char* que;
    float x, y;
  };
  // The sides beside the header too, which the tinted header used to cover.
  const std::vector<Lado> lados{{"arriba", b.x + b.w / 2, b.y + 1},
                                {"izquierda junto a la cabecera", b.x + 1, medio_cabecera},
                                {"derecha junto a la cabecera", b.x + b.w - 1, medio_cabecera},
                                {"abajo", b.x + b.w / 2, b.y + b.h - 1}};
  auto entero = [&](const Captura& c) {
    for (const Lado& l : lados)
      if (distancia_cerca(c, l.x, l.y, ACENTO) >= 24) return false;
    return true;
  };
  const Captura antes = p.capturar();
  for (const Lado& l : lados) EXPECT_GE(distancia_cerca(antes, l.x, l.y, ACENTO), 24) << l.que;
  p.clic(int(b.x + b.w / 2), int(b.y + b.h - 8));
  const Captura c = p.capturar_hasta(entero);
  for (const Lado& l : lados) EXPECT_LT(distancia_cerca(c, l.x, l.y, ACENTO), 24) << l.que;
  // Inside the border the header keeps its tint.
  EXPECT_EQ(hex(c.pixel(int(b.x + b.w - 6), int(b.y + 4))), hex(DT2B));
  cerrar(p);
}

// The brightest of a band's pixels in the panel, by its brightest channel.
uint32_t lo_mas_claro(const Captura& c, const tessuri_layout::Rect& r) {
  uint32_t claro = PANEL;
  auto brillo = [](uint32_t p) { return std::max({canal(p, 0), canal(p, 1), canal(p, 2)}); };
  for (int y = int(r.y); y < int(std::ceil(r.y + r.height)); ++y)
    for (int x = 920; x < 1280; ++x)
      if (brillo(c.pixel(x, y)) > brillo(claro)) claro = c.pixel(x, y);
  return claro;
}

TEST_F(Ventana, UnHallazgoYUnAgujeroSeVenEnOrdenBajoSusTitulos) {
  // On top of the workspace: a commit with one finding whose other file
  // cannot be read whole.
  pruebas::paquete_con_agujero(repo);
  GrafoVista g = grafo();
  ASSERT_EQ(g.hallazgos.size(), 1u) << fmt::format("{}", fmt::join(g.hallazgos, "\n"));
  ASSERT_EQ(g.agujeros, std::vector<std::string>{kerlo_f0::texto_de_agujero("pkg/a.py", 1)});
  Model m;
  m.grafo = g;
  pruebas::Montada s(m, 1280, 800);
  // The panel's texts from the layout, in order: the title, the finding,
  // the holes' heading, the hole.
  const size_t panel = s.panel();
  std::vector<size_t> textos;
  for (size_t i = panel; i < s.m.nodes[panel].subtree_end; ++i)
    if (s.m.nodes[i].text) textos.push_back(i);
  std::vector<std::string> nombres;
  for (size_t i : textos) nombres.push_back(s.m.nodes[i].text->text);
  ASSERT_EQ(nombres, (std::vector<std::string>{"hallazgos · 1", g.hallazgos[0], "agujeros · 1", g.agujeros[0]}));
  std::vector<tessuri_layout::Rect> bandas;
  for (size_t i : textos) bandas.push_back(s.rect(i));

  Programa p = abrir();
  const Captura c = p.capturar();
  // Each text's ink in its band, one band below the other, no brighter
  // than its colour: the title's, the finding's and the heading's reach past
  // the holes' dimmer colour; the hole's stays within it.
  const Palette pal = paleta_dark();
  auto rgb = [](Color k) {
    return uint32_t(std::lround(k.r * 255)) << 16 | uint32_t(std::lround(k.g * 255)) << 8 |
           uint32_t(std::lround(k.b * 255));
  };
  const uint32_t colores[] = {rgb(pal.fg_text), rgb(pal.fg_muted), rgb(pal.fg_muted), rgb(pal.fg_placeholder)};
  const uint32_t tenue = rgb(pal.fg_placeholder);
  for (size_t k = 0; k < bandas.size(); ++k) {
    SCOPED_TRACE(nombres[k]);
    const tessuri_layout::Rect& r = bandas[k];
    if (k > 0) {
      EXPECT_GE(r.y, bandas[k - 1].y + bandas[k - 1].height);
    }
    const uint32_t claro = lo_mas_claro(c, r);
    EXPECT_GT(distancia(claro, PANEL), 40) << "no ink at y " << r.y;
    for (int j = 0; j < 3; ++j) EXPECT_LE(canal(claro, j), canal(colores[k], j) + 2) << hex(claro);
    if (k < 3) {
      EXPECT_GT(canal(claro, 2), canal(tenue, 2) + 8) << hex(claro);
    }
  }
  // Nothing below the hole: it is the panel's last line.
  const tessuri_layout::Rect& r = bandas.back();
  for (int y = int(r.y + r.height) + 2; y < 800; y += 7)
    for (int x = 920; x < 1280; x += 5) ASSERT_EQ(hex(c.pixel(x, y)), hex(PANEL)) << x << "," << y;
  cerrar(p);
}

TEST_F(Ventana, LaRuedaTraeLasUltimasLineasDelPanelYElTituloQueda) {
  // On top of the workspace: a crate whose 80 tests the last commit removes,
  // far more finding lines than the panel holds.
  pruebas::quitar_pruebas(repo, 80);
  Model m;
  m.grafo = grafo();
  ASSERT_GE(m.grafo.hallazgos.size(), 80u);

  // Where the lines are laid out before and after scrolling to the end.
  pruebas::Montada quieta(m, 1280, 800);
  const tessuri_layout::Rect lista = quieta.rect(quieta.lista()), titulo = quieta.rect(quieta.hijo(quieta.panel(), 0));
  const float maximo = std::ceil(quieta.rect(quieta.contenido()).height - lista.height);
  ASSERT_GT(maximo, 0);
  m.desplazamiento_panel = maximo;
  pruebas::Montada al_final(m, 1280, 800);
  const size_t n = m.grafo.hallazgos.size();
  const tessuri_layout::Rect ultima = al_final.rect(al_final.linea(n - 1));
  EXPECT_NEAR(ultima.y + ultima.height, lista.y + lista.height, 1) << "the last line at the list's bottom";
  EXPECT_GT(quieta.rect(quieta.linea(n - 1)).y, lista.y + lista.height) << "out of sight at first";

  auto tinta_en = [](const Captura& c, const tessuri_layout::Rect& r) {
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
      for (int x = 920; x < 1280; ++x)
        if (distancia(c.pixel(x, y), PANEL) > 40) return true;
    return false;
  };
  auto franja = [](const Captura& c, const tessuri_layout::Rect& r) {
    std::vector<uint32_t> v;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
      for (int x = 920; x < 1280; ++x) v.push_back(c.pixel(x, y));
    return v;
  };

  Programa p = abrir();
  const Captura antes = p.capturar();
  EXPECT_TRUE(tinta_en(antes, titulo));

  // Enough notches to pass the end: the list stops there.
  p.rueda_abajo(1100, int(lista.y + lista.height / 2), int(std::ceil(maximo / PASO_RUEDA)) + 2);
  auto al_fondo = [&](const Captura& c) {
    // Ink in the band of every line the scrolled layout shows whole.
    for (size_t k = 0; k < n; ++k) {
      const tessuri_layout::Rect r = al_final.rect(al_final.linea(k));
      if (r.y >= lista.y && !tinta_en(c, r)) return false;
    }
    return true;
  };
  const Captura c = p.capturar_hasta(al_fondo);
  // Each line shown wholly inside the list is where the layout puts it
  // after the scroll, and no ink lies between them.
  for (size_t k = 0; k < n; ++k) {
    const tessuri_layout::Rect r = al_final.rect(al_final.linea(k));
    if (r.y >= lista.y) {
      EXPECT_TRUE(tinta_en(c, r)) << "line " << k << " at y " << r.y;
    }
  }
  for (int y = int(lista.y); y < int(lista.y + lista.height); ++y)
    for (int x = 920; x < 1280; x += 2) {
      if (distancia(c.pixel(x, y), PANEL) <= 40) continue;
      bool dentro = false;
      for (size_t k = 0; k < n && !dentro; ++k) {
        const tessuri_layout::Rect r = al_final.rect(al_final.linea(k));
        dentro = y >= r.y - 1 && y <= r.y + r.height + 1;
      }
      ASSERT_TRUE(dentro) << "ink outside every line at " << x << "," << y;
    }
  EXPECT_NE(franja(c, ultima), franja(antes, ultima)) << "the list moved";
  // The title stays, pixel for pixel.
  EXPECT_EQ(franja(c, titulo), franja(antes, titulo));
  // And the canvas did not zoom: the wheel went to the list.
  EXPECT_EQ(bajo_la_barra_izquierda(c), bajo_la_barra_izquierda(antes));
  cerrar(p);
}

TEST_F(Ventana, MilHallazgosALaMitadDeLaListaSeVenDondeLosPoneLaListaEntera) {
  // On top of the workspace: a crate whose 1,000 tests the last commit
  // removes.
  pruebas::quitar_pruebas(repo, 1000);
  Model m;
  m.grafo = grafo();
  ASSERT_GE(m.grafo.hallazgos.size(), 1000u);

  // The whole list's layout, at the start and after the notches that bring
  // it to its middle.
  pruebas::ListaEntera entera;
  pruebas::Montada quieta(m, 1280, 800);
  const tessuri_layout::Rect lista = quieta.rect(quieta.lista()), titulo = quieta.rect(quieta.hijo(quieta.panel(), 0));
  const float maximo = std::ceil(quieta.rect(quieta.contenido()).height - lista.height);
  const int muescas = int(std::round(maximo / 2 / PASO_RUEDA));
  m.desplazamiento_panel = float(muescas) * PASO_RUEDA;
  pruebas::Montada mitad(m, 1280, 800);
  const size_t n = cuantas_lineas(m.grafo);
  std::vector<tessuri_layout::Rect> lineas;
  for (size_t k = 0; k < n; ++k) lineas.push_back(mitad.rect(mitad.linea(k)));

  auto tinta_en = [](const Captura& c, const tessuri_layout::Rect& r) {
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
      for (int x = 920; x < 1280; ++x)
        if (distancia(c.pixel(x, y), PANEL) > 40) return true;
    return false;
  };
  // Ink in the band of every line the whole list shows whole there.
  auto en_la_mitad = [&](const Captura& c) {
    for (const tessuri_layout::Rect& r : lineas)
      if (r.y >= lista.y && r.y + r.height <= lista.y + lista.height && !tinta_en(c, r)) return false;
    return true;
  };

  Programa p = abrir();
  const Captura antes = p.capturar();
  p.rueda_abajo(1100, int(lista.y + lista.height / 2), muescas);
  const Captura c = p.capturar_hasta(en_la_mitad);
  size_t vistas = 0;
  for (const tessuri_layout::Rect& r : lineas)
    if (r.y >= lista.y && r.y + r.height <= lista.y + lista.height) {
      ++vistas;
      EXPECT_TRUE(tinta_en(c, r)) << "line at y " << r.y;
    }
  EXPECT_GT(vistas, 50u);
  // No ink between the lines, nor past the list's edges.
  for (int y = int(lista.y); y < int(lista.y + lista.height); ++y)
    for (int x = 920; x < 1280; x += 2) {
      if (distancia(c.pixel(x, y), PANEL) <= 40) continue;
      const bool dentro = std::any_of(lineas.begin(), lineas.end(), [&](const tessuri_layout::Rect& r) {
        return y >= r.y - 1 && y <= r.y + r.height + 1;
      });
      ASSERT_TRUE(dentro) << "ink outside every line at " << x << "," << y;
    }
  // The list moved, the title stayed, the canvas did not zoom.
  EXPECT_NE(c.pixeles, antes.pixeles);
  auto franja = [](const Captura& k, const tessuri_layout::Rect& r) {
    std::vector<uint32_t> v;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
      for (int x = 920; x < 1280; ++x) v.push_back(k.pixel(x, y));
    return v;
  };
  EXPECT_EQ(franja(c, titulo), franja(antes, titulo));
  EXPECT_EQ(bajo_la_barra_izquierda(c), bajo_la_barra_izquierda(antes));
  cerrar(p);
}

// The wheel's frames draw and present only the list's zone; what the window
// shows after them is what a whole present shows: covered by a window of
// the test's own and uncovered again, the window is drawn whole, and every
// pixel is the same as before.
TEST_F(Ventana, TrasLaRuedaLaVentanaMuestraLoQueMuestraUnCuadroEntero) {
  pruebas::quitar_pruebas(repo, 1000);
  Programa p = abrir();
  Captura previa;
  auto quieta = [&](const Captura& c) {
    const bool igual = c.pixeles == previa.pixeles;
    previa = c;
    return igual;
  };
  p.rueda_abajo(1100, 400, 37);
  p.capturar_hasta(quieta);
  p.rueda_abajo(1100, 400, 3);
  const Captura tras_la_rueda = p.capturar_hasta(quieta);
  ASSERT_FALSE(tras_la_rueda.vacia());
  constexpr uint32_t TAPIZ = 0xff00ff;
  {
    pruebas::Tapiz encima(TAPIZ, 1280, 800);
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (encima.pixel_de_pantalla(1100, 400) != TAPIZ && std::chrono::steady_clock::now() < fin)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(encima.pixel_de_pantalla(1100, 400), TAPIZ) << "the test's window covers the viewer";
  }
  const Captura entera = p.capturar_hasta([&](const Captura& c) { return c.pixeles == tras_la_rueda.pixeles; });
  size_t distintos = 0;
  for (size_t i = 0; i < entera.pixeles.size() && i < tras_la_rueda.pixeles.size(); ++i)
    distintos += entera.pixeles[i] != tras_la_rueda.pixeles[i];
  EXPECT_EQ(entera.pixeles.size(), tras_la_rueda.pixeles.size());
  EXPECT_EQ(distintos, 0u);
  cerrar(p);
}

// Whether every pixel of the boxes in `antes` shows at (dx, dy) in
// `despues`, each channel within `tolerancia` (a move in graph units comes
// back to the screen as dx / z × z, a few ulps off).
bool movidas(const Captura& antes, const Captura& despues, const std::vector<Caja>& cajas, int dx, int dy,
             int tolerancia = 0) {
  for (const Caja& b : cajas)
    for (int y = int(b.y) + 1; y < int(b.y + b.h) - 1; ++y)
      for (int x = int(b.x) + 1; x < int(b.x + b.w) - 1; ++x)
        if (distancia(antes.pixel(x, y), despues.pixel(x + dx, y + dy)) > tolerancia) return false;
  return true;
}

TEST_F(Ventana, ArrastrarElLienzoMueveTodoExactamente) {
  Programa p = abrir();
  const Geometria geo(grafo());
  std::vector<Caja> cajas;
  for (size_t i = 0; i < geo.g.nodos.size(); ++i) cajas.push_back(geo.caja(i));
  const Captura antes = p.capturar();
  p.arrastrar(300, 700, 340, 725);
  const Captura despues = p.capturar_hasta([&](const Captura& c) { return movidas(antes, c, cajas, 40, 25); });
  EXPECT_TRUE(movidas(antes, despues, cajas, 40, 25));
  cerrar(p);
}

TEST_F(Ventana, ArrastrarUnaCabeceraMueveSoloEseNodo) {
  Programa p = abrir();
  const Geometria geo(grafo());
  const Caja usa = geo.caja(3);
  const std::vector<Caja> otras = {geo.caja(0), geo.caja(1), geo.caja(2)};
  const Captura antes = p.capturar();
  // The box at (30, 20) from where it was: its header and body there, and
  // the strip it left shows no box.
  auto movida = [&](const Captura& c) {
    return c.pixel(int(usa.x + usa.w - 6 + 30), int(usa.y + 3 + 20)) == CABECERA &&
           c.pixel(int(usa.x + usa.w / 2 + 30), int(usa.y + geo.CAB * geo.zoom + 6 + 20)) == CUERPO;
  };
  EXPECT_FALSE(movida(antes));
  p.arrastrar(int(usa.x + usa.w - 20), int(usa.y + 5), int(usa.x + usa.w - 20) + 30, int(usa.y + 5) + 20);
  const Captura despues = p.capturar_hasta(movida);
  EXPECT_TRUE(movida(despues));
  for (float y : {usa.y + 3, usa.y + usa.h / 2}) {
    const uint32_t dejado = despues.pixel(int(usa.x + 12), int(y));
    EXPECT_NE(hex(dejado), hex(CUERPO));
    EXPECT_NE(hex(dejado), hex(CABECERA));
  }
  EXPECT_TRUE(movidas(antes, despues, otras, 0, 0));
  cerrar(p);
}

TEST_F(Ventana, UnaMuescaDeRuedaAmpliaAlrededorDelCentro) {
  Programa p = abrir();
  const Geometria geo(grafo());
  const float z2 = geo.zoom * std::exp(0.1f);
  // About the canvas centre (460, 371 below the bar).
  const float px2 = 460 - z2 * (460 - geo.px) / geo.zoom, py2 = 371 - z2 * (371 - geo.py) / geo.zoom;
  const float x = px2 + z2 * geo.g.nodos[0].x, y = 58 + py2 + z2 * geo.g.nodos[0].y;  // Msg, tinted
  // The tinted header's run along a row: the node's new width.
  auto ancho = [&](const Captura& c) {
    int primero = -1, ultimo = -1;
    for (int i = int(x) - 4; i < int(x) + 400; ++i)
      if (c.pixel(i, int(y + 4)) == DT2B) {
        if (primero < 0) primero = i;
        ultimo = i;
      }
    return primero < 0 ? 0 : ultimo - primero + 1;
  };
  p.rueda_arriba(460, 58 + 371);
  const Captura c = p.capturar_hasta([&](const Captura& k) { return std::abs(ancho(k) - 160 * z2) <= 2; });
  EXPECT_NEAR(ancho(c), 160 * z2, 2) << "antes " << 160 * geo.zoom;
  EXPECT_EQ(hex(c.pixel(int(x + 3), int(y + 3))), hex(DT2B));
  EXPECT_EQ(hex(c.pixel(int(x - 3), int(y + 3))), hex(LIENZO));
  cerrar(p);
}

// The first git on PATH.
std::filesystem::path git_real() {
  std::string_view path = std::getenv("PATH") ? std::getenv("PATH") : "";
  while (!path.empty()) {
    const auto fin = path.find(':');
    const std::filesystem::path git = std::filesystem::path(path.substr(0, fin)) / "git";
    if (::access(git.c_str(), X_OK) == 0) return git;
    path = fin == std::string_view::npos ? std::string_view() : path.substr(fin + 1);
  }
  return "/usr/bin/git";
}

// A stand-in git in front of the real one: every call waits until the test
// lets it go (a minute at most), so the analysis lasts as long as the test
// likes. Each call leaves a line when it starts and one when it is let go.
class GitRetenido {
 public:
  explicit GitRetenido(const std::filesystem::path& dir)
      : bin_(dir / "bin"), suelta_(dir / "suelta"), empezadas_(dir / "empezadas"), soltadas_(dir / "soltadas") {
    std::filesystem::create_directories(bin_);
    {
      std::ofstream f(bin_ / "git");
      f << "#!/bin/sh\necho >> '" << empezadas_.string() << "'\n"
        << "i=0\nwhile [ ! -e '" << suelta_.string() << "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
        << "echo >> '" << soltadas_.string() << "'\n"
        << "exec '" << git_real().string() << "' \"$@\"\n";
    }
    std::filesystem::permissions(bin_ / "git", std::filesystem::perms::owner_all);
  }
  // Lets every call go, and waits (bounded) until those that started have
  // left the wait, so that none outlives the test's directory.
  ~GitRetenido() {
    soltar();
    for (int i = 0; i < 200 && soltadas() < lineas(empezadas_); ++i) std::this_thread::sleep_for(50ms);
  }
  // The PATH entry of the program's environment.
  std::string path() const { return "PATH=" + bin_.string() + ":" + std::getenv("PATH"); }
  void soltar() const { std::ofstream(suelta_).put('\n'); }
  // How many calls have been let go so far.
  size_t soltadas() const { return lineas(soltadas_); }

 private:
  static size_t lineas(const std::filesystem::path& f) {
    std::ifstream in(f);
    return size_t(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
  }
  std::filesystem::path bin_, suelta_, empezadas_, soltadas_;
};

TEST_F(Ventana, MientrasAnalizaLaVentanaMuestraElFondo) {
  GitRetenido git(repo.fuera());
  // What lies under the window before it opens: a colour of its own.
  constexpr uint32_t DEBAJO = 0xff00ff;
  pruebas::Tapiz debajo(DEBAJO, 1280, 800);
  ASSERT_EQ(hex(debajo.pixel_de_pantalla(640, 400)), hex(DEBAJO));

  Programa p = Programa::lanzar(repo.raiz(), {}, repo.fuera() / "home", {git.path()});
  ASSERT_TRUE(p.ventana());
  // A few looks over half a second: the window is the screen's background
  // throughout, none of the colour beneath shows, and no frame came yet.
  for (int i = 0; i < 5; ++i) {
    const Captura c = p.capturar();
    ASSERT_FALSE(c.vacia());
    size_t otros = 0;
    for (uint32_t px : c.pixeles) otros += px != LIENZO;
    EXPECT_EQ(otros, 0u) << "look " << i << ": " << hex(c.pixel(10, 10)) << " at (10, 10)";
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(p.errores().find("primer-present"), std::string::npos) << p.errores();

  // Let the analysis go: the first frame is the screen itself.
  git.soltar();
  ASSERT_TRUE(p.esperar_linea("primer-present")) << p.errores();
  const Captura c = p.capturar_hasta([](const Captura& k) { return k.pixel(1270, 10) == BARRA; });
  EXPECT_EQ(hex(c.pixel(1270, 10)), hex(BARRA));
  EXPECT_EQ(hex(c.pixel(1270, 400)), hex(PANEL));
  cerrar(p);
}

void comprobar_barra_de_error(const Captura& c) {
  for (int y = 0; y < 30; ++y) EXPECT_EQ(hex(c.pixel(1270, y)), hex(ERROR)) << y;
  bool blanco = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 300; ++x) blanco |= distancia(c.pixel(x, y), 0xffffff) < 40;
  EXPECT_TRUE(blanco);
  for (int y = 30; y < 800; y += 3)
    for (int x = 0; x < 920; x += 3) ASSERT_EQ(hex(c.pixel(x, y)), hex(LIENZO)) << x << "," << y;
  // The panel title only: no ink below its first 20 rows.
  for (int y = 30 + 20; y < 800; y += 2)
    for (int x = 920; x < 1280; x += 2) ASSERT_EQ(hex(c.pixel(x, y)), hex(PANEL)) << x << "," << y;
}

TEST_F(Ventana, FueraDeUnRepositorioLaBarraDeError) {
  Programa p = Programa::lanzar(repo.fuera(), {}, repo.fuera() / "home");
  ASSERT_TRUE(p.esperar_linea("primer-present")) << p.errores();
  dibujada(p);
  EXPECT_EQ(p.titulo(), "kerlo — el veredicto del cono");
  comprobar_barra_de_error(p.capturar());
  cerrar(p);
}

TEST_F(Ventana, RevisionDesconocidaLaBarraDeError) {
  Programa p = abrir({"no-existe"});
  comprobar_barra_de_error(p.capturar());
  cerrar(p);
}

// The canvas and the panel (the bar shows the elapsed milliseconds).
std::vector<uint32_t> bajo_la_barra(const Captura& c) {
  return std::vector<uint32_t>(c.pixeles.begin() + 58 * c.ancho, c.pixeles.begin() + 800 * c.ancho);
}

TEST_F(Ventana, LaRevisionEsElPrimerArgumento) {
  auto vista = [&](const std::vector<std::string>& args) {
    Programa p = abrir(args);
    auto r = bajo_la_barra(p.capturar());
    cerrar(p);
    return r;
  };
  const auto head = vista({"HEAD"});
  const auto primero = vista({commits.first});
  EXPECT_NE(head, primero);  // the revisions draw different graphs
  EXPECT_EQ(vista({}), head);
  EXPECT_EQ(vista({commits.first, "HEAD"}), primero);
}

TEST_F(Ventana, SinDisplaySaleConTres) {
  Programa p = Programa::lanzar(repo.fuera(), {}, repo.fuera() / "home",
                                {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"});
  EXPECT_EQ(p.esperar_salida(), 3) << p.errores();
  EXPECT_NE(p.errores().find("tessuri-ui · no pude crear el event loop ("), std::string::npos) << p.errores();
}

TEST_F(Ventana, SinDisplaySaleConTresSinEsperarAlAnalisis) {
  // The analysis starts beside the window; git holds it for a minute.
  GitRetenido git(repo.fuera());
  Programa p = Programa::lanzar(repo.raiz(), {}, repo.fuera() / "home",
                                {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11", git.path()});
  // The exit comes while every git call is still held: the limit is far
  // below the hold, and none has been let go.
  EXPECT_EQ(p.esperar_salida(20s), 3) << p.errores();
  EXPECT_EQ(git.soltadas(), 0u);
  EXPECT_NE(p.errores().find("tessuri-ui · no pude crear el event loop ("), std::string::npos) << p.errores();
}

TEST_F(Ventana, SinBusDeSesionNoIntentaArrancarUno) {
  // Where a desktop has no session bus, libdbus's autolaunch would start one
  // through a dbus-launch looked for on PATH: one of the test's own, which
  // leaves a mark.
  const std::filesystem::path bin = repo.fuera() / "bin-dbus";
  const std::filesystem::path marca = repo.fuera() / "dbus-launch-llamado";
  std::filesystem::create_directories(bin);
  {
    std::ofstream f(bin / "dbus-launch");
    f << "#!/bin/sh\necho \"$@\" >> '" << marca.string() << "'\nexit 1\n";
  }
  std::filesystem::permissions(bin / "dbus-launch", std::filesystem::perms::owner_all);
  Programa p = Programa::lanzar(
      repo.raiz(), {}, repo.fuera() / "home",
      {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "PATH=" + bin.string() + ":" + std::getenv("PATH")});
  ASSERT_TRUE(p.esperar_linea("primer-present", 120s)) << p.errores();
  dibujada(p);
  cerrar(p);
  EXPECT_FALSE(std::filesystem::exists(marca)) << "dbus-launch corrió";
}

// The shared libraries an ELF file names, as readelf lists them.
std::string bibliotecas(const std::filesystem::path& archivo) {
  auto r = kerlo_f0::proceso::ejecutar({"readelf", "-d", archivo.string()}, {});
  if (!r || !r->estado.exito()) {
    ADD_FAILURE() << "readelf -d " << archivo.string() << ": " << (r ? "falló" : r.error());
    return {};
  }
  return std::string(r->salida.begin(), r->salida.end());
}

TEST(Arranque, ElProgramaNoEsperaALasBibliotecasDeLaVentanaParaAnalizar) {
  // The program's own file names the engine's few libraries; the window's
  // stack comes with the module it loads once the analysis runs.
  const std::filesystem::path dir = pruebas::raiz_build() / "kerlo/kerlo-app-tessuri";
  const std::string programa = bibliotecas(dir / "kerlo");
  const std::string ventana = bibliotecas(dir / MODULO_VENTANA);
  ASSERT_NE(programa.find("libstdc++"), std::string::npos) << programa;
  for (const char* b : {"libSDL2", "libcairo", "libharfbuzz", "libatk", "libX11"}) {
    EXPECT_EQ(programa.find(b), std::string::npos) << b;
    EXPECT_NE(ventana.find(b), std::string::npos) << b;
  }
}

TEST_F(Ventana, ScriptsRunAbreElVisor) {
  // The tests' own build directory, where the program is already built.
  Programa p = Programa::lanzar(repo.raiz(), {}, repo.fuera() / "home",
                                {"KERLO_BUILD_DIR=" + pruebas::raiz_build().string()},
                                pruebas::raiz_fuente() / "scripts" / "run");
  ASSERT_TRUE(p.esperar_linea("primer-present", 120s)) << p.errores();
  dibujada(p);
  EXPECT_EQ(p.titulo(), "kerlo — el veredicto del cono");
  EXPECT_EQ(hex(p.capturar().pixel(1270, 10)), hex(BARRA));
  cerrar(p);
}

}  // namespace
}  // namespace kerlo_app_tessuri
