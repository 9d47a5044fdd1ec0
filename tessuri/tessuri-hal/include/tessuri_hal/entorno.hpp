#pragma once
// How the UI stack reads its environment variables and switches: unset or not
// valid UTF-8 counts as unset; otherwise the value is trimmed of Unicode
// white space and a copy is lower-cased in ASCII, which alone is matched
// against the variable's words. An empty trimmed value is the caller's to
// treat as unset (TESSURI_GPU_BACKEND reports it as unrecognised).
#include <optional>
#include <string>

namespace tessuri_hal::entorno {

struct Valor {
  std::string crudo;  // as set: untrimmed, case kept
  std::string clave;  // trimmed and lower-cased in ASCII
  bool operator==(const Valor&) const = default;
};

// The variable's value, or none when unset or not valid UTF-8.
std::optional<Valor> leer(const char* nombre);
// The same rule for a value already read (null: unset), for switches that
// are tested with values rather than with the process's environment.
std::optional<Valor> interpretar(const char* valor);

}  // namespace tessuri_hal::entorno
