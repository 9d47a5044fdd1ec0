#pragma once
// The calibration report: one Spanish Markdown text over what `tabla`
// returned: the labelled findings that fire today, how each feature splits
// true from false labels, the score with one threshold sweep per scope
// (every detector, DT-2a/2b only, the wire crossing only), and whether some
// threshold certifies precision ≥ 0.9 at δ = 0.1 and which are refuted.
#include <span>
#include <string>
#include <vector>

#include "kerlo_f0/calibrar/rasgos.hpp"

namespace kerlo_f0::calibrar {

inline constexpr double DELTA = 0.1;
inline constexpr double OBJETIVO = 0.9;

// Every line ends with a line feed. Never fails.
std::string reporte(std::span<const Rasgos> rasgos, const std::vector<std::string>& fuera,
                    const std::vector<std::string>& mudas);

}  // namespace kerlo_f0::calibrar
