#pragma once
// Measuring the campaign: the detectors run again over every judged batch of
// "campana.tsv" to tell the raw precision (everything judged) from the
// effective one (what is still emitted today and not suppressed), and
// pruning of pending rows whose finding is no longer produced. Progress lines
// go to standard error ("campana-medir: ", "campana-podar: ").
#include <cstdint>
#include <expected>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kerlo_f0/campana/registro.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::campana {

struct Cuentas {
  std::map<Detector, std::pair<uint64_t, uint64_t>> crudo;     // detector -> (trues, falses), every judged row
  std::map<Detector, std::pair<uint64_t, uint64_t>> efectivo;  // emitted today and not suppressed
  uint64_t cuenta_pendientes = 0;
  uint64_t cuenta_suprimidos = 0;      // judged, emitted today, suppressed
  std::vector<std::string> cubiertos;  // "{sha10} {DT} {unit}" of judged rows no longer emitted
  std::vector<std::string> mordazas;   // those of `cubiertos` that a suppression also covers
  bool operator==(const Cuentas&) const = default;
};

// One pass over the rows in key order. Rows of a batch that did not extract
// count as emitted.
Cuentas medicion(const MapaCampana& filas, const Supresiones& supresiones, const std::set<std::string>& no_extraen,
                 const std::set<std::string>& emitidas);

// The Markdown report over the campaign register, the detectors run with no
// suppression over each judged batch. Error: the register's read error.
std::expected<std::string, std::string> medir(const extraer::git::GitCliente& git);

// The pending rows whose batch extracted and whose key was not produced.
std::vector<std::string> claves_a_podar(const MapaCampana& filas, const std::set<std::string>& no_extraen,
                                        const std::set<std::string>& producidas);

// Drops pending rows that the detectors (suppressions applied) no longer
// produce and returns the report; a dry run writes nothing.
std::expected<std::string, std::string> podar(const extraer::git::GitCliente& git, bool en_seco);

}  // namespace kerlo_f0::campana
