/*
 * Builds a trie of the distinct names with failure links once, then runs each text through it byte
 * by byte. Every match end goes to examinar, which applies the whole-word test and collects the
 * indices of the names that pass. Progress on a name is stamped with the current line number, so
 * nothing has to be cleared between lines.
 */
#include "extraer/buscador_nombres.hpp"

#include <algorithm>
#include <unordered_map>

#include "detectar/texto.hpp"
#include "kerlo_f0/extraer/git.hpp"

namespace kerlo_f0::extraer::git {

BuscadorNombres::BuscadorNombres(std::span<const std::string> nombres) {
  estados_.emplace_back();  // the root
  std::unordered_map<std::string_view, size_t> patron_de;
  for (size_t i = 0; i < nombres.size(); ++i) {
    const std::string& n = nombres[i];
    if (n.empty()) {
      vacio_.push_back(i);
      continue;
    }
    // Repeated names share one Patron that gathers all their indices; the map's views into
    // `nombres` are used only while building.
    auto [it, nuevo] = patron_de.try_emplace(n, patrones_.size());
    if (nuevo) {
      uint32_t s = 0;
      for (const char c : n) {
        const auto b = static_cast<unsigned char>(c);
        uint32_t t = hijo(s, b);
        if (t == 0) {
          t = static_cast<uint32_t>(estados_.size());
          estados_.emplace_back();
          if (s == 0)
            raiz_[b] = t;
          else
            estados_[s].hijos.emplace_back(b, t);
        }
        s = t;
      }
      estados_[s].patron = static_cast<int32_t>(patrones_.size());
      patrones_.emplace_back().largo = n.size();
    }
    patrones_[it->second].indices.push_back(i);
  }

  // Failure links breadth first, so a state's link is set before its children's.
  std::vector<uint32_t> cola;
  // States at depth one keep the default link 0, the root.
  for (const uint32_t t : raiz_)
    if (t != 0) cola.push_back(t);
  for (size_t k = 0; k < cola.size(); ++k) {
    const uint32_t s = cola[k];
    for (const auto& [b, t] : estados_[s].hijos) {
      uint32_t f = estados_[s].fallo;
      while (f != 0 && hijo(f, b) == 0) f = estados_[f].fallo;
      f = hijo(f, b);
      estados_[t].fallo = f;
      // State f is shallower than t, so its own `siguiente` is already final. With "abc", "bc" and
      // "c", "abc" points to "bc" and "bc" to "c".
      estados_[t].siguiente = estados_[f].patron >= 0 ? static_cast<int32_t>(f) : estados_[f].siguiente;
      cola.push_back(t);
    }
  }
}

uint32_t BuscadorNombres::hijo(uint32_t estado, unsigned char byte) const {
  if (estado == 0) return raiz_[byte];
  for (const auto& [b, t] : estados_[estado].hijos)
    if (b == byte) return t;
  return 0;
}

// An occurrence of `p` ending at `fin`, examined as contiene_simbolo would.
void BuscadorNombres::examinar(Patron& p, std::string_view texto, size_t fin) {
  // First match of this name in the current line: what an earlier line left is dropped here.
  if (p.linea != linea_) p.linea = linea_, p.desde = 0, p.hallado = false;
  const size_t inicio = fin - p.largo;
  if (p.hallado || inicio < p.desde) return;
  if (detectar::texto::es_palabra_en(texto, inicio, p.largo)) {
    p.hallado = true;
    out_.insert(out_.end(), p.indices.begin(), p.indices.end());
  } else {
    // "a.a" in "ba.a.a" fails at 1 and sets `desde` to 4, so the match at 3 is skipped.
    p.desde = fin;
  }
}

const std::vector<size_t>& BuscadorNombres::mencionados(std::string_view texto) {
  out_.clear();
  if (++linea_ == 0) {  // the line count wrapped: no state may look current
    for (Patron& p : patrones_) p.linea = 0;
    linea_ = 1;
  }
  uint32_t s = 0;
  for (size_t i = 0; i < texto.size(); ++i) {
    const auto b = static_cast<unsigned char>(texto[i]);
    uint32_t t;
    while ((t = hijo(s, b)) == 0 && s != 0) s = estados_[s].fallo;
    s = t;
    // Walks every name ending at this byte, longest first, until -1.
    for (int32_t e = estados_[s].patron >= 0 ? static_cast<int32_t>(s) : estados_[s].siguiente; e >= 0;
         e = estados_[e].siguiente)
      examinar(patrones_[estados_[e].patron], texto, i + 1);
  }
  if (!vacio_.empty() && contiene_simbolo(texto, "")) out_.insert(out_.end(), vacio_.begin(), vacio_.end());
  // Names were added in the order they were found; `hallado` has kept each from being added twice.
  std::sort(out_.begin(), out_.end());
  return out_;
}

}  // namespace kerlo_f0::extraer::git
