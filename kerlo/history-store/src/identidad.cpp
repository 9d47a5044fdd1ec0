/*
 * Builds the links between old and new symbol keys from the history, then answers queries by
 * following them. `de` calls `raiz` on the links gathered so far, so entries must be taken in log
 * order. `biografia` gets the key's family first and then scans the history for entries touching
 * it.
 */
#include "kerlo_store/identidad.hpp"

#include <map>

namespace kerlo_store::identidad {

namespace {

std::string clave_de(std::string_view archivo, std::string_view simbolo) {
  std::string c;
  c.reserve(archivo.size() + 2 + simbolo.size());
  c.append(archivo).append("::").append(simbolo);
  return c;
}

// Births and deaths of one name within one batch; a file named twice counts
// twice.
struct Vida {
  // These views borrow from the history's entries, which outlive the per-batch map.
  std::vector<std::string_view> nace;
  std::vector<std::string_view> muere;
};

}  // namespace

Identidad Identidad::de(const Historial& historial) {
  Identidad id;
  for (const auto& e : historial.entradas()) {
    std::map<std::string_view, Vida> por_nombre;  // byte order of the name
    for (const auto& s : e.tanda.simbolos_tocados) {
      if (s.marca == "nace") por_nombre[s.simbolo].nace.push_back(s.archivo);
      else if (s.marca == "MUERE") por_nombre[s.simbolo].muere.push_back(s.archivo);
    }
    for (const auto& [nombre, vida] : por_nombre) {
      // Only one death and one birth in different files make a clear pair; with two births, the
      // target would be ambiguous.
      if (vida.muere.size() != 1 || vida.nace.size() != 1 || vida.muere[0] == vida.nace[0]) continue;
      std::string viejo = id.raiz(clave_de(vida.muere[0], nombre));
      std::string nuevo = id.raiz(clave_de(vida.nace[0], nombre));
      // After a to b, a move back to a resolves both ends to b; linking them would make a loop, so
      // b stays the latest key.
      if (viejo == nuevo) continue;
      id.movidos.emplace(std::move(viejo), std::move(nuevo));
      ++id.movimientos;
    }
  }
  return id;
}

std::string Identidad::raiz(std::string clave) const {
  // Bounded by the number of links, so a hand-built map with a loop still ends.
  for (size_t pasos = 0; pasos <= movidos.size(); ++pasos) {
    auto it = movidos.find(clave);
    if (it == movidos.end() || it->second == clave) break;
    clave = it->second;
  }
  return clave;
}

std::set<std::string> Identidad::familia(std::string_view clave) const {
  const std::string r = raiz(std::string(clave));
  std::set<std::string> fam;
  for (const auto& [k, _] : movidos) {
    if (raiz(k) == r) fam.insert(k);
  }
  fam.insert(std::string(clave));
  fam.insert(r);
  return fam;
}

std::vector<const Entrada*> biografia(const Historial& historial, const Identidad& identidad,
                                      std::string_view clave) {
  const auto fam = identidad.familia(clave);
  std::vector<const Entrada*> out;
  for (const auto& e : historial.entradas()) {
    for (const auto& s : e.tanda.simbolos_tocados) {
      // One match is enough; stopping here keeps an entry that touches several family keys from
      // being listed twice.
      if (fam.contains(clave_de(s.archivo, s.simbolo))) {
        out.push_back(&e);
        break;
      }
    }
  }
  return out;
}

}  // namespace kerlo_store::identidad
