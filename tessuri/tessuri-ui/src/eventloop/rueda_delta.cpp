/*
 * Converts a wheel event to lines, flipping both axes under natural scrolling.
 */
#include "eventloop/rueda_delta.hpp"

namespace tessuri_ui::eventloop {

DeltaRueda delta_de_rueda(const ev::MouseWheel& e, tessuri_entrada::PoliticaRueda politica) {
  // A touchpad dy of 40 pixels gives -2 lines, or +2 once natural flips it.
  DeltaRueda d = e.pixels ? DeltaRueda{e.dx / PIXELES_POR_LINEA, -e.dy / PIXELES_POR_LINEA} : DeltaRueda{e.dx, -e.dy};
  const bool natural = (e.pixels ? politica.touchpad : politica.raton) == tessuri_entrada::SentidoRueda::Natural;
  if (natural) d = {-d[0], -d[1]};
  return d;
}

}  // namespace tessuri_ui::eventloop
