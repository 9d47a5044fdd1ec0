#pragma once
// Recording a judgement of one captured finding. A "falso" in the campaign
// register also silences the finding through the suppression register, for
// that commit ("tanda") or for every commit ("always").
#include <expected>
#include <string>
#include <string_view>

#include "kerlo_f0/campana/registro.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::campana {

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
