/*
 * Turns the parsed rows of a measured run into the figures of the report: recall per incident,
 * false alarms among unlabelled corpus entries, latency percentiles and the costliest rows. The
 * order inside calcular matters: the recall rows cite the flips, the per-incident groups are built
 * from the recall rows, and the labelled set gives both the divisor and the filter for false
 * alarms. Shas from the incident table are matched by prefix, while findings are matched to the
 * corpus exactly.
 */
#include "kerlo_f0/medir/metricas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <texto/espacio.hpp>

namespace kerlo_f0::medir::metricas {

namespace {

// The first pre row and the first post row win, and both must exist. The sha comes from the first
// anchor row of either phase.
std::optional<Flip> ancla_de(const std::vector<FilaDt2c>& filas) {
  const FilaDt2c* primera = nullptr;
  std::optional<uint64_t> pre, post;
  for (const auto& f : filas) {
    if (f.tipo != "ancla") continue;
    if (!primera) primera = &f;
    if (f.fase == "pre" && !pre) pre = f.rotas;
    if (f.fase == "post" && !post) post = f.rotas;
  }
  if (!pre || !post) return std::nullopt;
  // primera cannot be null here: pre and post are filled only after it was set.
  return Flip{primera->sha, *pre, *post};
}

// Collects the evidence for one incident by splitting its detector field at each plus sign:
// DT-1+DT-2c looks for DT-1 findings and then for DT-2c flips. An unknown name adds nothing, and
// an empty result is what marks the row as not detected.
std::vector<std::string> como_de(const IncidenteF0& inc, const std::vector<FilaH>& hallazgos,
                                 const std::vector<Flip>& flips) {
  std::vector<std::string> como;
  std::string_view resto = inc.detectores;
  for (;;) {
    const size_t mas = resto.find('+');
    const std::string_view pieza = texto::recortar(resto.substr(0, mas));
    if (pieza == "DT-2c") {
      for (const auto& f : flips)
        if (prefija(f.sha, inc.sha))
          como.push_back(fmt::format("DT-2c flip@{} ({}→{})", f.sha, f.antes, f.despues));
    } else if (pieza == "DT-1" || pieza == "DT-2a" || pieza == "DT-2b" || pieza == "DT-3") {
      // The dereference relies on parse_detector accepting each of the four names compared just
      // above.
      const Detector d = *parse_detector(pieza);
      for (const auto& h : hallazgos)
        if (h.detector == d && prefija(h.sha, inc.sha))
          como.push_back(fmt::format("{}@{}", pieza, h.sha));
    }
    if (mas == std::string_view::npos) break;
    resto.remove_prefix(mas + 1);
  }
  return como;
}

std::vector<FilaRecall> filas_recall(const std::vector<IncidenteF0>& incidentes,
                                     const std::vector<std::string>& corpus,
                                     const std::vector<FilaH>& hallazgos,
                                     const std::vector<Flip>& flips) {
  std::vector<FilaRecall> out;
  for (const auto& inc : incidentes) {
    // These rows stay out of recall altogether, so they count neither as detected nor as missed.
    if (inc.detectores == "-" || inc.rol == "fix_unid") continue;
    if (corpus.empty() || !en_corpus(inc.sha, corpus)) continue;
    auto como = como_de(inc, hallazgos, flips);
    const bool detectado = !como.empty();
    out.push_back(FilaRecall{inc.incidente, inc.sha, inc.rol, inc.detectores, std::move(como),
                             detectado});
  }
  return out;
}

// The corpus entries that the incident table labels: per row, the first
// entry its sha matches.
std::set<std::string_view> etiquetadas(const std::vector<IncidenteF0>& incidentes,
                                       const std::vector<std::string>& corpus) {
  // The set holds views into the corpus strings, so the corpus must outlive it. An entry matched
  // by two incident rows is counted once.
  std::set<std::string_view> out;
  for (const auto& inc : incidentes)
    for (const auto& c : corpus)
      if (prefija(c, inc.sha)) {
        out.insert(c);
        break;
      }
  return out;
}

// Counts shas, not findings: three DT-1 findings on one unlabelled entry add 1. DT-2c findings are
// left out.
size_t cuenta_falsas(const std::vector<FilaH>& hallazgos, const std::vector<std::string>& corpus,
                     const std::set<std::string_view>& etiquetadas) {
  if (hallazgos.empty() || corpus.empty()) return 0;
  // Inside this function the set hides the prefix-matching function of the same name, so the
  // lookup below is exact.
  const std::set<std::string_view> en_corpus(corpus.begin(), corpus.end());
  std::set<std::string_view> falsas;
  for (const auto& h : hallazgos) {
    if (h.detector == Detector::DT2c) continue;
    if (en_corpus.contains(h.sha) && !etiquetadas.contains(h.sha)) falsas.insert(h.sha);
  }
  return falsas.size();
}

}  // namespace

// Either side may be the abbreviated one. An empty string matches everything.
bool prefija(std::string_view a, std::string_view b) { return a.starts_with(b) || b.starts_with(a); }

bool en_corpus(std::string_view sha, const std::vector<std::string>& corpus) {
  return std::any_of(corpus.begin(), corpus.end(),
                     [&](const std::string& c) { return prefija(c, sha); });
}

uint64_t percentil(const std::vector<uint64_t>& v, double q) {
  if (v.empty()) return 0;
  const double k = std::ceil(q * static_cast<double>(v.size()));
  const size_t ki = k > 0.0 ? static_cast<size_t>(k) : 0;
  const size_t i = std::min(ki == 0 ? 0 : ki - 1, v.size() - 1);
  return v[i];
}

std::pair<uint64_t, uint64_t> percentiles_total(const std::vector<FilaT>& tandas) {
  std::vector<uint64_t> costos;
  costos.reserve(tandas.size());
  for (const auto& t : tandas) costos.push_back(t.costo_ms);
  std::sort(costos.begin(), costos.end());
  return {percentil(costos, 0.5), percentil(costos, 0.99)};
}

// One detected row is enough to make the whole incident detected. The map also fixes the output
// order, by incident name.
std::vector<DetalleIncidente> agrupar_por_incidente(const std::vector<FilaRecall>& filas) {
  std::map<std::string, DetalleIncidente> grupos;
  for (const auto& f : filas) {
    auto& g = grupos[f.incidente];
    g.incidente = f.incidente;
    g.como.insert(g.como.end(), f.como.begin(), f.como.end());
    g.detectado = g.detectado || f.detectado;
  }
  std::vector<DetalleIncidente> out;
  for (auto& [_, g] : grupos) out.push_back(std::move(g));
  return out;
}

std::vector<std::pair<std::string, uint64_t>> top_costosas(const std::vector<FilaT>& tandas) {
  std::vector<std::pair<std::string, uint64_t>> out;
  for (const auto& t : tandas) out.emplace_back(t.sha, t.costo_ms);
  // The stable sort keeps rows of equal cost in input order, so the cut at five is repeatable.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (out.size() > 5) out.resize(5);
  return out;
}

Metricas calcular(const std::vector<FilaT>& tandas, const std::vector<FilaD>& detectores,
                  const std::vector<FilaH>& hallazgos, uint64_t procesados, uint64_t grandes,
                  uint64_t fallidos, const std::vector<std::string>& corpus,
                  const std::vector<IncidenteF0>& incidentes,
                  const std::vector<FilaDt2c>& dt2c) {
  Metricas m;
  m.flips = detectar::dt2c::flips(dt2c);
  m.ancla = ancla_de(dt2c);
  m.recall = filas_recall(incidentes, corpus, hallazgos, m.flips);
  m.detalle = agrupar_por_incidente(m.recall);
  m.detectados = static_cast<uint64_t>(
      std::count_if(m.detalle.begin(), m.detalle.end(), [](const auto& d) { return d.detectado; }));
  m.incidentes = m.detalle.size();

  const auto etiq = etiquetadas(incidentes, corpus);
  m.limpias = etiq.size() < corpus.size() ? corpus.size() - etiq.size() : 0;
  m.falsas = cuenta_falsas(hallazgos, corpus, etiq);
  // With no clean entries there is nothing to divide by, and both rates keep their initial values.
  if (etiq.size() < corpus.size()) {
    const double limpias = static_cast<double>(m.limpias);
    m.tasa_falsas = static_cast<double>(m.falsas) / limpias;
    // The subtraction cannot wrap, because each false alarm is a distinct corpus entry outside the
    // labelled set. With 10 entries, 2 labelled and 2 false, limpias is 8, the false rate 0.25 and
    // the precision 0.75.
    m.precision = static_cast<double>(m.limpias - m.falsas) / limpias;
  }

  std::tie(m.p50, m.p99) = percentiles_total(tandas);

  // Grouping in a map lists the detectors in enum order; one without rows gets no latency line.
  std::map<Detector, std::vector<uint64_t>> por_detector;
  for (const auto& d : detectores) por_detector[d.detector].push_back(d.ms);
  for (auto& [d, v] : por_detector) {
    std::sort(v.begin(), v.end());
    m.latencia.push_back(LatenciaDetector{d, percentil(v, 0.5), percentil(v, 0.99)});
  }

  m.costosas = top_costosas(tandas);
  m.procesados = procesados;
  m.grandes = grandes;
  m.fallidos = fallidos;
  return m;
}

}  // namespace kerlo_f0::medir::metricas
