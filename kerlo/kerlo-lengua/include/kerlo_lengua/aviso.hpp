#pragma once
// The engine's notices: single lines on standard error that do not stop the
// operation.
#include <string_view>

namespace kerlo_lengua {

// Writes "kerlo: " + cuerpo + "\n" as one line: retried until whole (a short
// write or EINTR does not cut it), so notices of several writers never mix;
// a failing standard error is ignored.
void aviso(std::string_view cuerpo);

}  // namespace kerlo_lengua
