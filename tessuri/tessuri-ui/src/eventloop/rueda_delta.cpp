#include "tessuri_ui/eventloop/rueda_delta.hpp"

namespace tessuri_ui::eventloop {

std::array<float, 2> delta_de_rueda(const ev::MouseWheel& e, std::pair<bool, bool> politica) {
  std::array<float, 2> d = e.pixels ? std::array<float, 2>{e.dx / PIXELES_POR_LINEA, -e.dy / PIXELES_POR_LINEA}
                                    : std::array<float, 2>{e.dx, -e.dy};
  const bool natural = e.pixels ? politica.second : politica.first;
  if (natural) d = {-d[0], -d[1]};
  return d;
}

}  // namespace tessuri_ui::eventloop
