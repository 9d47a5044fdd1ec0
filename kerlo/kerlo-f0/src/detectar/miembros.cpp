#include "kerlo_f0/detectar/miembros.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>

namespace kerlo_f0::detectar {

namespace {

// A "[...]" class at p[i] ('[' included); on success advances i past ']'.
// A class without a closing ']' makes the '[' an ordinary character.
std::optional<bool> clase(std::string_view p, std::size_t& i, char c) {
  std::size_t k = i + 1;
  bool negada = false;
  if (k < p.size() && (p[k] == '!' || p[k] == '^')) {
    negada = true;
    ++k;
  }
  bool dentro = false;
  bool primero = true;
  while (k < p.size() && (p[k] != ']' || primero)) {
    primero = false;
    char a = p[k];
    if (k + 2 < p.size() && p[k + 1] == '-' && p[k + 2] != ']') {
      char b = p[k + 2];
      if (static_cast<unsigned char>(a) <= static_cast<unsigned char>(c) &&
          static_cast<unsigned char>(c) <= static_cast<unsigned char>(b)) {
        dentro = true;
      }
      k += 3;
    } else {
      if (a == c) dentro = true;
      ++k;
    }
  }
  if (k >= p.size()) return std::nullopt;
  i = k + 1;
  return dentro != negada;
}

// The pattern positions reachable without consuming a component: a "**"
// may stand for no component at all.
void cerrar(std::span<const std::string_view> p, std::vector<char>& activos) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (activos[i] && p[i] == "**") activos[i + 1] = 1;
  }
}

// Component-wise match as a set of active pattern positions advanced once per
// component of the key, so that runs of "**" cost time linear in the key
// instead of trying every split again.
bool coincide_partes(std::span<const std::string_view> p, std::span<const std::string_view> s) {
  std::vector<char> activos(p.size() + 1, 0), siguiente(p.size() + 1, 0);
  activos[0] = 1;
  cerrar(p, activos);
  for (const std::string_view c : s) {
    std::fill(siguiente.begin(), siguiente.end(), 0);
    bool alguno = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (!activos[i]) continue;
      if (p[i] == "**") {
        siguiente[i] = 1;
        alguno = true;
      } else if (coincide_componente(p[i], c)) {
        siguiente[i + 1] = 1;
        alguno = true;
      }
    }
    if (!alguno) return false;
    activos.swap(siguiente);
    cerrar(p, activos);
  }
  return activos[p.size()] != 0;
}

}  // namespace

std::vector<std::string_view> componentes(std::string_view s) {
  std::vector<std::string_view> partes;
  std::size_t inicio = 0;
  while (inicio <= s.size()) {
    std::size_t fin = s.find('/', inicio);
    if (fin == std::string_view::npos) fin = s.size();
    std::string_view p = s.substr(inicio, fin - inicio);
    if (!p.empty() && p != ".") partes.push_back(p);
    inicio = fin + 1;
  }
  return partes;
}

bool tiene_comodin(std::string_view s) { return s.find_first_of("*?[") != std::string_view::npos; }

bool coincide_componente(std::string_view p, std::string_view s) {
  std::size_t i = 0, j = 0;
  std::size_t estrella = std::string_view::npos, marca = 0;
  while (j < s.size()) {
    if (i < p.size() && p[i] == '*') {
      estrella = i++;
      marca = j;
      continue;
    }
    if (i < p.size()) {
      if (p[i] == '?') {
        ++i;
        ++j;
        continue;
      }
      if (p[i] == '[') {
        std::size_t tras = i;
        auto r = clase(p, tras, s[j]);
        if (r.has_value()) {
          if (*r) {
            i = tras;
            ++j;
            continue;
          }
        } else if (s[j] == '[') {
          ++i;
          ++j;
          continue;
        }
      } else if (p[i] == s[j]) {
        ++i;
        ++j;
        continue;
      }
    }
    if (estrella == std::string_view::npos) return false;
    i = estrella + 1;
    j = ++marca;
  }
  while (i < p.size() && p[i] == '*') ++i;
  return i == p.size();
}

bool coincide_miembro(std::string_view entrada, std::string_view clave) {
  std::vector<std::string_view> p = componentes(entrada);
  std::vector<std::string_view> s = componentes(clave);
  if (!tiene_comodin(entrada)) return p == s;
  return coincide_partes(p, s);
}

bool es_miembro_del_workspace(const std::set<std::string>& miembros, std::string_view clave) {
  if (miembros.contains(std::string(clave))) return true;
  return std::any_of(miembros.begin(), miembros.end(),
                     [&](const std::string& m) { return coincide_miembro(m, clave); });
}

}  // namespace kerlo_f0::detectar
