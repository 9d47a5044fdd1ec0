#pragma once
// The adapter's mirror of the runtime's last tree: one ATK object per
// identity, the update's nodes, the focus, and the way back for requests.
// Each update is compared with the last one and what changed is told to
// ATK's listeners (the bridge): the focus, states, names, text, children.
//
//   Arbol a(publicar_accion, origen);
//   a.aplicar(std::move(actualizacion));
#include <atk/atk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "eventloop/a11y_rt.hpp"

namespace tessuri_ui::a11y::atk {

using eventloop::AccionAccesible;
using eventloop::ActualizacionArbol;
using eventloop::NodoA11y;

class Arbol {
 public:
  using Pedir = std::function<void(AccionAccesible, uint64_t)>;
  // The window's top-left corner on the screen, for screen coordinates.
  using Origen = std::function<std::pair<int, int>()>;

  Arbol(Pedir pedir, Origen origen);
  ~Arbol();
  Arbol(const Arbol&) = delete;
  Arbol& operator=(const Arbol&) = delete;

  // Takes the runtime's new tree: objects of identities that left are
  // released, new ones made, and the changes told to ATK.
  void aplicar(ActualizacionArbol u);
  std::size_t tamano() const { return entradas_.size(); }

  // The application object ATK hands out as its root; the window is its
  // only child.
  AtkObject* aplicacion() const { return aplicacion_; }
  AtkObject* objeto(uint64_t id) const;
  const NodoA11y* nodo(uint64_t id) const;
  AtkObject* padre(uint64_t id) const;
  uint64_t foco() const { return foco_; }
  void pedir(AccionAccesible a, uint64_t id) const { pedir_(a, id); }
  std::pair<int, int> origen() const { return origen_(); }

 private:
  struct Entrada {
    NodoA11y nodo;
    AtkObject* objeto = nullptr;
    uint64_t padre = 0;  // 0: the application
    uint32_t vista = 0;  // the last update that held it
  };
  std::unordered_map<uint64_t, Entrada> entradas_;
  AtkObject* aplicacion_ = nullptr;
  uint64_t foco_ = 0;
  uint32_t vista_ = 0;
  Pedir pedir_;
  Origen origen_;
};

// The ATK role of a runtime role.
AtkRole rol_atk(eventloop::RolAccesible r);

}  // namespace tessuri_ui::a11y::atk
