#pragma once
// An application whose view the test chooses, for the frame pipeline and
// the input handling: the model is a counter and a log of the messages
// applied; the view is Pantalla::vista (of the model), counted in vistas.
// Its screens are made of the boxes of apoyo/vistas.hpp.
//
//   ArnesPantalla a;
//   Pantalla::vista = [](const ModeloPantalla& m) { return caja(0, 0, 64, 64).fill(ROJO); };
//   a.en(ms(10), [](Runtime<Pantalla>& rt, EventLoop& s) { ... });
//   a.correr();
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apoyo/arnes.hpp"
#include "apoyo/arnes_de.hpp"
#include "apoyo/vistas.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_hal/gpu/superficie_guionada.hpp"
#include "eventloop/falsa.hpp"
#include "tessuri_ui/run.hpp"

namespace tessuri_ui::pruebas {

struct ModeloPantalla {
  int n = 0;
  std::vector<std::string> notas;
};

struct Pantalla {
  using Model = ModeloPantalla;
  using Msg = Nota;
  using V = tessuri_compositor::View<Msg>;
  static inline std::function<V(const Model&)> vista;
  static inline std::function<std::optional<V>(const Model&)> overlay;
  static inline std::atomic<int> vistas{0};

  static Model init(Handle<Msg>&) { return {}; }
  static Model update(Model m, Msg msg, Handle<Msg>&) {
    ++m.n;
    m.notas.push_back(std::move(msg.texto));
    return m;
  }
  static V view(const Model& m) {
    ++vistas;
    return vista ? vista(m) : V{};
  }
  static std::optional<V> view_overlay(const Model& m) { return overlay ? overlay(m) : std::nullopt; }
  static std::optional<Msg> on_file_drop(std::filesystem::path ruta) { return Nota{"drop " + ruta.string()}; }
};

struct ArnesPantalla : ArnesDe<Pantalla> {
  ArnesPantalla() {
    *rt->plataforma = plataforma_registrada(bucle.registro_compartido());
    Pantalla::vista = nullptr;
    Pantalla::overlay = nullptr;
    Pantalla::vistas = 0;
  }
  // The window's platform surface now (a rebuild makes a new one).
  std::shared_ptr<tessuri_hal::gpu::SuperficieGuionada> superficie() const {
    return bucle.ventanas().at(0)->superficies().back();
  }
};

}  // namespace tessuri_ui::pruebas
