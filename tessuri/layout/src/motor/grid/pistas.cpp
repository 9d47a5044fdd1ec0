// The tracks of one axis: the track list, and the ways the sizing steps
// grow the tracks' base sizes and growth limits.
#include "motor/grid/dimensionar.hpp"

namespace tessuri_layout::motor::grid {

// Lays out `previas` implicit tracks, then the template, then implicit tracks up to `total`, and
// gives them their starting base and limit. `autos` is cycled forward after the template and
// backward before it, so its last entry touches the template: with two autos and three tracks
// before, the indices run 1, 0, 1.
std::vector<Pista> pistas(const std::vector<Track>& plantilla, const std::vector<Track>& autos, int previas,
                          int total, std::optional<float> interior) {
  std::vector<Pista> v(static_cast<size_t>(total));
  const int n = int(plantilla.size());
  const int na = int(autos.size());
  for (int i = 0; i < total; ++i) {
    int j = i - previas;
    Track t{};
    if (j >= 0 && j < n) t = plantilla[size_t(j)];
    else if (na > 0) t = j >= n ? autos[size_t((j - n) % na)] : autos[size_t(na - 1 - ((-j - 1) % na))];
    Pista& p = v[size_t(i)];
    p.t = t;
    switch (t.min.tipo) {
      case MinTrack::Tipo::Length: p.base = t.min.valor; break;
      case MinTrack::Tipo::Percent:
        // With the axis size unknown a percentage cannot resolve, so the track counts as auto.
        if (interior) p.base = t.min.valor * *interior;
        else p.min_auto = true;
        break;
      case MinTrack::Tipo::Auto: p.min_auto = true; break;
    }
    switch (t.max.tipo) {
      case MaxTrack::Tipo::Length: p.limite = t.max.valor; break;
      case MaxTrack::Tipo::Percent:
        if (interior) p.limite = t.max.valor * *interior;
        else p.max_auto = true;
        break;
      case MaxTrack::Tipo::Auto: p.max_auto = true; break;
      case MaxTrack::Tipo::Fr: break;
    }
    // The minimum wins over a smaller maximum: minmax(100px, 50px) starts with base and limit both
    // 100.
    if (p.limite < p.base) p.limite = p.base;
  }
  return v;
}

// Shares `extra` equally, stopping each track at its limit and passing on the rest. With bases 0
// and 0, limits 10 and 100 and 60 extra, the first round gives 10 and 30, and the second brings
// the open track to 50.
void crecer_bases(std::vector<Pista>& v, const std::vector<int>& idx, float extra) {
  if (idx.empty() || extra <= 0) return;
  std::vector<int> abiertas;
  for (int i : idx)
    if (v[size_t(i)].limite > v[size_t(i)].base) abiertas.push_back(i);
  // A round either spends the extra or fills a track, which drops out, so the loop ends; the
  // threshold absorbs float residue.
  while (!abiertas.empty() && extra > 1e-5f) {
    float parte = extra / float(abiertas.size());
    std::vector<int> siguen;
    for (int i : abiertas) {
      Pista& p = v[size_t(i)];
      float d = std::min(parte, p.limite - p.base);
      p.base += d;
      extra -= d;
      if (p.limite > p.base) siguen.push_back(i);
    }
    abiertas = std::move(siguen);
  }
  // What the limits could not hold pushes bases past them, in auto-maximum tracks if `idx` has
  // some, else in all of `idx`.
  if (extra > 1e-5f) {
    std::vector<int> resto;
    for (int i : idx)
      if (v[size_t(i)].max_auto) resto.push_back(i);
    if (resto.empty()) resto = idx;
    for (int i : resto) v[size_t(i)].base += extra / float(resto.size());
  }
  for (int i : idx)
    if (v[size_t(i)].limite < v[size_t(i)].base) v[size_t(i)].limite = v[size_t(i)].base;
}

void crecer_limites(std::vector<Pista>& v, const std::vector<int>& idx, float extra) {
  if (idx.empty() || extra <= 0) return;
  std::vector<int> libres;
  // Tracks with an infinite limit take the whole extra, counted from their base: base 20 with 40
  // extra gets limit 60. Finite limits grow only when no track in `idx` is infinite.
  for (int i : idx)
    if (v[size_t(i)].limite == INF) libres.push_back(i);
  const std::vector<int>& a = libres.empty() ? idx : libres;
  for (int i : a) {
    Pista& p = v[size_t(i)];
    p.limite = (p.limite == INF ? p.base : p.limite) + extra / float(a.size());
  }
}

void repartir_igual(std::vector<Pista>& v, const std::vector<int>& idx, float extra, bool base) {
  if (idx.empty() || extra <= 0) return;
  float parte = extra / float(idx.size());
  for (int i : idx) {
    Pista& p = v[size_t(i)];
    if (base) {
      // Limits do not stop this growth, unlike in `crecer_bases`; an overtaken limit is raised to
      // the base.
      p.base += parte;
      if (p.limite < p.base) p.limite = p.base;
    } else {
      p.limite = (p.limite == INF ? p.base : p.limite) + parte;
    }
  }
}

void maximizar_pistas(std::vector<Pista>& v, float gap, std::optional<float> espacio, Disponible disp_eje) {
  // The max keeps the unsigned subtraction from wrapping when there are no tracks.
  float usado = gap * float(std::max<size_t>(v.size(), 1) - 1);
  for (const Pista& p : v) usado += p.base;
  float libre = espacio ? *espacio - usado : (disp_eje.tipo == Disponible::Tipo::MaxContent ? INF : 0);
  if (libre <= 0) return;
  std::vector<int> abiertas;
  for (size_t k = 0; k < v.size(); ++k)
    if (!v[k].flex() && v[k].limite > v[k].base) abiertas.push_back(int(k));
  while (!abiertas.empty() && libre > 1e-5f) {
    float parte = libre / float(abiertas.size());
    std::vector<int> siguen;
    for (int k : abiertas) {
      Pista& p = v[size_t(k)];
      float d = std::min(parte, p.limite - p.base);
      p.base += d;
      libre -= d;
      if (p.limite > p.base) siguen.push_back(k);
    }
    abiertas = std::move(siguen);
  }
}

float fraccion_en_espacio(const std::vector<Pista>& v, float gap, float espacio) {
  float fr = 0;
  std::vector<bool> inflexible(v.size(), false);
  // A flexible track whose base exceeds its share is frozen at that base and the fraction is
  // computed again. Two 1fr tracks in 100 px with bases 70 and 0 and no gap first give 50; the 70
  // is frozen and the fraction becomes 30.
  for (;;) {
    float resto = espacio - gap * float(v.size() - 1), factores = 0;
    for (size_t k = 0; k < v.size(); ++k) {
      if (v[k].flex() && !inflexible[k]) factores += v[k].t.max.valor;
      else resto -= v[k].base;
    }
    // Factors summing to less than 1 divide by 1, so a lone 0.5fr track in 100 px takes 50, not
    // everything.
    fr = factores > 0 ? std::max(0.0f, resto) / std::max(factores, 1.0f) : 0;
    bool cambio = false;
    for (size_t k = 0; k < v.size(); ++k)
      if (v[k].flex() && !inflexible[k] && v[k].base > fr * v[k].t.max.valor) {
        inflexible[k] = true;
        cambio = true;
      }
    if (!cambio) break;
  }
  return fr;
}

}  // namespace tessuri_layout::motor::grid
