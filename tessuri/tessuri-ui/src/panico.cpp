/*
 * Reports an uncaught exception and ends the process: the installed handler takes the exception in
 * flight, has it turned into text with a readable type name, writes that and exits.
 */
#include "panico.hpp"

#include <cstdlib>
#include <cxxabi.h>
#include <fmt/format.h>
#include <memory>
#include <typeinfo>
#include <unistd.h>

namespace tessuri_ui {

namespace {

std::string nombre_de_tipo(const std::type_info* t) {
  if (t == nullptr) return "desconocido";
  int estado = 0;
  // The demangled name comes from malloc, hence free as the deleter; if demangling fails, the raw
  // name is returned.
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t->name(), nullptr, nullptr, &estado), std::free);
  return estado == 0 && d ? std::string(d.get()) : std::string(t->name());
}

[[noreturn]] void al_terminar() {
  const std::string informe = informe_de_excepcion(std::current_exception());
  // One write, so the report is never interleaved with another thread's lines.
  [[maybe_unused]] auto n = ::write(STDERR_FILENO, informe.data(), informe.size());
  std::_Exit(101);
}

}  // namespace

std::string informe_de_excepcion(std::exception_ptr e) {
  if (!e) return "terminate called without an active exception\n";
  // Names the exception being handled, not e as such, so it is read before the rethrow below.
  const std::type_info* tipo = abi::__cxa_current_exception_type();
  std::string tipo_texto = nombre_de_tipo(tipo);
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return fmt::format("terminate called after throwing an instance of '{}'\n  what():  {}\n", tipo_texto, x.what());
  } catch (...) {
  }
  // A thrown int ends here: its type is named, without a what() line.
  return fmt::format("terminate called after throwing an instance of '{}'\n", tipo_texto);
}

void instalar_politica_de_panico() { std::set_terminate(al_terminar); }

}  // namespace tessuri_ui
