/*
 * Renders the computed metrics as a Markdown report, in Spanish, into a single string. render
 * fixes the order of the sections and each helper appends its own to the shared Texto. Blank lines
 * are part of the contract between neighbours: some sections end with one, while others leave it
 * to the next section to open with it, so moving a section can glue a table to the text after it.
 * The figures come from Metricas; the incident table and the corpus are read again only for the
 * header, the batch total and the rows outside the window.
 */
#include "kerlo_f0/medir/reporte.hpp"

#include <fmt/format.h>

#include "medir/corpus_medido.hpp"

namespace kerlo_f0::medir::reporte {

namespace {

namespace cm = corpus_medido;
using metricas::Metricas;

// Both limits are also spelled out as literal text in the lines gate writes, so a change here
// needs the same change there.
constexpr uint64_t DETECTADOS_MINIMOS = 2;
constexpr uint64_t P99_MAXIMO_MS = 5000;

constexpr std::string_view SI = "✅";
constexpr std::string_view NO = "❌";

// The report is built line by line; each `linea` ends with one line feed.
struct Texto {
  std::string s;
  void linea(std::string_view l = {}) {
    s += l;
    s += '\n';
  }
};

// Puts sep between items only, so an empty range gives an empty string. The result of f must be
// something a string can append.
template <class R, class F>
std::string unir(const R& items, std::string_view sep, F&& f) {
  std::string out;
  bool primero = true;
  for (const auto& it : items) {
    if (!primero) out += sep;
    primero = false;
    out += f(it);
  }
  return out;
}

// Both bounds are inclusive: 2 detected incidents with a p99 of exactly 5000 ms pass. The
// condition must stay equal to pasa in render, which decides the note in the surface section.
void gate(Texto& t, const Metricas& m) {
  const bool recall = m.detectados >= DETECTADOS_MINIMOS;
  const bool p99 = m.p99 <= P99_MAXIMO_MS;
  t.linea("## Gate");
  t.linea();
  t.linea(fmt::format("- Recall: **{}/{}** incidentes detectados (≥2 para pasar) — {}",
                      m.detectados, m.incidentes, recall ? SI : NO));
  t.linea(fmt::format("- p99 (inmediatos): **{} ms** (≤5000 ms para pasar) — {}", m.p99,
                      p99 ? SI : NO));
  t.linea(fmt::format("- **GATE {}**", recall && p99 ? "PASA ✅" : "NO PASA ❌"));
  t.linea();
}

// Prints one line per row of the incident table, whereas the gate counts whole incidents, so the
// two totals can differ. The table ends without a blank line; the section that follows supplies
// it.
void recall(Texto& t, const Metricas& m) {
  t.linea("## Recall (por incidente)");
  t.linea();
  t.linea("| Incidente | sha (tabla) | rol | detector | resultado | como |");
  t.linea("|---|---|---|---|---|---|");
  for (const auto& f : m.recall) {
    const std::string como =
        f.como.empty() ? std::string("—") : unir(f.como, "; ", [](const std::string& c) { return c; });
    t.linea(fmt::format("| {} | `{}` | {} | {} | {} | {} |", f.incidente, f.sha, f.rol,
                        f.detectores, f.detectado ? "sí" : "**no**", como));
  }
}

// Writes nothing when no row qualifies. The filter is wider than the one for recall: a fix_unid
// row outside the corpus is listed here too. With an empty corpus, each row whose detector field
// is not a dash is listed.
void fuera_de_ventana(Texto& t, const std::vector<extraer::corpus::IncidenteF0>& incidentes,
                      const std::vector<std::string>& corpus) {
  // Pointers avoid copying the rows; they stay valid because incidentes is not changed during the
  // call.
  std::vector<const extraer::corpus::IncidenteF0*> fuera;
  for (const auto& inc : incidentes)
    if (inc.detectores != "-" && !metricas::en_corpus(inc.sha, corpus)) fuera.push_back(&inc);
  if (fuera.empty()) return;
  t.linea();
  t.linea("Filas de la tabla **fuera de la ventana** (no cuentan al recall): " +
          unir(fuera, ", ", [](const auto* inc) {
            return fmt::format("`{}` ({} · {})", inc->sha, inc->incidente, inc->rol);
          }));
}

// Fixed text that is printed whatever the metrics say; only the two constants are filled in.
void nota_dt3(Texto& t) {
  t.linea();
  t.linea(fmt::format(
      "> DT-3 sobre corpus da 0 por diseño: el causante de I3 ({}) está fuera de la ventana y el "
      "on-corpus ({}) es el FIX, sin churn. La señal de DT-3 se verificó sintéticamente en el "
      "test `dt3_sintetico`.",
      cm::CAUSANTE_I3, cm::FIX_I3));
  t.linea();
}

void precision(Texto& t, const Metricas& m, size_t tandas) {
  t.linea("## Precisión");
  t.linea();
  // Recovers the labelled count from the total: 10 batches with 8 clean ones give 2. The
  // comparison keeps the unsigned subtraction from wrapping.
  const uint64_t etiquetadas = tandas > m.limpias ? tandas - m.limpias : 0;
  t.linea(fmt::format("- limpias: **{}** ({} tandas − {} etiquetadas como incidente en la tabla)",
                      m.limpias, tandas, etiquetadas));
  t.linea(fmt::format("- falsas: **{}** (tandas limpias que dispararon ≥1 hallazgo inmediato)",
                      m.falsas));
  t.linea(fmt::format("- tasa de falsas: **{:.3f}**", m.tasa_falsas));
  t.linea(fmt::format("- precisión: **{:.3f}** (1.000 = ninguna falsa; es medida, no gate)",
                      m.precision));
  t.linea();
}

// The first line covers whole batches and the table covers single detectors, so the table's
// percentiles do not add up to the first line's.
void latencia(Texto& t, const Metricas& m) {
  t.linea("## Latencia (inmediatos; DT-2c excluido)");
  t.linea();
  t.linea(fmt::format(
      "- p50: **{} ms** · p99: **{} ms** (por tanda: extracción + detección inmediata)", m.p50,
      m.p99));
  t.linea();
  t.linea("| detector | p50 | p99 |");
  t.linea("|---|---|---|");
  for (const auto& l : m.latencia)
    t.linea(fmt::format("| {} | {} ms | {} ms |", texto(l.detector), l.p50, l.p99));
  t.linea();
  t.linea("- tandas más costosas: " + unir(m.costosas, ", ", [](const auto& c) {
            return fmt::format("`{}` {}ms", sha_corto(c.first), c.second);
          }));
  t.linea();
}

// Takes the verdict from render instead of working it out again, and adds the freeze note only
// when the gate failed.
void superficie(Texto& t, const Metricas& m, bool pasa) {
  t.linea("## Superficie");
  t.linea();
  t.linea(fmt::format("- blobs `.rs` procesados: **{}**", m.procesados));
  t.linea(fmt::format("- sin parsear (blob > 5 MB): **{}**", m.grandes));
  t.linea(fmt::format("- sin parsear (error de sintaxis del lector Rust): **{}**", m.fallidos));
  if (!pasa) {
    t.linea();
    t.linea("> ⚠️ **SUPERFICIE CONGELADA** — el gate no pasó: el resultado se archiva tal cual, "
            "sin afinado sobre el corpus (eso lo haría el F1, no este spike).");
  }
  t.linea();
}

// Flips and anchor are independent: either can appear without the other. The section ends without
// a blank line, which limitaciones then opens with.
void dt2c(Texto& t, const Metricas& m) {
  t.linea("## DT-2c (cargo real, asíncrono)");
  t.linea();
  if (m.flips.empty()) {
    t.linea("- no hubo volteos verde→rojo.");
  } else {
    t.linea("| sha | rotas pre | rotas post |");
    t.linea("|---|---|---|");
    for (const auto& f : m.flips)
      t.linea(fmt::format("| `{}` | {} | {} |", sha_corto(f.sha), f.antes, f.despues));
  }
  if (m.ancla) {
    const auto& a = *m.ancla;
    t.linea();
    t.linea(fmt::format("- ancla (fix): `{}` **{} rotas → {} rotas** — {}.", sha_corto(a.sha),
                        a.antes, a.despues,
                        a.antes > a.despues ? "sanity ✅ el fix baja el conteo y no voltea"
                                            : "⚠️ el ancla no desciende (revisar la corrida)"));
  }
}

void limitaciones(Texto& t) {
  t.linea();
  t.linea("## Limitaciones");
  t.linea();
  t.linea("- DT-2c corrió solo sobre el ancla + los causantes DT-2c in-corpus (6 chequeos).");
  t.linea("  Los causantes `[fuera de ventana]` se asumen rotos desde antes, no se chequean.");
  t.linea(fmt::format(
      "- `{}` (marcado `[a verificar]` en la tabla) se cuenta como etiquetado,", cm::A_VERIFICAR));
  t.linea("  no como limpio: el etiquetado es de la tabla, no del detector.");
  t.linea("- La precisión mide tandas limpias que disparan, no severidad de la falsa.");
  t.linea("- `costo_ms` es del host (git en subproceso); no promete nada del bare-metal.");
  t.linea();
}

// As the last section it closes the report right after the code fence, with no blank line.
void reproducir(Texto& t) {
  t.linea("## Cómo reproducir");
  t.linea();
  t.linea("```bash");
  t.linea("cargo build -p kerlo-f0 --locked");
  t.linea("cargo run -p kerlo-f0 --locked -- corpus > 02_pelun/kerlo/corpus/f0_salida.tsv");
  t.linea("cargo run -p kerlo-f0 --locked -- dt2c > 02_pelun/kerlo/corpus/f0_dt2c.tsv");
  t.linea("cargo run -p kerlo-f0 --locked -- medir > 02_pelun/kerlo/corpus/RESULTADO.md");
  t.linea("```");
}

}  // namespace

// Cuts to 10 bytes, but only where byte 10 starts a new UTF-8 character; a continuation byte has
// 10 as its top two bits, and then the text is returned whole. A 40-digit sha gives its first 10
// digits. The result is a view into the argument, which must outlive it.
std::string_view sha_corto(std::string_view sha) {
  if (sha.size() > 10 && (static_cast<unsigned char>(sha[10]) & 0xC0) != 0x80)
    return sha.substr(0, 10);
  return sha;
}

std::string render(const Metricas& m, const std::vector<extraer::corpus::IncidenteF0>& incidentes,
                   const std::vector<std::string>& corpus) {
  // The same test as in gate, so the verdict and the freeze note agree.
  const bool pasa = m.detectados >= DETECTADOS_MINIMOS && m.p99 <= P99_MAXIMO_MS;
  Texto t;
  t.linea(fmt::format("# F0 — RESULTADO ({})", cm::FECHA));
  t.linea();
  // An empty corpus has no first entry, so a question mark stands in for it and front is not
  // called.
  t.linea(fmt::format("Corpus: **{} tandas** (`{}`..`HEAD` de corte {})", corpus.size(),
                      corpus.empty() ? std::string_view("?") : sha_corto(corpus.front()), cm::CORTE));
  t.linea();
  gate(t, m);
  recall(t, m);
  fuera_de_ventana(t, incidentes, corpus);
  nota_dt3(t);
  precision(t, m, corpus.size());
  latencia(t, m);
  superficie(t, m, pasa);
  dt2c(t, m);
  limitaciones(t);
  reproducir(t);
  return t.s;
}

}  // namespace kerlo_f0::medir::reporte
