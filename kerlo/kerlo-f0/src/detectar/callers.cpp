// Which grep hits of a queried name are uses that a change can break.
#include <algorithm>
#include <array>
#include <set>

#include "detectar/texto.hpp"
#include "detectar/dt2_reglas.hpp"
#include "kerlo_f0/detectar/miembros.hpp"

namespace kerlo_f0::detectar::dt2 {
namespace {

using texto::es_blanco_o_tab;
using texto::es_byte_ident;
using texto::recortar_inicio;

const std::string& nombre_de_consulta(const FormaUnidad& f) {
  return f.nombre_de_consulta ? *f.nombre_de_consulta : f.nombre;
}

bool es_restringida(std::string_view v) { return v.size() > 3 && v.starts_with("pub("); }

// `t` begins with `n` followed by its end or by a byte that is not an identifier byte.
bool empieza_con_nombre(std::string_view t, std::string_view n) {
  if (!t.starts_with(n)) return false;
  return t.size() == n.size() || !es_byte_ident(static_cast<unsigned char>(t[n.size()]));
}

bool es_comentario(std::string_view t) {
  if (t.size() >= 2 && (t.starts_with("//") || t.starts_with("/*") || t.starts_with("*"))) return true;
  if (t.size() >= 5 && t.starts_with("#[doc")) return true;
  return t == "*";
}

// A Rust line that declares or binds `n` (never a use of it).
bool declara_o_liga_rust(std::string_view t, std::string_view n) {
  if (t.starts_with("impl")) return true;
  static constexpr std::array<std::string_view, 5> PREFIJOS{"", "pub ", "pub(crate) ", "pub(super) ", "pub(self) "};
  static constexpr std::array<std::string_view, 8> CLAVES{"struct", "enum", "trait", "type",
                                                          "fn",     "union", "mod",  "let"};
  for (auto prefijo : PREFIJOS) {
    if (!t.starts_with(prefijo)) continue;
    const std::string_view tras_prefijo = t.substr(prefijo.size());
    for (auto clave : CLAVES) {
      if (!tras_prefijo.starts_with(clave)) continue;
      const std::string_view tras_clave = tras_prefijo.substr(clave.size());
      if (!tras_clave.starts_with(' ')) continue;
      if (empieza_con_nombre(recortar_inicio(tras_clave.substr(1)), n)) return true;
    }
  }
  if (t.starts_with("let mut ") && empieza_con_nombre(recortar_inicio(t.substr(8)), n)) return true;
  return false;
}

// Some whole-word occurrence of `n` in `s` is called or passed as an argument.
bool usada_como_llamada_o_valor(std::string_view s, std::string_view n) {
  for (size_t p : texto::ocurrencias(s, n)) {
    size_t i = p + n.size();
    auto saltar_blancos = [&] {
      while (i < s.size() && es_blanco_o_tab(s[i])) ++i;
    };
    saltar_blancos();
    if (s.size() - i >= 3 && s.substr(i, 3) == "::<") {
      const size_t cierre = s.find('>', i);
      if (cierre != std::string_view::npos) {
        i = cierre + 1;
        saltar_blancos();
      }
    }
    if (i >= s.size()) continue;
    const char siguiente = s[i];
    if (siguiente == '(') return true;
    size_t j = p;
    while (j > 0 && es_blanco_o_tab(s[j - 1])) --j;
    if (j > 0 && (s[j - 1] == '(' || s[j - 1] == ',') && (siguiente == ',' || siguiente == ')') &&
        s.substr(0, p).find('(') != std::string_view::npos)
      return true;
  }
  return false;
}

// One code point of a text: where it starts and how many bytes it takes.
struct Car {
  size_t inicio;
  size_t largo;
  unsigned char primero;
};

std::vector<Car> caracteres(std::string_view s) {
  std::vector<Car> cs;
  cs.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = 1;
    if (b >= 0xf0 && b < 0xf8) n = 4;
    else if (b >= 0xe0) n = b < 0xf0 ? 3 : 1;
    else if (b >= 0xc0) n = 2;
    // A broken sequence counts byte by byte.
    if (n > 1) {
      if (i + n > s.size()) n = 1;
      else
        for (size_t k = 1; k < n; ++k)
          if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) {
            n = 1;
            break;
          }
    }
    cs.push_back({i, n, b});
    i += n;
  }
  return cs;
}

}  // namespace

bool es_fuente(const std::vector<std::string>& extensiones, std::string_view ruta) {
  if (extensiones.empty()) return ruta.ends_with(".rs");
  for (const auto& e : extensiones)
    if (ruta.size() > e.size() && ruta.ends_with(e) && ruta[ruta.size() - e.size() - 1] == '.') return true;
  return false;
}

std::string sin_cadenas(std::string_view c) {
  const std::vector<Car> cs = caracteres(c);
  const size_t n = cs.size();
  auto es = [&](size_t i, char x) { return i < n && cs[i].largo == 1 && cs[i].primero == static_cast<unsigned char>(x); };
  auto es_ident_ascii = [&](size_t i) { return cs[i].largo == 1 && es_byte_ident(cs[i].primero); };
  std::string r;
  r.reserve(c.size());
  auto copiar = [&](size_t i) { r.append(c.substr(cs[i].inicio, cs[i].largo)); };
  auto blanquear = [&](size_t desde, size_t hasta) { r.append(hasta - desde, ' '); };

  size_t i = 0;
  while (i < n) {
    if (i == 0 || !es_ident_ascii(i - 1)) {
      size_t j = i;
      if (es(j, 'b')) ++j;
      if (es(j, 'r')) {
        ++j;
        size_t k = 0;
        while (es(j, '#')) ++k, ++j;
        if (es(j, '"')) {
          size_t fin = n;
          for (size_t q = j + 1; q < n; ++q) {
            if (!es(q, '"')) continue;
            size_t h = 0;
            while (h < k && es(q + 1 + h, '#')) ++h;
            if (h == k) {
              fin = q + 1 + k;
              break;
            }
          }
          blanquear(i, fin);
          i = fin;
          continue;
        }
      }
    }
    if (es(i, '"')) {
      if (i > 0 && es(i - 1, '\'') && es(i + 1, '\'')) {
        copiar(i);
        ++i;
        continue;
      }
      size_t j = i + 1;
      while (j < n) {
        if (es(j, '\\')) {
          j += 2;
        } else if (es(j, '"')) {
          ++j;
          break;
        } else {
          ++j;
        }
      }
      j = std::min(j, n);
      blanquear(i, j);
      i = j;
      continue;
    }
    copiar(i);
    ++i;
  }
  return r;
}

std::string_view raiz_crate(std::string_view ruta) {
  for (std::string_view marca : {"/src/", "/tests/", "/examples/", "/benches/"}) {
    // At the start of the path the marker names the root crate's own folder.
    if (ruta.starts_with(marca.substr(1))) return {};
    const size_t p = ruta.find(marca);
    if (p != std::string_view::npos) return ruta.substr(0, p);
  }
  const size_t barra = ruta.rfind('/');
  return barra == std::string_view::npos ? std::string_view{} : ruta.substr(0, barra);
}

bool alcanza(const TandaDatos& datos, std::string_view declarante, std::string_view llamador,
             std::string_view visibilidad) {
  if (!datos.crate_por_archivo.empty()) {
    const auto d = datos.crate_por_archivo.find(std::string(declarante));
    const auto p = datos.crate_por_archivo.find(std::string(llamador));
    if (d != datos.crate_por_archivo.end() && p != datos.crate_por_archivo.end()) {
      if (d->second == p->second) return true;
      if (es_restringida(visibilidad)) return false;
      if (datos.consumidores_por_crate.empty()) return true;
      const auto c = datos.consumidores_por_crate.find(d->second);
      if (c == datos.consumidores_por_crate.end()) return true;
      return c->second.contains(p->second);
    }
  }
  if (!visibilidad.starts_with("pub(") || visibilidad.size() <= 3) return true;
  return raiz_crate(llamador) == raiz_crate(declarante);
}

bool importa_el_modulo(const TandaDatos& datos, std::string_view declarante, std::string_view llamador) {
  const auto d = datos.importado_como.find(std::string(declarante));
  if (d == datos.importado_como.end()) return true;
  const auto p = datos.imports_por_archivo.find(std::string(llamador));
  if (p == datos.imports_por_archivo.end()) return true;
  if (d->second.empty()) return true;
  return std::any_of(p->second.begin(), p->second.end(), [&](const std::string& m) { return d->second.contains(m); });
}

bool liga_el_nombre(const TandaDatos& datos, std::string_view llamador, std::string_view nombre) {
  const auto it = datos.ligaduras_por_archivo.find(std::string(llamador));
  return it != datos.ligaduras_por_archivo.end() && it->second.contains(std::string(nombre));
}

bool lo_compila_el_workspace(const TandaDatos& datos, std::string_view ruta) {
  const auto it = datos.crate_por_archivo.find(std::string(ruta));
  // Member entries may be glob patterns ("crates/*"), so membership is
  // matched, not looked up.
  return it != datos.crate_por_archivo.end() &&
         es_miembro_del_workspace(datos.miembros_workspace, it->second);
}

std::vector<std::string> callers_que_el_compilador_no_ve(const TandaDatos& datos,
                                                         const std::vector<std::string>& lineas) {
  std::vector<std::string> r;
  for (const auto& l : lineas)
    if (!lo_compila_el_workspace(datos, ruta_de(l))) r.push_back(l);
  return r;
}

std::vector<std::string> callers_externos(const TandaDatos& datos, const FormaUnidad& forma, std::string_view clave) {
  std::vector<std::string> r;
  const std::string& n = nombre_de_consulta(forma);
  const auto entrada = datos.callers_por_nombre.find(n);
  if (entrada == datos.callers_por_nombre.end()) return r;
  const std::string_view declarante = ruta_de_clave(clave);
  const auto liga = datos.declaraciones.declaran_o_ligan.find(n);

  for (const std::string& linea : entrada->second) {
    const std::string_view p = ruta_de(linea);
    const std::string_view c = codigo_de(linea);
    if (!es_fuente(datos.extensiones_fuente, p)) continue;
    if (std::find(datos.evento.archivos.begin(), datos.evento.archivos.end(), p) != datos.evento.archivos.end()) continue;
    if (std::any_of(datos.renombres.begin(), datos.renombres.end(),
                    [&](const auto& par) { return par.second == p; }))
      continue;
    const std::string_view t = recortar_inicio(c);
    if (es_comentario(t)) continue;
    if (datos.declaraciones.archivos_vistos.contains(std::string(p))) {
      if (liga != datos.declaraciones.declaran_o_ligan.end() && liga->second.contains(linea)) continue;
    } else if (declara_o_liga_rust(t, n)) {
      continue;
    }
    const std::string s = sin_cadenas(c);
    if (!texto::aparece(s, n)) continue;
    if (forma.tipo == TipoUnidad::Fn && !usada_como_llamada_o_valor(s, n)) continue;
    if (!alcanza(datos, declarante, p, forma.visibilidad)) continue;
    if (!importa_el_modulo(datos, declarante, p)) continue;
    if (liga_el_nombre(datos, p, n)) continue;
    r.push_back(linea);
  }
  return r;
}

bool declara_item_de(const TandaDatos& datos, std::string_view nombre, std::string_view linea) {
  const std::string p(ruta_de(linea));
  if (datos.declaraciones.archivos_vistos.contains(p)) {
    const auto it = datos.declaraciones.declaran.find(std::string(nombre));
    return it != datos.declaraciones.declaran.end() && it->second.contains(std::string(linea));
  }
  std::string_view t = recortar_inicio(codigo_de(linea));
  if (t.starts_with("pub")) {
    if (t == "pub") return false;
    size_t tras = 3;
    if (t[3] == '(') {
      const size_t cierre = t.find(')', 3);
      if (cierre == std::string_view::npos || cierre + 1 >= t.size()) return false;
      tras = cierre + 1;
    }
    if (!es_blanco_o_tab(t[tras])) return false;
    t = recortar_inicio(t.substr(tras));
  }
  static constexpr std::array<std::string_view, 4> SALTADAS{"async", "unsafe", "extern", "default"};
  static constexpr std::array<std::string_view, 8> CLAVES{"fn",    "mod",   "enum",   "type",
                                                          "trait", "union", "struct", "static"};
  for (;;) {
    size_t fin = 0;
    while (fin < t.size() && !es_blanco_o_tab(t[fin])) ++fin;
    const std::string_view palabra = t.substr(0, fin);
    const std::string_view resto = recortar_inicio(t.substr(fin));
    if (std::find(SALTADAS.begin(), SALTADAS.end(), palabra) != SALTADAS.end()) {
      t = resto;
      continue;
    }
    if (palabra == "const") {
      t = resto;
      if (resto.starts_with("fn")) continue;
      break;
    }
    if (!palabra.empty() && std::find(CLAVES.begin(), CLAVES.end(), palabra) != CLAVES.end()) {
      t = resto;
      break;
    }
    return false;
  }
  return empieza_con_nombre(t, nombre);
}

uint64_t df_del_nombre(const TandaDatos& datos, std::string_view nombre) {
  const auto it = datos.callers_por_nombre.find(std::string(nombre));
  if (it == datos.callers_por_nombre.end()) return 0;
  std::set<std::string_view> rutas;
  for (const auto& l : it->second) {
    const std::string_view p = ruta_de(l);
    if (es_fuente(datos.extensiones_fuente, p) && declara_item_de(datos, nombre, l)) rutas.insert(p);
  }
  return rutas.size();
}

}  // namespace kerlo_f0::detectar::dt2
