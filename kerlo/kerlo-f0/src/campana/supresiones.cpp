#include "kerlo_f0/campana/supresiones.hpp"

#include <fmt/format.h>

#include <chrono>
#include <vector>

#include <kerlo_lengua/archivo.hpp>
#include <kerlo_store/rutas.hpp>
#include <sistema/archivo_atomico.hpp>
#include <texto/utf8.hpp>

#include "campana/campos.hpp"
#include "kerlo_f0/medir/campo_tsv.hpp"
#include "kerlo_f0/proceso.hpp"
#include "texto_unicode.hpp"

namespace kerlo_f0::campana {

namespace tu = ::kerlo_f0::texto_unicode;
namespace la = ::kerlo_lengua::archivo;

namespace {

// The whole register. It may sit in a working copy that someone else
// controls, so it is read only as a regular file of its own directory, and
// only up to the size cap.
std::expected<std::string, la::FalloLectura> leer_registro(const std::filesystem::path& ruta) {
  auto dir = ruta.parent_path();
  if (dir.empty()) dir = ".";
  return la::leer_bajo(dir, ruta);
}

}  // namespace

Supresiones cargar_supresiones(const std::filesystem::path& raiz) {
  Supresiones s;
  auto contenido = leer_registro(kerlo_store::rutas::supresiones(raiz));
  if (!contenido) return s;
  for (const auto linea : tu::lineas(*contenido)) {
    if (linea.empty() || linea.front() == '#') continue;
    // One damaged line must not cost the rest of the register.
    if (!texto::utf8_valido(linea)) continue;
    const auto campos = campos_de(linea);
    if (campos.size() < 3) continue;
    const auto detector = parse_detector(campos[1]);
    if (!detector) continue;
    const Alcance alcance =
        campos.size() >= 6 && tu::recortar(campos[5]) == "tanda" ? Alcance::Tanda : Alcance::Always;
    s.agregar(campos[0], *detector, medir::desanitizar(campos[2]), alcance);
  }
  return s;
}

std::expected<void, std::string> escribir_supresion(const std::filesystem::path& raiz,
                                                    std::string_view sha, Detector detector,
                                                    std::string_view unidad,
                                                    std::string_view causa, Alcance alcance) {
  const auto ruta = kerlo_store::rutas::supresiones(raiz);
  auto dir = ruta.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(fmt::format("mkdir {}: {}", dir.string(), ec.message()));

  const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  const uint64_t ts = segundos < 0 ? 0 : static_cast<uint64_t>(segundos);
  const std::string unidad_esc = medir::sanitizar(unidad);
  const std::string fila = fmt::format("{}\t{}\t{}\t{}\t{}\t{}", sha, texto(detector), unidad_esc,
                                       medir::sanitizar(causa), ts, texto(alcance));
  const std::string prefijo = fmt::format("{}\t{}\t{}\t", sha, texto(detector), unidad_esc);

  // Lines are kept as bytes: a register that is not all UTF-8 loses nothing.
  std::string actual;
  if (auto leido = leer_registro(ruta)) {
    actual = std::move(*leido);
  } else if (leido.error() != la::FalloLectura::Ausente) {
    // Rewriting a register that could not be read whole would lose it.
    return std::unexpected(fmt::format("supresiones.tsv: {}", la::texto(leido.error())));
  }
  std::string nuevo;
  nuevo.reserve(actual.size() + fila.size() + 1);
  for (const auto linea : tu::lineas(actual)) {
    if (linea.starts_with(prefijo)) continue;
    nuevo.append(linea);
    nuevo += '\n';
  }
  nuevo += fila;
  nuevo += '\n';

  if (auto w = sistema::reemplazar(ruta, nuevo); !w) {
    const auto& f = w.error();
    return std::unexpected(
        fmt::format("{}: {}", f.en_temporal ? "supresiones.tsv.tmp" : "supresiones.tsv", sistema::texto_errno(f.error)));
  }
  return {};
}

}  // namespace kerlo_f0::campana
