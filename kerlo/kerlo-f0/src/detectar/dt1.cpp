#include "kerlo_f0/detectar/dt1.hpp"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "kerlo_f0/detectar/detectar.hpp"

namespace kerlo_f0::detectar::dt1 {
namespace {

bool es_alnum(unsigned char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9'); }
bool de_nombre(unsigned char b) { return es_alnum(b) || b == '_' || b == ':'; }
bool tras_test(unsigned char b) {
  return es_alnum(b) || b == '_' || b == ' ' || b == '"' || b == '(' || b == ')' || b == '.' || b == ':' || b == '=';
}

// Position of the first "fn" that opens a function head, or npos.
size_t cabeza_fn(std::string_view l) {
  if (l.size() < 3) return std::string_view::npos;
  for (size_t p = l.find("fn"); p != std::string_view::npos; p = l.find("fn", p + 1)) {
    if (p > 0 && de_nombre(static_cast<unsigned char>(l[p - 1]))) continue;
    if (p + 2 < l.size() && (l[p + 2] == ' ' || l[p + 2] == '\t')) return p;
  }
  return std::string_view::npos;
}

std::string_view recortar_blancos(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// One "name = value" item: a name of letters, digits and '_', then '=',
// then a value of the characters a lone argument may hold, string
// literals taken whole.
bool es_par(std::string_view item) {
  item = recortar_blancos(item);
  size_t i = 0;
  while (i < item.size() && (es_alnum(static_cast<unsigned char>(item[i])) || item[i] == '_')) ++i;
  if (i == 0) return false;
  std::string_view resto = recortar_blancos(item.substr(i));
  if (!resto.starts_with('=')) return false;
  const std::string_view valor = recortar_blancos(resto.substr(1));
  if (valor.empty()) return false;
  bool en_cadena = false;
  for (size_t k = 0; k < valor.size(); ++k) {
    const char c = valor[k];
    if (en_cadena) {
      if (c == '\\') ++k;
      else if (c == '"') en_cadena = false;
    } else if (c == '"') {
      en_cadena = true;
    } else if (c == '=' || !tras_test(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return !en_cadena;
}

// What follows "test" is one parenthesised list whose every comma-separated
// item is a "name = value" pair: `tokio::test(flavor = "multi_thread",
// worker_threads = 8)` configures a test, `test_case(1, 2)` does not get here.
bool lista_de_pares(std::string_view despues) {
  despues = recortar_blancos(despues);
  if (!despues.starts_with('(') || !despues.ends_with(')') || despues.size() < 2) return false;
  const std::string_view lista = despues.substr(1, despues.size() - 2);
  size_t inicio = 0;
  long profundidad = 0;
  bool en_cadena = false;
  for (size_t k = 0; k <= lista.size(); ++k) {
    const char c = k < lista.size() ? lista[k] : ',';
    if (en_cadena) {
      if (c == '\\') ++k;
      else if (c == '"') en_cadena = false;
      continue;
    }
    if (c == '"') en_cadena = true;
    else if (c == '(') ++profundidad;
    else if (c == ')' && --profundidad < 0) return false;
    else if (c == ',' && profundidad == 0) {
      if (!es_par(lista.substr(inicio, k - inicio))) return false;
      inicio = k + 1;
    }
  }
  return !en_cadena && profundidad == 0;
}

bool atributo_de_test(std::string_view contenido) {
  for (size_t p = contenido.find("test"); p != std::string_view::npos; p = contenido.find("test", p + 1)) {
    const std::string_view antes = contenido.substr(0, p), despues = contenido.substr(p + 4);
    if (!std::all_of(antes.begin(), antes.end(), [](char c) { return de_nombre(static_cast<unsigned char>(c)); }))
      continue;
    if (std::all_of(despues.begin(), despues.end(), [](char c) { return tras_test(static_cast<unsigned char>(c)); }) ||
        lista_de_pares(despues))
      return true;
  }
  return false;
}

bool arma_test(std::string_view l) {
  size_t i = 0;
  while ((i = l.find("#[", i)) != std::string_view::npos) {
    if (i + 2 >= l.size()) return false;
    const size_t cierre = l.find(']', i + 2);
    if (cierre == std::string_view::npos) {
      ++i;
      continue;
    }
    const std::string_view contenido = l.substr(i + 2, cierre - i - 2);
    if (contenido.size() >= 4 && atributo_de_test(contenido)) return true;
    i = cierre + 1;
  }
  return false;
}

}  // namespace

std::set<std::string> nombres_test(const std::vector<std::string>& lineas) {
  std::set<std::string> r;
  bool armado = false;
  for (const std::string& linea : lineas) {
    const std::string_view l = linea;
    const size_t fn = cabeza_fn(l);
    if (fn != std::string_view::npos) {
      size_t i = fn + 2;
      while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
      size_t fin = i;
      while (fin < l.size() && de_nombre(static_cast<unsigned char>(l[fin]))) ++fin;
      if (fin > i && armado) r.emplace(l.substr(i, fin - i));
      armado = false;
    }
    if (arma_test(l)) armado = true;
  }
  return r;
}

std::vector<Hallazgo> detectar(const TandaDatos& datos) {
  // Per test name, the files whose added lines define it: a test whose
  // definition the same change adds to another file moved, it did not vanish.
  std::unordered_map<std::string_view, std::vector<std::string_view>> agregados_en;
  for (const auto& [ruta, diff] : datos.diff_por_archivo)
    for (const auto& nombre : diff.tests_agregados) agregados_en[nombre].push_back(ruta);
  auto movido_a_otro = [&](const std::string& nombre, const std::string& ruta) {
    const auto it = agregados_en.find(nombre);
    return it != agregados_en.end() &&
           std::any_of(it->second.begin(), it->second.end(), [&](std::string_view r) { return r != ruta; });
  };
  std::vector<Hallazgo> r;
  for (const auto& [ruta, diff] : datos.diff_por_archivo) {
    std::vector<std::string> idos;
    std::set_difference(diff.tests_quitados.begin(), diff.tests_quitados.end(), diff.tests_agregados.begin(),
                        diff.tests_agregados.end(), std::back_inserter(idos));
    std::erase_if(idos, [&](const std::string& nombre) { return movido_a_otro(nombre, ruta); });
    if (idos.empty()) continue;
    std::string notas;
    if (datos.borrados.contains(ruta))
      notas += fmt::format("\n(el archivo se borró entero: {} test(s) se fueron con él)", idos.size());
    if (!diff.tests_agregados.empty()) {
      std::string primeros;
      size_t k = 0;
      for (const auto& nombre : diff.tests_agregados) {
        if (k == 6) break;
        if (k) primeros += ", ";
        primeros += nombre;
        ++k;
      }
      const size_t total = diff.tests_agregados.size();
      const std::string mas = total > 6 ? fmt::format(" y {} más", total - 6) : std::string();
      notas += fmt::format("\n(en el MISMO archivo nacieron: {}{} — ¿renombre?)", primeros, mas);
    }
    for (const auto& nombre : idos)
      r.push_back(hallazgo(Detector::DT1, Tono::Info, clave(ruta, nombre), datos.evento.sha, nombre + notas, {ruta}));
  }
  std::stable_sort(r.begin(), r.end(), [](const Hallazgo& a, const Hallazgo& b) { return a.unidad < b.unidad; });
  return r;
}

}  // namespace kerlo_f0::detectar::dt1
