#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include <texto/espacio.hpp>
#include <texto/utf8.hpp>

#include "extraer/programa.hpp"
#include "kerlo_f0/extraer/volteo.hpp"

namespace kerlo_f0::extraer::toolchain {

namespace fs = std::filesystem;

namespace {

bool existe(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

template <class F>
std::vector<std::string> rutas_por_linea(std::string_view salida, F&& ruta_de) {
  std::vector<std::string> r;
  while (!salida.empty()) {
    const auto nl = salida.find('\n');
    std::string_view l = salida.substr(0, nl);
    if (l.ends_with('\r')) l.remove_suffix(1);
    if (auto p = ruta_de(l)) r.push_back(std::move(*p));
    if (nl == std::string_view::npos) break;
    salida.remove_prefix(nl + 1);
  }
  std::sort(r.begin(), r.end());
  r.erase(std::unique(r.begin(), r.end()), r.end());
  return r;
}

// The checker's own failure, as opposed to files with findings.
bool fallo_propio(Herramienta h, const proceso::Estado& e) {
  if (e.por_senal) return true;
  return h == Herramienta::Python ? e.codigo == 2 : e.codigo > 3;
}

}  // namespace

std::string_view etiqueta(Herramienta h) {
  return h == Herramienta::Dart ? "dart analyze" : "ruff check --select F";
}

std::vector<std::string> comando(Herramienta h) {
  if (h == Herramienta::Dart) return {"dart", "analyze", "--format=machine"};
  return {"ruff", "check", "--select", "F", "--output-format", "concise"};
}

std::optional<Herramienta> detectar(const fs::path& raiz) {
  if (existe(raiz / "pubspec.yaml")) {
    if (hay_binario("dart")) return Herramienta::Dart;
    return std::nullopt;
  }
  if (existe(raiz / "pyproject.toml") || existe(raiz / "setup.py")) {
    if (hay_binario("ruff")) return Herramienta::Python;
  }
  return std::nullopt;
}

std::string linea(const fs::path& raiz) {
  const auto h = detectar(raiz);
  if (h == Herramienta::Dart)
    return fmt::format("toolchain: {} — un error suyo ES una ruptura", etiqueta(*h));
  if (h == Herramienta::Python)
    return fmt::format("toolchain: {} — sus hallazgos son SOSPECHA, no ruptura (Python no tiene oráculo)",
                       etiqueta(*h));
  if (existe(raiz / "Cargo.toml")) return "toolchain: cargo — DT-2c tiene su camino propio (`kerlo-f0 dt2c`)";
  return "toolchain: ninguno disponible — DT-2c no corre (es opcional)";
}

std::expected<std::vector<std::string>, std::string> rotas(Herramienta h, const fs::path& dir) {
  proceso::Opciones opciones;
  opciones.directorio = dir;
  auto r = ejecutar_programa(comando(h), opciones);
  if (!r) return std::unexpected(fmt::format("{}: {}", etiqueta(h), r.error()));
  if (fallo_propio(h, r->estado)) {
    const std::string errores(texto::recortar(texto::con_reemplazo(r->errores)));
    return std::unexpected(
        fmt::format("{}: {}", etiqueta(h), errores.empty() ? r->estado.descripcion() : errores));
  }
  const std::string salida = texto::con_reemplazo(r->salida);
  return h == Herramienta::Dart ? rotas_de_maquina(salida, dir) : rotas_de_conciso(salida, dir);
}

std::vector<std::string> rotas_de_conciso(std::string_view salida, const fs::path& raiz) {
  return rutas_por_linea(salida, [&](std::string_view l) -> std::optional<std::string> {
    const auto dos = l.find(':');
    if (dos == std::string_view::npos) return std::nullopt;
    const auto ruta = l.substr(0, dos);
    if (texto::recortar(ruta).empty() || ruta.find('.') == std::string_view::npos) return std::nullopt;
    // "path:row:...": a summary sentence that happens to hold ":" has no row.
    const auto resto = l.substr(dos + 1);
    const auto cifras = std::find_if(resto.begin(), resto.end(),
                                     [](char c) { return !std::isdigit(static_cast<unsigned char>(c)); });
    if (cifras == resto.begin() || cifras == resto.end() || *cifras != ':') return std::nullopt;
    return relativa(ruta, raiz);
  });
}

std::vector<std::string> rotas_de_maquina(std::string_view salida, const fs::path& raiz) {
  return rutas_por_linea(salida, [&](std::string_view l) -> std::optional<std::string> {
    std::vector<std::string_view> piezas;
    for (size_t i = 0; i < 4; ++i) {
      const auto barra = l.find('|');
      piezas.push_back(l.substr(0, barra));
      if (barra == std::string_view::npos) break;
      l.remove_prefix(barra + 1);
    }
    if (piezas.size() < 4 || piezas[0] != "ERROR") return std::nullopt;
    return relativa(piezas[3], raiz);
  });
}

std::string relativa(std::string_view p, const fs::path& raiz) {
  const std::string r = texto::con_reemplazo(raiz.string());
  if (!p.starts_with(r)) return std::string(p);
  p.remove_prefix(r.size());
  while (p.starts_with('/')) p.remove_prefix(1);
  return std::string(p);
}

}  // namespace kerlo_f0::extraer::toolchain
