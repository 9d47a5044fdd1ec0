/*
 * Brings the stored history up to HEAD by appending a batch for commits it does not hold yet. The
 * last stored entry is the resume point: it must still be an ancestor of HEAD, and the pending
 * revisions are then read in consecutive ranges, the end of one being the start of the next. An
 * empty log begins with its first revision alone. Batches appended before a failure are not rolled
 * back here.
 */
#include "kerlo_f0/extraer/historial.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include <texto/utf8.hpp>

namespace kerlo_f0::extraer::historial {

namespace {

std::string texto_if7(std::string_view ultimo) {
  return fmt::format(
      "el historial termina en {} y eso ya no es ancestro de HEAD: el git se reescribió.\n"
      "kerlo no cose dos historias en el mismo log (IF-7). Mové 02_pelun/kerlo/historial/ y volvé a "
      "barrer desde cero.",
      texto::primeros_caracteres(ultimo, 12));
}

// Appends the batches not stored yet; the first append error ends it.
std::expected<void, std::string> agregar(kerlo_store::Historial& historial,
                                         std::vector<std::pair<std::string, kerlo_core::Tanda>> pares,
                                         uint64_t& agregadas) {
  for (auto& [sha, tanda] : pares) {
    // A range that names a commit already stored adds no second entry and does not count in
    // `agregadas`.
    if (historial.contiene(sha)) continue;
    if (auto r = historial.agregar(std::move(sha), std::move(tanda)); !r) return r;
    ++agregadas;
  }
  return {};
}

}  // namespace

std::expected<Sincronizado, std::string> sincronizar(const git::GitCliente& git,
                                                     kerlo_store::Historial& historial,
                                                     std::optional<uint64_t> limite,
                                                     const Progreso& progreso) {
  const auto inicio = std::chrono::steady_clock::now();
  Sincronizado s;
  auto fin = [&]() {
    s.ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count());
    return s;
  };

  std::optional<std::string> ultimo;
  if (!historial.entradas().empty()) ultimo = historial.entradas().back().id;
  // Checked before listing revisions: after a rewrite, "last..HEAD" would still give commits, but
  // from a different line of history.
  if (ultimo) {
    auto ancestro = git.es_ancestro(*ultimo, "HEAD");
    if (!ancestro) return std::unexpected(ancestro.error());
    if (!*ancestro) return std::unexpected(texto_if7(*ultimo));
  }

  // The code below relies on oldest-first order: the front starts an empty log and later elements
  // close the ranges.
  auto revs = git.revs_en(ultimo ? *ultimo + "..HEAD" : std::string("HEAD"));
  if (!revs) return std::unexpected(revs.error());
  s.revisiones = revs->size();
  // With 10 pending and a limit of 3, three are read and `meta` is 3, while `s.revisiones` stays
  // 10.
  if (limite && *limite <= s.revisiones) revs->resize(static_cast<size_t>(*limite));
  const uint64_t meta = limite && *limite < s.revisiones ? *limite : s.revisiones;
  const std::filesystem::path raiz = git.raiz_repo;

  size_t desde = 0;
  if (!ultimo) {
    if (revs->empty()) return fin();
    // The very first revision alone: "A..B" cannot name a root commit.
    auto pares = tandas_del_rango(raiz, revs->front());
    if (!pares) return std::unexpected(pares.error());
    if (auto r = agregar(historial, std::move(*pares), s.agregadas); !r) return std::unexpected(r.error());
    ultimo = revs->front();
    desde = 1;
  }

  while (desde < revs->size()) {
    // The range excludes `*ultimo` and includes `tope`, so after the lone first revision the next
    // range starts from index 1 with no gap.
    const size_t hasta = std::min(revs->size(), desde + TAMANO_TANDA_DE_REVISIONES);
    const std::string& tope = (*revs)[hasta - 1];
    auto pares = tandas_del_rango(raiz, *ultimo + ".." + tope);
    if (!pares) return std::unexpected(pares.error());
    if (auto r = agregar(historial, std::move(*pares), s.agregadas); !r) return std::unexpected(r.error());
    ultimo = tope;
    desde = hasta;
    if (progreso) progreso(s.agregadas, meta);
  }
  return fin();
}

}  // namespace kerlo_f0::extraer::historial
