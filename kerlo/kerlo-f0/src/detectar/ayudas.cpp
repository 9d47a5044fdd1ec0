/*
 * Builds findings and "file::name" keys, and matches the forms of code units before a change with
 * those after it. The mapping step groups each side by key as pointers into the caller's vectors,
 * settles on one form per key and side, and copies it into the result. The list of names to query
 * is then read off those two maps, so it depends on which pair was chosen for a repeated key.
 */
#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "kerlo_f0/detectar/detectar.hpp"

namespace kerlo_f0::detectar {

Hallazgo hallazgo(Detector detector, Tono tono, std::string unidad, std::string_view sha,
                  std::string evidencia, std::vector<std::string> implicados) {
  Hallazgo h;
  h.detector = detector;
  h.tono = tono;
  h.unidad = std::move(unidad);
  // The view is copied, so the finding does not depend on the caller's buffer.
  h.sha = std::string(sha);
  h.evidencia = std::move(evidencia);
  h.implicados = std::move(implicados);
  h.alambre = false;
  h.df = std::nullopt;
  return h;
}

std::string clave(std::string_view archivo, std::string_view nombre) {
  std::string k;
  k.reserve(archivo.size() + 2 + nombre.size());
  k.append(archivo).append("::").append(nombre);
  return k;
}

// Restricted forms such as "pub(crate)" count as public too; an empty visibility does not.
bool es_publica(const FormaUnidad& forma) {
  const std::string& v = forma.visibilidad;
  return v == "pub" || (v.size() > 3 && v.starts_with("pub("));
}

// When a key repeats, the last form replaces the earlier ones.
std::unordered_map<std::string, FormaUnidad> mapa_formas(const std::vector<FormasPorArchivo>& formas) {
  std::unordered_map<std::string, FormaUnidad> mapa;
  for (const auto& archivo : formas)
    for (const auto& forma : archivo.formas) mapa.insert_or_assign(clave(archivo.archivo, forma.nombre), forma);
  return mapa;
}

namespace {

using FormasPorClave = std::unordered_map<std::string, std::vector<const FormaUnidad*>>;

// The pointers refer into `formas`, which must outlive the result unchanged. A key exists only
// once a form is pushed, so no group is empty and front() and back() are valid.
FormasPorClave por_clave(const std::vector<FormasPorArchivo>& formas) {
  FormasPorClave r;
  for (const auto& archivo : formas)
    for (const auto& forma : archivo.formas) r[clave(archivo.archivo, forma.nombre)].push_back(&forma);
  return r;
}

using Pareja = std::pair<const FormaUnidad*, const FormaUnidad*>;

// The pair that stands for a key present on both sides. Each form before
// takes the first form after with its signature that no earlier one took;
// the forms after are indexed by signature once, so that a name defined many
// times in a file is not searched once per definition.
Pareja pareja_de(const std::vector<const FormaUnidad*>& antes, const std::vector<const FormaUnidad*>& despues) {
  if (antes.size() == 1 && despues.size() == 1) return {antes.front(), despues.front()};  // the usual key
  std::vector<bool> usada(despues.size(), false);
  std::vector<Pareja> iguales, distintas;
  std::vector<const FormaUnidad*> sueltas;
  struct Libres {
    std::vector<size_t> indices;  // ascending
    size_t siguiente = 0;
  };
  std::unordered_map<std::string_view, Libres> por_firma;
  for (size_t j = 0; j < despues.size(); ++j) por_firma[despues[j]->firma].indices.push_back(j);
  for (const FormaUnidad* b : antes) {
    const auto it = por_firma.find(b->firma);
    if (it != por_firma.end() && it->second.siguiente < it->second.indices.size()) {
      const size_t j = it->second.indices[it->second.siguiente++];
      usada[j] = true;
      iguales.emplace_back(b, despues[j]);
    } else {
      sueltas.push_back(b);
    }
  }
  // `j` never moves back, since a taken form is never freed; the leftovers pair up in order.
  size_t j = 0;
  for (const FormaUnidad* b : sueltas) {
    while (j < despues.size() && usada[j]) ++j;
    if (j == despues.size()) break;
    usada[j] = true;
    distintas.emplace_back(b, despues[j]);
  }
  // A public form whose signature changed goes first, so that an unchanged namesake cannot hide
  // it. With public signatures A, B before and A, C after, A pairs with A, B with C, and (B, C) is
  // returned.
  for (const auto& p : distintas)
    if (es_publica(*p.first)) return p;
  for (const auto& p : iguales)
    if (es_publica(*p.first)) return p;
  // With no equal pair nothing was taken, so the first leftover got the first form after and
  // `distintas` is not empty.
  return iguales.empty() ? distintas.front() : iguales.front();
}

}  // namespace

MapasDeFormas mapas_de_formas(const std::vector<FormasPorArchivo>& antes,
                              const std::vector<FormasPorArchivo>& despues) {
  const FormasPorClave a = por_clave(antes);
  const FormasPorClave d = por_clave(despues);
  MapasDeFormas r;
  for (const auto& [k, formas] : a) {
    const auto it = d.find(k);
    if (it == d.end()) {
      r.antes.emplace(k, *formas.back());
      continue;
    }
    const auto [b, g] = pareja_de(formas, it->second);
    r.antes.emplace(k, *b);
    r.despues.emplace(k, *g);
  }
  for (const auto& [k, formas] : d)
    if (!a.contains(k)) r.despues.emplace(k, *formas.back());
  return r;
}

std::vector<std::string> unidades_a_consultar(const std::vector<FormasPorArchivo>& antes,
                                              const std::vector<FormasPorArchivo>& despues) {
  const auto [mapa_antes, mapa_despues] = mapas_de_formas(antes, despues);
  // The set drops repeated names and sorts them, making the result independent of the hash maps'
  // order.
  std::set<std::string> nombres;
  for (const auto& [k, forma] : mapa_antes) {
    if (!es_publica(forma)) continue;
    auto it = mapa_despues.find(k);
    // A key absent after the change falls through and is listed like a changed signature.
    if (it != mapa_despues.end() && it->second.firma == forma.firma) continue;
    nombres.insert(forma.nombre_de_consulta ? *forma.nombre_de_consulta : forma.nombre);
  }
  return {nombres.begin(), nombres.end()};
}

}  // namespace kerlo_f0::detectar
