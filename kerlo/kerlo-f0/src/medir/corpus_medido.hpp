#pragma once
// What the measurement report says of the corpus it archives: facts of
// that corpus, not computed from the run.
#include <string_view>

namespace kerlo_f0::medir::corpus_medido {

// The date of the measurement, in the title.
inline constexpr std::string_view FECHA = "2026-03-14";
// The cut of the corpus window.
inline constexpr std::string_view CORTE = "8e41c07d2";
// DT-3: the batch that caused I3 (outside the window) and the one in the
// corpus (its fix).
inline constexpr std::string_view CAUSANTE_I3 = "3f9a2b61e";
inline constexpr std::string_view FIX_I3 = "b27d0c4f9";
// The batch that the table marks "[a verificar]" and still counts as labelled.
inline constexpr std::string_view A_VERIFICAR = "5c0e8d7a3";

}  // namespace kerlo_f0::medir::corpus_medido
