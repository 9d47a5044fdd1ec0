#include "kerlo_f0/vocabulario.hpp"

#include <array>

#include <fmt/format.h>
#include <kerlo_lengua/archivo.hpp>
#include <texto/citar.hpp>

#include "kerlo_f0/extraer/sintaxis.hpp"
#include "extraer/universo_interno.hpp"

namespace kerlo_f0 {
namespace {

constexpr std::array<std::string_view, 5> TEXTOS_DETECTOR{"DT-1", "DT-2a", "DT-2b", "DT-2c", "DT-3"};
constexpr std::array<std::string_view, 2> TEXTOS_TONO{"Info", "Aviso"};
constexpr std::array<std::string_view, 2> TEXTOS_ALCANCE{"tanda", "always"};
constexpr std::array<std::string_view, 5> TEXTOS_TIPO{"fn", "struct", "enum", "trait", "type"};

template <typename E, size_t N>
std::optional<E> buscar(const std::array<std::string_view, N>& textos, std::string_view s) {
  for (size_t i = 0; i < N; ++i)
    if (textos[i] == s) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace

std::string_view texto(Detector d) { return TEXTOS_DETECTOR[static_cast<size_t>(d)]; }
std::string_view texto(Tono t) { return TEXTOS_TONO[static_cast<size_t>(t)]; }
std::string_view texto(Alcance a) { return TEXTOS_ALCANCE[static_cast<size_t>(a)]; }
std::string_view texto(TipoUnidad t) { return TEXTOS_TIPO[static_cast<size_t>(t)]; }

std::expected<Detector, std::string> parse_detector(std::string_view s) {
  if (auto d = buscar<Detector>(TEXTOS_DETECTOR, s)) return *d;
  return std::unexpected(fmt::format("detector desconocido: {}", s));
}

std::expected<Tono, std::string> parse_tono(std::string_view s) {
  if (auto t = buscar<Tono>(TEXTOS_TONO, s)) return *t;
  return std::unexpected(fmt::format("tono desconocido: {}", s));
}

std::expected<Alcance, std::string> parse_alcance(std::string_view s) {
  if (auto a = buscar<Alcance>(TEXTOS_ALCANCE, s)) return *a;
  return std::unexpected(fmt::format("alcance desconocido: {} (tanda | always)", s));
}

void Supresiones::agregar(std::string_view sha, Detector detector, std::string_view unidad,
                          Alcance alcance) {
  if (alcance == Alcance::Always)
    siempre.emplace(detector, std::string(unidad));
  else
    por_tanda.emplace(std::string(sha), detector, std::string(unidad));
}

bool Supresiones::suprime(std::string_view sha, Detector detector, std::string_view unidad) const {
  if (siempre.contains({detector, std::string(unidad)})) return true;
  return por_tanda.contains({std::string(sha), detector, std::string(unidad)});
}

std::string_view ruta_de_clave(std::string_view clave) {
  auto corte = clave.find("::");
  return corte == std::string_view::npos ? clave : clave.substr(0, corte);
}

std::string texto_de_agujero(std::string_view ruta, uint64_t nuevos) {
  return fmt::format("{} no se pudo leer entero ({} agujero(s) nuevo(s)) — DT-2a callado ahí", ruta, nuevos);
}

std::string motivo_de_tamano() {
  return fmt::format("supera el límite de lectura ({} bytes)", extraer::sintaxis::LIMITE_BYTES);
}

std::string motivo_de_manifiesto_ilegible(std::string_view por_que) {
  return fmt::format("manifiesto ilegible: {}", por_que);
}

std::string motivo_de_manifiesto_fuera() { return motivo_de_manifiesto_ilegible("enlaza fuera del repositorio"); }

std::string motivo_de_manifiesto_grande() {
  return motivo_de_manifiesto_ilegible(
      fmt::format("supera el límite de lectura ({} bytes)", kerlo_lengua::archivo::TOPE_BYTES));
}

std::string motivo_de_manifiesto_hondo() {
  return motivo_de_manifiesto_ilegible(fmt::format("anida más de {} niveles de tablas, claves o valores",
                                                   extraer::universo::interno::HONDURA_MAXIMA));
}

std::string motivo_de_herencia_sin_raiz() {
  return "hereda del workspace (workspace = true) y la raíz del workspace no está en el repositorio";
}

std::string motivo_de_ruta_a_un_archivo(std::string_view dependencia, std::string_view ruta, bool heredada) {
  return fmt::format("la ruta de la dependencia {}{} nombra un archivo, no una carpeta: {}", texto::citar(dependencia),
                     heredada ? " en [workspace.dependencies]" : "", texto::citar(ruta));
}

std::string motivo_de_presupuesto() { return "su lectura supera el presupuesto de tiempo de la gramática"; }

std::string texto_de_sin_leer(std::string_view ruta, std::string_view motivo) {
  return fmt::format("{} sin leer: {}", ruta, motivo);
}

}  // namespace kerlo_f0
