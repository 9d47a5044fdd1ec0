/*
 * Gives the input enums their names, reads names back, and computes the index a move along a row
 * lands on. NamedKey goes both ways through one table, so writing and parsing cannot drift apart.
 * Input that matches nothing comes back as nullopt.
 */
#include "tessuri_entrada/entrada.hpp"

#include <algorithm>

namespace tessuri_entrada {

namespace {

// The position is the enum's value, so the order must follow NamedKey: "Enter" is 0 and "Other" is
// 32.
constexpr std::array<std::string_view, NAMED_KEYS> NOMBRES_TECLAS = {
    "Enter",   "Escape",    "Backspace", "Tab",       "Space",      "Delete",  "Insert",
    "Home",    "End",       "PageUp",    "PageDown",  "ArrowUp",    "ArrowDown", "ArrowLeft",
    "ArrowRight", "Shift",  "Control",   "Alt",       "Meta",       "CapsLock", "F1",
    "F2",      "F3",        "F4",        "F5",        "F6",         "F7",      "F8",
    "F9",      "F10",       "F11",       "F12",       "Other",
};

}  // namespace

std::string_view texto(NamedKey k) { return NOMBRES_TECLAS[static_cast<std::size_t>(k)]; }

std::optional<NamedKey> parse_NamedKey(std::string_view s) {
  for (std::size_t i = 0; i < NOMBRES_TECLAS.size(); ++i)
    if (NOMBRES_TECLAS[i] == s) return static_cast<NamedKey>(i);
  return std::nullopt;
}

std::string_view texto(KeyState s) { return s == KeyState::Pressed ? "Pressed" : "Released"; }
std::string_view texto(FuenteRueda f) { return f == FuenteRueda::Raton ? "Raton" : "Touchpad"; }
std::string_view texto(SentidoRueda s) { return s == SentidoRueda::Clasico ? "Clasico" : "Natural"; }

// Bytes must match exactly: "Natural" or " natural" gives nullopt.
std::optional<SentidoRueda> desde_id(std::string_view id) {
  for (std::string_view n : {"natural", "reverso", "invertido", "invertida"})
    if (id == n) return SentidoRueda::Natural;
  for (std::string_view c : {"clasico", "clásico", "directo", "no-reverso", "no_reverso"})
    if (id == c) return SentidoRueda::Clasico;
  return std::nullopt;
}

std::optional<std::size_t> destino_diente(PeticionDiente peticion, std::size_t index, std::size_t current,
                                          std::size_t count) {
  // Must come first: with zero, % is undefined and count - 1 wraps.
  if (count == 0) return std::nullopt;
  switch (peticion) {
    case PeticionDiente::Siguiente: return (current + 1) % count;
    // Adding count first keeps the unsigned value from wrapping: from 0 of 5, (0 + 5 - 1) % 5 = 4.
    case PeticionDiente::Anterior: return (current + count - 1) % count;
    case PeticionDiente::AIndice: return std::min(index, count - 1);
    case PeticionDiente::Ultimo: return count - 1;
  }
  return std::nullopt;
}

}  // namespace tessuri_entrada
