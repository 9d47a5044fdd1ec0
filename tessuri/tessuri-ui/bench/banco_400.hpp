#pragma once
// What the frame benchmarks share besides the screen: an application whose
// only message bumps the counter the screen shows (one text changes per
// message), its runtime started on the scripted event source, and the
// median and wall-clock helpers of their reports (medidas.hpp).
//
//   bancos::EnMarcha m;  // resumed: window and surface made
//   m.rt.dispatch_model(m.bucle, bancos::Cambio{});
//   double ms = bancos::ms_de([&] { redraw::handle_redraw(m.st(), m.rt.handle, m.bucle); });
#include <cstdint>
#include <memory>

#include "medidas.hpp"
#include "pantalla_400.hpp"
#include "tessuri_ui/run.hpp"
#include "eventloop/falsa.hpp"

namespace bancos {

struct Cambio {};

struct Banco400 {
  using Model = int;
  using Msg = Cambio;
  static Model init(tessuri_ui::Handle<Msg>&) { return 0; }
  static Model update(Model m, Msg, tessuri_ui::Handle<Msg>&) { return m + 1; }
  static tessuri_compositor::View<Msg> view(const Model& m) { return pantalla_400<Msg>(m); }
  // A secondary window shows the same screen, so its frame compares with the primary's.
  static tessuri_compositor::View<Msg> view_secondary(const Model& m, uint64_t) { return pantalla_400<Msg>(m); }
};

// An application's runtime (the bench application's by default) on the
// scripted source, resumed at once unless a loop over that source is to
// resume it, and suspended, its queue closed, when it goes.
template <class App = Banco400>
struct EnMarcha {
  using Msg = typename App::Msg;
  tessuri_ui::eventloop::EventLoopGuionado bucle;
  std::shared_ptr<tessuri_ui::eventloop::Cola<tessuri_ui::UserEvent<Msg>>> cola =
      std::make_shared<tessuri_ui::eventloop::Cola<tessuri_ui::UserEvent<Msg>>>([this] { bucle.despertar(); });
  tessuri_ui::Runtime<App> rt{tessuri_ui::Handle<Msg>::proxy(cola)};

  explicit EnMarcha(bool reanudar = true) {
    if (reanudar) rt.resumed(bucle);
  }
  ~EnMarcha() {
    rt.suspended(bucle);
    cola->cerrar();
  }
  EnMarcha(const EnMarcha&) = delete;
  EnMarcha& operator=(const EnMarcha&) = delete;
  tessuri_ui::RuntimeState<App>& st() { return *rt.state; }
};

}  // namespace bancos
