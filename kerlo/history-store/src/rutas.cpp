/*
 * Works out where a project root keeps its data and builds the log and table paths on that one
 * choice. `casa` picks a layout by looking at the disk on each call, so an answer can change once
 * a directory appears.
 */
#include "kerlo_store/rutas.hpp"

#include <fmt/format.h>

#include <system_error>

namespace kerlo_store::rutas {

namespace {

bool es_directorio(const std::filesystem::path& p) {
  // The error_code overload turns a failed lookup into false instead of an exception.
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

}  // namespace

Casa casa(const std::filesystem::path& raiz) {
  const auto propia = raiz / ".kerlo";
  if (es_directorio(propia)) return Casa{propia, false};
  const auto heredada = raiz / "02_pelun" / "kerlo";
  // Reached only without a `.kerlo` directory; either subdirectory is enough.
  if (es_directorio(heredada / "corpus") || es_directorio(heredada / "historial")) {
    return Casa{heredada, true};
  }
  return Casa{propia, false};
}

std::filesystem::path historial(const std::filesystem::path& raiz) {
  const Casa c = casa(raiz);
  // Only the inherited layout puts the log in its own `historial` subdirectory.
  return c.heredada ? c.dir / "historial" / "tandas.log" : c.dir / "tandas.log";
}

std::filesystem::path corpus(const std::filesystem::path& raiz) {
  const Casa c = casa(raiz);
  return c.heredada ? c.dir / "corpus" : c.dir;
}

std::filesystem::path campana(const std::filesystem::path& raiz) { return corpus(raiz) / "campana.tsv"; }

std::filesystem::path juicios_retro(const std::filesystem::path& raiz) {
  return corpus(raiz) / "juicios_retro.tsv";
}

std::filesystem::path supresiones(const std::filesystem::path& raiz) {
  return corpus(raiz) / "supresiones.tsv";
}

std::string linea(const std::filesystem::path& raiz) {
  const Casa c = casa(raiz);
  return fmt::format("casa: {} ({})", c.dir.string(), c.heredada ? "heredada" : "propia");
}

std::expected<void, std::string> asegurar_dir(const std::filesystem::path& ruta) {
  const auto padre = ruta.parent_path();
  // A bare name such as "tandas.log" has no parent to create.
  if (padre.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(padre, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace kerlo_store::rutas
