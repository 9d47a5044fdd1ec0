#include "quonda_core/proto.hpp"

#include <algorithm>

namespace quonda_core::proto {

bool Filtro::deja_pasar(const Evento& e) const {
  if (!clases.empty() && std::find(clases.begin(), clases.end(), e.clase) == clases.end())
    return false;
  return !prefijo || std::string_view(e.origen).starts_with(*prefijo);
}

}  // namespace quonda_core::proto
