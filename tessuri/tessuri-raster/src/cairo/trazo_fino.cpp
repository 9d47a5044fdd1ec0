#include "cairo/trazo_fino.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cairo/filas_vectoriales.hpp"
#include "tessuri_hal/paginas.hpp"

namespace tessuri_raster::cairo {
namespace {

// The squared distance from p to the segment from a to b.
double distancia2_al_segmento(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
  const double largo2 = dx * dx + dy * dy;
  const double u = largo2 > 0 ? std::clamp((px * dx + py * dy) / largo2, 0.0, 1.0) : 0.0;
  const double ex = px - u * dx, ey = py - u * dy;
  return ex * ex + ey * ey;
}

}  // namespace

void Corrida::empezar(const Lamina& lamina) {
  lamina_ = lamina;
  tramos_.clear();
  hasta_aqui_.clear();
  trazos_.clear();
}

void Corrida::reservar(size_t piezas, size_t trazos) {
  tramos_.reserve(piezas);
  hasta_aqui_.reserve(piezas);
  trazos_.reserve(trazos);
  tessuri_hal::poblar_paginas(tramos_.data(), tramos_.capacity() * sizeof(Tramo));
  tessuri_hal::poblar_paginas(hasta_aqui_.data(), hasta_aqui_.capacity() * sizeof(double));
  tessuri_hal::poblar_paginas(trazos_.data(), trazos_.capacity() * sizeof(Trazo));
}

void TrazoFino::empezar(double ancho, const Lamina& lamina) {
  propia_.empezar(lamina);
  empezar(ancho, propia_);
}

void TrazoFino::empezar(double ancho, Corrida& corrida, Point origen) {
  corrida_ = &corrida;
  desde_ = corrida.tramos_.size();
  medio_ = std::abs(ancho) / 2;
  // A pixel's square reaches √½ from its centre.
  alcance_ = medio_ + std::numbers::sqrt2 / 2 + 1e-9;
  origen_ = origen;
  const Lamina& l = corrida.lamina_;
  x0_ = l.x0 - origen.x, x1_ = (l.x0 + l.ancho) - origen.x;
  y0_ = l.y0 - origen.y, y1_ = (l.y0 + l.alto) - origen.y;
  registro_ = nullptr;
}

void TrazoFino::registrar(Aplanada* en) { registro_ = en; }

void TrazoFino::Aplanada::acotar() {
  cajas.clear();
  for (size_t i = 0; i < piezas.size(); i += POR_CAJA) {
    Caja c{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (size_t k = i; k < std::min(piezas.size(), i + POR_CAJA); ++k)
      for (Point q : {piezas[k].a, piezas[k].b}) {
        c.x0 = std::min(c.x0, q.x), c.y0 = std::min(c.y0, q.y);
        c.x1 = std::max(c.x1, q.x), c.y1 = std::max(c.y1, q.y);
      }
    cajas.push_back(c);
  }
}

void TrazoFino::piezas(const Aplanada& guardada) {
  // A run whose bounds miss the lamina holds only pieces that colocar
  // would leave out.
  for (size_t j = 0; j < guardada.cajas.size(); ++j) {
    const Aplanada::Caja& c = guardada.cajas[j];
    if (c.x1 + alcance_ < x0_ || c.x0 - alcance_ > x1_ || c.y1 + alcance_ < y0_ || c.y0 - alcance_ > y1_) continue;
    const size_t fin = std::min(guardada.piezas.size(), (j + 1) * Aplanada::POR_CAJA);
    for (size_t k = j * Aplanada::POR_CAJA; k < fin; ++k) colocar(guardada.piezas[k]);
  }
}

void TrazoFino::mover(Point p) { actual_ = inicio_ = p; }

void TrazoFino::linea(Point p) {
  tramo(actual_, p);
  actual_ = p;
}

void TrazoFino::cubica(Point c1, Point c2, Point p) {
  aplanar(actual_, c1, c2, p, 0);
  actual_ = p;
}

void TrazoFino::cerrar() {
  if (actual_ != inicio_) tramo(actual_, inicio_);
  actual_ = inicio_;
}

TrazoFino::Pieza TrazoFino::Pieza::de(Point a, Point b) {
  Pieza p{};
  p.a = a, p.b = b;
  p.dx = b.x - a.x, p.dy = b.y - a.y;
  p.largo = std::sqrt(p.dx * p.dx + p.dy * p.dy);
  p.ux = p.largo > 0 ? p.dx / p.largo : 1.0;
  p.uy = p.largo > 0 ? p.dy / p.largo : 0.0;
  p.pendiente = p.dy != 0 ? p.dx / p.dy : 0.0;
  p.inv_uy = p.uy != 0 ? 1 / p.uy : 0.0;
  p.perfil = Perfil::de(p.uy, p.ux);
  return p;
}

void TrazoFino::tramo(Point a, Point b) {
  // Against the lamina in the stroke's own frame, as aplanar tests its halves.
  const bool fuera = std::max(a.x, b.x) + alcance_ < x0_ || std::min(a.x, b.x) - alcance_ > x1_ ||
                     std::max(a.y, b.y) + alcance_ < y0_ || std::min(a.y, b.y) - alcance_ > y1_;
  if (registro_) registro_->piezas.push_back(Pieza::de(a, b));
  if (!fuera) colocar(registro_ ? registro_->piezas.back() : Pieza::de(a, b));
}

void TrazoFino::colocar(const Pieza& p) {
  const Point a = p.a, b = p.b;
  if (std::max(a.x, b.x) + alcance_ < x0_ || std::min(a.x, b.x) - alcance_ > x1_ ||
      std::max(a.y, b.y) + alcance_ < y0_ || std::min(a.y, b.y) - alcance_ > y1_)
    return;
  Tramo t;
  t.ax = a.x + origen_.x, t.ay = a.y + origen_.y;
  const double bx = b.x + origen_.x, by = b.y + origen_.y;
  t.x_min = std::min(t.ax, bx), t.x_max = std::max(t.ax, bx);
  t.y_min = std::min(t.ay, by), t.y_max = std::max(t.ay, by);
  t.dx = p.dx, t.dy = p.dy, t.largo = p.largo, t.ux = p.ux, t.uy = p.uy;
  t.pendiente = p.pendiente, t.inv_uy = p.inv_uy, t.perfil = p.perfil;
  // A row centre yc meets the line (yc − ay) / uy along it; the row's pixel
  // centres within reach of the line lie up to reach · |ux / uy| either side
  // of that.
  t.recto_desde = INFINITY, t.recto_hasta = -INFINITY;
  if (t.uy != 0) {
    const double lado = alcance_ * std::abs(t.ux * t.inv_uy);
    if (2 * lado <= t.largo) {
      const double ya = t.ay + lado * t.uy, yb = t.ay + (t.largo - lado) * t.uy;
      t.recto_desde = std::min(ya, yb), t.recto_hasta = std::max(ya, yb);
    }
  }
  corrida_->tramos_.push_back(t);
}

// Midpoint subdivision until the control points lie within the tolerance of
// the chord. The tree of halves is the same whatever the lamina; a half whose
// control points, grown by the reach, miss the lamina is left out with all
// its pieces, which could give none of its pixels any coverage: each of them
// lies within the half's bounds, so tramo would leave it out too, and the
// pieces kept are those of the whole tree.
void TrazoFino::aplanar(Point a, Point b, Point c, Point d, int profundidad) {
  const double x0 = std::min({a.x, b.x, c.x, d.x}) - alcance_, x1 = std::max({a.x, b.x, c.x, d.x}) + alcance_;
  const double y0 = std::min({a.y, b.y, c.y, d.y}) - alcance_, y1 = std::max({a.y, b.y, c.y, d.y}) + alcance_;
  if (!registro_ && (x1 < x0_ || x0 > x1_ || y1 < y0_ || y0 > y1_)) return;
  // Flat enough once both control points lie within the tolerance of the
  // chord itself (the curve lies in their hull). A bound on the distance
  // from the chord's even parametrisation would keep splitting the wires,
  // whose control points sit level with their ends, long after they are
  // straight.
  const double tolerancia2 = TOLERANCIA * TOLERANCIA;
  if ((distancia2_al_segmento(b, a, d) <= tolerancia2 && distancia2_al_segmento(c, a, d) <= tolerancia2) ||
      profundidad >= 16) {
    tramo(a, d);
    return;
  }
  auto medio = [](Point p, Point q) { return Point{(p.x + q.x) / 2, (p.y + q.y) / 2}; };
  const Point ab = medio(a, b), bc = medio(b, c), cd = medio(c, d);
  const Point abc = medio(ab, bc), bcd = medio(bc, cd), m = medio(abc, bcd);
  aplanar(a, ab, abc, m, profundidad + 1);
  aplanar(m, bcd, cd, d, profundidad + 1);
}

void TrazoFino::terminar(float r, float g, float b, float a) {
  std::vector<Tramo>& tramos = corrida_->tramos_;
  if (tramos.size() == desde_ || medio_ <= 0) {
    tramos.resize(desde_);
    return;
  }
  const double alfa = std::clamp(double(a), 0.0, 1.0);
  const uint32_t color = byte(alfa) << 24 | byte(r * alfa) << 16 | byte(g * alfa) << 8 | byte(b * alfa);
  auto por_arriba = [](const Tramo& p, const Tramo& q) { return p.y_min < q.y_min; };
  const auto inicio = tramos.begin() + std::ptrdiff_t(desde_);
  if (!std::is_sorted(inicio, tramos.end(), por_arriba)) std::sort(inicio, tramos.end(), por_arriba);
  double y_max = -INFINITY;
  std::vector<double>& hasta_aqui = corrida_->hasta_aqui_;
  hasta_aqui.resize(desde_);
  for (auto t = inicio; t != tramos.end(); ++t) hasta_aqui.push_back(y_max = std::max(y_max, t->y_max));
  corrida_->trazos_.push_back({desde_, tramos.size(), y_max, medio_, alcance_, color});
}

void TrazoFino::pintar(float r, float g, float b, float a) {
  terminar(r, g, b, a);
  if (corrida_ == &propia_) {
    propia_.dibujar(propia_.lamina_.y0, propia_.lamina_.y0 + propia_.lamina_.alto);
    propia_.empezar(propia_.lamina_);
  }
}

namespace {

// Room one thread needs to draw rows of a stroke.
struct Borrador {
  std::vector<uint32_t> activos;                // pieces within reach of the row
  std::vector<std::pair<int, int>> columnas;    // each active piece's columns in the row
  std::vector<uint8_t> cobertura;               // one row of the lamina
};

// One stroke's rows being drawn: its pieces sorted by their tops, its width
// and colour, the lamina and the drawing thread's room.
class Pasada {
 public:
  Pasada(const Tramo* tramos, const double* hasta_aqui, size_t n, double y_max, double medio, double alcance,
         uint32_t color, const Lamina& lamina, Borrador& b)
      : tramos_(tramos), hasta_aqui_(hasta_aqui), n_(n), y_max_(y_max), medio_(medio), alcance_(alcance), color_(color),
        opaco_(color >> 24 == 0xff), lamina_(lamina), b_(b) {
    if (b_.cobertura.size() < size_t(std::max(lamina.ancho, 0))) b_.cobertura.resize(size_t(lamina.ancho));
  }

  // Rows [y0, y1) of the lamina.
  void filas(int y0, int y1) {
    // Rows whose centres (y + ½) lie within the reach of some piece.
    const double arriba_del_todo = lamina_.y0 - 1.0, abajo_del_todo = lamina_.y0 + lamina_.alto + 1.0;
    auto fila_desde = [&](double y_min) {
      return arriba(std::clamp(y_min - alcance_ - 0.5, arriba_del_todo, abajo_del_todo));
    };
    const int primera = std::max({lamina_.y0, y0, fila_desde(tramos_[0].y_min)});
    const int ultima = std::min({lamina_.y0 + lamina_.alto - 1, y1 - 1,
                                 abajo(std::clamp(y_max_ + alcance_ - 0.5, arriba_del_todo, abajo_del_todo))});
    // The pieces within reach of the row, updated only on the rows where one
    // comes within reach or one goes out of it.
    // Pieces that all end above the first row's reach would come in and go
    // out on that row: the walk starts past them.
    std::vector<uint32_t>& activos = b_.activos;
    size_t siguiente = size_t(std::partition_point(hasta_aqui_, hasta_aqui_ + n_, [&](double y) {
                                return y + alcance_ < primera + 0.5;
                              }) - hasta_aqui_);
    activos.clear();
    double entra = siguiente < n_ ? tramos_[siguiente].y_min - alcance_ : INFINITY, sale = INFINITY;
    for (int y = primera; y <= ultima; ++y) {
      const double yc = y + 0.5;
      if (yc >= entra || yc > sale) {
        while (siguiente < n_ && tramos_[siguiente].y_min - alcance_ <= yc) activos.push_back(uint32_t(siguiente++));
        std::erase_if(activos, [&](uint32_t i) { return tramos_[i].y_max + alcance_ < yc; });
        entra = siguiente < n_ ? tramos_[siguiente].y_min - alcance_ : INFINITY;
        sale = INFINITY;
        for (uint32_t i : activos) sale = std::min(sale, tramos_[i].y_max + alcance_);
      }
      if (activos.empty()) {
        if (siguiente == n_) break;
        y = std::max(y, fila_desde(tramos_[siguiente].y_min) - 1);
        continue;
      }
      if (activos.size() == 1) {
        // Most rows cross one piece away from its ends: those go straight
        // through, until the pieces within reach change or an end comes near.
        const int desde = y;
        y = filas_rectas(tramos_[activos[0]], y, ultima, entra, sale);
        if (y > desde) {
          --y;
          continue;
        }
      }
      fila(y);
    }
  }

 private:
  // The coverage, 0 to 255, piece t gives the pixel whose centre lies at
  // (px, py) from its start, `along` of it and `perp` beside it.
  [[gnu::always_inline]] uint32_t cobertura(const Tramo& t, double px, double py, double along,
                                                    double perp) const {
    double v;
    if (along >= 0 && along <= t.largo) {
      // Beside the piece: the strip across it. Where the square lies wholly
      // outside the strip, on either side, both ends of the profile come out
      // as the same value to the last bit, so the strip gives exactly none;
      // where it lies wholly inside, the far end gives exactly none and the
      // near one the whole square to within a rounding error, so 255. Neither
      // needs the profile worked out.
      const double cerca = medio_ - perp, lejos = -medio_ - perp, borde = t.perfil.borde;
      if (cerca <= -borde || lejos >= borde) return 0;
      if (cerca >= borde && lejos <= -borde) return 255;
      v = t.perfil.franja(perp, medio_);
    } else {
      // Past an end: the strip across the line to that end, which meets the
      // strip beside the piece at its end and rounds the cap.
      const double ex = along < 0 ? px : px - t.dx, ey = along < 0 ? py : py - t.dy;
      const double r = std::sqrt(ex * ex + ey * ey);
      // None of the square lies within the strip once r − medio reaches the
      // profile's half width, (|ex| + |ey|) / 2r: the profile need not be
      // made.
      if (r * (r - medio_) >= (std::abs(ex) + std::abs(ey)) / 2) return 0;
      v = (r > 0 ? Perfil::de(ex / r, ey / r) : Perfil::de(1, 0)).franja(r, medio_);
    }
    return byte(v);
  }

  // The columns whose centres can lie within reach of piece t in the row
  // whose centre is yc: the piece's x over the rows within reach of yc, grown
  // by the reach, inside the lamina.
  [[gnu::always_inline]] std::pair<int, int> columnas(const Tramo& t, double yc) const {
    const double R = alcance_;
    double xa = t.x_min, xb = t.x_max;
    if (t.dy != 0) {
      const double xc = t.ax + (yc - t.ay) * t.pendiente, e = R * std::abs(t.pendiente);
      xa = std::max(xa, xc - e), xb = std::min(xb, xc + e);
    }
    return columnas_entre(xa - R - 0.5, xb + R - 0.5);
  }

  // The lamina's columns c with a ≤ c ≤ b, bounded in doubles first so that
  // they fit an int.
  [[gnu::always_inline]] std::pair<int, int> columnas_entre(double a, double b) const {
    const double lo = lamina_.x0 - 1.0, hi = lamina_.x0 + lamina_.ancho + 0.0;
    return {std::max(lamina_.x0, arriba(std::min(std::max(a, lo), hi))),
            std::min(lamina_.x0 + lamina_.ancho - 1, abajo(std::min(std::max(b, lo), hi)))};
  }

  // Rows from y on that cross piece t away from its ends, while it is the
  // only piece within reach (row centres before `entra` and up to `sale`):
  // every pixel within reach lies beside it, and only the columns the strip
  // itself covers (those within half the width and the square's half span
  // across the piece) get anything. Returns the first row not drawn.
  int filas_rectas(const Tramo& t, int y, int ultima, double entra, double sale) {
    if (y + 0.5 < t.recto_desde) return y;
    // The first row whose centre reaches `entra`, passes `sale` or the
    // piece's last straight row, or lies past the last row.
    const double tope = std::min(sale, t.recto_hasta);
    const int fin = int(std::max(double(y), std::min({double(ultima) + 1, std::ceil(entra - 0.5),
                                                      std::floor(tope - 0.5) + 1})));
    const double lado = (medio_ + t.perfil.borde) * std::abs(t.inv_uy), medio = medio_;
#if defined(__SSE2__)
    const PerfilCuatro perfil(t.perfil, medio);
#else
    const Perfil perfil = t.perfil;
#endif
    const int x0 = lamina_.x0;
    uint8_t* datos = lamina_.datos + size_t(y - lamina_.y0) * size_t(lamina_.stride);
#if defined(__SSE2__)
    // A strip that crosses a row within 2·lado pixels touches at most
    // int(2·lado) + 1 columns. While those stay inside the lamina, every row
    // takes that many, in pairs, from the first one reached, with no bounds
    // to look at; the ones the strip misses get no coverage, which leaves
    // them as they were. The offsets go up one column at a time, as below.
    if (lado < 4 && y < fin) {
      const int pares = (int(2 * lado) + 2) / 2;
      auto primera_columna = [&](int fila) { return t.ax + (fila + 0.5 - t.ay) * t.pendiente - lado - 0.5; };
      const double a = primera_columna(y), b = primera_columna(fin - 1);
      if (std::min(a, b) > x0 - 1 && std::max(a, b) <= x0 + lamina_.ancho - 2 * pares) {
        // In locals: the stores below may alias anything, and would have
        // the piece read again on every row.
        const Recta r{t.ax, t.ay, t.pendiente, t.uy, lado, x0, size_t(lamina_.stride), color_, opaco_, t.perfil, medio};
#if defined(__x86_64__)
        if (pares <= 2 && USAR_AVX2.load(std::memory_order_relaxed))
          y = pares == 1 ? filas_de_un_par(r, y, fin, datos) : filas_de_dos_pares(r, y, fin, datos);
#endif
        if (pares == 1) {  // the wires of a large graph: two rows at a time, a pair of pixels each
          for (; y + 1 < fin; y += 2, datos += 2 * r.stride) {
            const auto [da, pa] = r.inicio(datos, y);
            const auto [db, pb] = r.inicio(datos + r.stride, y + 1);
            if (r.del_color(da, 2) && r.del_color(db, 2)) continue;
            const __m128i q = perfil.bytes(pa, pa + r.uy, pb, pb + r.uy);
            par_sobre(da, true, q, r.color);
            par_sobre(db, true, _mm_srli_si128(q, 8), r.color);
          }
        }
        for (; y < fin; ++y, datos += r.stride) {
          auto [destino, perp] = r.inicio(datos, y);
          int j = 0;
          for (; j + 1 < pares; j += 2) {
            const double s1 = perp + r.uy, s2 = s1 + r.uy, s3 = s2 + r.uy;
            if (!r.del_color(destino + 2 * j, 4)) {
              const __m128i q = perfil.bytes(perp, s1, s2, s3);
              par_sobre(destino + 2 * j, true, q, r.color);
              par_sobre(destino + 2 * j + 2, true, _mm_srli_si128(q, 8), r.color);
            }
            perp = s3 + r.uy;
          }
          if (j < pares) par_sobre(destino + 2 * j, true, perfil.bytes(perp, perp + r.uy), r.color);
        }
        return y;
      }
    }
#endif
    for (; y < fin; ++y, datos += lamina_.stride) {
      auto* destino = reinterpret_cast<uint32_t*>(datos);
      const double xc = t.ax + (y + 0.5 - t.ay) * t.pendiente;  // where the line crosses the row's centre
      const auto [c0, c1] = columnas_entre(xc - lado - 0.5, xc + lado - 0.5);
      double perp = (c0 + 0.5 - xc) * t.uy;
#if defined(__SSE2__)
      for (int c = c0; c <= c1; c += 2) {
        const double siguiente = perp + t.uy;
        if (!ya_del_color(destino + (c - x0), c < c1 ? 2 : 1))
          par_sobre(destino + (c - x0), c < c1, perfil.bytes(perp, siguiente), color_);
        perp = siguiente + t.uy;
      }
#else
      for (int c = c0; c <= c1; ++c, perp += t.uy)
        if (const uint32_t q = byte(perfil.franja(perp, medio))) destino[c - x0] = sobre(destino[c - x0], q, color_);
#endif
    }
    return y;
  }

  // One row: each pixel gets the largest coverage any active piece gives it
  // (a piece and the next overlap about their joint), composited once.
  void fila(int y) {
    const double yc = y + 0.5;
    const int x0 = lamina_.x0;
    auto* destino = reinterpret_cast<uint32_t*>(lamina_.datos + size_t(y - lamina_.y0) * size_t(lamina_.stride));
    auto recorrer = [&](const Tramo& t, int c0, int c1, auto&& hacer) {
      const double py = yc - t.ay;
      double px = c0 + 0.5 - t.ax;
      double along = px * t.ux + py * t.uy, perp = px * t.uy - py * t.ux;
      for (int c = c0; c <= c1; ++c, px += 1, along += t.ux, perp += t.uy)
        if (const uint32_t q = cobertura(t, px, py, along, perp)) hacer(c - x0, q);
    };
    if (b_.activos.size() == 1) {  // near a piece's end: composite as the coverage comes
      const Tramo& t = tramos_[b_.activos[0]];
      const auto [c0, c1] = columnas(t, yc);
      if (c0 <= c1 && ya_del_color(destino + (c0 - x0), c1 - c0 + 1)) return;
      recorrer(t, c0, c1, [&](int i, uint32_t q) { destino[i] = sobre(destino[i], q, color_); });
      return;
    }
    int u0 = x0 + lamina_.ancho, u1 = x0 - 1;
    b_.columnas.clear();
    for (uint32_t k : b_.activos) {
      const auto c = columnas(tramos_[k], yc);
      b_.columnas.push_back(c);
      if (c.first <= c.second) u0 = std::min(u0, c.first), u1 = std::max(u1, c.second);
    }
    if (u0 > u1 || ya_del_color(destino + (u0 - x0), u1 - u0 + 1)) return;
    uint8_t* cob = b_.cobertura.data();  // column c at c − x0
    std::fill(cob + (u0 - x0), cob + (u1 - x0) + 1, uint8_t(0));
    for (size_t n = 0; n < b_.activos.size(); ++n)
      recorrer(tramos_[b_.activos[n]], b_.columnas[n].first, b_.columnas[n].second,
               [&](int i, uint32_t q) { cob[i] = std::max(cob[i], uint8_t(q)); });
    for (int i = u0 - x0; i <= u1 - x0; ++i)
      if (cob[i]) destino[i] = sobre(destino[i], cob[i], color_);
  }

  bool ya_del_color(const uint32_t* p, int n) const { return todos_del_color(p, n, color_, opaco_); }

  const Tramo* tramos_;
  const double* hasta_aqui_;
  size_t n_;
  double y_max_, medio_, alcance_;
  uint32_t color_;
  bool opaco_;
  const Lamina& lamina_;
  Borrador& b_;
};

}  // namespace

void TrazoFino::usar_avx2(bool si) {
#if defined(__x86_64__)
  USAR_AVX2.store(si && __builtin_cpu_supports("avx2"), std::memory_order_relaxed);
#else
  (void)si;
#endif
}

bool TrazoFino::con_avx2() {
#if defined(__x86_64__)
  return USAR_AVX2.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void Corrida::dibujar(int y0, int y1) const {
  for (size_t i = 0; i < trazos_.size(); ++i) dibujar_trazo(i, y0, y1);
}

void Corrida::dibujar_trazo(size_t i, int y0, int y1) const {
  thread_local Borrador borrador;
  const Trazo& t = trazos_[i];
  Pasada(tramos_.data() + t.desde, hasta_aqui_.data() + t.desde, t.hasta - t.desde, t.y_max, t.medio, t.alcance,
         t.color, lamina_, borrador)
      .filas(y0, y1);
}

std::pair<int, int> Corrida::filas_del_trazo(size_t i) const {
  const Trazo& t = trazos_[i];
  // Bounded in doubles first, as Pasada::filas bounds them, so that they fit an int.
  const double lo = lamina_.y0 - 1.0, hi = lamina_.y0 + lamina_.alto + 1.0;
  return {arriba(std::clamp(tramos_[t.desde].y_min - t.alcance - 0.5, lo, hi)),
          abajo(std::clamp(t.y_max + t.alcance - 0.5, lo, hi))};
}

}  // namespace tessuri_raster::cairo
