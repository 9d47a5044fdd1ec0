#pragma once
// Thin strokes' flattened curves kept from frame to frame. A large graph's
// wires keep their shape while the view pans (only their place changes) and
// while a node is dragged (all but its own), yet every frame flattened each
// of them again. Every thin stroke is flattened from its first point, and its
// pieces moved there; its shape is its path from that point, in device
// pixels at the frame's zoom and scale, to the last bit, so the pieces kept
// for a shape are the very pieces it flattens to, wherever it lies: a
// stroke drawn from kept pieces gives the bytes of one flattened again. A pan
// by whole pixels leaves most paths' points from their first the same to the
// last bit; some move by a rounding error of the scene's floats, and are
// flattened again.
//
// A shape met in a frame that was not kept is flattened whole, and kept, in
// the next frame that meets it again (a zoom meets every shape once only,
// and flattens as before); a shape that the last two frames did not meet is
// dropped (two: an over layer's scene may be replayed between two frames of
// the window's).
//
// A replay's bands look the shapes up at once, and each notes on its own
// what it met and made; the frame's end puts that together on one thread:
//
//   curvas.empezar_cuadro(bandas);
//   ... band k: curvas.banda(k) ...
//   curvas.terminar_cuadro();
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cairo/trazo_fino.hpp"

namespace tessuri_raster::cairo {

class Curvas {
 public:
  using Piezas = TrazoFino::Aplanada;
  // A stroke's shape: each element's kind, then its points from the
  // stroke's first point, each coordinate's bits in two words.
  using Forma = std::vector<int32_t>;
  // Frames a shape is kept after the last that met it.
  static constexpr uint64_t CUADROS = 2;

  // What one band met and made in a frame.
  struct Banda {
    const Curvas* curvas = nullptr;
    std::vector<uint64_t> vistas;                  // shapes met that were not kept
    std::vector<std::pair<Forma, Piezas>> nuevas;  // shapes flattened whole, to keep
    uint64_t reusadas = 0;                         // strokes drawn from kept pieces
  };

  // Whether strokes use kept pieces (the default); the pixels are the same
  // either way. For tests and benchmarks, which compare the two.
  static void usar(bool si);
  static bool en_uso();

  void empezar_cuadro(uint32_t bandas);
  Banda& banda(uint32_t k) { return bandas_[k]; }
  // From any band during a frame: the pieces kept for `forma`, or none.
  const Piezas* buscar(uint64_t huella, std::span<const int32_t> forma) const;
  // Whether one of the last two frames met `forma` without it being kept.
  bool vista_antes(uint64_t huella) const { return vistas_.contains(huella); }
  void terminar_cuadro();
  // Strokes the last frame drew from kept pieces, over its bands.
  uint64_t reusadas() const { return reusadas_; }

  static uint64_t huella(std::span<const int32_t> forma);

 private:
  struct Guardada {
    Forma forma;
    Piezas piezas;
    mutable std::atomic<uint64_t> cuadro{0};  // the last frame that used it
  };
  std::unordered_map<uint64_t, std::unique_ptr<Guardada>> guardadas_;
  std::unordered_map<uint64_t, uint64_t> vistas_;  // the last frame that met each
  std::vector<Banda> bandas_;
  uint64_t cuadro_ = 0, reusadas_ = 0;
};

}  // namespace tessuri_raster::cairo
