#pragma once
// A Runtime of any test application over the scripted source, and the key
// and list helpers of the input tests.
//
//   ArnesDe<AppTeclas> a;
//   a.ventana(10ms, pulsar(ev::TeclaLogica::named("ArrowRight")));   // window 1
//   a.en(20ms, [](Runtime<AppTeclas>& rt, Shell& s) { ... });
//   a.correr();
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_ui/eventloop/falsa.hpp"
#include "tessuri_ui/runtime.hpp"

namespace tessuri_ui::pruebas {

using namespace std::chrono_literals;

template <App A>
struct ArnesDe {
  using Msg = typename A::Msg;
  eventloop::FuenteGuionada f;
  std::shared_ptr<eventloop::Cola<UserEvent<Msg>>> cola;
  std::unique_ptr<Runtime<A>> rt;

  ArnesDe() {
    cola = std::make_shared<eventloop::Cola<UserEvent<Msg>>>([this] { f.despertar(); });
    rt = std::make_unique<Runtime<A>>(Handle<Msg>::proxy(cola));
  }
  ~ArnesDe() {
    rt.reset();
    cola->cerrar();
  }
  bool correr() { return eventloop::correr_bucle(f, *rt).has_value(); }
  void en(eventloop::Reloj::duration desde, std::function<void(Runtime<A>&, eventloop::Shell&)> fn) {
    f.en(desde, eventloop::EvAccion{[fn = std::move(fn)](eventloop::Manejador& m, eventloop::Shell& s) {
           fn(static_cast<Runtime<A>&>(m), s);
         }});
  }
  void ventana(eventloop::Reloj::duration desde, eventloop::EventoVentana e) {
    f.en(desde, eventloop::EvVentana{1, std::move(e)});
  }
};

inline eventloop::ev::KeyboardInput pulsar(eventloop::ev::TeclaLogica t, std::optional<std::string> texto = {},
                                           bool repeticion = false) {
  eventloop::ev::KeyboardInput e;
  e.logical = std::move(t);
  e.text = std::move(texto);
  e.pressed = true;
  e.repeat = repeticion;
  return e;
}
inline eventloop::ev::KeyboardInput soltar(eventloop::ev::TeclaLogica t) {
  eventloop::ev::KeyboardInput e;
  e.logical = std::move(t);
  return e;
}
inline eventloop::ev::TeclaLogica letra(std::string t) { return eventloop::ev::TeclaLogica::character(std::move(t)); }
inline eventloop::ev::TeclaLogica nombrada(std::string n) { return eventloop::ev::TeclaLogica::named(std::move(n)); }

// A mounted list written node by node with its rectangles.
struct ListaMontada {
  tessuri_compositor::render::montaje::Mounted m;
  tessuri_layout::ComputedLayout layout;
  std::vector<size_t> abiertos;

  size_t abrir(std::optional<tessuri_layout::Rect> r) {
    tessuri_compositor::render::montaje::MountedNode n;
    n.layout_node = 1 + m.nodes.size();
    if (r) layout.insertar(n.layout_node, *r);
    m.nodes.push_back(std::move(n));
    abiertos.push_back(m.nodes.size() - 1);
    return m.nodes.size() - 1;
  }
  void cerrar() {
    m.nodes[abiertos.back()].subtree_end = m.nodes.size();
    abiertos.pop_back();
  }
  tessuri_compositor::render::montaje::MountedNode& hoja(std::optional<tessuri_layout::Rect> r) {
    size_t i = abrir(r);
    cerrar();
    return m.nodes[i];
  }
  tessuri_compositor::render::montaje::MountedNode& n(size_t i) { return m.nodes[i]; }
  RenderCache cache() const { return RenderCache{std::nullopt, std::nullopt, copia(), layout}; }

 private:
  tessuri_compositor::render::montaje::Mounted copia() const {
    tessuri_compositor::render::montaje::Mounted c;
    c.nodes = m.nodes;
    c.root = m.root;
    return c;
  }
};

}  // namespace tessuri_ui::pruebas
