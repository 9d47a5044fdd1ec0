// DT-2a: public units removed by the batch that code outside it still uses,
// and the steps that every DT-2 finding shares.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include <fmt/format.h>

#include "detectar/texto.hpp"
#include "kerlo_f0/detectar/detectar.hpp"
#include "detectar/dt2_reglas.hpp"
#include "detectar/dt2_comun.hpp"

namespace kerlo_f0::detectar::dt2 {
namespace {

// The name split at its last "::": (leading part, last segment).
std::optional<std::pair<std::string_view, std::string_view>> partir_miembro(std::string_view nombre) {
  const size_t p = nombre.rfind("::");
  if (p == std::string_view::npos) return std::nullopt;
  return std::pair{nombre.substr(0, p), nombre.substr(p + 2)};
}

// The units the change added (after it, not before): the only candidates
// for the new place of a removed unit. Indexed by what the two tests below
// compare, so that a change that removes and adds many units looks each
// removed one up instead of scanning every added one.
struct Agregadas {
  using Lista = std::vector<std::pair<std::string_view, const FormaUnidad*>>;  // unit key, form
  // By file, kind and signature.
  std::map<std::tuple<std::string_view, TipoUnidad, std::string_view>, Lista> por_firma;
  // Members, by file, kind, last segment and arity.
  std::map<std::tuple<std::string_view, TipoUnidad, std::string_view, uint64_t>, Lista> por_miembro;
  // By name, kind and signature: how many in all, and in each file.
  struct Cuenta {
    size_t total = 0;
    std::unordered_map<std::string_view, size_t> por_archivo;
  };
  std::map<std::tuple<std::string_view, TipoUnidad, std::string_view>, Cuenta> por_nombre;
};

Agregadas agregadas(const std::unordered_map<std::string, FormaUnidad>& antes,
                    const std::unordered_map<std::string, FormaUnidad>& despues) {
  Agregadas r;
  for (const auto& [a, g] : despues) {
    if (antes.contains(a)) continue;
    const std::string_view archivo = ruta_de_clave(a);
    r.por_firma[{archivo, g.tipo, g.firma}].emplace_back(a, &g);
    if (const auto partes = partir_miembro(g.nombre))
      r.por_miembro[{archivo, g.tipo, partes->second, aridad(g.firma)}].emplace_back(a, &g);
    auto& cuenta = r.por_nombre[{g.nombre, g.tipo, g.firma}];
    ++cuenta.total;
    ++cuenta.por_archivo[archivo];
  }
  return r;
}

template <class Clave>
const Agregadas::Lista& en(const std::map<Clave, Agregadas::Lista>& m, const Clave& k) {
  static const Agregadas::Lista NINGUNA;
  const auto it = m.find(k);
  return it == m.end() ? NINGUNA : it->second;
}

// The same unit under a new name in the same file, or the same member moved
// to another owner in the same file. Only a unit the change added can be the
// new one: an old unit that merely shares the kind and signature (two empty
// `pub fn x()`) says nothing about the removed one.
bool renombrada_en_el_mismo_archivo(const std::string& r, const FormaUnidad& f, const Agregadas& nuevas) {
  const std::string_view archivo = ruta_de_clave(r);
  for (const auto& [a, g] : en(nuevas.por_firma, std::tuple{archivo, f.tipo, std::string_view(f.firma)}))
    if (a != r && g->nombre != f.nombre) return true;
  const auto partes_f = partir_miembro(f.nombre);
  if (!partes_f) return false;
  for (const auto& [a, g] : en(nuevas.por_miembro, std::tuple{archivo, f.tipo, partes_f->second, aridad(f.firma)}))
    if (a != r && g->nombre != f.nombre && partir_miembro(g->nombre)->first != partes_f->first) return true;
  return false;
}

// Exactly one new unit elsewhere with the same name, kind and signature.
bool movida_a_otro_archivo(const std::string& r, const FormaUnidad& f, const Agregadas& nuevas) {
  const auto it = nuevas.por_nombre.find({f.nombre, f.tipo, f.firma});
  if (it == nuevas.por_nombre.end()) return false;
  const auto aqui = it->second.por_archivo.find(ruta_de_clave(r));
  const size_t en_el_mismo = aqui == it->second.por_archivo.end() ? 0 : aqui->second;
  return it->second.total - en_el_mismo == 1;
}

bool abre(char c) { return c == '(' || c == '<' || c == '[' || c == '{'; }
bool cierra(char c) { return c == ')' || c == '>' || c == ']' || c == '}'; }

// The non-blank pieces of a text split at its commas at depth 0.
uint64_t piezas(std::string_view t) {
  uint64_t n = 0;
  long profundidad = 0;
  size_t inicio = 0;
  for (size_t i = 0; i <= t.size(); ++i) {
    if (i == t.size() || (t[i] == ',' && profundidad == 0)) {
      if (!texto::recortar(t.substr(inicio, i - inicio)).empty()) ++n;
      inicio = i + 1;
    } else if (abre(t[i])) {
      ++profundidad;
    } else if (cierra(t[i])) {
      --profundidad;
    }
  }
  return n;
}

// The inside of a Dart parameter group ("[int b, int c]", "{b:int,c:int}")
// that is the last parameter of a list, closing where the list ends.
std::optional<std::string_view> grupo_final(std::string_view lista) {
  long profundidad = 0;
  size_t inicio = 0;
  for (size_t i = 0; i < lista.size(); ++i) {
    if (abre(lista[i])) ++profundidad;
    else if (cierra(lista[i])) --profundidad;
    else if (lista[i] == ',' && profundidad == 0) inicio = i + 1;
  }
  const std::string_view ultimo = texto::recortar(lista.substr(inicio));
  if (ultimo.size() < 2) return std::nullopt;
  const char a = ultimo.front(), z = ultimo.back();
  if (!((a == '[' && z == ']') || (a == '{' && z == '}'))) return std::nullopt;
  profundidad = 0;
  for (size_t i = 0; i + 1 < ultimo.size(); ++i) {
    if (abre(ultimo[i])) ++profundidad;
    else if (cierra(ultimo[i])) --profundidad;
    if (profundidad == 0) return std::nullopt;  // closed before the end: "[a] x]"
  }
  return ultimo.substr(1, ultimo.size() - 2);
}

}  // namespace

uint64_t aridad(std::string_view firma) {
  const size_t flecha = firma.find("->");
  std::string_view t = texto::recortar(flecha == std::string_view::npos ? firma : firma.substr(0, flecha));
  if (t.starts_with('(')) t.remove_prefix(1);
  if (t.ends_with(')') && !t.empty()) t.remove_suffix(1);
  t = texto::recortar(t);
  if (t.empty()) return 0;
  uint64_t n = 1;
  long profundidad = 0;
  for (char ch : t) {
    switch (ch) {
      case '(': case '<': case '[': case '{': ++profundidad; break;
      case ')': case '>': case ']': case '}': --profundidad; break;
      case ',':
        if (profundidad == 0) ++n;
        break;
      default: break;
    }
  }
  // A Dart group of optional or named parameters ends the list and holds
  // one parameter per piece. Rust and Python lists never end in one that
  // holds commas, so their count stays.
  if (const auto grupo = grupo_final(t)) {
    if (const uint64_t k = piezas(*grupo); k > 1) n += k - 1;
  }
  return n;
}

std::string evidencia_de(const std::vector<std::string>& callers) {
  std::string r;
  bool primera = true;
  for (const auto& l : callers) {
    if (std::count(l.begin(), l.end(), ':') < 3) continue;
    if (!primera) r.push_back('\n');
    r.append(codigo_de(l));
    primera = false;
  }
  return r;
}

std::vector<std::string> implicados_de(const std::vector<std::string>& callers) {
  std::set<std::string> rutas;
  for (const auto& l : callers) rutas.emplace(ruta_de(l));
  return {rutas.begin(), rutas.end()};
}

namespace {
void anotar(Hallazgo& h, std::string_view nota) {
  if (!h.evidencia.empty()) h.evidencia.push_back('\n');
  h.evidencia.append(nota);
}
}  // namespace

Hallazgo atenuado_si_dueño(Hallazgo h, std::string_view clave, const TandaDatos& datos) {
  const auto it = datos.ultimo_autor_por_archivo.find(std::string(ruta_de_clave(clave)));
  if (it != datos.ultimo_autor_por_archivo.end() && it->second == datos.evento.autor)
    anotar(h, "(atenuado: el autor re-toca su símbolo)");
  return h;
}

Hallazgo con_especificidad(Hallazgo h, const TandaDatos& datos, std::string_view nombre_de_consulta) {
  const uint64_t n = df_del_nombre(datos, nombre_de_consulta);
  h.df = n;
  anotar(h, fmt::format("(el nombre «{}» se declara en {} archivo{} del árbol)", nombre_de_consulta, n,
                        n == 1 ? "" : "s"));
  return h;
}

bool marca_de_alambre(std::string_view c) {
  static constexpr std::array<std::string_view, 10> MARCAS{
      "postcard::",     "bincode::",    "serde_json::", "serde::",      "::from_bytes",
      "::to_allocvec", "::to_stdvec", "::serialize",  "::deserialize", "::from_slice"};
  return std::any_of(MARCAS.begin(), MARCAS.end(), [&](std::string_view m) { return texto::contiene(c, m); });
}

bool alambre_posicional_en(const std::vector<std::string>& marcas_con_clave, std::string_view c) {
  if (!marcas_con_clave.empty())
    return std::none_of(marcas_con_clave.begin(), marcas_con_clave.end(),
                        [&](const std::string& m) { return texto::contiene(c, m); });
  static constexpr std::array<std::string_view, 4> CON_CLAVE{"serde_json::", "toml::", "serde_yaml::", "ron::"};
  return std::none_of(CON_CLAVE.begin(), CON_CLAVE.end(), [&](std::string_view m) { return texto::contiene(c, m); });
}

bool alambre_posicional(std::string_view c) { return alambre_posicional_en({}, c); }

bool marcada_para_alambre(const TandaDatos& datos, std::string_view c) {
  if (datos.marcas_alambre.empty()) return marca_de_alambre(c);
  return std::any_of(datos.marcas_alambre.begin(), datos.marcas_alambre.end(),
                     [&](const std::string& m) { return texto::contiene(c, m); });
}

Hallazgo con_alambre(Hallazgo h, const TandaDatos& datos, bool alambre, const std::vector<std::string>& callers) {
  h.alambre = alambre && std::any_of(callers.begin(), callers.end(), [&](const std::string& l) {
                const std::string_view c = codigo_de(l);
                return marcada_para_alambre(datos, c) && alambre_posicional_en(datos.marcas_alambre_con_clave, c);
              });
  return h;
}

Hallazgo hallazgo_dt2(Detector detector, const std::string& clave_unidad, const FormaUnidad& forma,
                      const TandaDatos& datos, const std::vector<std::string>& callers) {
  Hallazgo h = hallazgo(detector, Tono::Info, clave_unidad, datos.evento.sha, evidencia_de(callers), implicados_de(callers));
  h = atenuado_si_dueño(std::move(h), clave_unidad, datos);
  h = con_especificidad(std::move(h), datos, forma.nombre_de_consulta ? *forma.nombre_de_consulta : forma.nombre);
  h = con_alambre(std::move(h), datos, forma.alambre, callers);
  return h;
}

void ordenar_por_unidad(std::vector<Hallazgo>& hs) {
  std::stable_sort(hs.begin(), hs.end(), [](const Hallazgo& a, const Hallazgo& b) { return a.unidad < b.unidad; });
}

std::vector<Hallazgo> hallazgos_dt2a(const TandaDatos& datos) {
  const auto [antes, despues] = mapas_de_formas(datos.formas_antes, datos.formas_despues);
  const Agregadas nuevas = agregadas(antes, despues);
  std::vector<Hallazgo> r;
  for (const auto& [k, f] : antes) {
    if (despues.contains(k)) continue;
    if (!es_publica(f)) continue;
    if (datos.agujeros.contains(std::string(ruta_de_clave(k)))) continue;
    const std::string& consulta = f.nombre_de_consulta ? *f.nombre_de_consulta : f.nombre;
    if (df_del_nombre(datos, consulta) > 49) continue;
    if (!despues.empty()) {
      if (renombrada_en_el_mismo_archivo(k, f, nuevas)) continue;
      if (movida_a_otro_archivo(k, f, nuevas)) continue;
    }
    const auto callers = callers_externos(datos, f, k);
    if (callers.empty()) continue;
    r.push_back(hallazgo_dt2(Detector::DT2a, k, f, datos, callers));
  }
  ordenar_por_unidad(r);
  return r;
}

}  // namespace kerlo_f0::detectar::dt2
