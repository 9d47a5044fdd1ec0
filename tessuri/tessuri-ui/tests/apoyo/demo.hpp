#pragma once
// A small application for the runtime's tests: the model counts and logs
// what happened to it, and its release is written to a shared log.
//
//   Registro::global().reiniciar();
//   ... run Demo ...
//   Registro::global().lineas()   // "init", "update 3", "modelo soltado ventana=cerrada", ...
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tessuri_compositor/view.hpp"
#include "tessuri_ui/app.hpp"

namespace tessuri_ui::pruebas {

class Registro {
 public:
  static Registro& global();
  void reiniciar();
  void anotar(std::string linea);
  std::vector<std::string> lineas() const;

 private:
  mutable std::mutex m_;
  std::vector<std::string> lineas_;
};

struct Paso {
  int valor = 0;
  bool operator==(const Paso&) const = default;
};

struct ModeloDemo {
  int suma = 0;
  int updates = 0;
  // Told the state of the window when the model is released.
  std::function<std::string()> al_soltar;
  ModeloDemo() = default;
  ModeloDemo(ModeloDemo&& o) noexcept : suma(o.suma), updates(o.updates), al_soltar(std::move(o.al_soltar)) { o.al_soltar = nullptr; }
  ModeloDemo& operator=(ModeloDemo&& o) noexcept {
    suma = o.suma;
    updates = o.updates;
    al_soltar = std::move(o.al_soltar);
    o.al_soltar = nullptr;
    return *this;
  }
  ~ModeloDemo() {
    if (al_soltar) Registro::global().anotar("modelo soltado " + al_soltar());
  }
};

struct Demo {
  using Model = ModeloDemo;
  using Msg = Paso;
  // Set by a test before the run: what init and update do besides counting.
  static inline std::function<void(Handle<Msg>&)> en_init;
  static inline std::function<void(const Model&, const Msg&, Handle<Msg>&)> en_update;
  static inline std::function<std::string()> al_soltar;

  static Model init(Handle<Msg>& h) {
    Registro::global().anotar("init");
    Model m;
    m.al_soltar = al_soltar;
    if (en_init) en_init(h);
    return m;
  }
  static Model update(Model m, Msg msg, Handle<Msg>& h) {
    m.suma += msg.valor;
    ++m.updates;
    Registro::global().anotar("update " + std::to_string(msg.valor));
    if (en_update) en_update(m, msg, h);
    return m;
  }
  static tessuri_compositor::View<Msg> view(const Model&) { return {}; }
  static std::string titulo() { return "demo de tessuri"; }
};

}  // namespace tessuri_ui::pruebas
