#pragma once
// The thin strokes a replay meets one after another, kept as they come
// (their path in device pixels, width and colour) and drawn all at once,
// before anything else touches their image. In a band of a banded replay
// both halves of the work are shared out among the threads whose bands are
// done: the flattening, a group of strokes at a time, and the rows, a strip
// at a time. What a pixel gets depends on the strokes alone, so the bytes
// are those of drawing them one by one.
//
//   Tanda& t = tanda_del_hilo();
//   t.empezar(lamina);
//   t.guardar(1.6, elementos, transformacion, r, g, b, a);   // each stroke
//   t.dibujar(&obreros);                                      // or nullptr: this thread alone
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "cairo/curvas.hpp"
#include "cairo/trazo_fino.hpp"
#include "tessuri_hal/obreros.hpp"
#include "tessuri_raster/geometria.hpp"

namespace tessuri_raster::cairo {

class Tanda {
 public:
  // Forgets what was kept; the next strokes go into `lamina`, their curves
  // looked up among those `banda` (none: no curves kept) can reach.
  void empezar(const Lamina& lamina, Curvas::Banda* banda = nullptr);
  // Keeps a stroke `ancho` device pixels wide whose path is `elementos`
  // under `g`, in the straight colour r, g, b, a, its path taken from its
  // first point; `puede_guardar`: this band keeps its pieces when the shape
  // is new.
  void guardar(double ancho, std::span<const PathEl> elementos, const Affine& g, float r, float gr, float b,
               float a, bool puede_guardar = false);
  // Composites every stroke kept, in order, and forgets them.
  void dibujar(tessuri_hal::Obreros* obreros);

 private:
  // Fewer strokes than this are drawn by the calling thread alone.
  static constexpr size_t TRAZOS_PARA_REPARTIR = 64;
  // No strip is cut thinner than this, in rows.
  static constexpr int FILAS_POR_TIRA = 12;
  // Strips a thread that may help: enough for the idle threads to even out
  // the work, few enough that a stroke is seldom started again in the next
  // strip (each start finds its pieces afresh, mostly from memory, and 61
  // strips of 12 rows made a large graph's wires cost half as much again
  // as drawn whole).
  static constexpr uint32_t TIRAS_POR_HILO = 3;
  // What starting a stroke in a strip costs, in rows of it.
  static constexpr int64_t FILAS_DE_ARRANQUE = 8;
  static constexpr size_t GRUPOS = 8;

  struct Crudo {
    double ancho;
    float r, g, b, a;
    size_t desde, hasta;  // its path in `elementos_`
    Point origen;         // its first point, which the path is taken from
    const Curvas::Piezas* guardadas = nullptr;  // its pieces, when kept
    bool para_guardar = false;                  // flattened whole, to be kept
    size_t forma_desde = 0, forma_hasta = 0;    // its shape in `formas_`
  };
  void olvidar();
  void aplanar(size_t desde, size_t hasta, uint32_t grupo);
  // Rows cut into `tiras` strips of about the same cost, the rows each
  // stroke crosses and its start counted: where the wires crowd, strips
  // are thinner. Any cut gives the same bytes.
  void cortar_en_tiras(int tiras);
  // Each stroke of the groups, in their order, into the strips its rows
  // reach: a strip then walks its own strokes, not every stroke kept.
  void repartir_en_tiras(int tiras);
  // The rows of stroke i of group g within the lamina, the first after the
  // last when none.
  std::pair<int, int> filas_en_la_lamina(uint32_t g, size_t i) const;
  void reservar();
  friend Tanda& tanda_del_hilo();

  Lamina lamina_;
  Curvas::Banda* banda_ = nullptr;
  std::vector<PathEl> elementos_;  // in device pixels from each stroke's origin
  std::vector<int32_t> formas_;
  std::vector<Crudo> crudos_;
  std::array<Corrida, GRUPOS> grupos_;
  std::array<std::vector<std::pair<Curvas::Forma, Curvas::Piezas>>, GRUPOS> nuevas_;  // each group's, to keep
  struct Encargo {
    uint32_t grupo, trazo;
  };
  std::vector<std::vector<Encargo>> tiras_;  // each strip's strokes, kept from frame to frame
  std::vector<int> cortes_;                  // strip k is rows [cortes_[k], cortes_[k + 1])
  std::vector<int64_t> costos_;              // by row from the lamina's first, while cutting
};

// A thread's strokes, kept from frame to frame with their room reserved and
// its pages faulted in at once: a large graph's wires are a few megabytes of
// pieces a band, and grown from nothing on the first frame they were copied
// over and over and faulted in page by page, a third of that frame.
Tanda& tanda_del_hilo();

}  // namespace tessuri_raster::cairo
