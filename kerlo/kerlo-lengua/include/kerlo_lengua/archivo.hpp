#pragma once
// Reading one file of a tree that someone else controls (a working copy, or
// the engine's home inside it), without letting it hang, exhaust memory or
// leak what lies outside the tree.
//
//   auto texto = kerlo_lengua::archivo::leer_bajo(raiz, raiz / "Cargo.toml");
//   if (!texto) ...  // texto.error() says why; only Grande wrote a notice
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kerlo_lengua::archivo {

// Larger files are not read: no source, manifest or register the engine
// reads is anywhere near this size.
inline constexpr std::uint64_t TOPE_BYTES = 16u * 1024u * 1024u;

enum class FalloLectura : std::uint8_t {
  Ausente,    // no such file (a dangling link included)
  Fuera,      // links lead it out of the tree
  NoRegular,  // a directory, FIFO, device or socket: never opened
  Grande,     // over the cap
  Error,      // any other failure of the system
};

// "ausente", "fuera del árbol", "no es un archivo regular", "demasiado
// grande", "error de lectura".
std::string_view texto(FalloLectura f);

// The whole bytes of `ruta`, a path under the directory `raiz`. Links are
// followed only while they stay under `raiz` (both taken canonical); only a
// regular file is opened, and it is checked again once open. A file of more
// than `tope` bytes is not read and writes the one notice
// "kerlo: {ruta} pasa de {tope} bytes — no se lee" to standard error.
std::expected<std::string, FalloLectura> leer_bajo(const std::filesystem::path& raiz,
                                                   const std::filesystem::path& ruta,
                                                   std::uint64_t tope = TOPE_BYTES);

}  // namespace kerlo_lengua::archivo
