#pragma once
// The presence hook: where an application would announce what it holds to
// the platform's square. This program publishes nothing.
#include <string>
#include <vector>

namespace tessuri_plaza {

// One presence record; only carried here, never read.
struct Artefacto {
  std::string id;
  std::string tipo;
};

}  // namespace tessuri_plaza

namespace tessuri_ui::plaza {

// Publishes nothing.
inline void publicar() {}
// Takes the records and only releases them.
inline void publicar_presencia(std::vector<tessuri_plaza::Artefacto> artefactos) { (void)artefactos; }

}  // namespace tessuri_ui::plaza
