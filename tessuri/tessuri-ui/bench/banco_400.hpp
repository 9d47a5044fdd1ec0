#pragma once
// What the frame benchmarks share besides the screen: an application whose
// only message bumps the counter the screen shows (one text changes per
// message), and the median and wall-clock helpers of their reports.
//
//   Runtime<bancos::Banco400> rt(Handle<bancos::Cambio>::proxy(cola));
//   double ms = bancos::ms_de([&] { redraw::handle_redraw(st, rt.handle, fuente); });
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "pantalla_400.hpp"
#include "tessuri_ui/runtime.hpp"

namespace bancos {

struct Cambio {};

struct Banco400 {
  using Model = int;
  using Msg = Cambio;
  static Model init(tessuri_ui::Handle<Msg>&) { return 0; }
  static Model update(Model m, Msg, tessuri_ui::Handle<Msg>&) { return m + 1; }
  static tessuri_compositor::View<Msg> view(const Model& m) { return pantalla_400<Msg>(m); }
  // A secondary window shows the same screen, so its frame compares with the primary's.
  static tessuri_compositor::View<Msg> view_secundaria(const Model& m, uint64_t) { return pantalla_400<Msg>(m); }
};

inline double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double ms_de(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace bancos
