#pragma once
// Keys that must be unique within one frame (animations, heroes, size
// tweens, memo hosts). The first node met with a key owns it; a later one
// is to be treated as unkeyed, and the repetition is told once on standard
// error for as long as it lasts.
//
//   claves.empezar();
//   for (nodo …) { if (!claves.primera(nodo.key)) continue; … }
//   claves.terminar();
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "tessuri_hash/hash.hpp"

namespace tessuri_compositor::render::claves {

class ClavesUnicas {
 public:
  // `que` names the kind of key, `efecto` what becomes of the repeats:
  // "tessuri-compositor: clave de {que} {key} repetida en el cuadro; vale
  // la primera, {efecto}".
  ClavesUnicas(std::string_view que, std::string_view efecto) : que_(que), efecto_(efecto) {}

  // Forgets the keys of the last frame.
  void empezar();
  // True for the first sighting of the key in this frame; false for a
  // repeat, which writes the notice unless the key was already told.
  bool primera(uint64_t key);
  // A key told before that no longer repeats may be told again later.
  void terminar();

 private:
  using Conjunto = std::unordered_set<uint64_t, tessuri_hash::MapHash<uint64_t>>;
  std::string_view que_, efecto_;
  Conjunto vistas_, repetidas_, avisadas_;
};

}  // namespace tessuri_compositor::render::claves
