#pragma once
// The subscription vocabulary: the filter an event stream applies, and the
// names of the subscription request and reply. Their byte forms belong to
// the subscription service that uses them.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quonda_core/evento.hpp"

namespace quonda_core::proto {

struct Filtro {
  // Empty: every class.
  std::vector<Clase> clases;
  // Matched against the start of `origen`, byte for byte.
  std::optional<std::string> prefijo;
  bool operator==(const Filtro&) const = default;

  bool deja_pasar(const Evento& e) const;
};

namespace solicitud {
struct PorClase {
  Filtro filtro;
  bool operator==(const PorClase&) const = default;
};
struct Buscar {
  std::string consulta;
  bool operator==(const Buscar&) const = default;
};
}  // namespace solicitud
using Solicitud = std::variant<solicitud::PorClase, solicitud::Buscar>;

namespace respuesta {
struct Suscrito {
  uint64_t suscripcion = 0;
  bool operator==(const Suscrito&) const = default;
};
struct Empuje {
  Evento evento;
  bool operator==(const Empuje&) const = default;
};
struct Hueco {
  uint64_t perdidos = 0;
  bool operator==(const Hueco&) const = default;
};
}  // namespace respuesta
using Respuesta = std::variant<respuesta::Suscrito, respuesta::Empuje, respuesta::Hueco>;

}  // namespace quonda_core::proto
