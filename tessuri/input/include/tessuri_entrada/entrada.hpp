#pragma once
// The plain input values the runtime hands to applications and widgets:
// keys, modifiers, key and input-method events, wheel deltas and the
// natural-scroll policy. Copied freely; JSON forms live in json.hpp.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tessuri_entrada {

// W3C UI Events key values (Space for the space bar); Other for every key
// without a value of its own.
enum class NamedKey : uint8_t {
  Enter, Escape, Backspace, Tab, Space, Delete, Insert, Home, End, PageUp, PageDown,
  ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Shift, Control, Alt, Meta, CapsLock,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, Other,
};
inline constexpr std::size_t NAMED_KEYS = 33;
std::string_view texto(NamedKey k);
std::optional<NamedKey> parse_NamedKey(std::string_view s);

struct Key {
  // The characters the key produces.
  struct Character {
    std::string texto;
    bool operator==(const Character&) const = default;
  };
  struct Named {
    NamedKey key = NamedKey::Other;
    bool operator==(const Named&) const = default;
  };
  std::variant<Character, Named> v = Named{};
  bool operator==(const Key&) const = default;

  static Key character(std::string t) { return Key{Character{std::move(t)}}; }
  static Key named(NamedKey k) { return Key{Named{k}}; }
};

enum class KeyState : uint8_t { Pressed, Released };
std::string_view texto(KeyState s);

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool operator==(const Modifiers&) const = default;
};

struct KeyEvent {
  Key key;
  std::optional<std::string> text;  // the text the press produces, if any
  Modifiers modifiers;
  KeyState state = KeyState::Pressed;
  bool repeat = false;  // a repeated press
  bool operator==(const KeyEvent&) const = default;
};

// Input-method events. Preedit is the composing state: its text and, when
// the method shows one, the selected byte range within it.
struct ImeEvent {
  struct Enabled {
    bool operator==(const Enabled&) const = default;
  };
  struct Preedit {
    std::string text;
    std::optional<std::pair<uint64_t, uint64_t>> cursor;
    bool operator==(const Preedit&) const = default;
  };
  struct Commit {
    std::string text;
    bool operator==(const Commit&) const = default;
  };
  struct Disabled {
    bool operator==(const Disabled&) const = default;
  };
  std::variant<Enabled, Preedit, Commit, Disabled> v = Enabled{};
  bool operator==(const ImeEvent&) const = default;
};

enum class FuenteRueda : uint8_t { Raton, Touchpad };
std::string_view texto(FuenteRueda f);

enum class SentidoRueda : uint8_t { Clasico = 0, Natural = 1 };
std::string_view texto(SentidoRueda s);

// Exact names only: no trimming, case-sensitive.
std::optional<SentidoRueda> desde_id(std::string_view id);

// One wheel movement, in lines for the mouse and pixels for the touchpad.
struct WheelDelta {
  float dx = 0;
  float dy = 0;
  FuenteRueda fuente = FuenteRueda::Raton;
  bool operator==(const WheelDelta&) const = default;
};

// One direction per source.
struct PoliticaRueda {
  SentidoRueda raton = SentidoRueda::Clasico;
  SentidoRueda touchpad = SentidoRueda::Clasico;
  bool operator==(const PoliticaRueda&) const = default;
};

// Cycling through a row of tabs.
enum class PeticionDiente : uint8_t { Siguiente, Anterior, AIndice, Ultimo };

// None when count is 0; otherwise the tab the request lands on (index is
// only read by AIndice).
std::optional<std::size_t> destino_diente(PeticionDiente peticion, std::size_t index, std::size_t current,
                                          std::size_t count);

}  // namespace tessuri_entrada
