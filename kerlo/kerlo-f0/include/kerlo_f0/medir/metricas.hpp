#pragma once
// The numbers of a corpus measurement, computed from the corpus files in
// memory: recall per incident, precision over the clean batches, latency
// percentiles, the costliest batches, the reader's counters and the DT-2c
// flips with the anchor. Pure: no files, no processes.
//
// Shas are matched loosely (`prefija`): an abbreviated sha of the incident
// table matches the full sha of the corpus; the empty text matches all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "kerlo_f0/detectar/dt2c.hpp"
#include "kerlo_f0/extraer/corpus.hpp"
#include "kerlo_f0/medir/salida.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::medir::metricas {

using extraer::corpus::IncidenteF0;
using Flip = detectar::dt2c::Flip;

struct FilaRecall {
  std::string incidente;
  std::string sha;         // as written in the table
  std::string rol;
  std::string detectores;  // as written
  std::vector<std::string> como;  // "DT-1@sha", "DT-2c flip@sha (2→3)", in the order found
  bool detectado = false;         // `como` is not empty
  bool operator==(const FilaRecall&) const = default;
};

struct DetalleIncidente {
  std::string incidente;
  std::vector<std::string> como;
  bool detectado = false;
  bool operator==(const DetalleIncidente&) const = default;
};

struct LatenciaDetector {
  Detector detector = Detector::DT1;
  uint64_t p50 = 0;
  uint64_t p99 = 0;
  bool operator==(const LatenciaDetector&) const = default;
};

struct Metricas {
  std::vector<FilaRecall> recall;                  // incident table order
  std::vector<DetalleIncidente> detalle;           // ascending incident id
  std::vector<LatenciaDetector> latencia;          // detectors that have D rows, in order
  std::vector<std::pair<std::string, uint64_t>> costosas;  // at most 5, costliest first
  std::vector<Flip> flips;                         // ascending sha
  std::optional<Flip> ancla;                       // the anchor's "pre" and "post" checks
  uint64_t detectados = 0;                         // incidents detected
  uint64_t incidentes = 0;                         // distinct incident ids of the recall
  uint64_t limpias = 0;                            // corpus entries not labelled as incidents
  uint64_t falsas = 0;                             // clean batches with an immediate finding
  double tasa_falsas = 0.0;                        // falsas / limpias
  double precision = 0.0;                          // (limpias - falsas) / limpias
  uint64_t p50 = 0;                                // of the batch cost, milliseconds
  uint64_t p99 = 0;
  uint64_t procesados = 0;                         // reader totals, copied
  uint64_t grandes = 0;
  uint64_t fallidos = 0;
  bool operator==(const Metricas&) const = default;
};

// a begins with b, or b with a.
bool prefija(std::string_view a, std::string_view b);
// Some corpus entry `prefija`-matches the sha.
bool en_corpus(std::string_view sha, const std::vector<std::string>& corpus);

// v ascending: v[ceil(q·n) - 1], the index kept within v; 0 for no values.
uint64_t percentil(const std::vector<uint64_t>& v, double q);

// p50 and p99 of the batch costs; both 0 with no batches.
std::pair<uint64_t, uint64_t> percentiles_total(const std::vector<FilaT>& tandas);

// The recall rows grouped by incident id, ascending.
std::vector<DetalleIncidente> agrupar_por_incidente(const std::vector<FilaRecall>& filas);

// (sha, cost) of the costliest batches, costliest first, ties in table order.
std::vector<std::pair<std::string, uint64_t>> top_costosas(const std::vector<FilaT>& tandas);

Metricas calcular(const std::vector<FilaT>& tandas, const std::vector<FilaD>& detectores,
                  const std::vector<FilaH>& hallazgos, uint64_t procesados, uint64_t grandes,
                  uint64_t fallidos, const std::vector<std::string>& corpus,
                  const std::vector<IncidenteF0>& incidentes,
                  const std::vector<FilaDt2c>& dt2c);

}  // namespace kerlo_f0::medir::metricas
