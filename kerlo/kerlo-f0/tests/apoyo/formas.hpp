#pragma once
// A unit form with a visibility and an optional query name, for tests.
#include <optional>
#include <string>
#include <utility>

#include "kerlo_f0/vocabulario.hpp"

namespace pruebas {

inline kerlo_f0::FormaUnidad forma(std::string nombre, std::string firma, std::string vis = "pub",
                         std::optional<std::string> consulta = std::nullopt) {
  kerlo_f0::FormaUnidad f;
  f.nombre = std::move(nombre);
  f.firma = std::move(firma);
  f.visibilidad = std::move(vis);
  f.nombre_de_consulta = std::move(consulta);
  return f;
}

}  // namespace pruebas
