#pragma once
// The accessibility tree of the primary window, built from the mounted list
// and layout of the last full frame, and the mapping of assistive
// technology's requests back to the application's messages.
//
// Identities: the window root is 1, mounted node i is i + 1000, node k of
// the tree grafted on mounted node i is 2^40 + i * 2^24 + k.
//
//   auto u = build_tree(cache.mounted.nodes, cache.layout, foco, "Visor", ID_ARBOL);
//   auto m = accion_externa(nodes, layout, (1ull << 40) + 3 * (1ull << 24) + 5, AccionAccesible::Click);
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessuri_compositor/any_msg.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/semantics.hpp"
#include "tessuri_layout/layout.hpp"
#include "eventloop/a11y_rt.hpp"
#include "tessuri_wire_escena/accesible.hpp"

namespace tessuri_ui::a11y {

using eventloop::AccionAccesible;
using eventloop::ActualizacionArbol;
using eventloop::NodoA11y;
using eventloop::RolAccesible;
using tessuri_compositor::AnyMsg;
using tessuri_compositor::SemanticsSpec;
using tessuri_compositor::render::montaje::MountedNode;
using tessuri_layout::ComputedLayout;
using tessuri_wire_escena::accesible::ArbolAccesible;

inline constexpr uint64_t ID_RAIZ = 1;
inline constexpr uint64_t BASE_MONTADO = 1000;
inline constexpr uint64_t BASE_INJERTO = uint64_t{1} << 40;
inline constexpr unsigned BITS_INJERTO = 24;
// A graft holds fewer nodes than this; the rest would take the next host's
// identities.
inline constexpr uint64_t MAX_INJERTO = uint64_t{1} << BITS_INJERTO;
// The window's only tree.
inline constexpr std::array<uint8_t, 16> ID_ARBOL{};

// The role of a compositor role index (32 and above: generic).
RolAccesible rol_de(uint8_t indice);

uint64_t id_injertado(size_t host, uint64_t k);

// Copies label, description, value, toggled (checked, else pressed),
// expanded and the three flags.
void apply_semantics(NodoA11y& nodo, const SemanticsSpec& s);

// Appends the graft's nodes reachable from its root along forward edges;
// (true, the focused identity) when its focus is set, in range and
// reachable.
std::pair<bool, uint64_t> injertar_externo(std::vector<std::pair<uint64_t, NodoA11y>>& nodos, size_t host,
                                           const ArbolAccesible& arbol, float ox, float oy, bool con_scroll);

ActualizacionArbol build_tree(const std::vector<MountedNode>& nodes, const ComputedLayout& layout,
                              std::optional<size_t> foco, const std::string& titulo,
                              const std::array<uint8_t, 16>& id_arbol);

// A request on a mounted node (index inside the list): press, expand and
// collapse deliver the press of the node or of its single pressable plain
// descendant.
std::optional<AnyMsg> accion_propia(const std::vector<MountedNode>& nodes, const ComputedLayout& layout,
                                    size_t indice, AccionAccesible accion);
// A request on a grafted node: a simulated press at its centre, clamped to
// the host; scroll into view goes to the host's handler.
std::optional<AnyMsg> accion_externa(const std::vector<MountedNode>& nodes, const ComputedLayout& layout,
                                     uint64_t id, AccionAccesible accion);

// identity - 1000 for identities in [1000, 2^40).
std::optional<size_t> mounted_idx_for(uint64_t id);
// A textbox (1) or multi-line textbox (29).
bool es_campo(bool con_rol, uint8_t rol);

}  // namespace tessuri_ui::a11y
