#pragma once
// Where the engine keeps its files inside a repository: its home directory,
// the batch log, the corpus directory and the registers in it. Only
// `casa`'s directory tests touch the file system; nothing is created except
// by `asegurar_dir`.
#include <expected>
#include <filesystem>
#include <string>

namespace kerlo_store::rutas {

// The result of the home rule.
struct Casa {
  std::filesystem::path dir;  // the engine's home directory
  bool heredada = false;      // true for the inherited layout ("02_pelun/kerlo")
  bool operator==(const Casa&) const = default;
};

// R/".kerlo" when it is a directory; otherwise R/"02_pelun/kerlo" when that
// holds a "corpus" or a "historial" directory (inherited layout); otherwise
// R/".kerlo", whether it exists or not. Only looks; never fails.
Casa casa(const std::filesystem::path& raiz);

// The batch log: home/"tandas.log" (own layout) or home/"historial/tandas.log"
// (inherited layout).
std::filesystem::path historial(const std::filesystem::path& raiz);

// The corpus directory: the home itself (own layout) or home/"corpus"
// (inherited layout).
std::filesystem::path corpus(const std::filesystem::path& raiz);

// "campana.tsv" in the corpus directory.
std::filesystem::path campana(const std::filesystem::path& raiz);

// "juicios_retro.tsv" in the corpus directory.
std::filesystem::path juicios_retro(const std::filesystem::path& raiz);

// "supresiones.tsv" in the corpus directory.
std::filesystem::path supresiones(const std::filesystem::path& raiz);

// "casa: {home} (propia)" or "casa: {home} (heredada)".
std::string linea(const std::filesystem::path& raiz);

// Creates every missing directory of `ruta`'s parent; a path without a
// parent needs nothing. Error: the file system's message.
std::expected<void, std::string> asegurar_dir(const std::filesystem::path& ruta);

}  // namespace kerlo_store::rutas
