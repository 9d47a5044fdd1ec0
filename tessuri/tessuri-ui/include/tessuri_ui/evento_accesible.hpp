#pragma once
// What the platform accessibility adapter asks of the application's window,
// as it reaches the loop in a user event: the initial tree, an action on a
// node, or the end of assistive activity.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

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

}  // namespace tessuri_ui::eventloop
