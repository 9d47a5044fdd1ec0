#pragma once
// The process's answer to an uncaught exception on any thread: the usual
// report (the exception's type and what()) in one write on standard error,
// then exit code 101 at once. The handler it replaces would only abort, so
// it is not called. Program invariants keep panico::panic (also 101).
#include <exception>
#include <string>

namespace tessuri_ui {

// "terminate called after throwing an instance of '<type>'\n  what():  <what>\n",
// or "terminate called without an active exception\n".
std::string informe_de_excepcion(std::exception_ptr e);

// Installs the terminate handler for the rest of the process.
void instalar_politica_de_panico();

}  // namespace tessuri_ui
