#pragma once
// Readable failure output for the front-ends' records.
#include <ostream>

#include <kerlo_lengua/dart.hpp>

#include "dart/dart_interno.hpp"
#include <kerlo_lengua/lengua.hpp>

namespace kerlo_lengua {
void PrintTo(const Simbolo& s, std::ostream* os);
void PrintTo(const Roto& r, std::ostream* os);
}  // namespace kerlo_lengua

namespace kerlo_lengua::dart {
void PrintTo(const Parametro& p, std::ostream* os);
}  // namespace kerlo_lengua::dart
