#pragma once
// The viewer's screen mounted and laid out as one frame would be, with the
// default typesetter measuring its texts, the layout builders expanded at
// the sizes a first pass gives them and the memoised subtrees spliced in,
// as the runtime does.
//
//   pruebas::Montada s(modelo, 1280, 800);
//   s.rect(s.hijo(0, 1));   // the box of the root's second child
//   s.rect(s.linea(0));     // the findings panel's first line
//   { pruebas::ListaEntera e; ... }   // the panel's lines built in the frame
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

#include "kerlo_app_tessuri/panel.hpp"
#include "kerlo_app_tessuri/pantalla.hpp"
#include "tessuri_compositor/layout_builder.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/memo.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_text/typesetter.hpp"

namespace pruebas {

// While it lives the panel builds its lines in the frame, as it builds a
// short list: the list the comparisons hold the kept one to.
struct ListaEntera {
  ListaEntera() { kerlo_app_tessuri::set_recorte_de_lineas(false); }
  ~ListaEntera() { kerlo_app_tessuri::set_recorte_de_lineas(true); }
  ListaEntera(const ListaEntera&) = delete;
  ListaEntera& operator=(const ListaEntera&) = delete;
};

// The screen of `modelo` mounted and laid out at `ancho` × `alto`.
struct Montada {
  tessuri_text::Typesetter ts;
  tessuri_layout::LayoutTree arbol;
  tessuri_compositor::render::montaje::Mounted m;
  tessuri_layout::ComputedLayout mapa;
  tessuri_compositor::render::memo::MemoRegistry propias;
  // The kept subtrees: this mount's own, or those of earlier mounts, as
  // the frames of one window keep them.
  tessuri_compositor::render::memo::MemoRegistry& memos;
  bool calculada = false;  // the layout succeeded (mapa holds it)
  Montada(const kerlo_app_tessuri::Model& modelo, float ancho, float alto,
          tessuri_compositor::render::memo::MemoRegistry* compartidas = nullptr)
      : memos(compartidas ? *compartidas : propias) {
    namespace lb = tessuri_compositor::layout_builder;
    auto vista = kerlo_app_tessuri::pantalla(modelo);
    if (lb::has_layout_builder(vista)) {
      tessuri_layout::LayoutTree primero;
      auto p = tessuri_compositor::render::montaje::mount(primero, std::move(vista));
      tessuri_compositor::render::medicion::MedidaTexto medir{ts, p.text_measures};
      auto r = primero.compute_with_measure_reciclando(p.root, ancho, alto, medir, {});
      EXPECT_TRUE(r.has_value());
      std::vector<lb::Constraints> tam;
      if (r) tam = lb::collect_builder_constraints(p.nodes, *r);
      size_t siguiente = 0;
      vista = lb::expand_rec(kerlo_app_tessuri::pantalla(modelo), std::span<const lb::Constraints>(tam), siguiente);
    }
    tessuri_compositor::AnyView entera = std::move(vista).into_any();
    std::vector<tessuri_compositor::render::memo::MemoItem> guardadas;
    tessuri_compositor::render::memo::take_memo_builders(entera, guardadas);
    m = tessuri_compositor::render::montaje::mount(arbol, std::move(entera));
    tessuri_compositor::render::medicion::MedidaTexto medir{ts, m.text_measures};
    auto r = arbol.compute_with_measure_reciclando(m.root, ancho, alto, medir, {});
    EXPECT_TRUE(r.has_value());
    calculada = r.has_value();
    if (!r) return;
    mapa = std::move(*r);
    if (!guardadas.empty()) tessuri_compositor::render::memo::splice_memos(mapa, m, guardadas, memos, ts);
  }
  tessuri_layout::Rect rect(size_t i) const { return *mapa.get(m.nodes[i].layout_node); }
  // Index of the k-th child of node i.
  size_t hijo(size_t i, size_t k) const {
    size_t j = i + 1;
    for (size_t n = 0; n < k; ++n) j = m.nodes[j].subtree_end;
    return j;
  }
  // The findings panel (title, then the list), the list's clipping box,
  // its content, and its k-th line (0: the first finding): a child of the
  // content, or in a long list, of the k-th line's block in the column the
  // content holds.
  size_t panel() const { return hijo(hijo(0, 1), 1); }
  size_t lista() const { return hijo(panel(), 1); }
  size_t contenido() const { return hijo(lista(), 0); }
  // The lines kept from frame to frame (a memoised column).
  bool guardada() const { return m.nodes[contenido()].memo_key.has_value(); }
  bool en_bloques() const {
    const size_t c = contenido();
    return m.nodes[c].subtree_end > c + 1 && !m.nodes[c + 1].text;
  }
  size_t linea(size_t k) const {
    if (!en_bloques()) return hijo(contenido(), k);
    size_t bloque = contenido() + 2;
    for (size_t en_bloque = lineas_del_bloque(bloque); k >= en_bloque; en_bloque = lineas_del_bloque(bloque)) {
      k -= en_bloque;
      bloque = m.nodes[bloque].subtree_end;
    }
    return hijo(bloque, k);
  }
  size_t lineas_del_bloque(size_t bloque) const { return m.nodes[bloque].subtree_end - bloque - 1; }
};

}  // namespace pruebas
