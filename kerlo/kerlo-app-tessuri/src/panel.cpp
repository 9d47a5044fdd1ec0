#include "kerlo_app_tessuri/panel.hpp"

#include <algorithm>
#include <cmath>

#include "tessuri_ui/detail/geometria.hpp"

namespace kerlo_app_tessuri {

std::optional<float> desplazamiento_tras_rueda(float actual, float dy, float alto_lista, float alto_contenido) {
  // Rounded up, so the last line is never cut by a fraction of a pixel.
  const float maximo = std::ceil(std::max(0.0f, alto_contenido - alto_lista));
  const float nuevo = std::clamp(std::round(actual + dy * PASO_RUEDA), 0.0f, maximo);
  if (nuevo == actual) return std::nullopt;
  return nuevo;
}

std::optional<Msg> rueda_del_panel(float actual, float dy) {
  const auto g = tessuri_ui::geometria::geometria();
  if (!g) return std::nullopt;
  const auto lista = g->rect(CLAVE_LISTA);
  const auto contenido = g->rect(CLAVE_CONTENIDO);
  if (!lista || !contenido) return std::nullopt;
  const auto y = desplazamiento_tras_rueda(actual, dy, lista->height, contenido->height);
  if (!y) return std::nullopt;
  return Msg{Msg::DesplazarPanel{*y}};
}

}  // namespace kerlo_app_tessuri
