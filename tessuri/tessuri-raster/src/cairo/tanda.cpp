#include "cairo/tanda.hpp"

#include <algorithm>

#include "tessuri_hal/paginas.hpp"

namespace tessuri_raster::cairo {

void Tanda::empezar(const Lamina& lamina) {
  lamina_ = lamina;
  elementos_.clear();
  crudos_.clear();
}

void Tanda::guardar(double ancho, std::span<const PathEl> elementos, const Affine& g, float r, float gr, float b,
                    float a) {
  const size_t desde = elementos_.size();
  for (PathEl el : elementos) {
    for (Point& p : el.p) p = g * p;
    elementos_.push_back(el);
  }
  crudos_.push_back({ancho, r, gr, b, a, desde, elementos_.size()});
}

void Tanda::aplanar(size_t desde, size_t hasta, Corrida& en) const {
  en.empezar(lamina_);
  TrazoFino t;
  for (size_t i = desde; i < hasta; ++i) {
    const Crudo& c = crudos_[i];
    t.empezar(c.ancho, en);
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
  }
}

void Tanda::dibujar(tessuri_hal::Obreros* obreros) {
  const size_t n = crudos_.size();
  const int tiras = std::max(1, lamina_.alto / FILAS_POR_TIRA);
  if (obreros && tiras > 1 && n >= TRAZOS_PARA_REPARTIR) {
    obreros->repartir(uint32_t(GRUPOS), [&](uint32_t j) { aplanar(n * j / GRUPOS, n * (j + 1) / GRUPOS, grupos_[j]); });
    repartir_en_tiras(tiras);
    obreros->repartir(uint32_t(tiras), [&](uint32_t k) {
      const auto [y0, y1] = filas_de_la_tira(int(k), tiras);
      for (const Encargo& e : tiras_[k]) grupos_[e.grupo].dibujar_trazo(e.trazo, y0, y1);
    });
  } else {
    aplanar(0, n, grupos_[0]);
    grupos_[0].dibujar(lamina_.y0, lamina_.y0 + lamina_.alto);
  }
  empezar(lamina_);  // each group is started afresh when it is next filled
}

std::pair<int, int> Tanda::filas_de_la_tira(int k, int tiras) const {
  return {lamina_.y0 + int(int64_t(lamina_.alto) * k / tiras), lamina_.y0 + int(int64_t(lamina_.alto) * (k + 1) / tiras)};
}

void Tanda::repartir_en_tiras(int tiras) {
  if (tiras_.size() < size_t(tiras)) tiras_.resize(size_t(tiras));
  for (int k = 0; k < tiras; ++k) tiras_[size_t(k)].clear();
  // The strip that holds row y: the last k whose first row, y0 + ⌊alto·k / tiras⌋, is not below it.
  auto tira = [&](int y) {
    const int64_t k = (int64_t(y - lamina_.y0 + 1) * tiras - 1) / std::max(lamina_.alto, 1);
    return int(std::clamp<int64_t>(k, 0, tiras - 1));
  };
  for (uint32_t g = 0; g < GRUPOS; ++g)
    for (size_t i = 0; i < grupos_[g].trazos(); ++i) {
      const auto [desde, hasta] = grupos_[g].filas_del_trazo(i);
      const int y0 = std::max(desde, lamina_.y0), y1 = std::min(hasta, lamina_.y0 + lamina_.alto - 1);
      if (y0 > y1) continue;
      for (int k = tira(y0), fin = tira(y1); k <= fin; ++k) tiras_[size_t(k)].push_back({g, uint32_t(i)});
    }
}

void Tanda::reservar() {
  elementos_.reserve(1 << 13);
  crudos_.reserve(1 << 12);
  tessuri_hal::poblar_paginas(elementos_.data(), elementos_.capacity() * sizeof(PathEl));
  tessuri_hal::poblar_paginas(crudos_.data(), crudos_.capacity() * sizeof(Crudo));
  for (Corrida& g : grupos_) g.reservar(1 << 11, 1 << 10);
}

Tanda& tanda_del_hilo() {
  thread_local Tanda t = [] {
    Tanda r;
    r.reservar();
    return r;
  }();
  return t;
}

}  // namespace tessuri_raster::cairo
