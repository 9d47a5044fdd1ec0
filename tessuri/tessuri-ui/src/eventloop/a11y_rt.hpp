#pragma once
// The platform accessibility adapter of a window, as the runtime sees it:
// made before the window is first shown, asked to update only while an
// assistive client is active, and posting its requests back as user events
// through a clone of the loop's proxy.
//
//   auto a = bucle.crear_adaptador(*ventana, [proxy](EventoAccesible e) { proxy.accesibilidad(std::move(e)); });
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tessuri_ui/evento_accesible.hpp"

namespace tessuri_ui::eventloop {

// Roles by their WAI-ARIA names (texto); Label and Terminal are the
// platform's own roles, which WAI-ARIA lacks; MultilineTextbox is a textbox
// with aria-multiline true, Splitter a separator that can be moved.
enum class RolAccesible : uint8_t {
  Button, Textbox, Heading, Checkbox, Label, Link, Menuitem, Tab, Img, Slider, Group, Tablist, Toolbar,
  Menubar, Menu, List, Listitem, Tree, Treeitem, Table, Row, Cell, Columnheader, Progressbar, Alert, Status,
  Tooltip, Switch, Dialog, MultilineTextbox, Terminal, Splitter, Generic, Window,
};
std::string_view texto(RolAccesible r);

// A node's rectangle in window pixels.
struct Limites {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const Limites&) const = default;
};

// One node of a tree update.
struct NodoA11y {
  RolAccesible rol = RolAccesible::Generic;
  std::optional<Limites> limites;
  std::optional<std::string> etiqueta;
  std::optional<std::string> descripcion;
  std::optional<std::string> valor;
  std::optional<bool> marcado;    // toggled
  std::optional<bool> expandido;
  bool deshabilitado = false;
  bool solo_lectura = false;
  bool requerido = false;
  // Whether any of it lies inside every clipping box above it: a node
  // panned or scrolled out of sight stays in the tree, not showing.
  bool en_vista = true;
  uint16_t acciones = 0;  // bits by AccionAccesible
  std::vector<uint64_t> hijos;
  bool operator==(const NodoA11y&) const = default;

  void ofrecer(AccionAccesible a) { acciones = static_cast<uint16_t>(acciones | (1u << static_cast<unsigned>(a))); }
  bool ofrece(AccionAccesible a) const { return (acciones >> static_cast<unsigned>(a)) & 1u; }
};

struct ArbolA11y {
  uint64_t raiz = 1;
  std::optional<std::string> toolkit_nombre;
  std::optional<std::string> toolkit_version;
  bool operator==(const ArbolA11y&) const = default;
};

// A complete tree: every node with its identity, the tree record, the focus.
struct ActualizacionArbol {
  std::vector<std::pair<uint64_t, NodoA11y>> nodos;
  std::optional<ArbolA11y> arbol;
  uint64_t foco = 1;
  std::array<uint8_t, 16> id_arbol{};
  bool operator==(const ActualizacionArbol&) const = default;
};

using ConstruirArbol = std::function<ActualizacionArbol()>;

class AdaptadorAccesible {
 public:
  virtual ~AdaptadorAccesible() = default;
  // Whether an assistive client is listening (updates are only built then).
  virtual bool activo() const = 0;
  // Builds and hands over a tree only while active.
  virtual void update_if_active(const ConstruirArbol& construir) {
    if (activo()) recibir(construir());
  }

 protected:
  virtual void recibir(ActualizacionArbol) {}
};

// Where no platform adapter exists: never active, never asks.
class AdaptadorNulo final : public AdaptadorAccesible {
 public:
  bool activo() const override { return false; }
};

// A recording adapter for tests: notes its creation and release in the
// given log and posts the three requests on demand, through the callback it
// was made with (a proxy clone), as the platform's thread would.
class AdaptadorGrabado final : public AdaptadorAccesible {
 public:
  AdaptadorGrabado(uint64_t ventana, PublicarAccesible publicar, std::shared_ptr<std::vector<std::string>> registro);
  ~AdaptadorGrabado() override;
  bool activo() const override { return activo_; }

  void pedir_arbol_inicial();
  void pedir_accion(AccionAccesible accion, uint64_t objetivo, std::optional<std::string> datos = std::nullopt);
  void desactivar();
  // Active without asking for a tree, as a client that connected earlier.
  void activar() { activo_ = true; }
  // Every tree handed over, in order.
  const std::vector<ActualizacionArbol>& actualizaciones() const { return actualizaciones_; }

 protected:
  void recibir(ActualizacionArbol a) override { actualizaciones_.push_back(std::move(a)); }

 private:
  std::vector<ActualizacionArbol> actualizaciones_;
  uint64_t ventana_;
  PublicarAccesible publicar_;
  std::shared_ptr<std::vector<std::string>> registro_;
  bool activo_ = false;
};

}  // namespace tessuri_ui::eventloop
