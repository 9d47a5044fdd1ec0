#pragma once
// A full frame of the primary window between its engine steps
// (detail/motor_cuadro.hpp): what one step leaves for the next while the
// template calls the application. Empty between frames.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "eventloop/redraw/medicion.hpp"
#include "tessuri_compositor/render/memo.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_hal/surface.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"

#include "estado.hpp"

namespace tessuri_ui::eventloop::redraw {

struct CuadroEnCurso {
  // From the acquire on.
  std::optional<MedicionCuadro> med;
  std::optional<tessuri_hal::Frame> frame;
  uint32_t ancho = 0;
  uint32_t alto = 0;
  // The loop's instant, one for the whole frame.
  Instante ahora{};
  // From the size tweens on.
  bool mueve_tam = false;
  std::vector<tessuri_compositor::render::memo::MemoItem> memos;
  // From the present on, for the bookkeeping.
  bool ripples = false;
  bool moviendo = false;
  bool pasadas = false;
  std::optional<std::size_t> drop;
  std::optional<OverlayCache> overlay;
  std::optional<tessuri_compositor::render::montaje::Mounted> mounted;
  std::optional<tessuri_layout::ComputedLayout> layout;
};

}  // namespace tessuri_ui::eventloop::redraw
