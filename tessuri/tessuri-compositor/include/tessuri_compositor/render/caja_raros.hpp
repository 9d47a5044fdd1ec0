#pragma once
// The rare fields of a mounted node, behind a pointer. Most nodes carry
// none of them, and every frame copies (a memo's kept nodes) and destroys
// (last frame's) whole node lists: inline, the 1.8 KB of rare fields was
// most of each node and most of that traffic. Absent reads as every field
// at its default; a copy is a deep copy, so nodes stay plain values.
#include <memory>
#include <utility>

#include "tessuri_compositor/view.hpp"

namespace tessuri_compositor::render::montaje {

// What an absent rare part reads as (a namespace-scope instance: read
// without the guard a function-local one would test).
inline const CamposRaros CAMPOS_RAROS_POR_DEFECTO{};

class CajaRaros {
 public:
  CajaRaros() = default;
  explicit CajaRaros(CamposRaros&& campos) : p_(std::make_unique<CamposRaros>(std::move(campos))) {}
  CajaRaros(const CajaRaros& otra) : p_(otra.p_ ? std::make_unique<CamposRaros>(*otra.p_) : nullptr) {}
  CajaRaros& operator=(const CajaRaros& otra) {
    if (this != &otra) p_ = otra.p_ ? std::make_unique<CamposRaros>(*otra.p_) : nullptr;
    return *this;
  }
  CajaRaros(CajaRaros&&) noexcept = default;
  CajaRaros& operator=(CajaRaros&&) noexcept = default;
  ~CajaRaros() = default;

  bool tiene() const { return p_ != nullptr; }
  // The fields, or the shared defaults when absent.
  const CamposRaros& leer() const { return p_ ? *p_ : CAMPOS_RAROS_POR_DEFECTO; }
  // The fields, made with every one at its default on first use.
  CamposRaros& escribir() {
    if (!p_) p_ = std::make_unique<CamposRaros>();
    return *p_;
  }
  // The fields when present, for prefetching.
  const CamposRaros* puntero() const { return p_.get(); }

 private:
  std::unique_ptr<CamposRaros> p_{};
};

}  // namespace tessuri_compositor::render::montaje
