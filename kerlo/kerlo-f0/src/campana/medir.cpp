/*
 * Measures how often the detectors are right against the labelled rows of the campaign register,
 * and prunes pending rows that they no longer produce. Both medir and podar load the register,
 * collect the shas of the rows they care about and let correr extract and judge those batches
 * again. The keys that come back are compared with the stored ones by medicion or claves_a_podar,
 * which touch no files. medir only reports, while podar rewrites the register unless it is a dry
 * run.
 */
#include "kerlo_f0/campana/medir.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>

#include <texto/utf8.hpp>

#include "kerlo_f0/campana/supresiones.hpp"
#include "kerlo_f0/detectar/detectar.hpp"
#include "kerlo_f0/extraer/tanda.hpp"

namespace kerlo_f0::campana {

namespace {

void linea_error(std::string_view linea) {
  while (!linea.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, linea.data(), linea.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    linea.remove_prefix(static_cast<size_t>(n));
  }
}

std::string_view corto(std::string_view sha) { return texto::primeros_caracteres(sha, 10); }

// The keys of every finding the detectors give over the batches of `shas`;
// the shas that do not extract go to `no_extraen` with one line each.
std::set<std::string> correr(const extraer::git::GitCliente& git, const std::set<std::string>& shas,
                             bool sin_supresiones, std::string_view formato_fallo,
                             std::set<std::string>& no_extraen) {
  std::set<std::string> claves;
  for (const auto& sha : shas) {
    auto ext = extraer::extraer_tanda(git, sha);
    if (!ext) {
      // The format comes from the caller, so fmt checks it only at run time; it gets the short sha
      // and the extraction error, in that order.
      linea_error(fmt::format(fmt::runtime(formato_fallo), corto(sha), ext.error()));
      no_extraen.insert(sha);
      continue;
    }
    // With an empty set, suppressed findings are emitted too, which lets medicion tell a finding
    // silenced by a suppression from one that is no longer raised at all.
    if (sin_supresiones) ext->datos.supresiones = Supresiones{};
    for (const auto& h : detectar::run_tanda(ext->datos).hallazgos) claves.insert(clave(h.sha, h.detector, h.unidad));
  }
  return claves;
}

// With 9 true and 1 false the result is 0.900. The zero check avoids dividing 0 by 0 when nothing
// is labelled.
std::string precision(uint64_t v, uint64_t f) {
  if (v + f == 0) return "sin datos (etiquetá hallazgos)";
  return fmt::format("{:.3f}", static_cast<double>(v) / static_cast<double>(v + f));
}

std::pair<uint64_t, uint64_t> total(const std::map<Detector, std::pair<uint64_t, uint64_t>>& m) {
  std::pair<uint64_t, uint64_t> t{0, 0};
  for (const auto& [d, c] : m) {
    t.first += c.first;
    t.second += c.second;
  }
  return t;
}

// c must come from medicion over the same filas: the labelled count is rows less pending, so 12
// rows with 3 pending give 9, and a mismatched pair could wrap below zero.
std::string informe(const MapaCampana& filas, const Supresiones& sup, const Cuentas& c) {
  std::string out = fmt::format(
      "# Campaña de precisión — RESULTADO\n\ncapturados: {} · etiquetados: {} · pendientes: {} · suprimidos (R12): {} "
      "(registro: {} always · {} tanda) · cubiertos por regla: {}\n\n",
      filas.size(), filas.size() - c.cuenta_pendientes, c.cuenta_pendientes, c.cuenta_suprimidos, sup.siempre.size(),
      sup.por_tanda.size(), c.cubiertos.size());
  out += "| detector | verdaderos | falsos | precisión |\n|---|---|---|---|\n";
  for (const auto& [d, vf] : c.efectivo) {
    out += fmt::format("| {} | {} | {} | {} |\n", texto(d), vf.first, vf.second, precision(vf.first, vf.second));
  }
  const auto cr = total(c.crudo);
  std::string por_detector;
  for (const auto& [d, vf] : c.crudo) {
    if (!por_detector.empty()) por_detector += " · ";
    por_detector += fmt::format("{} {}/{}", texto(d), vf.first, vf.first + vf.second);
  }
  out += fmt::format("\nprecisión **CRUDA** (todo lo etiquetado): **{}** · sobre {} · por detector: {}\n",
                     precision(cr.first, cr.second), cr.first + cr.second, por_detector);
  const auto ef = total(c.efectivo);
  out += fmt::format("precisión **EFECTIVA** (lo que se emite hoy): **{}** (target ≥ 0.9) · sobre {}\n",
                     precision(ef.first, ef.second), ef.first + ef.second);
  if (!c.cubiertos.empty()) {
    out += fmt::format("\nfuera de la efectiva — una regla ya los cubre ({}):\n", c.cubiertos.size());
    for (const auto& l : c.cubiertos) out += fmt::format("- {}\n", l);
  }
  if (!c.mordazas.empty()) {
    out += fmt::format(
        "\n**mordazas sin trabajo** ({}) — el aviso ya no sale por una regla, la fila del registro sobra y hay que "
        "retirarla:\n",
        c.mordazas.size());
    for (const auto& l : c.mordazas) out += fmt::format("- {}\n", l);
  }
  out +=
      "\n> La cruda (todo lo etiquetado) es la honestidad del detector; la efectiva es lo que el operador ve tras la "
      "calibración R12. El recall del corpus lo guarda IF-5. Texto (regla 8); el `pendiente` no cuenta.\n";
  return out;
}

}  // namespace

// Sorts each labelled row into counts. A falso that is still emitted but suppressed adds to the
// raw false count and to cuenta_suprimidos, not to efectivo; if it is no longer emitted, it lands
// in both mordazas and cubiertos instead of cuenta_suprimidos.
Cuentas medicion(const MapaCampana& filas, const Supresiones& supresiones, const std::set<std::string>& no_extraen,
                 const std::set<std::string>& emitidas) {
  Cuentas c;
  for (const auto& [k, f] : filas) {
    const bool falso = f.etiqueta == "falso";
    const bool verdadero = f.etiqueta == "verdadero";
    if (f.etiqueta == "pendiente") {
      ++c.cuenta_pendientes;
      continue;
    }
    if (falso) ++c.crudo[f.detector].second;
    if (verdadero) ++c.crudo[f.detector].first;
    const bool suprimida = supresiones.suprime(f.sha, f.detector, f.unidad);
    // A batch that cannot be extracted proves nothing about its rows, so they count as if still
    // emitted.
    if (no_extraen.contains(f.sha) || emitidas.contains(k)) {
      if (suprimida) {
        ++c.cuenta_suprimidos;
      } else if (falso) {
        ++c.efectivo[f.detector].second;
      } else if (verdadero) {
        ++c.efectivo[f.detector].first;
      }
      continue;
    }
    std::string linea = fmt::format("{} {} {}", corto(f.sha), texto(f.detector), f.unidad);
    if (suprimida) c.mordazas.push_back(linea);
    c.cubiertos.push_back(std::move(linea));
  }
  return c;
}

std::expected<std::string, std::string> medir(const extraer::git::GitCliente& git) {
  auto filas = leer_campana(ruta(Registro::Campana, git.raiz_repo));
  if (!filas) return std::unexpected(filas.error());
  const Supresiones sup = cargar_supresiones(git.raiz_repo);
  std::set<std::string> shas;
  // Pending rows enter neither precision, so their batches need not be extracted.
  for (const auto& [k, f] : *filas)
    if (f.etiqueta != "pendiente") shas.insert(f.sha);
  std::set<std::string> no_extraen;
  const auto emitidas =
      correr(git, shas, true, "campana-medir: {} no extrae ({}) — sus filas cuentan igual\n", no_extraen);
  return informe(*filas, sup, medicion(*filas, sup, no_extraen, emitidas));
}

// Only a pending row can go, and only when its batch was extracted and did not give its key again.
// Labelled rows are judgements and stay. The result keeps the map's order, which podar relies on
// for grouping.
std::vector<std::string> claves_a_podar(const MapaCampana& filas, const std::set<std::string>& no_extraen,
                                        const std::set<std::string>& producidas) {
  std::vector<std::string> out;
  for (const auto& [k, f] : filas)
    if (f.etiqueta == "pendiente" && !no_extraen.contains(f.sha) && !producidas.contains(k)) out.push_back(k);
  return out;
}

std::expected<std::string, std::string> podar(const extraer::git::GitCliente& git, bool en_seco) {
  const auto archivo = ruta(Registro::Campana, git.raiz_repo);
  auto filas = leer_campana(archivo);
  if (!filas) return std::unexpected(filas.error());
  std::set<std::string> shas;
  size_t pendientes = 0;
  for (const auto& [k, f] : *filas)
    if (f.etiqueta == "pendiente") {
      // The set keeps one entry per batch while pendientes counts rows: 5 pending rows on 2
      // commits give 2 extractions.
      shas.insert(f.sha);
      ++pendientes;
    }
  if (shas.empty()) return std::string("sin pendientes: nada que podar");
  std::set<std::string> no_extraen;
  // Unlike in medir, the batch keeps its suppressions here, so the run gives what is emitted with
  // them in force.
  const auto producidas =
      correr(git, shas, false, "campana-podar: {} no extrae ({}) — no se poda nada de esa tanda\n", no_extraen);
  const auto podables = claves_a_podar(*filas, no_extraen, producidas);
  if (podables.empty()) {
    return fmt::format("{} pendientes, todos vigentes: los detectores siguen produciendo cada uno. Nada que podar.",
                       pendientes);
  }
  std::string out = "# Poda del captura — pendientes que los detectores ya no producen\n\n";
  // Keys are in key order, so each (sha, detector) group is one run.
  for (size_t i = 0; i < podables.size();) {
    const FilaCampana& f = filas->at(podables[i]);
    size_t j = i + 1;
    while (j < podables.size()) {
      const FilaCampana& g = filas->at(podables[j]);
      if (g.sha != f.sha || g.detector != f.detector) break;
      ++j;
    }
    // j stopped at the first row of another group or at the end, so j - i is the size of the run:
    // rows 0 to 2 alike give 3, and i moves on to 3.
    out += fmt::format("{} {} — {}\n", corto(f.sha), texto(f.detector), j - i);
    i = j;
  }
  // podables is a subset of the pending rows, so the subtraction cannot wrap: 10 pending with 4
  // pruned leaves 6.
  out += fmt::format("\n{} filas {} · quedan {} pendientes de verdad\n", podables.size(),
                     en_seco ? "se podarían" : "podadas", pendientes - podables.size());
  if (!no_extraen.empty()) out += fmt::format("{} tandas no se pudieron extraer: intactas\n", no_extraen.size());
  if (en_seco) return out + "(seco: no se escribió nada — sacá --dry-run para podar)";
  // Rows are erased only after the report is built, since at() above throws for a missing key.
  for (const auto& k : podables) filas->erase(k);
  if (auto w = escribir_campana(archivo, *filas); !w) return std::unexpected(w.error());
  return out;
}

}  // namespace kerlo_f0::campana
