// Judges revisions of the repository in the current directory and prints
// what the engine found, for measuring it on real repositories:
//
//   kerlo_f0_bench_veredicto [--json] REV...
//
// Per revision: the sha, the elapsed ms, each finding (detector, tone, unit,
// implicated files), each file left unread with why ("agujero …", as the
// window lists it), each seed with its cone and direct-dependent sizes and
// its recall pair, the Rust reader's counters and the suggestion line. With
// --json, the same as one JSON object per line. A revision that cannot be
// judged prints its error and makes the exit code 1.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using nlohmann::json;

namespace {

json como_json(const veredicto::Juicio& j, const std::string& sugerencia) {
  const Veredicto& v = j.veredicto;
  json hallazgos = json::array();
  for (const auto& h : v.hallazgos)
    hallazgos.push_back({{"detector", texto(h.detector)},
                         {"tono", texto(h.tono)},
                         {"unidad", h.unidad},
                         {"implicados", h.implicados}});
  json semillas = json::array();
  for (const auto& s : j.conos.por_semilla)
    semillas.push_back({{"semilla", grafo::texto(s.semilla)},
                        {"cono", s.cono.size()},
                        {"directos", s.directos.size()},
                        {"aciertos", s.aciertos},
                        {"menciones", s.menciones}});
  return {{"sha", v.evento_tanda.sha},
          {"ms", v.ms},
          {"hallazgos", std::move(hallazgos)},
          {"sin_leer", v.sin_leer},
          {"semillas", std::move(semillas)},
          {"nodos", j.conos.nodos},
          {"aristas", j.conos.aristas},
          {"archivos_del_cono", j.conos.archivos.size()},
          {"cobertura",
           {{"vistos", j.cobertura.vistos}, {"omitidos", j.cobertura.omitidos}, {"fallidos", j.cobertura.fallidos}}},
          {"sugerencia", sugerencia}};
}

void como_texto(const veredicto::Juicio& j, const std::string& sugerencia) {
  const Veredicto& v = j.veredicto;
  fmt::print("sha {}\nms {}\n", v.evento_tanda.sha, v.ms);
  for (const auto& h : v.hallazgos)
    fmt::print("hallazgo {} {} {} implicados=[{}]\n", texto(h.detector), texto(h.tono), h.unidad,
               fmt::join(h.implicados, ", "));
  for (const auto& [ruta, motivo] : v.sin_leer) fmt::print("agujero {}\n", texto_de_sin_leer(ruta, motivo));
  for (const auto& s : j.conos.por_semilla)
    fmt::print("semilla {} cono={} directos={} recall={}/{}\n", grafo::texto(s.semilla), s.cono.size(),
               s.directos.size(), s.aciertos, s.menciones);
  fmt::print("grafo nodos={} aristas={} archivos={}\n", j.conos.nodos, j.conos.aristas, j.conos.archivos.size());
  fmt::print("cobertura vistos={} omitidos={} fallidos={}\n", j.cobertura.vistos, j.cobertura.omitidos,
             j.cobertura.fallidos);
  fmt::print("sugerencia {}\n", sugerencia);
}

}  // namespace

int main(int argc, char** argv) {
  bool en_json = false;
  std::vector<std::string> revisiones;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--json")
      en_json = true;
    else
      revisiones.emplace_back(a);
  }
  if (revisiones.empty()) {
    fmt::print(stderr, "uso: {} [--json] REV...\n", argv[0]);
    return 2;
  }
  auto git = git::GitCliente::detectar();
  if (!git) {
    fmt::print(stderr, "kerlo: {}\n", git.error());
    return 1;
  }
  int codigo = 0;
  for (const auto& rev : revisiones) {
    auto j = veredicto::juzgar(*git, rev);
    if (!j) {
      codigo = 1;
      if (en_json)
        fmt::print("{}\n", json{{"rev", rev}, {"error", j.error()}}.dump(-1, ' ', false, json::error_handler_t::replace));
      else
        fmt::print("rev {}\nerror {}\n", rev, j.error());
      std::fflush(stdout);
      continue;
    }
    const std::string s = veredicto::sugerencia(j->veredicto, j->conos);
    if (en_json)
      // A path need not be UTF-8: replaced in the output rather than thrown on.
      fmt::print("{}\n", como_json(*j, s).dump(-1, ' ', false, json::error_handler_t::replace));
    else
      como_texto(*j, s);
    std::fflush(stdout);
  }
  return codigo;
}
