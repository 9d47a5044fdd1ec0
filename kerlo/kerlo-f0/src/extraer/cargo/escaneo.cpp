/*
 * Pulls facts out of cargo's human-readable error output by matching line beginnings and fixed
 * phrases. The line scanners share por_linea, which hands trimmed lines to a callback until it
 * returns false.
 */
#include "extraer/cargo/escaneo.hpp"

#include <vector>

#include <texto/espacio.hpp>

namespace kerlo_f0::extraer::cargo {

namespace {

template <class F>
void por_linea(std::string_view texto, F&& f) {
  // A final newline leaves nothing behind, so it yields no extra empty line.
  while (!texto.empty()) {
    const auto nl = texto.find('\n');
    if (!f(::texto::recortar(texto.substr(0, nl)))) return;
    if (nl == std::string_view::npos) return;
    texto.remove_prefix(nl + 1);
  }
}

// "a/./b/../c.rs" -> "a/c.rs"; a ".." with nothing kept before it is dropped.
std::string normalizar(std::string_view ruta) {
  std::vector<std::string_view> piezas;
  while (true) {
    const auto barra = ruta.find('/');
    const auto pieza = ruta.substr(0, barra);
    if (pieza == "..") {
      if (!piezas.empty()) piezas.pop_back();
    } else if (!pieza.empty() && pieza != ".") {
      piezas.push_back(pieza);
    }
    if (barra == std::string_view::npos) break;
    ruta.remove_prefix(barra + 1);
  }
  std::string r;
  for (size_t i = 0; i < piezas.size(); ++i) {
    if (i > 0) r += '/';
    r += piezas[i];
  }
  return r;
}

}  // namespace

std::set<std::string> rotas_de_cargo(std::string_view errores) {
  std::set<std::string> rotas;
  // Stays set across notes and blank lines until a warning begins, so every location listed under
  // an error counts.
  bool en_error = false;
  por_linea(errores, [&](std::string_view l) {
    if (l.size() >= 6 && (l.starts_with("error[") || l.starts_with("error:"))) {
      en_error = true;
    } else if (l.size() >= 8 && l.starts_with("warning:")) {
      en_error = false;
    } else if (en_error && l.starts_with("--> ")) {
      const auto lugar = l.substr(4);
      // "--> src/a.rs:3:5" gives "src/a.rs"; a location in Cargo.toml is dropped by the suffix
      // test.
      std::string ruta = normalizar(lugar.substr(0, lugar.find(':')));
      if (ruta.ends_with(".rs")) rotas.insert(std::move(ruta));
    }
    return true;
  });
  return rotas;
}

bool lock_rechazado(std::string_view errores) {
  // Both phrases must appear somewhere in the output, not necessarily on one line.
  return errores.find("--locked") != std::string_view::npos &&
         errores.find("lock file") != std::string_view::npos;
}

std::optional<std::string> primera_linea_de_error(std::string_view errores) {
  std::optional<std::string> r;
  por_linea(errores, [&](std::string_view l) {
    if (!l.starts_with("error")) return true;
    r = std::string(l);
    return false;
  });
  return r;
}

}  // namespace kerlo_f0::extraer::cargo
