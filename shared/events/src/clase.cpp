#include <array>

#include "quonda_core/evento.hpp"

namespace quonda_core {

namespace {

constexpr std::array<std::string_view, CLASES> SLUGS{
    "notificacion", "captura", "clip",       "checkpoint", "ventana",
    "disparo",      "tiempo",  "hueco",      "evaluacion", "resultado",
    "correo",       "unidad",  "energia",    "acceso",     "medida",
};

}  // namespace

std::string_view slug(Clase c) { return SLUGS[static_cast<size_t>(c)]; }

std::optional<Clase> de_slug(std::string_view texto) {
  for (size_t i = 0; i < SLUGS.size(); ++i)
    if (SLUGS[i] == texto) return static_cast<Clase>(i);
  return std::nullopt;
}

}  // namespace quonda_core
