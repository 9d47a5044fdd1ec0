/*
 * Keeps flattened strokes between frames, looked up by a fingerprint of their shape. During a
 * frame the bands only read the shared maps and fill their own lists. terminar_cuadro merges those
 * lists and then drops stale entries, so it must run after the last band has finished.
 */
#include "cairo/curvas.hpp"

#include <algorithm>
#include <bit>

namespace tessuri_raster::cairo {
namespace {

std::atomic<bool> USAR{true};

}  // namespace

void Curvas::usar(bool si) { USAR.store(si, std::memory_order_relaxed); }
bool Curvas::en_uso() { return USAR.load(std::memory_order_relaxed); }

uint64_t Curvas::huella(std::span<const int32_t> forma) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ forma.size();
  for (int32_t v : forma) {
    h ^= uint32_t(v);
    h *= 0xff51afd7ed558ccdull;
    h = std::rotl(h, 29);
  }
  return h;
}

void Curvas::empezar_cuadro(uint32_t bandas) {
  ++cuadro_;
  // The list never shrinks; bands beyond this frame's count are emptied too, so they add nothing
  // at its end.
  if (bandas_.size() < bandas) bandas_.resize(bandas);
  for (Banda& b : bandas_) {
    b.curvas = en_uso() ? this : nullptr;
    b.vistas.clear();
    b.nuevas.clear();
    b.reusadas = 0;
  }
}

const Curvas::Piezas* Curvas::buscar(uint64_t huella, std::span<const int32_t> forma) const {
  auto it = guardadas_.find(huella);
  // Different shapes can share a fingerprint, so the whole shape is compared; a collision counts
  // as a miss.
  if (it == guardadas_.end() || !std::ranges::equal(it->second->forma, forma)) return nullptr;
  // Stamped by the first band that meets it: the others only read the
  // line, instead of all writing it at once.
  if (it->second->cuadro.load(std::memory_order_relaxed) != cuadro_)
    it->second->cuadro.store(cuadro_, std::memory_order_relaxed);
  return &it->second->piezas;
}

void Curvas::terminar_cuadro() {
  reusadas_ = 0;
  for (Banda& b : bandas_) {
    reusadas_ += b.reusadas;
    for (uint64_t h : b.vistas) vistas_[h] = cuadro_;
    for (auto& [forma, piezas] : b.nuevas) {
      const uint64_t h = huella(forma);
      auto& g = guardadas_[h];
      if (g) continue;  // another band made it too, or another shape has its fingerprint
      g = std::make_unique<Guardada>();
      g->forma = std::move(forma);
      g->piezas = std::move(piezas);
      g->cuadro.store(cuadro_, std::memory_order_relaxed);
      vistas_.erase(h);
    }
    b.vistas.clear();
    b.nuevas.clear();
  }
  // With CUADROS at 2, a shape last used in frame 5 survives the end of frame 6 and goes at the
  // end of frame 7.
  std::erase_if(guardadas_, [&](const auto& g) {
    return cuadro_ - g.second->cuadro.load(std::memory_order_relaxed) >= CUADROS;
  });
  std::erase_if(vistas_, [&](const auto& v) { return cuadro_ - v.second >= CUADROS; });
}

}  // namespace tessuri_raster::cairo
