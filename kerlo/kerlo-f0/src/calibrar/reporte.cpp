#include "kerlo_f0/calibrar/reporte.hpp"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "kerlo_f0/calibrar/barrido.hpp"

namespace kerlo_f0::calibrar {

namespace {

constexpr int CONFIANZA = 90;

struct Texto {
  std::string s;
  void linea(std::string_view l = {}) {
    s += l;
    s += '\n';
  }
};

std::string etiqueta_conteo(uint64_t v) {
  if (v <= 1) return std::to_string(v);
  if (v <= 4) return "2–4";
  if (v <= 20) return "5–20";
  return "≥21";
}

std::string etiqueta_archivos(uint64_t v) {
  if (v <= 1) return std::to_string(v);
  if (v <= 4) return "2–4";
  return "≥5";
}

struct Rasgo {
  std::string_view nombre;
  std::function<std::string(const Rasgos&)> etiqueta;
};

const std::vector<Rasgo>& rasgos_repartidos() {
  static const std::vector<Rasgo> r = {
      {"detector", [](const Rasgos& x) { return std::string(texto(x.detector)); }},
      {"df", [](const Rasgos& x) { return x.df ? etiqueta_conteo(*x.df) : std::string("—"); }},
      {"citas", [](const Rasgos& x) { return etiqueta_conteo(x.citas); }},
      {"archivos", [](const Rasgos& x) { return etiqueta_archivos(x.archivos); }},
      {"atenuado", [](const Rasgos& x) { return std::string(x.atenuado ? "sí" : "no"); }},
      {"causa (N4)", [](const Rasgos& x) { return x.causa.empty() ? std::string("—") : x.causa; }},
      {"alambre (A5)", [](const Rasgos& x) { return std::string(x.alambre ? "cruza" : "no"); }},
  };
  return r;
}

void encabezado(Texto& t, std::span<const Rasgos> rasgos, const std::vector<std::string>& fuera,
                const std::vector<std::string>& mudas) {
  uint64_t verdaderos = 0;
  for (const auto& r : rasgos) verdaderos += r.verdadero;
  t.linea("# A3 — la tabla de rasgos contra las etiquetas");
  t.linea();
  t.linea(fmt::format(
      "etiquetados que hoy se emiten (sin mordazas): **{}** · verdaderos **{}** · falsos **{}**",
      rasgos.size(), verdaderos, rasgos.size() - verdaderos));
  t.linea();
  if (!fuera.empty()) {
    t.linea(fmt::format("fuera de la calibración — una regla ya los cubre ({}):", fuera.size()));
    for (const auto& f : fuera) t.linea("- " + f);
    t.linea();
  }
  for (const auto& m : mudas) t.linea("> tanda muda: " + m);
}

void tabla_de_filas(Texto& t, std::span<const Rasgos> rasgos) {
  t.linea();
  t.linea("## La tabla");
  t.linea();
  t.linea("| | detector | df | citas | archivos | atenuado | causa (N4) | unidad |");
  t.linea("|---|---|---|---|---|---|---|---|");
  for (const auto& r : rasgos)
    t.linea(fmt::format("| {} | {} | {} | {} | {} | {} | {} | `{}` |", r.verdadero ? "**V**" : "f",
                        texto(r.detector), r.df ? std::to_string(*r.df) : std::string("—"),
                        r.citas, r.archivos, r.atenuado ? "sí" : "no",
                        r.causa.empty() ? std::string("—") : r.causa, r.unidad));
}

void repartos(Texto& t, std::span<const Rasgos> rasgos) {
  t.linea();
  t.linea("## Cómo se reparte cada rasgo");
  t.linea();
  for (const auto& rasgo : rasgos_repartidos()) {
    std::map<std::string, std::pair<uint64_t, uint64_t>> cuentas;  // label -> (true, false)
    for (const auto& r : rasgos) {
      auto& c = cuentas[rasgo.etiqueta(r)];
      (r.verdadero ? c.first : c.second) += 1;
    }
    t.linea(fmt::format("### {}", rasgo.nombre));
    t.linea();
    t.linea("| valor | verdaderos | falsos |");
    t.linea("|---|---|---|");
    for (const auto& [etiqueta, c] : cuentas)
      t.linea(fmt::format("| {} | {} | {} |", etiqueta, c.first, c.second));
    t.linea();
  }
  t.linea();
  t.linea("> Un rasgo **separa** si algún valor concentra los verdaderos y otro los falsos. Con "
          "este `n` ninguna columna decide sola: la lectura es para elegir qué entra en el "
          "puntaje, que es lo que sigue.");
}

struct Ambito {
  std::string_view nombre;
  std::vector<Rasgos> filas;
};

std::vector<Ambito> ambitos(std::span<const Rasgos> rasgos) {
  std::vector<Ambito> a = {{"todos los detectores", {}},
                            {"sólo DT-2a/2b", {}},
                            {"sólo el cruce por alambre (A5)", {}}};
  for (const auto& r : rasgos) {
    a[0].filas.push_back(r);
    if (r.detector != Detector::DT1) a[1].filas.push_back(r);
    if (r.alambre) a[2].filas.push_back(r);
  }
  return a;
}

std::string_view veredicto_de(const Punto& p) {
  if (p.piso >= OBJETIVO) return "**certifica**";
  if (p.techo < OBJETIVO) return "**refutado**";
  return "falta n";
}

// The smallest count of retained rows, all true, whose floor δ^(1/k)
// reaches the objective.
uint64_t hacen_falta() {
  const double q = std::ceil(std::log(DELTA) / std::log(OBJETIVO));
  return q > 0.0 ? static_cast<uint64_t>(q) : 0;
}

void puntaje_y_barridos(Texto& t, std::span<const Rasgos> rasgos) {
  t.linea();
  t.linea("## El puntaje y su umbral (A3.b)");
  t.linea();
  t.linea("**amplitud** = df + citas + archivos, cada uno en la MISMA escala 1 · 2–4 · 5–20 · ≥21 "
          "→ 0 · 1 · 2 · 3. Cero es lo más angosto. Se retiene lo que tiene **amplitud ≤ t**.");
  t.linea();
  t.linea(fmt::format("Objetivo del gate: precisión ≥ **{}** con confianza **{}%** (δ = {}).",
                      OBJETIVO, CONFIANZA, DELTA));

  const Punto* mejor = nullptr;
  uint64_t refutados = 0;
  std::vector<std::vector<Punto>> barridos;
  for (const auto& a : ambitos(rasgos)) {
    barridos.push_back(barrido(a.filas, DELTA));
    t.linea();
    t.linea(fmt::format("### {} (n = {})", a.nombre, a.filas.size()));
    t.linea();
    t.linea("| umbral | retenidos | verdaderos | precisión | piso (1−δ) | techo (1−δ) | veredicto |");
    t.linea("|---|---|---|---|---|---|---|");
    for (const auto& p : barridos.back())
      t.linea(fmt::format("| ≤ {} | {} | {} | {:.3f} | {:.3f} | {:.3f} | {} |", p.umbral,
                          p.retenidos, p.verdaderos, p.precision, p.piso, p.techo,
                          veredicto_de(p)));
  }
  for (const auto& b : barridos)
    for (const auto& p : b) {
      if (!mejor || p.piso > mejor->piso) mejor = &p;
      if (p.techo < OBJETIVO) ++refutados;
    }

  const uint64_t k = hacen_falta();
  t.linea();
  t.linea("### Veredicto");
  t.linea();
  if (mejor->piso < OBJETIVO)
    t.linea(fmt::format(
        "Ningún umbral certifica {0} con δ = {1}: el piso más alto del barrido es **{2:.3f}**, "
        "sobre {3} retenidos. Para certificar hacen falta **{4} retenidos sin un solo falso** "
        "(δ^(1/k) ≥ {0}).",
        OBJETIVO, DELTA, mejor->piso, mejor->retenidos, k));
  else
    t.linea(fmt::format(
        "El umbral ≤ {} certifica {} con δ = {}: piso **{:.3f}** sobre {} retenidos (hacían "
        "falta {} sin un solo falso).",
        mejor->umbral, OBJETIVO, DELTA, mejor->piso, mejor->retenidos, k));
  if (refutados > 0) {
    t.linea();
    t.linea(fmt::format(
        "**Y {0} de los umbrales ya no esperan datos: están REFUTADOS** — su techo de "
        "Clopper-Pearson quedó por debajo de {1}, así que la precisión ahí **no es** ≥ {1} y no "
        "hay `n` que la suba. Donde eso pasa, el que falla no es el tamaño de la muestra: es el "
        "puntaje.",
        refutados, OBJETIVO));
  }
}

}  // namespace

std::string reporte(std::span<const Rasgos> rasgos, const std::vector<std::string>& fuera,
                    const std::vector<std::string>& mudas) {
  Texto t;
  encabezado(t, rasgos, fuera, mudas);
  tabla_de_filas(t, rasgos);
  repartos(t, rasgos);
  puntaje_y_barridos(t, rasgos);
  return t.s;
}

}  // namespace kerlo_f0::calibrar
