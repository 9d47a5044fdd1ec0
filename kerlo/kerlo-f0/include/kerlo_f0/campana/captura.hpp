#pragma once
// Filling the campaign registers: capture of the current commit's findings,
// the retro sweep over recent history, and the list of what still waits for
// a judgement. Progress lines go to standard error ("campana: ", "retro ").
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "kerlo_f0/campana/registro.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::campana {

// Adds one pending row per finding whose key the register lacks and `fuera`
// (when given) does not hold; the first of repeated keys wins, existing rows
// are never changed. The register is written even when nothing is added.
// Errors: those of leer_campana / escribir_campana.
std::expected<void, std::string> agregar_hallazgos_en(const std::filesystem::path& ruta,
                                                      std::span<const Hallazgo> hallazgos,
                                                      const std::set<std::string>* fuera = nullptr);

// Verdict of "HEAD" (its error returned, nothing captured), its findings
// added to the campaign register, and its suggestion line returned. A failed
// capture is only reported: "campana: no capturé los hallazgos: {}".
std::expected<std::string, std::string> capturar(const extraer::git::GitCliente& git);

// Every commit of the last `dias` days, oldest first, through the detectors;
// their findings go to the retro register less the campaign register's keys.
// One "retro {sha10} ({n} hallazgos)" line per swept commit; commits that do
// not extract are only counted. Returns
// "retro: {} tandas barridas ({} no extraen) · el registro pasó de {} a {} filas · {} nuevas por juzgar".
std::expected<std::string, std::string> capturar_retro(const extraer::git::GitCliente& git, uint32_t dias);

// The pending rows of a register, each "{sha10} {DT} {unit}\n  {evidence}\n"
// (evidence cut at 200 characters, then "…"), then the labelling hint; no
// final line feed.
std::expected<std::string, std::string> pendientes(const std::filesystem::path& raiz, Registro registro);

// Labels the captured finding (sha, detector, unit) "verdadero" or "falso".
// The detector and the label are checked before any file is read; a
// campaign "falso" writes its suppression row first (through a temporary
// and a rename), then the register. Returns "etiquetado {DT}@{unit} como
// {label}{suffix}".
std::expected<std::string, std::string> etiquetar(const extraer::git::GitCliente& git, std::string_view sha,
                                                  std::string_view detector, std::string_view unidad,
                                                  std::string_view etiqueta, std::string_view causa,
                                                  Alcance alcance, Registro registro);

}  // namespace kerlo_f0::campana
