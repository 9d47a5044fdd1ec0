#include "quonda_core/evento.hpp"

namespace quonda_core {

bool es_ajeno(const Evento& e) { return e.origen.starts_with('@'); }

std::optional<std::string_view> host_ajeno(std::string_view origen) {
  if (!origen.starts_with('@')) return std::nullopt;
  auto barra = origen.find('/', 1);
  if (barra == std::string_view::npos) return std::nullopt;
  return origen.substr(1, barra - 1);
}

std::string_view origen_limpio(std::string_view origen) {
  if (!origen.starts_with('@')) return origen;
  auto barra = origen.find('/', 1);
  if (barra == std::string_view::npos) return origen.substr(1);
  return origen.substr(barra + 1);
}

bool Evento::es_ajeno() const { return quonda_core::es_ajeno(*this); }
std::optional<std::string_view> Evento::host_ajeno() const { return quonda_core::host_ajeno(origen); }
std::string_view Evento::origen_limpio() const { return quonda_core::origen_limpio(origen); }

}  // namespace quonda_core
