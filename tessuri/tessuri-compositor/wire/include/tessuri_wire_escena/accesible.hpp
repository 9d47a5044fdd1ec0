#pragma once
// A prebuilt accessibility sub-tree that a view grafts under its node, for
// content it paints itself. Shared, read-only, between the view, its
// mounted node and the runtime's tree builder.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessuri_wire_escena::accesible {

struct NodoAccesible {
  // Only indices above this node's own and below the node count are used.
  std::vector<uint32_t> hijos{};
  std::optional<std::string> etiqueta{};
  std::optional<std::string> descripcion{};
  std::optional<std::string> valor{};
  // Relative to the top-left corner of the mounted node holding the graft.
  float x = 0;
  float y = 0;
  float ancho = 0;
  float alto = 0;
  bool con_rol = false;  // whether `rol` means anything
  uint8_t rol = 0;
  bool deshabilitado = false;
  bool solo_lectura = false;
  bool requerido = false;
  bool pulsable = false;
  bool enfocable = false;
  uint8_t marcado = 2;    // 0 false, 1 true, 2 unset
  uint8_t expandido = 2;  // 0 false, 1 true, 2 unset
  bool operator==(const NodoAccesible&) const = default;
};

struct ArbolAccesible {
  std::vector<NodoAccesible> nodos{};  // node 0 is the graft's root
  std::optional<uint32_t> foco{};      // focused node inside the graft
  bool operator==(const ArbolAccesible&) const = default;
};

}  // namespace tessuri_wire_escena::accesible
