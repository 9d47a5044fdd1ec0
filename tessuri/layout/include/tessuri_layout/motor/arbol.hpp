#pragma once
// The flexbox and grid engine's tree of styled nodes.
//
//   motor::Arbol a;
//   auto hoja = a.nueva_hoja(estilo_hoja);            // measured leaf
//   auto raiz = a.nuevo_nodo(estilo_raiz, {*hoja});   // inner node
//   a.calcular(*raiz, {800, 600}, medir);             // lays out, rounds
//   a.layout(*hoja).location;                         // relative to the parent
//
// Ids are slot numbers, always below 2^63. Each node keeps a cache of its
// last results: a relayout recomputes only the nodes marked dirty (by a
// style change or `marcar_sucio`) and their ancestors.
#include <array>
#include <cstdint>
#include <limits>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessuri_layout/motor/estilo.hpp"
#include "tessuri_layout/profundidad.hpp"

namespace tessuri_layout::motor {

using NodeId = uint64_t;

// Space offered to a node along one axis.
struct Disponible {
  enum class Tipo : uint8_t { Definite, MinContent, MaxContent };
  Tipo tipo = Tipo::MaxContent;
  float valor = 0;  // pixels when definite

  static constexpr Disponible definido(float v) { return {Tipo::Definite, v}; }
  static constexpr Disponible min_content() { return {Tipo::MinContent, 0}; }
  static constexpr Disponible max_content() { return {Tipo::MaxContent, 0}; }
  constexpr bool es_definido() const { return tipo == Tipo::Definite; }
  constexpr std::optional<float> definido_o_nada() const {
    return es_definido() ? std::optional<float>(valor) : std::nullopt;
  }
  bool operator==(const Disponible&) const = default;
};

// What the engine asks of a measured leaf: its content-box size, given the
// content-box dimensions already known and the space on each axis.
struct Peticion {
  Size<std::optional<float>> conocido;
  Size<Disponible> disponible;
  NodeId nodo = 0;
};

// A borrowed callable, so that a layout never copies or allocates the
// caller's measure.
class Medida {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Medida>)
  Medida(F& f)  // NOLINT: borrowed for the call it is passed to
      : obj_(&f), fn_([](void* o, const Peticion& p) -> Size<float> {
          return (*static_cast<F*>(o))(p);
        }) {}
  Size<float> operator()(const Peticion& p) const { return fn_(obj_, p); }

 private:
  void* obj_;
  Size<float> (*fn_)(void*, const Peticion&);
};

// Result of one node, relative to its parent's border-box origin.
struct Layout {
  Point<float> location;
  Size<float> size;
  bool operator==(const Layout&) const = default;
};

class Arbol {
 public:
  Arbol() = default;
  explicit Arbol(size_t capacidad) { nodos_.reserve(capacidad); }

  // Styles enter the tree with their non-finite lengths as auto and their
  // non-finite or negative flex factors at the initial values; `estilo`
  // reads what was kept.
  //
  // A leaf whose content size comes from the measure callback.
  std::expected<NodeId, std::string> nueva_hoja(Estilo estilo);
  // An inner node with these children in order. Error "nodo: hijo
  // desconocido: {id}" for an id not in the tree, "nodo: el hijo {id} ya
  // tiene padre" for one already placed under another node.
  std::expected<NodeId, std::string> nuevo_nodo(Estilo estilo, std::span<const NodeId> hijos);
  // Every node goes; the storage stays for the next fill.
  void limpiar();

  size_t len() const { return nodos_.size(); }
  bool contiene(NodeId id) const { return id < nodos_.size(); }

  // Style of a node (unknown id: panic "layout: nodo desconocido").
  const Estilo& estilo(NodeId id) const;
  // Replaces the style; marks the node dirty only when it differs. Taken
  // by reference: a retained mount restyles every node every frame and
  // almost none differ.
  void fijar_estilo(NodeId id, const Estilo& estilo);
  // The node and every ancestor up to the root are laid out again next time.
  void marcar_sucio(NodeId id);
  bool sucio(NodeId id) const;

  size_t cantidad_hijos(NodeId id) const;
  // Error "hijo {i} fuera de la lista de {n}" past the end.
  std::expected<NodeId, std::string> hijo(NodeId id, size_t i) const;
  std::span<const NodeId> hijos(NodeId id) const;
  std::optional<NodeId> padre(NodeId id) const;

  // Lays the subtree of `raiz` out in the space (definite on both axes; a
  // non-finite one is no limit), then rounds every absolute edge to whole
  // pixels. Error "calcular: nodo desconocido: {id}" for an unknown root; a
  // tree of more than PROFUNDIDAD_MAXIMA levels ends the program.
  std::expected<void, std::string> calcular(NodeId raiz, Size<float> espacio, Medida medir);
  // Without a callback every leaf's content measures (0, 0).
  std::expected<void, std::string> calcular(NodeId raiz, Size<float> espacio);

  // Rounded result of the last layout (unknown id: panic).
  const Layout& layout(NodeId id) const;
  // Result before rounding.
  const Layout& layout_sin_redondear(NodeId id) const;

  // Storage of one node; read through the members above.
  struct Entrada {
    Size<std::optional<float>> conocido;
    Size<std::optional<float>> referencia;
    Size<Disponible> disponible;
    bool contenido = false;
    bool alto_indefinido = false;
    Size<float> resultado;
  };
  struct Nodo {
    Estilo estilo;
    std::vector<NodeId> hijos;
    std::optional<NodeId> padre;
    bool hoja = false;
    bool sucio = true;
    uint8_t n_cache = 0;
    uint8_t proxima = 0;
    std::array<Entrada, 8> cache{};
    std::optional<Entrada> dispuesto;  // inputs of the last full layout
    Layout sin_redondear;
    Layout redondeado;
    Point<float> origen{std::numeric_limits<float>::quiet_NaN(), 0};  // absolute, unrounded
    // The parent's absolute rounded origin that `redondeado` is relative to.
    Point<float> origen_padre{std::numeric_limits<float>::quiet_NaN(), 0};
  };

 private:
  friend struct Motor;
  std::vector<Nodo> nodos_;
  bool sin_redondear_ = true;  // a layout ran since the last rounding
  struct Redondeo {
    NodeId id;
    float x, y;    // absolute unrounded origin of the parent
    float rx, ry;  // absolute rounded origin of the parent
  };
  std::vector<Redondeo> pila_;
  std::vector<NodeId> pila_ocultar_;  // the walk over a hidden subtree
};

}  // namespace tessuri_layout::motor
