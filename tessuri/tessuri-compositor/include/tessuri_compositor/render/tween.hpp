#pragma once
// Timing shared by every tween of the compositor: the time since a start
// (never negative), done once it reaches the duration, linear progress in
// [0, 1] as 32-bit float seconds. A zero duration is finished at once and
// never calls the easing.
//
//   float p = progreso_lineal(inicio, duracion, ahora);  // 0.5 halfway
//   float e = progreso_suavizado(inicio, duracion, ease_out_cubic, ahora);
#include <algorithm>
#include <chrono>

#include "tessuri_compositor/view.hpp"

namespace tessuri_compositor::render::tween {

using Instante = std::chrono::steady_clock::time_point;

// The time from `start` to `now`, zero when `now` is earlier.
inline Duracion transcurrido(Instante start, Instante now) {
  return now > start ? std::chrono::duration_cast<Duracion>(now - start) : Duracion{0};
}

// Whole seconds plus nanoseconds / 1e9, in a 32-bit float.
inline float segundos(Duracion d) {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  return float(s.count()) + float((d - s).count()) / 1e9f;
}

inline bool terminado(Instante start, Duracion duration, Instante now) {
  return transcurrido(start, now) >= duration;
}

// min(elapsed / duration, 1); 1 for a zero duration.
inline float progreso_lineal(Instante start, Duracion duration, Instante now) {
  if (duration <= Duracion{0}) return 1.0f;
  return std::min(segundos(transcurrido(start, now)) / segundos(duration), 1.0f);
}

// The easing of the linear progress; 1 without calling it for a zero
// duration.
inline float progreso_suavizado(Instante start, Duracion duration, Easing easing, Instante now) {
  if (duration <= Duracion{0}) return 1.0f;
  return easing(progreso_lineal(start, duration, now));
}

}  // namespace tessuri_compositor::render::tween
