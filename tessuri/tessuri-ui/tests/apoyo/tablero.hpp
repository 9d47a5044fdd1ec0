#pragma once
// An application whose screen a test chooses, over the scripted source:
// its model logs every message with the loop's time in milliseconds since
// the script's start ("click@250"), so a test reads when each went out.
//
//   Tablero t;
//   Pizarra::vista = [](const ModeloPizarra&) { return raiz(caja(100, 100, 200, 50).on_click(Nota{"click"})); };
//   t.mover(10ms, 150, 120); t.boton(20ms, ev::Boton::Left, true); t.boton(60ms, ev::Boton::Left, false);
//   (script the steps in time order: the source keeps the order they were given)
//   t.correr();
//   t.log();   // {"click@60"}
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apoyo/arnes.hpp"
#include "apoyo/arnes_de.hpp"
#include "apoyo/vistas.hpp"
#include "tessuri_compositor/view.hpp"
#include "eventloop/falsa.hpp"
#include "tessuri_ui/run.hpp"

namespace tessuri_ui::pruebas {

struct ModeloPizarra {
  std::vector<std::string> log;
};

struct Pizarra {
  using Model = ModeloPizarra;
  using Msg = Nota;
  static inline std::function<tessuri_compositor::View<Msg>(const Model&)> vista;
  static inline std::function<std::optional<tessuri_compositor::View<Msg>>(const Model&)> overlay;
  static inline const eventloop::EventLoopGuionado* bucle = nullptr;

  static Model init(Handle<Msg>&) { return {}; }
  static Model update(Model m, Msg n, Handle<Msg>&);
  static tessuri_compositor::View<Msg> view(const Model& m) { return vista ? vista(m) : tessuri_compositor::View<Msg>{}; }
  static std::optional<tessuri_compositor::View<Msg>> view_overlay(const Model& m) {
    return overlay ? overlay(m) : std::nullopt;
  }
  static std::string titulo() { return "pizarra"; }
};

struct Tablero : ArnesDe<Pizarra> {
  Tablero();
  ~Tablero();
  void mover(eventloop::Reloj::duration t, double x, double y);
  void boton(eventloop::Reloj::duration t, eventloop::ev::Boton b, bool pulsado);
  // A press and release of the left button 30 ms apart at (x, y).
  void click(eventloop::Reloj::duration t, double x, double y);
  void rueda(eventloop::Reloj::duration t, float dx, float dy, bool pixeles);
  void ctrl(eventloop::Reloj::duration t, bool pulsado);
  std::vector<std::string> log() const;
};

}  // namespace tessuri_ui::pruebas
