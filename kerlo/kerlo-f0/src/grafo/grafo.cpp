#include "kerlo_f0/grafo.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace kerlo_f0::grafo {

std::string texto(const ClaveSimbolo& clave) { return fmt::format("{}::{}", clave.archivo, clave.simbolo); }

std::size_t GrafoSimbolos::internar(ClaveSimbolo clave) { return internar(clave.archivo, clave.simbolo); }

std::size_t GrafoSimbolos::internar(std::string_view archivo, std::string_view simbolo) {
  auto a = archivos_.find(archivo);
  if (a == archivos_.end()) a = archivos_.emplace(std::string(archivo), static_cast<uint32_t>(archivos_.size())).first;
  const uint32_t n = a->second;
  if (auto it = ids_.find(VistaClave{n, simbolo}); it != ids_.end()) return it->second;
  const std::size_t id = claves_.size();
  auto nombre = por_nombre_.find(simbolo);
  if (nombre == por_nombre_.end()) nombre = por_nombre_.emplace(std::string(simbolo), std::vector<std::size_t>{}).first;
  nombre->second.push_back(id);
  ids_.emplace(ClaveInterna{n, std::string(simbolo)}, id);
  claves_.push_back(ClaveSimbolo{a->first, std::string(simbolo)});
  return id;
}

std::optional<std::size_t> GrafoSimbolos::id_de(std::string_view archivo, std::string_view simbolo) const {
  auto a = archivos_.find(archivo);
  if (a == archivos_.end()) return std::nullopt;
  auto it = ids_.find(VistaClave{a->second, simbolo});
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

namespace {

// The ids of all `listas` (each ascending, as por_nombre_ keeps them), in
// ascending order, once each, without `propio`, into `salida`. Hub names
// (`new`, `default`) give one long list beside a few short ones: the short
// ones are sorted together and merged into the long one, so the cost stays
// linear in the long list.
void unir_ordenado(std::span<const std::span<const std::size_t>> listas, std::size_t propio,
                   std::vector<dataflow::Id>& resto, std::vector<dataflow::Id>& salida) {
  salida.clear();
  if (listas.empty()) return;
  std::size_t mayor = 0;
  for (std::size_t i = 1; i < listas.size(); ++i) {
    if (listas[i].size() > listas[mayor].size()) mayor = i;
  }
  resto.clear();
  for (std::size_t i = 0; i < listas.size(); ++i) {
    if (i != mayor) resto.insert(resto.end(), listas[i].begin(), listas[i].end());
  }
  std::sort(resto.begin(), resto.end());
  salida.reserve(listas[mayor].size() + resto.size());
  std::merge(listas[mayor].begin(), listas[mayor].end(), resto.begin(), resto.end(), std::back_inserter(salida));
  salida.erase(std::unique(salida.begin(), salida.end()), salida.end());
  auto p = std::lower_bound(salida.begin(), salida.end(), propio);
  if (p != salida.end() && *p == propio) salida.erase(p);
}

}  // namespace

GrafoSimbolos GrafoSimbolos::construir(const std::vector<FormasPorArchivo>& formas,
                                       const std::vector<extraer::sintaxis::UsosPorArchivo>& usos) {
  GrafoSimbolos g;
  // Room for every key up front: growing the key list moves every key
  // already in it, and growing the indexes rehashes them.
  std::size_t hasta = 0;
  for (const auto& archivo : formas) hasta += archivo.formas.size();
  for (const auto& archivo : usos) hasta += archivo.unidades.size();
  g.claves_.reserve(hasta);
  g.ids_.reserve(hasta);
  g.por_nombre_.reserve(hasta);
  g.archivos_.reserve(formas.size() + usos.size());
  for (const auto& archivo : formas) {
    for (const auto& forma : archivo.formas) g.internar(archivo.archivo, forma.nombre);
  }
  // Ids of the using units, in input order, so the last pass need not look
  // every key up again.
  std::vector<std::size_t> ids_de_unidades;
  for (const auto& archivo : usos) {
    for (const auto& unidad : archivo.unidades) {
      ids_de_unidades.push_back(g.internar(archivo.archivo, unidad.nombre));
    }
  }
  // One file may hold two units of one name (a `new` in each of two impl
  // blocks); they share one symbol, which then depends on what either
  // mentions. Its links are set once, where its last unit stands.
  std::vector<std::size_t> ultima(g.claves_.size(), 0);
  std::vector<uint32_t> veces(g.claves_.size(), 0);
  for (std::size_t k = 0; k < ids_de_unidades.size(); ++k) {
    ultima[ids_de_unidades[k]] = k;
    ++veces[ids_de_unidades[k]];
  }
  std::unordered_map<std::size_t, std::vector<dataflow::Id>> acumulados;
  std::size_t k = 0;
  std::vector<dataflow::Id> destinos;
  std::vector<std::span<const std::size_t>> listas;
  std::vector<dataflow::Id> resto;
  for (const auto& archivo : usos) {
    for (const auto& unidad : archivo.unidades) {
      const std::size_t indice = k++;
      const std::size_t propio = ids_de_unidades[indice];
      listas.clear();
      for (const auto& nombre : unidad.usos) {
        auto it = g.por_nombre_.find(nombre);
        if (it != g.por_nombre_.end()) listas.emplace_back(it->second);
      }
      unir_ordenado(listas, propio, resto, destinos);
      if (veces[propio] > 1) {
        std::vector<dataflow::Id>& lista = acumulados[propio];
        lista.insert(lista.end(), destinos.begin(), destinos.end());
        if (ultima[propio] != indice) continue;
        destinos.swap(lista);
        acumulados.erase(propio);
      }
      // Ascending and unique (set_deps sorts the merged lists of two units).
      g.grafo.set_deps(propio, std::span<const dataflow::Id>(destinos));
    }
  }
  return g;
}

namespace {

std::vector<ClaveSimbolo> claves_ordenadas(const std::vector<ClaveSimbolo>& claves, std::span<const std::size_t> ids) {
  std::vector<ClaveSimbolo> r;
  r.reserve(ids.size());
  for (std::size_t id : ids) r.push_back(claves[id]);
  std::sort(r.begin(), r.end());
  return r;
}

}  // namespace

std::vector<ClaveSimbolo> GrafoSimbolos::cono_de(const ClaveSimbolo& clave) const {
  auto id = id_de(clave);
  if (!id) return {};
  const dataflow::Id semilla = *id;
  return claves_ordenadas(claves_, grafo.dirty_cone(std::span<const dataflow::Id>(&semilla, 1)));
}

std::vector<ClaveSimbolo> GrafoSimbolos::directos_de(const ClaveSimbolo& clave) const {
  auto id = id_de(clave);
  if (!id) return {};
  return claves_ordenadas(claves_, grafo.dependents(*id));
}

std::optional<std::span<const std::size_t>> GrafoSimbolos::homonimos_de(const ClaveSimbolo& clave) const {
  auto it = por_nombre_.find(clave.simbolo);
  if (it == por_nombre_.end() || it->second.empty()) return std::nullopt;
  return std::span<const std::size_t>(it->second);
}

std::optional<std::size_t> GrafoSimbolos::id_de(const ClaveSimbolo& clave) const {
  return id_de(clave.archivo, clave.simbolo);
}

std::pair<std::size_t, std::size_t> GrafoSimbolos::conteo() const {
  std::size_t aristas = 0;
  for (std::size_t i = 0; i < claves_.size(); ++i) aristas += grafo.dependencies(i).size();
  return {claves_.size(), aristas};
}

std::vector<ClaveSimbolo> semillas_de_formas_cambiadas(const std::vector<FormasPorArchivo>& antes,
                                                       const std::vector<FormasPorArchivo>& despues) {
  struct Previo {
    TipoUnidad tipo;
    const std::string* firma;
  };
  // The forms of one key in the order read (a file may hold several, one per
  // impl block), and how many of them the after forms have met so far.
  struct Previos {
    std::vector<Previo> formas;
    std::size_t vistas = 0;
  };
  std::map<ClaveSimbolo, Previos> previos;
  for (const auto& archivo : antes) {
    for (const auto& forma : archivo.formas) {
      previos[ClaveSimbolo{archivo.archivo, forma.nombre}].formas.push_back(Previo{forma.tipo, &forma.firma});
    }
  }
  std::vector<ClaveSimbolo> semillas;
  for (const auto& archivo : despues) {
    for (const auto& forma : archivo.formas) {
      ClaveSimbolo clave{archivo.archivo, forma.nombre};
      auto it = previos.find(clave);
      if (it == previos.end()) {
        semillas.push_back(std::move(clave));
        continue;
      }
      // The i-th form after meets the i-th form before, so that two homonyms
      // of one file are each compared with their own earlier shape.
      Previos& p = it->second;
      const std::size_t i = p.vistas++;
      if (i >= p.formas.size() || p.formas[i].tipo != forma.tipo || *p.formas[i].firma != forma.firma) {
        semillas.push_back(std::move(clave));
      }
    }
  }
  std::sort(semillas.begin(), semillas.end());
  semillas.erase(std::unique(semillas.begin(), semillas.end()), semillas.end());
  return semillas;
}

}  // namespace kerlo_f0::grafo
