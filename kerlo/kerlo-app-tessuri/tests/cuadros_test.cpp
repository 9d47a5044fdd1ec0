// The viewer's frames through the real runtime over the scripted source: the
// scene a frame paints with culling on (the compositor's and the canvas's),
// rasterised in bands, gives the same pixels as the same frame painted whole
// and rasterised on one thread, on the benchmark's graphs at several views
// and during a node drag; a node
// brought in by a pan takes its click, and one dragged out of the canvas
// and back is drawn where it lands.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "apoyo/arnes_de.hpp"
#include "apoyo/montada.hpp"
#include "apoyo/veredicto_sintetico.hpp"
#include "kerlo_app_tessuri/panel.hpp"
#include "kerlo_app_tessuri/pantalla.hpp"
#include "kerlo_app_tessuri/visor.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_raster/imagen.hpp"
#include "a11y.hpp"
#include "tessuri_ui/run.hpp"
#include "tessuri_ui/geometria.hpp"
#include "tessuri_hal/gpu/superficie_guionada.hpp"
#include "tessuri_raster/renderer.hpp"
#include "estado_ventana.hpp"

namespace kerlo_app_tessuri {
namespace {

using namespace std::chrono_literals;
using tessuri_ui::eventloop::EventLoop;
namespace ev = tessuri_ui::eventloop::ev;
namespace rango = tessuri_compositor::render::rango;

// The viewer on a synthetic verdict.
struct Visor {
  using Model = kerlo_app_tessuri::Model;
  using Msg = kerlo_app_tessuri::Msg;
  static inline bool grande = false;
  // The small graph's findings; from 65 on the panel builds only the lines
  // it shows. Every seventh of them long enough for two rows.
  static inline int hallazgos = 40;
  static std::string titulo() { return std::string(TITULO); }
  static Model init(tessuri_ui::Handle<Msg>& h) {
    Model m = modelo_de_analisis(grande ? pruebas::veredicto_2450() : pruebas::veredicto_200(hallazgos),
                                 h.tamano_superficie());
    if (hallazgos > int(LINEAS_ENTERAS))
      for (size_t i = 3; i < m.grafo.hallazgos.size(); i += 7)
        m.grafo.hallazgos[i] += " — y un texto que sigue lo bastante para que la línea ocupe dos renglones";
    return m;
  }
  static Model update(Model m, Msg msg, tessuri_ui::Handle<Msg>& h) {
    return actualizar(std::move(m), std::move(msg), h.tamano_superficie());
  }
  static tessuri_compositor::View<Msg> view(const Model& m) { return pantalla(m); }
};
using Runtime = tessuri_ui::Runtime<Visor>;
using Arnes = tessuri_ui::pruebas::ArnesDe<Visor>;

// A full frame now, culled or painted whole, its scene rasterised on the CPU
// in `bandas` bands.
tessuri_raster::ImagenCpu cuadro(Runtime& rt, EventLoop& bucle, bool culling, uint32_t bandas) {
  auto& st = *rt.state;
  auto& estado = ventana_de(st);
  rango::set_culling(culling);
  estado.invalidar_render();
  estado.redibujar_completo();
  tessuri_ui::eventloop::redraw::handle_redraw(st, rt.handle, bucle);
  rango::set_culling(true);
  auto im = tessuri_raster::rasterizar(*estado.scene, estado.surface->width(), estado.surface->height(), {0, 0, 0, 1},
                                       bandas);
  EXPECT_TRUE(im.has_value());
  return im.value_or(tessuri_raster::ImagenCpu{});
}

size_t distintos(const tessuri_raster::ImagenCpu& a, const tessuri_raster::ImagenCpu& b) {
  if (a.words.size() != b.words.size() || a.words.empty()) return SIZE_MAX;
  size_t n = 0;
  for (size_t i = 0; i < a.words.size(); ++i) n += a.words[i] != b.words[i];
  return n;
}

// The node boxes the last frame mounted, by title: all of them, or only
// those built in full (painted; the others are accessible boxes alone).
std::set<std::string> montados(const Runtime& rt, bool solo_dibujados = true) {
  std::set<std::string> r;
  const auto& st = *rt.state;
  const auto& estado = ventana_de(st);
  if (!estado.render_cache) return r;
  for (const auto& n : estado.render_cache->mounted.nodes)
    if (n.semantics && n.semantics->label && n.semantics->role == 16 && (n.fill || !solo_dibujados))
      r.insert(*n.semantics->label);
  return r;
}

// Where node `id`'s header centre lies in the window, and its box.
struct EnPantalla {
  float x, y;  // the header's centre
  float x0, y0, ancho, alto;
};
EnPantalla en_pantalla(const Model& m, uint32_t id) {
  const NodoVista& n = *nodo_por_id(m.grafo, id);
  const auto [gx, gy] = posicion_efectiva(m, n);
  const auto me = metricas();
  const float z = m.vista.zoom;
  const float x0 = m.vista.pan.x + z * gx, y0 = ALTO_BARRA + m.vista.pan.y + z * gy;
  return {x0 + z * me.node_width / 2, y0 + z * me.header_height / 2, x0, y0, z * me.node_width,
          z * me.node_height(0, 0)};
}

// The node whose header lies nearest the canvas's centre.
uint32_t nodo_central(const Runtime& rt) {
  const Model& m = *rt.state->model;
  const auto& estado = ventana_de(rt.state);
  const auto [w, h] = lienzo(std::pair{estado.surface->width(), estado.surface->height()}, false);
  uint32_t mejor = 0;
  float d = 1e30f;
  for (const NodoVista& n : m.grafo.nodos) {
    const EnPantalla p = en_pantalla(m, n.id);
    const float e = std::hypot(p.x - w / 2, p.y - ALTO_BARRA - h / 2);
    if (e < d) d = e, mejor = n.id;
  }
  return mejor;
}

// The title the widget gives node `id`.
std::string titulo(const Model& m, uint32_t id) {
  for (const auto& s : m.grafo.nodos_a_specs(m.posiciones))
    if (s.id == id) return s.titulo;
  return {};
}

// The accessibility tree the runtime gives the screen reader after the
// last frame.
tessuri_ui::eventloop::ActualizacionArbol arbol_accesible(const Runtime& rt) {
  const auto& c = *ventana_de(rt.state).render_cache;
  return tessuri_ui::a11y::build_tree(c.mounted.nodes, c.layout, std::nullopt, std::string(TITULO),
                                      tessuri_ui::a11y::ID_ARBOL);
}

TEST(Cuadros, LaListaDeMilHallazgosSeVeYSeLeeComoLaListaEntera) {
  Visor::grande = false;
  Visor::hallazgos = 1000;
  Arnes a;
  struct Medida {
    float y;
    size_t diferencias = SIZE_MAX, tinta = 0, nodos_distintos = SIZE_MAX, nombres = 0;
  };
  std::vector<Medida> medidas;
  std::vector<std::string> lineas;
  a.en(10ms, [&](Runtime& rt, EventLoop& bucle) {
    tessuri_ui::eventloop::redraw::handle_redraw(*rt.state, rt.handle, bucle);
    const auto g = tessuri_ui::geometria::geometria();
    const auto lista = g->rect(CLAVE_LISTA), contenido = g->rect(CLAVE_CONTENIDO);
    ASSERT_TRUE(lista && contenido);
    const float maximo = std::ceil(contenido->height - lista->height);
    for (size_t k = 0; k < cuantas_lineas(rt.state->model->grafo); ++k)
      lineas.push_back(texto_de_una_linea(linea_del_panel(rt.state->model->grafo, k).texto));
    for (float y : {0.0f, 40.0f, std::round(maximo / 2), std::round(maximo / 2) + 13, maximo}) {
      Medida md{y};
      rt.dispatch_model(bucle, Msg{Msg::DesplazarPanel{y}});
      const auto recortado = cuadro(rt, bucle, true, 8);
      const auto u = arbol_accesible(rt);
      tessuri_raster::ImagenCpu entero;
      tessuri_ui::eventloop::ActualizacionArbol v;
      {
        pruebas::ListaEntera e;
        entero = cuadro(rt, bucle, true, 8);
        v = arbol_accesible(rt);
      }
      md.diferencias = distintos(entero, recortado);
      const Color fondo = paleta_dark().bg_panel_alt;
      const uint32_t panel = 0xff000000u | uint32_t(std::lround(fondo.r * 255)) << 16 |
                             uint32_t(std::lround(fondo.g * 255)) << 8 | uint32_t(std::lround(fondo.b * 255));
      for (uint32_t yy = uint32_t(lista->y); yy < uint32_t(lista->y + lista->height); ++yy)
        for (uint32_t x = uint32_t(lista->x); x < uint32_t(lista->x + lista->width); ++x)
          md.tinta += recortado.pixel(x, yy) != panel;
      // The same tree, node for node: every line keeps its node, its name
      // and its bounds.
      md.nodos_distintos = u.nodos.size() == v.nodos.size() ? 0 : SIZE_MAX;
      if (md.nodos_distintos == 0)
        for (size_t i = 0; i < u.nodos.size(); ++i) md.nodos_distintos += u.nodos[i] != v.nodos[i];
      // Each line's name, once and in order.
      size_t k = 0;
      for (const auto& [id, nodo] : u.nodos)
        if (k < lineas.size() && nodo.etiqueta == lineas[k] && nodo.hijos.empty()) ++k;
      md.nombres = k;
      medidas.push_back(md);
    }
  });
  ASSERT_TRUE(a.correr());
  Visor::hallazgos = 40;
  ASSERT_EQ(medidas.size(), 5u);
  ASSERT_EQ(lineas.size(), 1000u);
  for (const Medida& md : medidas) {
    SCOPED_TRACE(md.y);
    EXPECT_EQ(md.diferencias, 0u);
    EXPECT_GT(md.tinta, 5000u) << "the lines drew";
    EXPECT_EQ(md.nodos_distintos, 0u);
    EXPECT_EQ(md.nombres, 1000u);
  }
}

TEST(Cuadros, ElCuadroRecortadoEsElCuadroEntero) {
  using Preparar = std::function<void(Runtime&, EventLoop&)>;
  auto mensaje = [](Msg msg) { return [msg](Runtime& rt, EventLoop& bucle) { rt.dispatch_model(bucle, msg); }; };
  // Node `id`'s box centred on the canvas at zoom 4.
  auto en_un_nodo = [](uint32_t id) {
    return [id](Runtime& rt, EventLoop& bucle) {
      rt.dispatch_model(bucle, Msg{Msg::Zoom{-40}});
      const Model& m = *rt.state->model;
      const EnPantalla p = en_pantalla(m, id);
      const auto& estado = ventana_de(rt.state);
      const auto [w, h] = lienzo(estado.surface->width() ? std::optional{std::pair{estado.surface->width(),
                                                                                   estado.surface->height()}}
                                                             : std::nullopt,
                                 false);
      rt.dispatch_model(bucle, Msg{Msg::Pan{w / 2 - (p.x0 + p.ancho / 2), ALTO_BARRA + h / 2 - (p.y0 + p.alto / 2)}});
    };
  };
  struct Caso {
    const char* que;
    bool grande;
    Preparar preparar;
    bool arrastrar = false;  // a header drag of a node on the canvas, held
  };
  const std::vector<Caso> casos{
      {"el grafo de 200 nodos encuadrado", false, [](Runtime&, EventLoop&) {}},
      {"el grafo de 2450 nodos encuadrado", true, [](Runtime&, EventLoop&) {}},
      {"el grafo de 200 nodos con el zoom mínimo", false, mensaje(Msg{Msg::Zoom{40}})},
      {"el grafo de 2450 nodos con el zoom en un nodo", true, en_un_nodo(5)},
      {"el grafo de 200 nodos con el zoom en un nodo", false, en_un_nodo(12)},
      {"medio grafo de 2450 nodos fuera del lienzo", true, mensaje(Msg{Msg::Pan{460, 200}})},
      {"pan y zoom fraccionarios", true,
       [](Runtime& rt, EventLoop& bucle) {
         rt.dispatch_model(bucle, Msg{Msg::Zoom{-7.3f}});
         rt.dispatch_model(bucle, Msg{Msg::Pan{-123.37f, 311.61f}});
       }},
      {"durante el arrastre de un nodo", false, mensaje(Msg{Msg::Zoom{-10}}), true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Visor::grande = c.grande;
    Arnes a;
    size_t diferencias = SIZE_MAX, pixeles_vistos = 0;
    bool arrastrando = false;
    // The source keeps the order steps were scripted in: each step
    // scripts the ones after it.
    auto medir = [&](Runtime& rt, EventLoop& bucle) {
      arrastrando = ventana_de(rt.state).drag.has_value();
      // Painted whole on one thread against culled and in the renderer's
      // eight bands, each band leaving out what cannot reach it.
      const auto entero = cuadro(rt, bucle, false, 1);
      const auto recortado = cuadro(rt, bucle, true, 8);
      diferencias = distintos(entero, recortado);
      for (uint32_t w : recortado.words) pixeles_vistos += w != 0xff000000u;
      if (c.arrastrar) a.ventana(70ms, ev::MouseInput{0, false, ev::Boton::Left});
    };
    a.en(10ms, [&](Runtime& rt, EventLoop& bucle) {
      c.preparar(rt, bucle);
      if (c.arrastrar) {
        const EnPantalla p = en_pantalla(*rt.state->model, nodo_central(rt));
        a.ventana(30ms, ev::CursorMoved{0, p.x, p.y});
        a.ventana(31ms, ev::MouseInput{0, true, ev::Boton::Left});
        a.ventana(40ms, ev::CursorMoved{0, p.x + 20, p.y + 5});
        a.ventana(50ms, ev::CursorMoved{0, p.x + 90, p.y + 40});
      }
      a.en(60ms, medir);
    });
    ASSERT_TRUE(a.correr());
    EXPECT_EQ(diferencias, 0u);
    EXPECT_GT(pixeles_vistos, 10000u);  // something was drawn
    EXPECT_EQ(arrastrando, c.arrastrar);
  }
}

// Frames after a pan, their scenes rasterised in the renderer's eight bands
// by a replay kept from frame to frame (so the wires' curves flattened at
// the frames before serve them) and by a new replay that keeps none: the
// same bytes, by whole pixels and by fractions of one, with many wires drawn
// from kept curves.
TEST(Cuadros, LasCurvasGuardadasDanLosPixelesDeLasAplanadasDeNuevo) {
  struct Caso {
    const char* que;
    bool grande;
    float zoom;       // a wheel step first
    float dx, dy;     // the pan
    size_t reusadas;  // at least so many wires (over the bands) drawn from kept curves
  };
  const std::vector<Caso> casos{
      {"el grafo de 2450 nodos, pan de píxeles enteros", true, 0, 37, -12, 15000},
      {"el grafo de 2450 nodos acercado, pan de píxeles enteros", true, -7.3f, -120, 45, 3000},
      {"el grafo de 2450 nodos, pan fraccionario", true, 0, 3.37f, -5.61f, 15000},
      {"el grafo de 200 nodos, pan de píxeles enteros", false, -3, 3, 3, 1000},
      {"el grafo de 200 nodos, pan fraccionario", false, -3, -0.5f, 0.25f, 1000},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Visor::grande = c.grande;
    Arnes a;
    size_t diferencias = SIZE_MAX, pixeles_vistos = 0;
    uint64_t reusadas = 0;
    a.en(10ms, [&](Runtime& rt, EventLoop& bucle) {
      auto& st = *rt.state;
      auto& estado = ventana_de(st);
      if (c.zoom != 0) rt.dispatch_model(bucle, Msg{Msg::Zoom{c.zoom}});
      tessuri_raster::Rasterizador guardado;
      auto frame = [&] {
        estado.invalidar_render();
        estado.redibujar_completo();
        tessuri_ui::eventloop::redraw::handle_redraw(st, rt.handle, bucle);
        return guardado.rasterizar(*estado.scene, estado.surface->width(), estado.surface->height(), {0, 0, 0, 1}, 8);
      };
      // Two frames at the first view: the first meets the wires' shapes,
      // the second keeps their curves.
      frame();
      frame();
      rt.dispatch_model(bucle, Msg{Msg::Pan{c.dx, c.dy}});
      const auto con = frame();
      reusadas = guardado.curvas_reusadas();
      tessuri_raster::usar_curvas_guardadas(false);
      const auto sin =
          tessuri_raster::rasterizar(*estado.scene, estado.surface->width(), estado.surface->height(), {0, 0, 0, 1}, 8);
      tessuri_raster::usar_curvas_guardadas(true);
      ASSERT_TRUE(con.has_value() && sin.has_value());
      diferencias = distintos(*con, *sin);
      for (uint32_t w : con->words) pixeles_vistos += w != 0xff000000u;
    });
    ASSERT_TRUE(a.correr());
    EXPECT_EQ(diferencias, 0u);
    EXPECT_GT(pixeles_vistos, 10000u);
    EXPECT_GE(reusadas, c.reusadas);
  }
}

// Below the canvas at the fitted view: node `id`, not described there.
uint32_t nodo_bajo_el_lienzo(const Runtime& rt) {
  const Model& m = *rt.state->model;
  const auto& estado = ventana_de(rt.state);
  const auto [w, h] = lienzo(std::pair{estado.surface->width(), estado.surface->height()}, false);
  for (const NodoVista& n : m.grafo.nodos) {
    const EnPantalla p = en_pantalla(m, n.id);
    if (p.x > 100 && p.x < w - 100 && p.y0 > ALTO_BARRA + h + 300) return n.id;
  }
  ADD_FAILURE() << "ningún nodo bajo el lienzo";
  return 0;
}

TEST(Cuadros, UnClicTrasElPanSeleccionaElNodoQueEstabaFuera) {
  Visor::grande = true;
  Arnes a;
  uint32_t id = 0;
  std::string nombre;
  bool descrito_antes = true, descrito_despues = false, nombrado_antes = false;
  a.en(10ms, [&](Runtime& rt, EventLoop& bucle) {
    tessuri_ui::eventloop::redraw::handle_redraw(*rt.state, rt.handle, bucle);
    id = nodo_bajo_el_lienzo(rt);
    nombre = titulo(*rt.state->model, id);
    descrito_antes = montados(rt).count(nombre) > 0;
    nombrado_antes = montados(rt, false).count(nombre) > 0;
    // The pan a canvas drag sends, bringing the node to the canvas's middle.
    const EnPantalla p = en_pantalla(*rt.state->model, id);
    rt.dispatch_model(bucle, Msg{Msg::Pan{0, 400 - p.y}});
    const EnPantalla q = en_pantalla(*rt.state->model, id);
    a.ventana(20ms, ev::CursorMoved{0, q.x, q.y + 8});
    a.ventana(21ms, ev::MouseInput{0, true, ev::Boton::Left});
    a.ventana(50ms, ev::MouseInput{0, false, ev::Boton::Left});
    a.en(60ms, [&](Runtime& rt, EventLoop& bucle) {
      tessuri_ui::eventloop::redraw::handle_redraw(*rt.state, rt.handle, bucle);
      descrito_despues = montados(rt).count(nombre) > 0;
    });
  });
  ASSERT_TRUE(a.correr());
  EXPECT_FALSE(descrito_antes);
  EXPECT_TRUE(nombrado_antes);
  EXPECT_TRUE(descrito_despues);
  ASSERT_TRUE(a.rt->state && a.rt->state->model);
  EXPECT_EQ(a.rt->state->model->seleccion, std::optional<uint32_t>(id));
}

TEST(Cuadros, UnNodoArrastradoFueraDelLienzoYDeVueltaSeDibujaDondeQueda) {
  Visor::grande = false;
  Arnes a;
  uint32_t id = 0;
  std::string nombre;
  bool descrito_fuera = true, descrito_dentro = false;
  size_t diferencias = SIZE_MAX;
  uint32_t pixel = 0, esperado = 1;
  EnPantalla fin{};
  a.en(10ms, [&](Runtime& rt, EventLoop& bucle) {
    rt.dispatch_model(bucle, Msg{Msg::Zoom{-10}});
    tessuri_ui::eventloop::redraw::handle_redraw(*rt.state, rt.handle, bucle);
    id = nodo_central(rt);
    nombre = titulo(*rt.state->model, id);
    const EnPantalla p = en_pantalla(*rt.state->model, id);
    // Out past the canvas's left edge and its margin, then back in.
    a.ventana(20ms, ev::CursorMoved{0, p.x, p.y});
    a.ventana(21ms, ev::MouseInput{0, true, ev::Boton::Left});
    a.ventana(30ms, ev::CursorMoved{0, p.x - 20, p.y});
    a.ventana(40ms, ev::CursorMoved{0, p.x - 1500, p.y});
    a.ventana(50ms, ev::CursorMoved{0, p.x - 1490, p.y});
    a.en(55ms, [&](Runtime& rt, EventLoop& bucle) {
      tessuri_ui::eventloop::redraw::handle_redraw(*rt.state, rt.handle, bucle);
      descrito_fuera = montados(rt).count(nombre) > 0;
      const EnPantalla q = en_pantalla(*rt.state->model, id);
      a.ventana(60ms, ev::CursorMoved{0, q.x + 1000, q.y + 10});
      a.ventana(70ms, ev::CursorMoved{0, q.x + 1500, q.y + 30});
      a.ventana(80ms, ev::MouseInput{0, false, ev::Boton::Left});
      a.en(90ms, [&](Runtime& rt, EventLoop& bucle) {
        fin = en_pantalla(*rt.state->model, id);
        const auto entero = cuadro(rt, bucle, false, 1);
        const auto recortado = cuadro(rt, bucle, true, 8);
        diferencias = distintos(entero, recortado);
        descrito_dentro = montados(rt).count(nombre) > 0;
        // The body below the header, in the node's own colour.
        pixel = recortado.pixel(uint32_t(fin.x0 + fin.ancho / 2), uint32_t(fin.y0 + fin.alto - 3));
        const Color c = paleta_dark().bg_panel;
        esperado = 0xff000000u | uint32_t(std::lround(c.r * 255)) << 16 | uint32_t(std::lround(c.g * 255)) << 8 |
                   uint32_t(std::lround(c.b * 255));
      });
    });
  });
  ASSERT_TRUE(a.correr());
  EXPECT_FALSE(descrito_fuera);
  EXPECT_TRUE(descrito_dentro);
  EXPECT_EQ(diferencias, 0u);
  EXPECT_EQ(pixel, esperado) << fmt::format("{:08x} en {} {}", pixel, fin.x0, fin.y0);
  // Back on the canvas, 20 px right of where it started.
  EXPECT_GT(fin.x0, 0);
}

// The window as a window shows it: the scripted surface presents only the
// zone a frame drew again over what it showed, as a window that keeps its
// pixels does. After every frame of a sequence (the wheel over the list of
// 1,000 findings, the pointer onto a node of the graph, a selection, pans of
// the graph, whose zone is all it draws, a node dragged, a zoom, then the
// wheel again), every
// pixel the window shows equals the frame's scene rasterised whole. With
// each zone one pixel smaller on every side, some frame shows stale pixels:
// the zones are no larger than the pixels that change.
TEST(Cuadros, LosCuadrosPorZonasMuestranLosPixelesDelCuadroEntero) {
  Visor::grande = false;
  Visor::hallazgos = 1000;
  struct Paso {
    std::string nombre;
    std::function<void(Runtime&, EventLoop&)> hacer;
    bool parcial;  // drawn again in a zone, not whole
  };
  struct Cuadro {
    std::string nombre;
    size_t distintos = SIZE_MAX;
    bool parcial = false, esperado_parcial = false;
  };
  const auto correr = [](uint32_t encoger) {
    tessuri_raster::Renderer::encoger_zonas_para_pruebas(encoger);
    std::vector<Cuadro> cuadros;
    Arnes a;
    a.en(10ms, [&](Runtime& rt, EventLoop& bucle) {
      auto& st = *rt.state;
      auto& estado = ventana_de(st);
      auto superficie = a.bucle.ventanas().at(0)->superficies().back();
      superficie->presentar_por_zonas(true);
      tessuri_ui::eventloop::redraw::handle_redraw(st, rt.handle, bucle);
      const auto lista = tessuri_ui::geometria::geometria()->rect(CLAVE_LISTA);
      ASSERT_TRUE(lista);
      const double lx = lista->x + lista->width / 2, ly = lista->y + lista->height / 2;
      const auto rueda = [lx, ly](float notch) {
        return [=](Runtime& r, EventLoop& bucle) {
          r.al_mover_cursor(bucle, ev::CursorMoved{0, lx, ly});
          r.atender_rueda(bucle, ev::MouseWheel{0, 0, notch, false});
        };
      };
      const uint32_t central = nodo_central(rt);
      const EnPantalla p = en_pantalla(*st.model, central);
      std::vector<Paso> pasos;
      for (int i = 0; i < 5; ++i) pasos.push_back({fmt::format("rueda {}", i), rueda(-1), true});
      // The pointer onto a node changes nothing the window shows: the frame
      // is not drawn again at all.
      pasos.push_back({"el puntero sobre un nodo",
                       [p](Runtime& r, EventLoop& bucle) { r.al_mover_cursor(bucle, ev::CursorMoved{0, p.x, p.y}); }, false});
      pasos.push_back({"seleccionar el nodo",
                       [central](Runtime& r, EventLoop& bucle) { r.dispatch_model(bucle, Msg{Msg::Seleccionar{central}}); },
                       true});
      pasos.push_back(
          {"pan del grafo", [](Runtime& r, EventLoop& bucle) { r.dispatch_model(bucle, Msg{Msg::Pan{37.25f, -21.5f}}); }, true});
      pasos.push_back(
          {"pan grande", [](Runtime& r, EventLoop& bucle) { r.dispatch_model(bucle, Msg{Msg::Pan{-240.5f, 130.25f}}); }, true});
      pasos.push_back({"arrastrar el nodo",
                       [central](Runtime& r, EventLoop& bucle) { r.dispatch_model(bucle, Msg{Msg::MoverNodo{central, 13.5f, -7.25f}}); },
                       true});
      pasos.push_back({"zoom", [](Runtime& r, EventLoop& bucle) { r.dispatch_model(bucle, Msg{Msg::Zoom{1.5f}}); }, true});
      for (int i = 0; i < 3; ++i) pasos.push_back({fmt::format("rueda de vuelta {}", i), rueda(1), true});
      const uint32_t w = estado.surface->width(), h = estado.surface->height();
      for (const Paso& paso : pasos) {
        const size_t zonas = superficie->zonas_presentadas().size();
        paso.hacer(rt, bucle);
        tessuri_ui::eventloop::redraw::handle_redraw(st, rt.handle, bucle);
        Cuadro c{paso.nombre};
        c.esperado_parcial = paso.parcial;
        const auto z = superficie->zonas_presentadas();
        c.parcial = z.size() == zonas + 1 && !z.back().es_entera(w, h);
        const auto entero = tessuri_raster::rasterizar(*estado.scene, w, h, {0, 0, 0, 1}, 1);
        const std::vector<uint8_t> visto = superficie->ultimo_presente();
        if (entero && visto.size() == entero->words.size() * 4) {
          c.distintos = 0;
          for (size_t i = 0; i < entero->words.size(); ++i) {
            uint32_t v;
            std::memcpy(&v, visto.data() + 4 * i, 4);  // BGRA bytes: the native ARGB word
            c.distintos += v != entero->words[i];
          }
        }
        cuadros.push_back(c);
      }
    });
    EXPECT_TRUE(a.correr());
    tessuri_raster::Renderer::encoger_zonas_para_pruebas(0);
    return cuadros;
  };
  const std::vector<Cuadro> exactos = correr(0);
  ASSERT_EQ(exactos.size(), 14u);
  for (const Cuadro& c : exactos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(c.distintos, 0u);
    EXPECT_EQ(c.parcial, c.esperado_parcial) << "drawn again in a zone";
  }
  size_t viejos = 0;
  for (const Cuadro& c : correr(1)) viejos += c.distintos == SIZE_MAX ? 0 : c.distintos;
  EXPECT_GT(viejos, 0u) << "a pixel less on every side leaves stale pixels";
  Visor::hallazgos = 40;
}

}  // namespace
}  // namespace kerlo_app_tessuri
