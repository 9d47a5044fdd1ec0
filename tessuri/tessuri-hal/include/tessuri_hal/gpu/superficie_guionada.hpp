#pragma once
// A scripted platform surface for tests: the acquire outcomes and configure
// failures it is to give are queued beforehand, and it records what it was
// asked (configurations, presents).
//
//   auto s = std::make_shared<gpu::SuperficieGuionada>();
//   s->encolar_adquisicion(gpu::SurfaceStatus::Outdated);    // then Good when the queue is empty
//   s->encolar_fallo_configure("surface perdida");           // next configure fails
//   ... s->configuraciones(), s->presentes(), s->ultimo_presente() ...
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tessuri_hal/gpu/superficie.hpp"

namespace tessuri_hal::gpu {

class SuperficieGuionada final : public SuperficiePlataforma {
 public:
  // By default: formats [Bgra8Unorm, Bgra8UnormSrgb], modes [Fifo, Immediate],
  // alpha [Opaque], for every adapter.
  SuperficieGuionada();

  void fijar_capacidades(SurfaceCapabilities caps);
  // Other capabilities for the adapter of this name.
  void fijar_capacidades_de(const std::string& adaptador, SurfaceCapabilities caps);
  void encolar_adquisicion(SurfaceStatus s);
  void encolar_fallo_configure(std::string texto);

  std::vector<SurfaceConfiguration> configuraciones() const;
  size_t presentes() const;
  // The bytes of the last present, rows packed (width × bytes per texel):
  // what a window would show, a present of a zone changing only that zone.
  std::vector<uint8_t> ultimo_presente() const;
  // Whether it presents zones over the last present as a window that keeps
  // its pixels does (off by default: every present is whole).
  void presentar_por_zonas(bool si);
  // The presents of a zone, and the zones, in order.
  std::vector<Zona> zonas_presentadas() const;
  size_t adquisiciones() const;

  SurfaceCapabilities capacidades(const AdapterInfo& adaptador) const override;
  std::optional<std::string> configurar(const SurfaceConfiguration& config) override;
  SurfaceStatus adquirir() override;
  void presentar(const Texeles& texeles) override;
  bool presenta_zonas() const override;
  void presentar_zona(const Texeles& texeles, Zona zona) override;

 private:
  bool por_zonas_ = false;
  std::vector<Zona> zonas_;
  uint32_t ancho_ultimo_ = 0, alto_ultimo_ = 0;
  mutable std::mutex mutex_;
  SurfaceCapabilities caps_;
  std::map<std::string, SurfaceCapabilities> caps_por_adaptador_;
  std::deque<SurfaceStatus> adquisiciones_guion_;
  std::deque<std::string> fallos_configure_;
  std::vector<SurfaceConfiguration> configuraciones_;
  size_t presentes_ = 0;
  size_t adquisiciones_ = 0;
  std::vector<uint8_t> ultimo_;
};

}  // namespace tessuri_hal::gpu
