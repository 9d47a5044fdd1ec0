/*
 * Keeps the capture register as a tab-separated file and as a map in memory. leer_campana parses
 * the file into rows under the key that clave builds, callers change the map, and escribir_campana
 * renders it all with contenido_campana and replaces the file. etiquetadas boils a register down
 * to true or false for each judged finding.
 */
#include "kerlo_f0/campana/registro.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <vector>

#include <kerlo_store/rutas.hpp>
#include <sistema/archivo_atomico.hpp>
#include <texto/utf8.hpp>

#include "campana/campos.hpp"
#include "kerlo_f0/medir/campo_tsv.hpp"
#include "texto_unicode.hpp"

namespace kerlo_f0::campana {

namespace tu = ::kerlo_f0::texto_unicode;

std::filesystem::path ruta(Registro registro, const std::filesystem::path& raiz) {
  return registro == Registro::Campana ? kerlo_store::rutas::campana(raiz) : kerlo_store::rutas::juicios_retro(raiz);
}

// The parts are joined as sha, tab, detector text, tab, unit, so rows of one sha and detector
// share a prefix and sit together in key order.
std::string clave(std::string_view sha, Detector detector, std::string_view unidad) {
  std::string k;
  k.reserve(sha.size() + unidad.size() + 8);
  k.append(sha);
  k += '\t';
  k.append(texto(detector));
  k += '\t';
  k.append(unidad);
  return k;
}

std::string clave(const FilaCampana& fila) { return clave(fila.sha, fila.detector, fila.unidad); }

std::expected<MapaCampana, std::string> leer_campana(const std::filesystem::path& ruta) {
  MapaCampana filas;
  auto contenido = sistema::leer_entero(ruta);
  if (!contenido) {
    // A register that does not exist yet reads as empty, so the first capture can create it; other
    // errors are passed on.
    if (contenido.error() == ENOENT) return filas;
    return std::unexpected(fmt::format("campana.tsv: {}", sistema::texto_errno(contenido.error())));
  }
  if (!texto::utf8_valido(*contenido)) return std::unexpected(std::string("campana.tsv: no es utf8"));
  for (const auto linea : tu::lineas(*contenido)) {
    if (linea.empty() || linea.front() == '#') continue;
    const auto c = campos_de(linea);
    // Rows with fewer than seven fields are skipped, and fields past the seventh are ignored.
    if (c.size() < 7) continue;
    const auto detector = parse_detector(c[1]);
    if (!detector) continue;
    FilaCampana f{std::string(c[0]), *detector, std::string(c[2]), medir::desanitizar(c[3]),
                  medir::desanitizar(c[4]), std::string(c[5]), medir::desanitizar(c[6])};
    // A later row with the same key wins. std::move(f) is only a cast, so clave(f) reads f intact
    // whatever the order of the arguments.
    filas.insert_or_assign(clave(f), std::move(f));
  }
  return filas;
}

std::string contenido_campana(const MapaCampana& filas) {
  std::string out(CABECERA);
  for (const auto& [k, f] : filas) {
    // Unit, evidence and cause pass through sanitizar, the counterpart of desanitizar in
    // leer_campana; the other fields are written as they are.
    out += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\n", f.sha, texto(f.detector), f.tono, medir::sanitizar(f.unidad),
                       medir::sanitizar(f.evidencia), f.etiqueta, medir::sanitizar(f.causa));
  }
  return out;
}

std::expected<void, std::string> escribir_campana(const std::filesystem::path& ruta, const MapaCampana& filas) {
  auto dir = ruta.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(fmt::format("mkdir {}: {}", dir.string(), ec.message()));
  if (auto w = sistema::reemplazar(ruta, contenido_campana(filas)); !w) {
    return std::unexpected(fmt::format("campana.tsv: {}", sistema::texto_errno(w.error().error)));
  }
  return {};
}

std::expected<Etiquetadas, std::string> etiquetadas(const std::filesystem::path& raiz, Registro registro) {
  auto filas = leer_campana(ruta(registro, raiz));
  if (!filas) return std::unexpected(filas.error());
  Etiquetadas out;
  for (const auto& [k, f] : *filas) {
    if (f.etiqueta == "pendiente") continue;
    out[{f.sha, f.detector, f.unidad}] = f.etiqueta == "verdadero";
  }
  return out;
}

}  // namespace kerlo_f0::campana
