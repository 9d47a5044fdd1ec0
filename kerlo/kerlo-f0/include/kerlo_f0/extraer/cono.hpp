#pragma once
// Impact cones of the symbols a change created or reshaped, computed over the
// Rust files of the crates it touched and every crate that consumes them, as
// they stand in the working tree now. Part of the verdict step.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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

// The cone's files as read from the working tree, each parsed but those set
// aside: the first stage of a cone, which needs only the changed files'
// crates and so can run while the extraction still waits on git.
struct LecturaCono {
  // As ConoIncremental::archivos.
  std::vector<std::string> archivos;
  // Per file: its text, or none when it could not be read.
  std::vector<std::optional<std::string>> textos;
  // Per file: what the reader made of it, or none when it was set aside or
  // gave nothing (no text, over the size limit, rejected by the parser).
  std::vector<std::optional<sintaxis::FormasYUsos>> leidos;
  // Per file: set aside, to be read by the second stage.
  std::vector<char> apartados;
};

// The first stage over the given crates and their consumers, on up to
// `hilos` threads that give way, file by file, to the process's other loops
// over many items (the extraction's reading): every file read, those whose
// path is in `apartados` not parsed (the changed files, which the
// extraction parses itself).
LecturaCono leer_cono(const std::filesystem::path& raiz, std::span<const std::string> crates,
                      std::span<const std::string> apartados, std::size_t hilos);

// The second stage: the files set aside read (taken from `ya_leidos` when the
// path and the bytes are there), then the symbol graph in file order and each
// seed's cone. The result is that of cono_incremental over the same crates.
ConoIncremental cono_de_lectura(LecturaCono lectura, std::span<const grafo::ClaveSimbolo> semillas,
                                std::span<const sintaxis::TextoLeido> ya_leidos);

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
