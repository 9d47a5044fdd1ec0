#pragma once
// The viewer's own graph, built once from the engine's verdict and cones:
// one node per changed symbol and per member of a cone, in key order, an
// edge from every seed to each member of its cone, the findings attached to
// the nodes they name, a three-column layout, the header and the
// suggestion line.
//
//   GrafoVista g = construir_grafo(veredicto, conos);
//   g.nodos[3].x, g.nodos[3].rango;   // node 3 has id 3
//   g.encabezado;                      // "V · 0123456789 · ..."
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kerlo_f0/extraer/veredicto.hpp"
#include "kerlo_f0/grafo.hpp"
#include "kerlo_f0/vocabulario.hpp"
#include "tessuri_widget_nodegraph/recorridos.hpp"
#include "tessuri_widget_nodegraph/tipos.hpp"

namespace kerlo_app_tessuri {

using kerlo_f0::Detector;
using kerlo_f0::Tono;
using kerlo_f0::grafo::ClaveSimbolo;

// A node's rank, which is also its layout column.
enum class Rango : uint8_t {
  Semilla = 0,  // a changed symbol
  Directo = 1,  // a direct dependent of some seed
  Cono = 2,     // a transitive dependent only
};

// A node's top-left corner, graph units.
using PosicionNodo = tessuri_widget_nodegraph::LayoutPos;

struct NodoVista {
  ClaveSimbolo clave;
  // One (detector, tone) per finding naming this symbol, in verdict order.
  std::vector<std::pair<Detector, Tono>> marcas;
  uint32_t id = 0;  // its position in GrafoVista::nodos
  float x = 0;      // computed top-left corner, graph units
  float y = 0;
  Rango rango = Rango::Semilla;
  bool operator==(const NodoVista&) const = default;
};

struct AristaVista {
  uint32_t desde = 0;  // the seed's id
  uint32_t hasta = 0;  // the cone member's id
  bool directa = false;
  bool operator==(const AristaVista&) const = default;
};

struct GrafoVista {
  std::vector<NodoVista> nodos;      // ascending key order
  std::vector<AristaVista> aristas;  // grouped by seed, in cone order
  std::string encabezado;
  std::string sugerencia;              // the engine's line, unchanged
  std::vector<std::string> hallazgos;  // one line per finding, verdict order
  // One line per file the engine could not read whole, in the engine's
  // words: a finding silenced there must not pass for a clean verdict. The
  // holes first, then the files left unread for their size.
  std::vector<std::string> agujeros;

  // One widget node per node: the symbol name as title, no pins, at the
  // node's first entry in `movidos`, else at its computed position.
  std::vector<tessuri_widget_nodegraph::NodeSpec> nodos_a_specs(std::span<const PosicionNodo> movidos = {}) const;
  bool operator==(const GrafoVista&) const = default;
};

// The three-column layout's constants, graph units.
struct ConstantesLayout {
  float margen = 48;
  float hueco_x = 96;
  float hueco_y = 40;
  float celda_ancho = 170;
  float celda_alto = 64;
};

// Never fails.
GrafoVista construir_grafo(const kerlo_f0::Veredicto& veredicto,
                           const kerlo_f0::extraer::veredicto::ConoIncremental& conos);

// The unit text split at its last "::" into file path and symbol name; none
// without "::" or when either part is empty.
std::optional<ClaveSimbolo> clave_de_unidad(std::string_view unidad);

// The base name of the unit's file part, "::" and its symbol part (the base
// name alone when the symbol part is empty).
std::string nombre_visible(std::string_view unidad);

// Columns by rank, rows by running index within the rank; shorter columns
// centred against the tallest. Same order as the input.
std::vector<PosicionNodo> layout_cono(std::span<const std::pair<uint32_t, Rango>> nodos,
                                      const ConstantesLayout& c = {});

}  // namespace kerlo_app_tessuri
