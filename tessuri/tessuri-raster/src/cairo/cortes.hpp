#pragma once
// Where a replay in bands cuts its target's rows. Cut evenly, the eight
// bands of a large graph's frame took from 4 to 16 ms each (its nodes and
// wires crowd the middle rows) and the frame waits for the slowest, while
// the threads of the quick ones could only help with the others' thin
// strokes. Frames follow one another with most of the scene where it was,
// so each replay moves the cuts towards where the last one's band times say
// the work evens out. Any cut gives the same bytes.
//
//   Cortes c;
//   const std::vector<int>& f = c.para(8, 800);  // 9 rows: band k is [f[k], f[k + 1])
//   ... the replay, timing each band ...
//   c.medir(tiempos);                            // the next `para` moves the cuts
#include <cstdint>
#include <span>
#include <vector>

namespace tessuri_raster::cairo {

class Cortes {
 public:
  // No band is cut thinner than this many rows (or the even share, when
  // that is less).
  static constexpr int FILAS_MINIMAS = 16;

  // The n + 1 rows that cut `alto` rows into n bands, from 0 to `alto`:
  // where the last measure put them, or even when there is none for n
  // bands of `alto` rows.
  const std::vector<int>& para(uint32_t n, int alto);
  // How long each band of the cuts last given took, in any unit: the next
  // cuts go half way from these to where those times, spread evenly over
  // each band's rows, would come out the same (half way, so that one
  // frame's hiccup moves them little). Times of another count, or none
  // above zero, are left out.
  void medir(std::span<const double> tiempos);
  // The cuts as they stand: those the next `para` of the same count and
  // rows gives.
  const std::vector<int>& actuales() const { return filas_; }

 private:
  std::vector<int> filas_;
  int alto_ = 0;
};

}  // namespace tessuri_raster::cairo
