/*
 * Checks the layer that turns the engine's boxes, relative to their parents, into absolute
 * rectangles looked up by node id, along with the reuse of that map between frames and the text of
 * errors. Trees are built from the leaves up, because a node takes the ids of children that
 * already exist; compute then lays out from a root and returns the map. Inputs are whole pixels,
 * so rectangles are compared exactly.
 */
#include "tessuri_layout/layout.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tessuri_layout {
namespace {

using motor::Estilo;
using motor::length;

// Insets run left, right, top, bottom. Right and bottom stay auto, so the size alone sets the far
// edges.
Estilo en(float x, float y, float w, float h) {
  Estilo s;
  s.position = motor::Position::Absolute;
  s.inset = {length(x), motor::automatica(), length(y), motor::automatica()};
  s.size = {length(w), length(h)};
  return s;
}

TEST(LayoutTree, AplanaEnRectangulosAbsolutos) {
  LayoutTree t;
  NodeId nieto = *t.leaf(en(3, 4, 5, 6));
  NodeId a = *t.leaf(en(10, 0, 20, 20));
  NodeId b = *t.node(en(0, 20, 40, 40), std::vector<NodeId>{nieto});
  Estilo raiz;
  raiz.size = {length(100), length(100)};
  NodeId r = *t.node(raiz, std::vector<NodeId>{a, b});
  auto m = t.compute(r, 100, 100);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->get(r), (Rect{0, 0, 100, 100}));
  EXPECT_EQ(m->get(a), (Rect{10, 0, 20, 20}));
  EXPECT_EQ(m->get(b), (Rect{0, 20, 40, 40}));
  // Its own (3, 4) plus the (0, 20) of its parent.
  EXPECT_EQ(m->get(nieto), (Rect{3, 24, 5, 6}));
  EXPECT_EQ(m->size(), 4u);
}

TEST(LayoutTree, LaMedidaLlegaConElIdDeLaHojaYElMapaSeRecicla) {
  LayoutTree t;
  NodeId h = *t.leaf(Estilo{});
  Estilo raiz;
  raiz.size = {length(200), length(50)};
  // Without this the leaf would stretch to the row's 50 px instead of keeping the measured 12.
  raiz.align_items = motor::AlignItems::FlexStart;
  NodeId r = *t.node(raiz, std::vector<NodeId>{h});
  std::vector<NodeId> pedidos;
  auto medir = [&](const motor::Peticion& p) {
    pedidos.push_back(p.nodo);
    return motor::Size<float>{30, 12};
  };
  ComputedLayout viejo;
  // An entry left from an earlier frame, under an id the tree does not have.
  viejo.insertar(999, {1, 2, 3, 4});
  auto m = t.compute_with_measure_reciclando(r, 200, 50, motor::Medida(medir), std::move(viejo));
  ASSERT_TRUE(m.has_value());
  EXPECT_FALSE(pedidos.empty());
  for (NodeId p : pedidos) EXPECT_EQ(p, h);
  EXPECT_EQ(m->get(h), (Rect{0, 0, 30, 12}));
  EXPECT_FALSE(m->get(999).has_value());  // not laid out in this frame
}

TEST(ComputedLayout, LimpiarEncogeSoloLoQueCrecioDemasiado) {
  struct Caso {
    const char* nombre;
    size_t reserva, entradas;
    // Bounds, not exact values, because the table may round up the room it is asked for.
    size_t min_despues, max_despues;
  } casos[] = {
      {"1000 de sitio con 10 pasa a sitio para 20", 1000, 10, 20, 39},
      {"30 de sitio con 10 solo se vacia", 30, 10, 30, 1000},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ComputedLayout m;
    m.reservar(c.reserva);
    size_t antes = m.capacidad();
    ASSERT_GE(antes, c.reserva);
    for (size_t i = 0; i < c.entradas; ++i) m.insertar(i, {});
    m.limpiar();
    EXPECT_EQ(m.size(), 0u);
    EXPECT_GE(m.capacidad(), c.min_despues);
    EXPECT_LE(m.capacidad(), c.max_despues);
    // A maximum of 1000 marks the row whose capacity must not change at all.
    if (c.max_despues == 1000) {
      EXPECT_EQ(m.capacidad(), antes);
    }
  }
}

TEST(LayoutError, FormasDeTexto) {
  LayoutError e{LayoutError::Kind::Engine, "nodo: hijo desconocido: 7"};
  EXPECT_EQ(texto(e), "layout: nodo: hijo desconocido: 7");
  EXPECT_EQ(depuracion(e), "Engine(\"nodo: hijo desconocido: 7\")");
  LayoutTree t;
  auto r = t.node(Estilo{}, std::vector<NodeId>{7});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(texto(r.error()), "layout: nodo: hijo desconocido: 7");
  EXPECT_EQ(texto(t.compute(3, 10, 10).error()), "layout: calcular: nodo desconocido: 3");
}

TEST(LayoutTree, ClearVaciaElArbol) {
  LayoutTree t;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(t.leaf(Estilo{}).has_value());
  t.clear();
  EXPECT_EQ(t.arbol().len(), 0u);
  // Ids start again from 0, so those held from before the clear must not be used.
  EXPECT_EQ(*t.leaf(Estilo{}), 0u);
}

TEST(FlattenMuerte, UnIdDesconocidoEsFatal) {
  LayoutTree t;
  ComputedLayout m;
  // Flattening an unknown id ends the process, while compute reports one as an error value.
  EXPECT_EXIT((void)flatten(t, 42, 0, 0, m), ::testing::ExitedWithCode(101), "layout: nodo desconocido");
}

}  // namespace
}  // namespace tessuri_layout
