#pragma once
// The detector driver and the small operations that the detectors and the
// extraction share: the finding constructor, unit keys, the public test, the
// map of forms by unit key and the names whose callers must be looked up.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kerlo_f0/detectar/tanda_datos.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::detectar {

// A finding that owns the key, evidence and list it was handed; `alambre`
// false and `df` absent until a detector sets them.
Hallazgo hallazgo(Detector detector, Tono tono, std::string unidad, std::string_view sha,
                  std::string evidencia, std::vector<std::string> implicados);

// Unit key: file, "::", name.
std::string clave(std::string_view archivo, std::string_view nombre);

// "pub", or any visibility longer than three bytes that begins with "pub(".
bool es_publica(const FormaUnidad& forma);

// Unit key -> copy of the form; a later duplicate key replaces the earlier one.
std::unordered_map<std::string, FormaUnidad> mapa_formas(const std::vector<FormasPorArchivo>& formas);

// The maps of the forms before and after one change. Forms that share a key
// (methods of several impl blocks, say) are matched across the change by equal
// signature first; the remaining ones are paired in order. Each key holds the
// pair that matters: the first pair whose public form before changed its
// signature, else the first pair with an equal signature (a public one
// first). A key missing on one side keeps its later form, as in mapa_formas.
struct MapasDeFormas {
  std::unordered_map<std::string, FormaUnidad> antes;
  std::unordered_map<std::string, FormaUnidad> despues;
};
MapasDeFormas mapas_de_formas(const std::vector<FormasPorArchivo>& antes,
                              const std::vector<FormasPorArchivo>& despues);

// Query names of the public units that the change removes or whose signature
// it changes, without repetitions, ascending by bytes.
std::vector<std::string> unidades_a_consultar(const std::vector<FormasPorArchivo>& antes,
                                              const std::vector<FormasPorArchivo>& despues);

// The findings that `supresiones` does not suppress, in their order.
std::vector<Hallazgo> filtrar_suprimidos(std::vector<Hallazgo> hallazgos, const Supresiones& supresiones);

// Stable sort: "Aviso" first, wire findings first, fewer declaring files
// first (absent last), then unit key by bytes.
void ordenar_por_lo_que_importa(std::vector<Hallazgo>& hallazgos);

// DT-1, DT-2a and DT-2b over one batch, suppressed findings dropped, ordered.
Veredicto run_tanda(const TandaDatos& datos);

}  // namespace kerlo_f0::detectar
