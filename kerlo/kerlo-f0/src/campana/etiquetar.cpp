/*
 * Records a judgement on one captured finding. etiquetar checks the detector, label and cause
 * before it reads a register, finds the row by its exact key and changes it in memory. For a falso
 * in the campaign register it then writes a suppression, and last it saves the register, so an
 * error before that step leaves the register untouched.
 */
#include <fmt/format.h>

#include <texto/espacio.hpp>

#include "kerlo_f0/campana/captura.hpp"
#include "kerlo_f0/campana/supresiones.hpp"

namespace kerlo_f0::campana {

namespace {

// Retro is tested first because etiquetar writes no suppression for that register, whatever the
// label; after that only falso has one to mention.
std::string_view sufijo(Registro registro, std::string_view etiqueta, Alcance alcance) {
  if (registro == Registro::Retro) return " — registro retro (A3), sin mordaza";
  if (etiqueta != "falso") return "";
  return alcance == Alcance::Tanda ? " — supresión registrada (R12), sólo esta tanda"
                                   : " — supresión registrada (R12), TODA tanda futura";
}

}  // namespace

std::expected<std::string, std::string> etiquetar(const extraer::git::GitCliente& git, std::string_view sha,
                                                  std::string_view detector_txt, std::string_view unidad,
                                                  std::string_view etiqueta, std::string_view causa,
                                                  Alcance alcance, Registro registro) {
  const auto detector = parse_detector(detector_txt);
  if (!detector) return std::unexpected(detector.error());
  if (etiqueta == "falso") {
    if (texto::es_blanco(causa)) {
      return std::unexpected(std::string("un falso exige causa (R5): una supresión sin causa no existe"));
    }
  } else if (etiqueta != "verdadero") {
    return std::unexpected(fmt::format("etiqueta inválida: {} (verdadero | falso)", etiqueta));
  }

  const auto archivo = ruta(registro, git.raiz_repo);
  auto filas = leer_campana(archivo);
  if (!filas) return std::unexpected(filas.error());
  const std::string k = clave(sha, *detector, unidad);
  // The match is exact, so sha and unit must be spelled as the register holds them.
  const auto it = filas->find(k);
  if (it == filas->end()) return std::unexpected(fmt::format("no hay un hallazgo capturado con esa clave: {}", k));
  it->second.etiqueta = std::string(etiqueta);
  it->second.causa = std::string(causa);

  // The suppression row goes first: a judgement recorded without the
  // suppression it promises would be worse than one not recorded yet.
  if (etiqueta == "falso" && registro == Registro::Campana) {
    // If the register write below fails, the command can be repeated: escribir_supresion drops the
    // row with the same sha, detector and unit before it adds the new one.
    if (auto s = escribir_supresion(git.raiz_repo, sha, *detector, unidad, causa, alcance); !s) {
      return std::unexpected(s.error());
    }
  }
  if (auto w = escribir_campana(archivo, *filas); !w) return std::unexpected(w.error());
  return fmt::format("etiquetado {}@{} como {}{}", texto(*detector), unidad, etiqueta,
                     sufijo(registro, etiqueta, alcance));
}

}  // namespace kerlo_f0::campana
