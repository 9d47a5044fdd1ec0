#pragma once
// The application contract, the handle it talks back through, and the user
// events that reach the loop.
//
//   struct Demo {
//     using Model = int;
//     using Msg = Paso;
//     static Model init(tessuri_ui::Handle<Msg>&);
//     static Model update(Model m, Msg msg, tessuri_ui::Handle<Msg>&);
//     static tessuri_compositor::View<Msg> view(const Model& m);
//     static std::string titulo();                 // optional hooks: see hooks below
//     static tessuri_compositor::Color fondo();
//   };
//   tessuri_ui::run<Demo>();
//
// The contract is a concept: the runtime is instantiated for the type and no
// table of operations exists. Every hook besides init, update and view is
// optional and found with `requires`.
#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "tessuri_compositor/view.hpp"
#include "tessuri_entrada/entrada.hpp"
#include "tessuri_ui/cola.hpp"
#include "tessuri_ui/evento_accesible.hpp"

namespace tessuri_ui {

// The reply side of a file choice.
using RespuestaArchivo = std::promise<std::optional<std::filesystem::path>>;

// Requests to the loop, in this order.
template <typename Msg>
struct UserEvent {
  struct Mensaje {
    Msg msg;
  };
  struct Salir {};
  struct AbrirVentana {
    uint64_t key = 0;
    std::string titulo;
    uint32_t ancho = 0;  // logical pixels
    uint32_t alto = 0;
  };
  struct CerrarVentana {
    uint64_t key = 0;
  };
  struct Minimizar {
    bool minimizar = false;
  };
  struct PantallaCompleta {
    bool activar = false;
  };
  struct Despertar {};
  struct Accesibilidad {
    eventloop::EventoAccesible evento;
  };
  struct ArchivoSoltado {
    std::filesystem::path ruta;
  };
  struct ElegirArchivo {
    RespuestaArchivo respuesta;
  };
  std::variant<Mensaje, Salir, AbrirVentana, CerrarVentana, Minimizar, PantallaCompleta, Despertar, Accesibilidad,
               ArchivoSoltado, ElegirArchivo>
      v;
};

// What the application holds to talk to the runtime. Only the proxy kind
// (a sender of the loop's queue) is ever built by run; a headless or lifted
// handle stops the resume.
template <typename Msg>
class Handle {
 public:
  using Evento = UserEvent<Msg>;
  struct Proxy {
    std::shared_ptr<eventloop::Cola<Evento>> cola;
  };
  struct Headless {};
  struct Lifted {
    std::shared_ptr<std::function<void(Evento)>> callback;
  };

  static Handle proxy(std::shared_ptr<eventloop::Cola<Evento>> cola) { return Handle(Proxy{std::move(cola)}); }
  static Handle headless() { return Handle(Headless{}); }
  static Handle lifted(std::function<void(Evento)> f) {
    return Handle(Lifted{std::make_shared<std::function<void(Evento)>>(std::move(f))});
  }

  const std::variant<Proxy, Headless, Lifted>& canal() const { return canal_; }
  // Absent in every handle the runtime builds.
  std::shared_ptr<bool> bandera;

  // Each posts one event; false when nothing can receive it (the loop is
  // gone, or a headless handle).
  bool publicar(Evento e) const {
    if (const auto* p = std::get_if<Proxy>(&canal_)) return p->cola && p->cola->enviar(std::move(e));
    if (const auto* l = std::get_if<Lifted>(&canal_)) {
      (*l->callback)(std::move(e));
      return true;
    }
    return false;
  }
  bool enviar(Msg msg) const { return publicar(Evento{typename Evento::Mensaje{std::move(msg)}}); }
  bool salir() const { return publicar(Evento{typename Evento::Salir{}}); }
  bool abrir_ventana(uint64_t key, std::string titulo, uint32_t ancho, uint32_t alto) const {
    return publicar(Evento{typename Evento::AbrirVentana{key, std::move(titulo), ancho, alto}});
  }
  bool cerrar_ventana(uint64_t key) const { return publicar(Evento{typename Evento::CerrarVentana{key}}); }
  bool minimizar(bool si) const { return publicar(Evento{typename Evento::Minimizar{si}}); }
  bool pantalla_completa(bool si) const { return publicar(Evento{typename Evento::PantallaCompleta{si}}); }
  bool despertar() const { return publicar(Evento{typename Evento::Despertar{}}); }
  bool accesibilidad(eventloop::EventoAccesible e) const {
    return publicar(Evento{typename Evento::Accesibilidad{std::move(e)}});
  }
  bool archivo_soltado(std::filesystem::path ruta) const {
    return publicar(Evento{typename Evento::ArchivoSoltado{std::move(ruta)}});
  }
  // The answer arrives on the future (the runtime always answers none).
  std::future<std::optional<std::filesystem::path>> elegir_archivo() const {
    RespuestaArchivo p;
    auto f = p.get_future();
    publicar(Evento{typename Evento::ElegirArchivo{std::move(p)}});
    return f;
  }

  // The primary window surface's size in physical pixels, as configured when
  // the runtime last called into the application (init, update); none while
  // no primary surface exists. Copies of a handle share it.
  std::optional<std::pair<uint32_t, uint32_t>> tamano_superficie() const {
    const uint64_t v = superficie_->load(std::memory_order_relaxed);
    if (v == 0) return std::nullopt;
    return std::pair{static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v)};
  }
  // Written by the runtime only.
  void anotar_superficie(uint32_t ancho, uint32_t alto) const {
    superficie_->store((uint64_t{ancho} << 32) | alto, std::memory_order_relaxed);
  }
  void olvidar_superficie() const { superficie_->store(0, std::memory_order_relaxed); }

 private:
  explicit Handle(std::variant<Proxy, Headless, Lifted> c) : canal_(std::move(c)) {}
  std::variant<Proxy, Headless, Lifted> canal_;
  // Width in the high half, height in the low one; 0 for none (a configured
  // surface is at least 1 by 1).
  std::shared_ptr<std::atomic<uint64_t>> superficie_ = std::make_shared<std::atomic<uint64_t>>(0);
};

template <typename A>
concept App = requires {
  typename A::Model;
  typename A::Msg;
} && std::movable<typename A::Model> && std::movable<typename A::Msg> &&
              requires(typename A::Model m, typename A::Msg msg, const typename A::Model& cm,
                       Handle<typename A::Msg>& h) {
                { A::init(h) } -> std::same_as<typename A::Model>;
                { A::update(std::move(m), std::move(msg), h) } -> std::same_as<typename A::Model>;
                { A::view(cm) } -> std::same_as<tessuri_compositor::View<typename A::Msg>>;
              };

// The optional hooks, each with its default.
namespace hooks {

inline constexpr const char* TITULO_POR_DEFECTO = "tessuri";

// Read once, when the primary window is created.
template <typename A>
std::string titulo() {
  if constexpr (requires { { A::titulo() } -> std::convertible_to<std::string>; })
    return std::string(A::titulo());
  else
    return TITULO_POR_DEFECTO;
}

// What the primary window shows from its first map until its first frame,
// as 0xRRGGBB: the application's background, so the window never shows
// what lay beneath it while init runs. None by default (the window
// system's own).
template <typename A>
std::optional<uint32_t> fondo() {
  if constexpr (requires { { A::fondo() } -> std::convertible_to<tessuri_compositor::Color>; }) {
    const tessuri_compositor::Color c = A::fondo();
    auto canal = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return canal(c.r) << 16 | canal(c.g) << 8 | canal(c.b);
  } else {
    return std::nullopt;
  }
}

// An overlay drawn above the main view; none by default.
template <typename A>
auto view_overlay(const typename A::Model& m) {
  if constexpr (requires { A::view_overlay(m); })
    return A::view_overlay(m);
  else
    return std::optional<decltype(A::view(m))>{};
}

// The path is the application's; by default it is released, no message.
template <typename A>
std::optional<typename A::Msg> on_file_drop(std::filesystem::path ruta) {
  if constexpr (requires { { A::on_file_drop(std::move(ruta)) } -> std::convertible_to<std::optional<typename A::Msg>>; })
    return A::on_file_drop(std::move(ruta));
  else
    return std::nullopt;
}

// Every key event the runtime builds, with the model; nothing by default.
template <typename A>
void on_key(const typename A::Model& m, const tessuri_entrada::KeyEvent& e) {
  if constexpr (requires { A::on_key(m, e); }) A::on_key(m, e);
}

// Whether the application starts in full screen; no by default.
template <typename A>
bool pantalla_completa_inicial() {
  if constexpr (requires { { A::pantalla_completa_inicial() } -> std::convertible_to<bool>; })
    return A::pantalla_completa_inicial();
  else
    return false;
}

// After each presented frame while the vsync frame switch is on.
template <typename A>
void on_frame(const typename A::Model& m) {
  if constexpr (requires { A::on_frame(m); }) A::on_frame(m);
}

}  // namespace hooks

}  // namespace tessuri_ui
