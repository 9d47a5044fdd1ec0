#pragma once
// The history sync: brings a repository's batch log up to date with its
// history. It lists the revisions reachable from HEAD after the newest
// stored batch, asks the repository's "scripts/informe-cambio.sh --json
// <range>" for their change records, validates them and appends the new
// ones. A log whose newest batch is no longer an ancestor of HEAD is refused
// before anything runs (IF-7): one log never stitches two histories.
//
//     auto h = kerlo_store::Historial::abrir(kerlo_store::ruta_por_defecto(raiz));
//     auto r = sincronizar(git, *h, std::nullopt, [](uint64_t hechas, uint64_t meta) { ... });
//
// Runs on the caller's thread, one child at a time; nothing is printed and
// nothing appended is rolled back on an error.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <kerlo_core/tanda.hpp>
#include <kerlo_store/historial.hpp>

#include "kerlo_f0/extraer/git.hpp"

namespace kerlo_f0::extraer::historial {

// Revisions per script run after the first.
inline constexpr size_t TAMANO_TANDA_DE_REVISIONES = 100;

struct Sincronizado {
  uint64_t agregadas = 0;   // entries appended
  uint64_t revisiones = 0;  // revisions in the range, before the limit
  uint64_t ms = 0;          // elapsed milliseconds of the whole call
  bool operator==(const Sincronizado&) const = default;
};

// (entries appended so far, target) after each chunk.
using Progreso = std::function<void(uint64_t, uint64_t)>;

// Only the `limite` oldest new revisions are processed when it is given.
// Errors: the git client's texts; "el historial termina en {sha12} y eso ya
// no es ancestro de HEAD: el git se reescribió.\nkerlo no cose dos historias
// en el mismo log (IF-7). Mové 02_pelun/kerlo/historial/ y volvé a barrer
// desde cero."; those of `tandas_del_rango`; the store's "kerlo-store: " texts.
std::expected<Sincronizado, std::string> sincronizar(const git::GitCliente& git,
                                                     kerlo_store::Historial& historial,
                                                     std::optional<uint64_t> limite,
                                                     const Progreso& progreso);

// The batches the script reports for a range, as (sha, record), in its order.
// Each record is read from the JSON (an object with a "tandas" array holds
// several; any other document is one record), validated, and its sha taken
// from its label "commit <40 hex digits>".
// Errors: "no pude correr informe-cambio.sh: {error}",
// "informe-cambio.sh --json {rango}: {stderr}", "el --json de {rango} no
// parsea: {error}", "una tanda de {rango} no parsea: {error}", "tanda
// inválida en {rango}: {error}", "etiqueta sin sha: {etiqueta quoted}".
std::expected<std::vector<std::pair<std::string, kerlo_core::Tanda>>, std::string> tandas_del_rango(
    const std::filesystem::path& raiz, std::string_view rango);

}  // namespace kerlo_f0::extraer::historial
