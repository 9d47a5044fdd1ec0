/*
 * Runs the repository's change-report script on a revision range and turns its JSON into pairs of
 * commit sha and record. `tandas_del_rango` handles the process and its failures, then hands the
 * repaired text to `tandas_del_json`, which parses, validates and labels the records. One bad
 * record fails the whole range, so a caller never receives a partial list.
 */
#include "kerlo_f0/extraer/historial.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <texto/citar.hpp>
#include <texto/espacio.hpp>
#include <texto/utf8.hpp>

#include "extraer/historial/json_del_rango.hpp"
#include "extraer/programa.hpp"

namespace kerlo_f0::extraer::historial {

namespace {

// Quoted like any text in our messages, except that NUL is written \u{0}.
std::string citar_etiqueta(std::string_view etiqueta) {
  std::string out = "\"";
  for (size_t ini = 0;;) {
    const size_t nul = etiqueta.find('\0', ini);
    const std::string trozo = texto::citar(etiqueta.substr(ini, nul == std::string_view::npos ? nul : nul - ini));
    out.append(trozo, 1, trozo.size() - 2);
    if (nul == std::string_view::npos) break;
    out += "\\u{0}";
    ini = nul + 1;
  }
  out += '"';
  return out;
}

bool es_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Accepts "commit " followed by exactly 40 hex digits, with blanks around them trimmed. Letter
// case is kept as written, and an abbreviated sha such as "commit abc123" gives nullopt.
std::optional<std::string> sha_de_etiqueta(std::string_view etiqueta) {
  constexpr std::string_view PREFIJO = "commit ";
  if (!etiqueta.starts_with(PREFIJO)) return std::nullopt;
  const auto sha = texto::recortar(etiqueta.substr(PREFIJO.size()));
  if (sha.size() != 40) return std::nullopt;
  for (char c : sha) {
    if (!es_hex(c)) return std::nullopt;
  }
  return std::string(sha);
}

}  // namespace

std::expected<std::vector<std::pair<std::string, kerlo_core::Tanda>>, std::string> tandas_del_json(
    std::string_view salida, std::string_view rango) {
  nlohmann::json documento;
  try {
    documento = nlohmann::json::parse(salida);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(fmt::format("el --json de {} no parsea: {}", rango, e.what()));
  }

  // A top-level array is one record in its array form, never a list.
  std::vector<const nlohmann::json*> valores;
  // `valores` points into `documento`, which must stay unchanged until the loop ends. An empty
  // "tandas" array gives an empty, successful result; a "tandas" that is not an array makes the
  // whole document count as one record.
  if (documento.is_object() && documento.contains("tandas") && documento["tandas"].is_array()) {
    for (const auto& v : documento["tandas"]) valores.push_back(&v);
  } else {
    valores.push_back(&documento);
  }

  std::vector<std::pair<std::string, kerlo_core::Tanda>> pares;
  pares.reserve(valores.size());
  for (const auto* v : valores) {
    auto t = kerlo_core::Tanda::desde_valor_json(*v);
    if (!t) return std::unexpected(fmt::format("una tanda de {} no parsea: {}", rango, t.error()));
    if (auto ok = t->validar(); !ok) {
      return std::unexpected(fmt::format("tanda inválida en {}: {}", rango, ok.error()));
    }
    auto sha = sha_de_etiqueta(t->etiqueta);
    // The sha is a copy, not a view of the label, so moving the record into the pair below leaves
    // it intact.
    if (!sha) return std::unexpected("etiqueta sin sha: " + citar_etiqueta(t->etiqueta));
    pares.emplace_back(std::move(*sha), std::move(*t));
  }
  return pares;
}

std::expected<std::vector<std::pair<std::string, kerlo_core::Tanda>>, std::string> tandas_del_rango(
    const std::filesystem::path& raiz, std::string_view rango) {
  proceso::Opciones opciones;
  // The script path is relative, so it is found only when the child starts in the repository root.
  opciones.directorio = raiz;
  opciones.limite = proceso::LIMITE_SCRIPT_HISTORIA;
  auto corrida =
      ejecutar_programa({"bash", "scripts/informe-cambio.sh", "--json", std::string(rango)}, opciones);
  if (!corrida) return std::unexpected(fmt::format("no pude correr informe-cambio.sh: {}", corrida.error()));
  // Tested before the output is parsed, so a failed script is reported with its own standard error
  // and not as a JSON error.
  if (!corrida->estado.exito()) {
    return std::unexpected(fmt::format("informe-cambio.sh --json {}: {}", rango,
                                       texto::recortar(texto::con_reemplazo(corrida->errores))));
  }

  // Invalid UTF-8 is replaced first, since the JSON parser would reject the entire output over one
  // bad byte.
  return tandas_del_json(texto::con_reemplazo(corrida->salida), rango);
}

}  // namespace kerlo_f0::extraer::historial
