#pragma once
// Impact cones of the symbols a change created or reshaped, computed over the
// Rust files of the crates it touched and every crate that consumes them, as
// they stand in the working tree now. Part of the verdict step.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "kerlo_f0/extraer/sintaxis.hpp"
#include "kerlo_f0/grafo.hpp"

namespace kerlo_f0::extraer::veredicto {

// The cone of one seed.
struct ConoPorSemilla {
  grafo::ClaveSimbolo semilla;
  // Every symbol depending on the seed, directly or transitively, seed
  // excluded, ascending.
  std::vector<grafo::ClaveSimbolo> cono;
  // The symbols depending on the seed directly, ascending.
  std::vector<grafo::ClaveSimbolo> directos;
  // Symbols of the graph bearing the seed's name (the seed included).
  uint64_t homonimos = 0;
  // Of the files that mention the name, those holding a symbol of `cono`.
  uint64_t aciertos = 0;
  // Universe files whose text contains the seed's name.
  uint64_t menciones = 0;
  bool operator==(const ConoPorSemilla&) const = default;
};

// The cones of one change.
struct ConoIncremental {
  // Rust files of the touched crates and their consumers, ascending.
  std::vector<std::string> archivos;
  // One entry per seed whose file is in `archivos`, in seed order.
  std::vector<ConoPorSemilla> por_semilla;
  uint64_t nodos = 0;    // symbols of the graph
  uint64_t aristas = 0;  // links of the graph
  bool operator==(const ConoIncremental&) const = default;
};

// Crate directories of the given files, ascending, each once; files outside
// every crate give nothing.
std::vector<std::string> dirs_de_archivos(const std::filesystem::path& raiz, std::span<const std::string> archivos);

// Builds the symbol graph over the given crates and their consumers (read
// from the working tree) and gives each seed its cone. Unreadable files count
// as empty; nothing fails.
ConoIncremental cono_incremental(const std::filesystem::path& raiz, std::span<const std::string> crates,
                                 std::span<const grafo::ClaveSimbolo> semillas);
// The same, taking from `ya_leidos` the files whose working-tree text is a
// text the extraction already read (same path, same bytes) instead of
// parsing them again; the result is that of the call without them.
ConoIncremental cono_incremental(const std::filesystem::path& raiz, std::span<const std::string> crates,
                                 std::span<const grafo::ClaveSimbolo> semillas,
                                 std::span<const sintaxis::TextoLeido> ya_leidos);

}  // namespace kerlo_f0::extraer::veredicto
