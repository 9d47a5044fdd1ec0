#pragma once
// Random view trees for differential runs, kept as plain descriptions that
// a seeded generator makes and edits frame after frame, and that build the
// same `View` every time they are asked.
//
//   ArbolAlAzar az(semilla);
//   Nodo raiz = az.raiz();
//   for (frame …) { if (…) az.editar(raiz); View<M> v = construir<M>(raiz); … }
//
// The nodes carry flex styles (fixed, percentage, auto and growing sizes,
// paddings, gaps, wrapping, alignment), fills, texts, relative and absolute
// gradients, repaint boundaries, transforms, clipping containers, sticky
// nodes and memo hosts. A memo host's generation goes up whenever its
// subtree is edited, as an application would do.
//
// Memo hosts are panels placed absolutely in the root at whole pixels, with
// whole-pixel sizes (lengths, or quarters of the root): a memoised subtree
// is laid out in its host's rounded box, so only such a host lays it out
// as it would be in place (up to the rounding of its edges, which starts
// from the host's origin instead of the window's).
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tessuri_compositor/view.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/pincel.hpp"

namespace tessuri_compositor::prueba {

enum class Degradado : uint8_t { Ninguno, Relativo, Absoluto };

struct Nodo {
  tessuri_layout::motor::Estilo estilo;
  std::optional<Color> fill;
  double radio = 0;
  std::optional<std::string> texto;  // shown on leaves only
  float tam_texto = 12;
  Degradado degradado = Degradado::Ninguno;
  float degradado_x = 0;  // where an absolute gradient starts, in window pixels
  std::optional<uint64_t> frontera;
  bool recorta = false;  // clip_children
  std::optional<Sticky> sticky;
  std::optional<Affine> transform;
  std::optional<uint64_t> memo;  // key; the children are the builder's
  uint64_t generacion = 0;
  std::vector<Nodo> hijos;
};

class ArbolAlAzar {
 public:
  explicit ArbolAlAzar(uint64_t semilla) : g_(semilla) {}

  // A 320 × 240 column with three levels of random children and up to two
  // memo panels.
  Nodo raiz() {
    using namespace tessuri_layout::motor;
    Nodo r;
    r.estilo.size = {length(320), length(240)};
    r.estilo.flex_direction = FlexDirection::Column;
    r.fill = Color{1, 1, 1, 1};
    llenar(r, 3);
    for (size_t k = n(3); k > 0; --k) r.hijos.push_back(panel_memo());
    return r;
  }

  // One to three random edits.
  void editar(Nodo& raiz) {
    for (size_t k = 1 + n(3); k > 0; --k) editar_uno(raiz);
  }

 private:
  using Dim = tessuri_layout::motor::Dimension;

  size_t n(size_t k) { return std::uniform_int_distribution<size_t>(0, k - 1)(g_); }

  Color color() { return Color{float(n(5)) / 4, float(n(5)) / 4, float(n(5)) / 4, n(4) ? 1.0f : 0.6f}; }

  // A fixed length with quarters, a percentage in sixteenths, or auto.
  // Both are exact in binary: a value that is exactly half a pixel must
  // not come out a little above or below it depending on the order in
  // which the layout adds it up.
  Dim dimension(size_t hasta) {
    using namespace tessuri_layout::motor;
    switch (n(4)) {
      case 0: return length(float(4 + n(hasta)) + float(n(4)) * 0.25f);
      case 1: return percent(float(1 + n(16)) / 16.0f);
      default: return automatica();
    }
  }

  void estilo_al_azar(tessuri_layout::motor::Estilo& s) {
    using namespace tessuri_layout::motor;
    s.size = {dimension(120), dimension(60)};
    s.flex_direction = n(2) ? FlexDirection::Row : FlexDirection::Column;
    s.flex_grow = n(3) == 0 ? float(1 + n(2)) : 0.0f;
    s.flex_shrink = n(4) == 0 ? 0.0f : 1.0f;
    s.flex_wrap = n(5) == 0 ? FlexWrap::Wrap : FlexWrap::NoWrap;
    const float p = float(n(4)) * 1.5f;
    s.padding = {length(p), length(p), length(p), length(p)};
    s.margin = {length(float(n(3))), length(0), n(6) == 0 ? length(-6.5f) : length(float(n(3))), length(0)};
    s.gap = {length(float(n(3)) * 1.25f), length(float(n(3)))};
    s.align_items.reset();
    s.justify_content.reset();
    if (n(3) == 0) s.align_items = AlignItems(n(6));
    if (n(3) == 0) s.justify_content = AlignContent(n(9));
  }

  Affine transform_al_azar() {
    switch (n(3)) {
      case 0: return Affine::translate(double(n(30)) - 10.5, double(n(20)) - 5);
      case 1: return Affine::scale_non_uniform(0.5 + double(n(4)) * 0.25, 0.75 + double(n(3)) * 0.25);
      default: return Affine::rotate(double(n(7)) * 0.1 - 0.3);
    }
  }

  std::string palabra() {
    static const char* const PALABRAS[] = {"hola", "rama", "árbol de prueba", "x", "cuadro", "Wq", "ñandú azul",
                                           "texto más largo que su caja"};
    return PALABRAS[n(std::size(PALABRAS))];
  }

  Nodo hoja() {
    Nodo d;
    estilo_al_azar(d.estilo);
    if (n(3)) d.fill = color();
    if (n(4) == 0) d.radio = float(n(8));
    if (n(3) == 0) {
      d.texto = palabra();
      d.tam_texto = float(9 + n(8));
    }
    if (n(6) == 0) {
      d.degradado = n(2) ? Degradado::Relativo : Degradado::Absoluto;
      d.degradado_x = float(n(200));
    }
    if (n(5) == 0) d.frontera = claves_++;
    if (n(6) == 0) d.recorta = true;
    if (n(6) == 0) d.sticky = n(2) ? Sticky{.top = float(n(12))} : Sticky{.bottom = 4.0f, .left = float(n(12))};
    if (n(7) == 0) d.transform = transform_al_azar();
    return d;
  }

  void llenar(Nodo& d, int prof) {
    for (size_t k = prof > 0 ? n(4) : 0; k > 0; --k) {
      Nodo h = hoja();
      llenar(h, prof - 1);
      d.hijos.push_back(std::move(h));
    }
  }

  // An absolutely placed memo host with random content.
  Nodo panel_memo() {
    Nodo d = hoja();
    d.memo = claves_++;
    d.estilo.position = tessuri_layout::motor::Position::Absolute;
    d.transform.reset();
    d.sticky.reset();
    medir_panel(d);
    mover_panel(d);
    llenar(d, 2);
    return d;
  }
  void medir_panel(Nodo& d) {
    using namespace tessuri_layout::motor;
    auto lado = [&](float hasta) {
      return n(2) ? length(float(20 + n(size_t(hasta)))) : percent(float(1 + n(3)) * 0.25f);
    };
    d.estilo.size = {lado(140), lado(100)};
  }
  void mover_panel(Nodo& d) {
    d.estilo.inset.left = tessuri_layout::motor::length(float(n(200)));
    d.estilo.inset.top = tessuri_layout::motor::length(float(n(160)));
  }

  // A node chosen uniformly in preorder, with the path from the root to it.
  std::vector<Nodo*> elegir(Nodo& raiz) {
    std::vector<std::vector<Nodo*>> caminos;
    std::vector<std::vector<Nodo*>> pila{{&raiz}};
    while (!pila.empty()) {
      auto c = std::move(pila.back());
      pila.pop_back();
      for (auto& h : c.back()->hijos) {
        auto ch = c;
        ch.push_back(&h);
        pila.push_back(std::move(ch));
      }
      caminos.push_back(std::move(c));
    }
    return caminos[n(caminos.size())];
  }

  void editar_uno(Nodo& raiz) {
    using namespace tessuri_layout::motor;
    auto camino = elegir(raiz);
    Nodo& d = *camino.back();
    const bool es_raiz = camino.size() == 1;
    switch (n(14)) {
      case 0: d.fill = color(); break;
      case 1: d.texto = palabra(); break;
      case 2:
        if (es_raiz) break;
        if (d.memo) medir_panel(d);
        else d.estilo.size.width = dimension(140);
        break;
      case 3:
        if (es_raiz) break;
        if (d.memo) mover_panel(d);
        else d.estilo.margin.left = length(float(n(20)) + 0.5f);
        break;
      case 4: d.hijos.push_back(hoja()); break;
      case 5:
        if (!d.hijos.empty()) d.hijos.erase(d.hijos.begin() + std::ptrdiff_t(n(d.hijos.size())));
        break;
      case 6:
        if (d.frontera) d.frontera.reset();
        else d.frontera = claves_++;
        break;
      case 7:
        d.degradado = Degradado(n(3));
        d.degradado_x = float(n(200));
        break;
      case 8:
        if (es_raiz || d.memo) break;
        if (d.transform) d.transform.reset();
        else d.transform = transform_al_azar();
        break;
      case 9:
        if (d.memo) break;
        if (d.sticky) d.sticky.reset();
        else d.sticky = Sticky{.top = float(n(10))};
        d.recorta = n(3) == 0;
        break;
      case 10:
        if (es_raiz) raiz.hijos.push_back(panel_memo());
        break;
      case 11:
        if (es_raiz) break;
        estilo_al_azar(d.estilo);
        if (d.memo) medir_panel(d);
        break;
      case 12:
      case 13: {
        // Twice as likely as the others: incremental rounding must get it
        // right. The node moves left by k while its first child grows by k: its
        // second child keeps its place on screen, the node does not.
        if (es_raiz || d.memo || d.hijos.size() < 2) break;
        Estilo& primero = d.hijos[0].estilo;
        d.estilo.flex_direction = FlexDirection::Row;
        d.estilo.flex_wrap = FlexWrap::NoWrap;
        d.estilo.justify_content.reset();
        primero.flex_grow = primero.flex_shrink = 0;
        const float k = float(1 + n(6)) * 0.75f;
        d.estilo.margin.left = length(d.estilo.margin.left.valor - k);
        primero.size.width = length(primero.size.width.tipo == Dim::Tipo::Length ? primero.size.width.valor + k : 20);
        break;
      }
    }
    for (Nodo* x : camino)
      if (x->memo) ++x->generacion;
  }

  std::mt19937_64 g_;
  uint64_t claves_ = 1;
};

inline tessuri_raster::Gradient gradiente_de(const Nodo& d) {
  tessuri_raster::Gradient g;
  if (d.degradado == Degradado::Absoluto)
    g.kind = tessuri_raster::LinearGradient{{d.degradado_x, 0}, {d.degradado_x + 120, 40}};
  else
    g.kind = tessuri_raster::LinearGradient{{0, 0}, {1, 1}};
  g.stops = {{0, Color{1, 0, 0, 1}}, {0.5, Color{0, 1, 0, 0.8f}}, {1, Color{0, 0, 1, 1}}};
  return g;
}

// A memo host is a leaf to the frame's layout, so its box must not depend
// on what it holds: a size that is not a length, or a percentage of a
// parent's length, is taken as 48 px; its automatic minimum size is 0, and
// its insets alone place it.
inline tessuri_layout::motor::Estilo estilo_de_host(tessuri_layout::motor::Estilo s,
                                                    const tessuri_layout::motor::Estilo& padre) {
  using namespace tessuri_layout::motor;
  using T = Dimension::Tipo;
  auto definida = [](Dimension& d, const Dimension& del_padre) {
    if (d.tipo == T::Length || (d.tipo == T::Percent && del_padre.tipo == T::Length)) return;
    d = length(48);
  };
  definida(s.size.width, padre.size.width);
  definida(s.size.height, padre.size.height);
  s.min_size = {length(0), length(0)};
  s.margin = {length(0), length(0), length(0), length(0)};
  return s;
}

// The view of the description. A memo host gets a builder of its children
// as they are now (a later edit bumps the generation and brings a new
// builder); with `en_linea` it holds what its builder makes as a plain
// child instead, as a frame without memoisation lays it out.
template <class M>
View<M> construir(const Nodo& d, bool en_linea = false, const Nodo* padre = nullptr) {
  View<M> v = View<M>().style(d.memo && padre ? estilo_de_host(d.estilo, padre->estilo) : d.estilo);
  if (d.fill) v = std::move(v).fill(*d.fill);
  if (d.radio > 0) v = std::move(v).corner_radius(d.radio);
  if (d.texto && d.hijos.empty() && !d.memo) v = std::move(v).text(*d.texto, d.tam_texto, Color{0, 0, 0, 1});
  if (d.degradado != Degradado::Ninguno) {
    v = std::move(v).gradient(gradiente_de(d));
    if (d.degradado == Degradado::Absoluto) v = std::move(v).gradient_absolute();
  }
  if (d.frontera) v = std::move(v).repaint_boundary(*d.frontera);
  if (d.recorta) v = std::move(v).clip_children();
  if (d.sticky) v = std::move(v).sticky(*d.sticky);
  if (d.transform) v = std::move(v).transform(*d.transform);
  if (d.memo) {
    auto hijos = std::make_shared<const std::vector<Nodo>>(d.hijos);
    const auto direccion = d.estilo.flex_direction;
    auto constructor = [hijos, direccion] {
      tessuri_layout::motor::Estilo s;
      s.flex_direction = direccion;
      s.flex_grow = 1;
      std::vector<View<M>> hs;
      for (const Nodo& h : *hijos) hs.push_back(construir<M>(h));
      return View<M>().style(s).children(std::move(hs));
    };
    if (!en_linea) return std::move(v).memo(*d.memo, d.generacion, constructor);
    std::vector<View<M>> uno;
    uno.push_back(constructor());
    return std::move(v).children(std::move(uno));
  }
  std::vector<View<M>> hs;
  for (const Nodo& h : d.hijos) hs.push_back(construir<M>(h, en_linea, &d));
  return std::move(v).children(std::move(hs));
}

}  // namespace tessuri_compositor::prueba
