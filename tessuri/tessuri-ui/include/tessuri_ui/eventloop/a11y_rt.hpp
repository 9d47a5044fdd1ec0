#pragma once
// The platform accessibility adapter of a window, as the runtime sees it:
// made before the window is first shown, asked to update only while an
// assistive client is active, and posting its requests back as user events
// through a clone of the loop's proxy.
//
//   auto a = shell.crear_adaptador(*ventana, [proxy](EventoAccesible e) { proxy.accesibilidad(std::move(e)); });
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessuri_ui::eventloop {

// What assistive technology asks of a node.
enum class AccionAccesible : uint8_t { Click, Focus, Blur, Collapse, Expand, ScrollIntoView, SetValue, Other };

struct ArbolInicialPedido {
  bool operator==(const ArbolInicialPedido&) const = default;
};
struct AccionPedida {
  AccionAccesible accion = AccionAccesible::Click;
  uint64_t objetivo = 0;               // node identity
  std::optional<std::string> datos;    // e.g. the value of SetValue
  bool operator==(const AccionPedida&) const = default;
};
struct AccesibilidadDesactivada {
  bool operator==(const AccesibilidadDesactivada&) const = default;
};

struct EventoAccesible {
  uint64_t ventana = 0;  // the window system's id of the window
  std::variant<ArbolInicialPedido, AccionPedida, AccesibilidadDesactivada> pedido;
  bool operator==(const EventoAccesible&) const = default;
};

using PublicarAccesible = std::function<void(EventoAccesible)>;

class AdaptadorAccesible {
 public:
  virtual ~AdaptadorAccesible() = default;
  // Whether an assistive client is listening (updates are only built then).
  virtual bool activo() const = 0;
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

 private:
  uint64_t ventana_;
  PublicarAccesible publicar_;
  std::shared_ptr<std::vector<std::string>> registro_;
  bool activo_ = false;
};

}  // namespace tessuri_ui::eventloop
