#pragma once
// The device's small pending type: the answer of an asynchronous request
// (adapter, device, error scope, buffer mapping), and the blocking executor
// that waits for one.
//
//   auto adaptador = tessuri_hal::block_on(instancia.request_adapter(opciones));
//
// A Pendiente is either ready with its value or holds the work that yields
// it; that work runs only when it is waited for, on the waiting thread (like
// a future that has not been polled yet). Move-only; waited for at most once.
#include <functional>
#include <optional>
#include <utility>

namespace tessuri_hal::gpu {

template <typename T>
class Pendiente {
 public:
  static Pendiente listo(T valor) {
    Pendiente p;
    p.valor_.emplace(std::move(valor));
    return p;
  }
  static Pendiente diferido(std::move_only_function<T()> trabajo) {
    Pendiente p;
    p.trabajo_ = std::move(trabajo);
    return p;
  }

  Pendiente(Pendiente&&) noexcept = default;
  Pendiente& operator=(Pendiente&&) noexcept = default;

  bool esta_listo() const { return valor_.has_value(); }

  // Runs the pending work if there is any and gives the value.
  T esperar() && {
    if (!valor_) valor_.emplace(trabajo_());
    return std::move(*valor_);
  }

 private:
  Pendiente() = default;
  std::optional<T> valor_;
  std::move_only_function<T()> trabajo_;
};

}  // namespace tessuri_hal::gpu

namespace tessuri_hal {

// Blocks the calling thread until the pending answer is there, and gives it.
template <typename T>
T block_on(gpu::Pendiente<T> pendiente) {
  return std::move(pendiente).esperar();
}

}  // namespace tessuri_hal
