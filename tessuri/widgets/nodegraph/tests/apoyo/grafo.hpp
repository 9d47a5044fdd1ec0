#pragma once
// A graph for the canvas tests whose callbacks answer with texts naming
// what was asked ("pan 10 0", "select 3", …) and count how often each was
// asked, and a pointer walk over the mounted frame that does what the
// runtime does with a press, moves and a release (hit test for a click
// target; a drag handler gets every move and the end call, a drop target
// the payload first; a plain click goes out at the release unless the
// pointer strayed more than 6 px).
//
//   Grafo g;
//   g.nodos.push_back(nodo(1, "main", 10, 20));
//   auto f = g.fotograma();                      // mounted in 1280 × 800
//   auto msgs = gesto(*f, {40, 60}, {{10, 0}, {5, 0}});
#include <fmt/format.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apoyo/lienzo.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_widget_nodegraph/nodegraph.hpp"

namespace tessuri_widget_nodegraph::prueba {

using Msg = std::string;

inline NodeSpec nodo(uint32_t id, std::string titulo, float x, float y, size_t entradas = 0, size_t salidas = 0) {
  NodeSpec n;
  n.id = id;
  n.titulo = std::move(titulo);
  n.x = x;
  n.y = y;
  for (size_t i = 0; i < entradas; ++i) n.entradas.push_back(fmt::format("in{}", i));
  for (size_t i = 0; i < salidas; ++i) n.salidas.push_back(fmt::format("out{}", i));
  return n;
}

struct Grafo {
  std::vector<NodeSpec> nodos;
  std::vector<Edge> aristas;
  std::vector<Wire> cables;
  NodegraphSpec<Msg> descripcion;
  NodegraphExtras<Msg> extras;
  // Calls per callback name and node id.
  std::shared_ptr<std::map<std::string, std::map<uint32_t, int>>> llamadas =
      std::make_shared<std::map<std::string, std::map<uint32_t, int>>>();

  Grafo() {
    auto c = llamadas;
    descripcion.on_background_click = "background";
    descripcion.on_move = compartir<std::optional<Msg>(uint32_t, DragPhase, float, float)>(
        [](uint32_t id, DragPhase f, float dx, float dy) {
          return Msg(fmt::format("move {} {} {} {}", id, int(f), dx, dy));
        });
    descripcion.on_connect = compartir<std::optional<Msg>(uint32_t, uint16_t, uint32_t, uint16_t)>(
        [](uint32_t a, uint16_t p, uint32_t b, uint16_t q) { return Msg(fmt::format("connect {} {} {} {}", a, p, b, q)); });
    descripcion.on_select = compartir<std::optional<Msg>(uint32_t)>([c](uint32_t id) {
      ++(*c)["select"][id];
      return Msg(fmt::format("select {}", id));
    });
    descripcion.on_secondary = compartir<std::optional<Msg>(uint32_t)>([c](uint32_t id) {
      ++(*c)["secondary"][id];
      return Msg(fmt::format("menu {}", id));
    });
    descripcion.tint = [c](uint32_t id) -> std::optional<NodeTint> {
      ++(*c)["tint"][id];
      return std::nullopt;
    };
    descripcion.selected = [c](uint32_t id) {
      ++(*c)["selected"][id];
      return false;
    };
    // Pans only while moving, as the viewer does.
    descripcion.on_pan = compartir<std::optional<Msg>(DragPhase, float, float)>(
        [](DragPhase f, float dx, float dy) -> std::optional<Msg> {
          if (f == DragPhase::End) return std::nullopt;
          return fmt::format("pan {} {}", dx, dy);
        });
    descripcion.on_zoom = compartir<std::optional<Msg>(float)>([](float d) { return Msg(fmt::format("zoom {}", d)); });
  }

  AnyView vista() {
    descripcion.nodes = nodos;
    descripcion.edges = aristas;
    descripcion.wires = cables;
    return nodegraph_view_spec_ext(descripcion, extras).into_any();
  }
  // The canvas as the whole 1280 × 800 screen: node 0 is the root, node 1
  // the canvas, node 2 the wires layer.
  std::unique_ptr<Fotograma> fotograma() {
    AnyView raiz;
    raiz.style.size = {tessuri_layout::motor::length(1280), tessuri_layout::motor::length(800)};
    raiz.children.push_back(vista());
    return Fotograma::de(std::move(raiz), 1280, 800);
  }
};

inline std::vector<Msg> mensajes(std::vector<std::optional<AnyMsg>> ms) {
  std::vector<Msg> v;
  for (auto& m : ms)
    if (m) v.push_back(std::move(*m).unbox<Msg>());
  return v;
}

struct Punto {
  float x = 0, y = 0;
};

// Press at `p`, move by each delta in turn, release.
inline std::vector<Msg> gesto(const Fotograma& f, Punto p, std::vector<Punto> movimientos) {
  namespace hit = tessuri_compositor::render::hit;
  std::vector<std::optional<AnyMsg>> fuera;
  auto i = hit::hit_test_click(f.m.nodes, f.capa, p.x, p.y);
  if (!i) return {};
  const MountedNode& n = f.m.nodes[*i];
  Punto q = p;
  for (Punto d : movimientos) {
    q = {q.x + d.x, q.y + d.y};
    if (n.raros().draggable) fuera.push_back((*n.raros().draggable)(DragPhase::Move, d.x, d.y));
  }
  if (n.raros().draggable) {
    if (n.raros().drag_payload) {
      auto j = hit::hit_test_drop(f.m.nodes, f.capa, q.x, q.y);
      if (j && f.m.nodes[*j].raros().on_drop)
        fuera.push_back((*f.m.nodes[*j].raros().on_drop)(*n.raros().drag_payload));
    }
    fuera.push_back((*n.raros().draggable)(DragPhase::End, 0, 0));
  } else if (n.on_click && std::hypot(q.x - p.x, q.y - p.y) <= 6) {
    fuera.push_back(*n.on_click);
  }
  return mensajes(std::move(fuera));
}

inline std::vector<Msg> rueda(const Fotograma& f, Punto p, float dx, float dy) {
  namespace hit = tessuri_compositor::render::hit;
  auto cadena = hit::hit_test_scroll_chain(f.m.nodes, f.capa, p.x, p.y);
  std::vector<Msg> v;
  for (auto& m : hit::consume_scroll_chain(f.m.nodes, cadena, dx, dy)) v.push_back(std::move(m).unbox<Msg>());
  return v;
}

}  // namespace tessuri_widget_nodegraph::prueba
