#pragma once
// The validity sweep: whether the problem a past finding pointed at still
// exists at "HEAD". The caller gathers the findings of the swept batches
// (`barrido_de`), folds repeats (`unicos`), decides them (`decidir`) and
// shows the one line (`sugerencia_barrido`). No operation fails: git
// failures make findings not valid, each with one "kerlo: vigencia: {}"
// notice on standard error so a broken search is not mistaken for a clean
// history.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::extraer::vigencia {

struct HallazgoBarrido {
  std::string sha;        // the batch the finding came from
  std::string detector;   // "DT-1", "DT-2a", ...
  std::string tono;       // "Info" or "Aviso"
  std::string unidad;     // "path::symbol path"
  std::string evidencia;  // several lines
  std::vector<std::string> implicados;  // DT-2a/DT-2b: the callers' files
  bool operator==(const HallazgoBarrido&) const = default;
};

struct VeredictoVigencia {
  HallazgoBarrido hallazgo;
  bool vigente = false;  // the finding still holds at HEAD
  bool operator==(const VeredictoVigencia&) const = default;
};

HallazgoBarrido barrido_de(std::string_view sha, const Hallazgo& hallazgo);

// One entry per (detector, unit), the later one winning, in that key's byte order.
std::vector<HallazgoBarrido> unicos(std::span<const HallazgoBarrido> hallazgos);

// One verdict per entry, in order. One caller search at HEAD serves every
// DT-2a name; the HEAD texts come through one cat-file batch.
std::vector<VeredictoVigencia> decidir(const git::GitCliente& git, std::span<const HallazgoBarrido> hallazgos);

// The decision for one finding, its texts fetched one by one.
bool vigente_de(const git::GitCliente& git, const HallazgoBarrido& hallazgo, const git::MapaCallers& callers);

// The text after the last "::", when the key has a "::" with something after
// its first one.
std::optional<std::string_view> nombre_de(std::string_view unidad);

// Some caller line of `nombre` lies in one of the implicated files.
bool implicado_lo_menciona(std::span<const std::string> implicados, std::string_view nombre,
                           const git::MapaCallers& callers);

// Some non-blank line of the evidence is still in an implicated file at HEAD.
bool implicado_conserva_fragmento(const git::GitCliente& git, std::span<const std::string> implicados,
                                  std::string_view evidencia);

// "➜ atajá|revisá {DT} en {file}::{symbol}", or the "sin huecos vigentes" /
// "sin hallazgos" line; 60 characters or more are cut to 58 and "…".
std::string sugerencia_barrido(std::span<const VeredictoVigencia> veredictos, uint64_t examinados, uint32_t dias);

}  // namespace kerlo_f0::extraer::vigencia
