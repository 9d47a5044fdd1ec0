/*
 * Collects thin strokes and draws them together in the order they arrived. guardar stores each
 * path in transformed coordinates relative to its first point and looks that shape up among the
 * curves kept by the band. dibujar has aplanar turn the strokes into groups, then draws them
 * directly or, when there are enough, in horizontal strips shared among threads. New curves go
 * back to the band at the end, and the buffers are emptied for the next batch.
 */
#include "cairo/tanda.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tessuri_hal/paginas.hpp"
#include "tessuri_raster/puntos.hpp"

namespace tessuri_raster::cairo {

// `banda` may be null; strokes are then flattened without looking up or keeping curves.
void Tanda::empezar(const Lamina& lamina, Curvas::Banda* banda) {
  lamina_ = lamina;
  banda_ = banda;
  olvidar();
}

// Clearing keeps the vectors' capacity, so later batches reuse the room.
void Tanda::olvidar() {
  elementos_.clear();
  crudos_.clear();
  formas_.clear();
}

// Taking the first point away lets a moved shape match: (10, 10)–(15, 12) and (30, 10)–(35, 12)
// both become (0, 0)–(5, 2). Width and colour stay out of the key. Ranges are stored as indices
// because the vectors may move as they grow.
void Tanda::guardar(double ancho, std::span<const PathEl> elementos, const Affine& g, float r, float gr, float b,
                    float a, bool puede_guardar) {
  Crudo c{ancho, r, gr, b, a, elementos_.size(), 0, {}};
  if (!elementos.empty()) c.origen = g * elementos.front().p[0];
  c.forma_desde = formas_.size();
  for (PathEl el : elementos) {
    formas_.push_back(int32_t(el.kind));
    for (int i = 0, n = puntos_de(el.kind); i < n; ++i) {
      const Point q = g * el.p[size_t(i)];
      el.p[size_t(i)] = {q.x - c.origen.x, q.y - c.origen.y};
      // Exact bits, low half first, so shapes match only when every coordinate is identical; a
      // point takes four integers.
      for (double v : {el.p[size_t(i)].x, el.p[size_t(i)].y}) {
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        formas_.push_back(int32_t(uint32_t(bits))), formas_.push_back(int32_t(uint32_t(bits >> 32)));
      }
    }
    elementos_.push_back(el);
  }
  c.hasta = elementos_.size();
  c.forma_hasta = formas_.size();
  if (banda_ && banda_->curvas) {
    const std::span<const int32_t> forma(formas_.data() + c.forma_desde, c.forma_hasta - c.forma_desde);
    const uint64_t h = Curvas::huella(forma);
    // A known shape reuses its pieces, one seen before is recorded while flattening if allowed,
    // and the others only leave their hash. The pointer is followed later in aplanar, so the kept
    // entry must stay alive until dibujar.
    if ((c.guardadas = banda_->curvas->buscar(h, forma))) ++banda_->reusadas;
    else if (puede_guardar && banda_->curvas->vista_antes(h)) c.para_guardar = true;
    else banda_->vistas.push_back(h);
  }
  crudos_.push_back(c);
}

// Writes only to the group and the new curves numbered `grupo`, so calls with different numbers
// can run at once.
void Tanda::aplanar(size_t desde, size_t hasta, uint32_t grupo) {
  Corrida& en = grupos_[grupo];
  en.empezar(lamina_);
  TrazoFino t;
  for (size_t i = desde; i < hasta; ++i) {
    const Crudo& c = crudos_[i];
    t.empezar(c.ancho, en, c.origen);
    if (c.guardadas) {
      t.piezas(*c.guardadas);
      t.terminar(c.r, c.g, c.b, c.a);
      continue;
    }
    if (c.para_guardar) {
      auto& [forma, piezas] = nuevas_[grupo].emplace_back();
      forma.assign(formas_.begin() + std::ptrdiff_t(c.forma_desde), formas_.begin() + std::ptrdiff_t(c.forma_hasta));
      // This pointer holds because the next emplace_back comes only after the stroke is finished.
      t.registrar(&piezas);
    }
    for (size_t k = c.desde; k < c.hasta; ++k) {
      const auto& p = elementos_[k].p;
      switch (elementos_[k].kind) {
        case PathEl::Kind::MoveTo: t.mover(p[0]); break;
        case PathEl::Kind::LineTo: t.linea(p[0]); break;
        case PathEl::Kind::CurveTo: t.cubica(p[0], p[1], p[2]); break;
        case PathEl::Kind::ClosePath: t.cerrar(); break;
        case PathEl::Kind::QuadTo: break;  // read as the equal cubic
      }
    }
    t.terminar(c.r, c.g, c.b, c.a);
    if (c.para_guardar) nuevas_[grupo].back().second.acotar();
  }
}

void Tanda::dibujar(tessuri_hal::Obreros* obreros) {
  const size_t n = crudos_.size();
  const int maximas = std::max(1, lamina_.alto / FILAS_POR_TIRA);
  if (obreros && maximas > 1 && n >= TRAZOS_PARA_REPARTIR) {
    const int tiras = std::min(maximas, int(obreros->hilos_por_parte() * TIRAS_POR_HILO));
    // Consecutive ranges without gaps: 10 strokes in 4 groups would be 0–2, 2–5, 5–7 and 7–10,
    // ends excluded. Cutting the strips needs the row extents this produces.
    obreros->repartir(uint32_t(GRUPOS), [&](uint32_t j) { aplanar(n * j / GRUPOS, n * (j + 1) / GRUPOS, j); });
    cortar_en_tiras(tiras);
    repartir_en_tiras(tiras);
    // Strips share no rows, so threads do not draw over each other.
    obreros->repartir(uint32_t(tiras), [&](uint32_t k) {
      const int y0 = cortes_[k], y1 = cortes_[k + 1];
      for (const Encargo& e : tiras_[k]) grupos_[e.grupo].dibujar_trazo(e.trazo, y0, y1);
    });
  } else {
    aplanar(0, n, 0);
    grupos_[0].dibujar(lamina_.y0, lamina_.y0 + lamina_.alto);
  }
  // Done after the parallel work, as all groups append to the same list.
  for (auto& nuevas : nuevas_) {
    if (banda_)
      for (auto& n : nuevas) banda_->nuevas.push_back(std::move(n));
    nuevas.clear();
  }
  olvidar();  // each group is started afresh when it is next filled
}

// Both rows are inclusive; a stroke outside the sheet comes back with first > last, which callers
// skip.
std::pair<int, int> Tanda::filas_en_la_lamina(uint32_t g, size_t i) const {
  const auto [desde, hasta] = grupos_[g].filas_del_trazo(i);
  return {std::max(desde, lamina_.y0), std::min(hasta, lamina_.y0 + lamina_.alto - 1)};
}

// Fills cortes_ with tiras + 1 bounds, strip k running from cortes_[k] to just before cortes_[k +
// 1]. Needs tiras ≤ alto, which dibujar ensures, so that each strip can have a row.
void Tanda::cortar_en_tiras(int tiras) {
  const int alto = lamina_.alto;
  // Each row's cost as a running sum: a stroke adds one from its first row
  // to its last, and its start at its first.
  costos_.assign(size_t(alto) + 1, 0);
  for (uint32_t g = 0; g < GRUPOS; ++g)
    for (size_t i = 0; i < grupos_[g].trazos(); ++i) {
      const auto [y0, y1] = filas_en_la_lamina(g, i);
      if (y0 > y1) continue;
      // Only the ends are marked here. With four rows, a stroke on rows 1 to 2 leaves 0, 1, 0, −1,
      // 0, which sums to 0, 1, 1, 0, 0; the extra slot takes strokes that end on the last row.
      costos_[size_t(y0 - lamina_.y0)] += 1;
      costos_[size_t(y1 - lamina_.y0) + 1] -= 1;
    }
  int64_t cruzan = 0, total = 0;
  for (int64_t& c : costos_) cruzan += c, c = cruzan, total += cruzan;
  // Starts, spread evenly: where a strip begins is not known yet, and
  // every strip a stroke crosses starts it once.
  total += FILAS_DE_ARRANQUE * tiras;
  cortes_.assign(size_t(tiras) + 1, lamina_.y0 + alto);
  cortes_[0] = lamina_.y0;
  int64_t hasta_aqui = 0;
  int k = 1;
  // Row costs 1, 1, 4, 2 in two strips are cut after the third row, where the sum 6 first reaches
  // half of 8. One heavy row can close several strips, which the pass below separates.
  for (int y = 0; y < alto && k < tiras; ++y) {
    hasta_aqui += costos_[size_t(y)];
    // Row y closes strip k − 1 once the cost up to it reaches k shares.
    while (k < tiras && (hasta_aqui + FILAS_DE_ARRANQUE * k) * tiras >= total * k) cortes_[size_t(k++)] = lamina_.y0 + y + 1;
  }
  // Every strip at least one row, in order.
  for (int j = 1; j < tiras; ++j)
    cortes_[size_t(j)] = std::clamp(cortes_[size_t(j)], cortes_[size_t(j - 1)] + 1, lamina_.y0 + alto - (tiras - j));
}

void Tanda::repartir_en_tiras(int tiras) {
  if (tiras_.size() < size_t(tiras)) tiras_.resize(size_t(tiras));
  for (int k = 0; k < tiras; ++k) tiras_[size_t(k)].clear();
  // The strip that holds row y: the last whose first row is not below it.
  auto tira = [&](int y) {
    // With bounds 0, 10, 20, 30, row 9 gives strip 0 and row 10 gives strip 1.
    const auto k = std::upper_bound(cortes_.begin() + 1, cortes_.begin() + tiras, y) - (cortes_.begin() + 1);
    return int(k);
  };
  for (uint32_t g = 0; g < GRUPOS; ++g)
    for (size_t i = 0; i < grupos_[g].trazos(); ++i) {
      const auto [y0, y1] = filas_en_la_lamina(g, i);
      if (y0 > y1) continue;
      // A stroke is listed in every strip it crosses. Going by group and then by stroke keeps the
      // painting order within each strip.
      for (int k = tira(y0), fin = tira(y1); k <= fin; ++k) tiras_[size_t(k)].push_back({g, uint32_t(i)});
    }
}

// Reserving comes first, as poblar_paginas is given the final addresses and capacities.
void Tanda::reservar() {
  elementos_.reserve(1 << 13);
  crudos_.reserve(1 << 12);
  formas_.reserve(1 << 15);
  tessuri_hal::poblar_paginas(elementos_.data(), elementos_.capacity() * sizeof(PathEl));
  tessuri_hal::poblar_paginas(crudos_.data(), crudos_.capacity() * sizeof(Crudo));
  tessuri_hal::poblar_paginas(formas_.data(), formas_.capacity() * sizeof(int32_t));
  for (Corrida& g : grupos_) g.reservar(1 << 11, 1 << 10);
}

// Each thread builds its own on first call and keeps it until it ends, so no lock is needed;
// empezar clears what an earlier use left.
Tanda& tanda_del_hilo() {
  thread_local Tanda t = [] {
    Tanda r;
    r.reservar();
    return r;
  }();
  return t;
}

}  // namespace tessuri_raster::cairo
