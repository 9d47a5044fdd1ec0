#include <texto/citar.hpp>

#include "kerlo_f0/proceso.hpp"

namespace kerlo_f0::proceso {

std::string lista_argumentos(std::span<const std::string> argumentos) {
  std::string out = "[";
  for (size_t i = 0; i < argumentos.size(); ++i) {
    if (i > 0) out += ", ";
    out += texto::citar(argumentos[i]);
  }
  out += "]";
  return out;
}

}  // namespace kerlo_f0::proceso
