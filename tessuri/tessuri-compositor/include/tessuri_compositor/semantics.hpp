#pragma once
// Accessibility semantics of a view: tri-state flags, shared texts and a
// role index (0 to 32; 32 is the generic role).
#include <cstdint>
#include <memory>
#include <string>

namespace tessuri_compositor {

// A flag that may be left unset.
inline constexpr uint8_t TRI_FALSE = 0;
inline constexpr uint8_t TRI_TRUE = 1;
inline constexpr uint8_t TRI_UNSET = 2;

inline constexpr uint8_t ROLE_GENERIC = 32;

struct SemanticsSpec {
  uint8_t checked = TRI_UNSET;
  uint8_t pressed = TRI_UNSET;
  uint8_t expanded = TRI_UNSET;
  uint8_t disabled = TRI_UNSET;
  uint8_t read_only = TRI_UNSET;
  uint8_t required = TRI_UNSET;
  uint8_t hidden = TRI_UNSET;  // true leaves the node and its subtree out
  uint8_t focused = TRI_UNSET;
  std::shared_ptr<const std::string> label{};  // null: none
  std::shared_ptr<const std::string> description{};
  std::shared_ptr<const std::string> value{};
  uint8_t role = ROLE_GENERIC;

  bool es_oculto() const { return hidden == TRI_TRUE; }
  bool es_generico() const { return role == ROLE_GENERIC; }
};

}  // namespace tessuri_compositor
