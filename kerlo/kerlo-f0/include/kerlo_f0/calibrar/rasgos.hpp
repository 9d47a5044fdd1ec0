#pragma once
// The features of one labelled finding and its score, `amplitud`: how wide
// the finding reaches (files declaring the name, citation lines, implicated
// files), each on the scale 0–1 · 2–4 · 5–20 · ≥21 → 0 · 1 · 2 · 3.
#include <cstdint>
#include <optional>
#include <string>

#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::calibrar {

struct Rasgos {
  std::string sha;
  std::string unidad;
  Detector detector = Detector::DT1;
  bool verdadero = false;       // the label: judged right
  std::optional<uint64_t> df;   // files declaring the unit name, when counted
  uint64_t citas = 0;           // evidence lines that are not blank nor a "(...)" note
  uint64_t archivos = 0;        // distinct implicated entries
  bool atenuado = false;        // the evidence holds "(atenuado:"
  std::string causa;            // DT-1 only: "archivo-borrado", "nacio-otro-en-el-archivo" or ""
  bool alambre = false;
  bool operator==(const Rasgos&) const = default;
};

// The step of a count: ≤1 → 0, 2–4 → 1, 5–20 → 2, ≥21 → 3.
uint32_t escalon(uint64_t v);

Rasgos rasgos_de(const Hallazgo& h, bool verdadero);

// step(df) (0 when absent) + step(citas) + step(archivos): 0 to 9.
uint32_t amplitud(const Rasgos& r);

}  // namespace kerlo_f0::calibrar
