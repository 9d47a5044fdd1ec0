#pragma once
// A Runtime of Demo over the scripted source, with its GPU steps logged in
// the source's log.
//
//   Arnes a;
//   a.bucle.en(ms(10), EvAccion{...});
//   a.correr();                       // until the script is spent
//   a.bucle.registro(); a.rt.state; a.bucle.esperas();
#include <memory>

#include "apoyo/arnes_de.hpp"
#include "apoyo/demo.hpp"
#include "eventloop/falsa.hpp"
#include "eventloop/plataforma.hpp"
#include "tessuri_ui/run.hpp"

namespace tessuri_ui::pruebas {

using namespace std::chrono_literals;

eventloop::Plataforma plataforma_registrada(std::shared_ptr<std::vector<std::string>> registro);

struct Arnes : ArnesDe<Demo> {
  Arnes();
  Handle<Paso>& handle() { return rt->handle; }
};

}  // namespace tessuri_ui::pruebas
