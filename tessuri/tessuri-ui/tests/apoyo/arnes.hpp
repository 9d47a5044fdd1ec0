#pragma once
// A Runtime of Demo over the scripted source, with its GPU steps logged in
// the source's log.
//
//   Arnes a;
//   a.f.en(ms(10), EvAccion{...});
//   a.correr();                       // until the script is spent
//   a.f.registro(); a.rt.state; a.f.esperas();
#include <memory>

#include "apoyo/demo.hpp"
#include "tessuri_ui/eventloop/falsa.hpp"
#include "tessuri_ui/runtime.hpp"

namespace tessuri_ui::pruebas {

using namespace std::chrono_literals;

eventloop::Plataforma plataforma_registrada(std::shared_ptr<std::vector<std::string>> registro);

struct Arnes {
  eventloop::FuenteGuionada f;
  std::shared_ptr<eventloop::Cola<UserEvent<Paso>>> cola;
  std::unique_ptr<Runtime<Demo>> rt;

  Arnes();
  ~Arnes();
  // The loop until the script is spent; false when it ended with an error.
  bool correr();
  // An action at inicio() + desde.
  void en(eventloop::Reloj::duration desde, std::function<void(Runtime<Demo>&, eventloop::Shell&)> f);
  Handle<Paso>& handle() { return rt->handle; }
};

}  // namespace tessuri_ui::pruebas
