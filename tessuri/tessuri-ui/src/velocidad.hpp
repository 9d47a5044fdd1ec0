#pragma once
// The release velocity of a fling drag from its last movement samples.
//
//   auto [vx, vy] = compute_drag_velocity(drag.samples, ahora);   // px/s
#include <array>
#include <chrono>
#include <deque>

#include "estado.hpp"

namespace tessuri_ui {

inline constexpr auto VENTANA_VELOCIDAD = std::chrono::milliseconds(100);
inline constexpr std::size_t MUESTRAS_MAX = 8;

// Pixels per second over the samples of the last 100 ms: their summed
// deltas over the time since the first of them; (0, 0) without samples in
// that window or when they span less than a millisecond.
std::array<float, 2> compute_drag_velocity(const std::deque<MuestraArrastre>& samples, Instante now);

// A move of a fling drag joins its ring of the last MUESTRAS_MAX samples;
// other kinds keep none.
void registrar_muestra(DragState& d, Instante cuando, float dx, float dy);

}  // namespace tessuri_ui
