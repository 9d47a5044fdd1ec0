// DT-2b: public units that keep their key but change their signature under
// external users; the module's entry runs DT-2a then DT-2b.
#include <algorithm>
#include <set>

#include "detectar/dt2_comun.hpp"
#include "detectar/texto.hpp"
#include "kerlo_f0/detectar/detectar.hpp"
#include "detectar/dt2_reglas.hpp"

namespace kerlo_f0::detectar::dt2 {

std::map<std::string, std::string> miembros(TipoUnidad tipo, std::string_view firma) {
  const bool es_enum = tipo == TipoUnidad::Enum;
  const char separador = es_enum ? ';' : ',';
  std::vector<std::string_view> piezas;
  long profundidad = 0;
  size_t inicio = 0;
  for (size_t i = 0; i < firma.size(); ++i) {
    const char ch = firma[i];
    if (ch == '(' || ch == '<' || ch == '[' || ch == '{') ++profundidad;
    else if (ch == ')' || ch == ']' || ch == '}') --profundidad;
    else if (ch == '>' && !(i > 0 && firma[i - 1] == '-')) --profundidad;
    else if (ch == separador && profundidad <= 0) {
      piezas.push_back(firma.substr(inicio, i - inicio));
      inicio = i + 1;
    }
  }
  piezas.push_back(firma.substr(inicio));

  std::map<std::string, std::string> r;
  for (std::string_view pieza : piezas) {
    pieza = texto::recortar(pieza);
    if (pieza.empty()) continue;
    std::string_view nombre, resto;
    if (es_enum) {
      const size_t p = pieza.find_first_of("({");
      nombre = pieza.substr(0, p);
      resto = p == std::string_view::npos ? std::string_view{} : pieza.substr(p);
    } else {
      const size_t p = pieza.find(':');
      nombre = pieza.substr(0, p);
      resto = p == std::string_view::npos ? std::string_view{} : pieza.substr(p + 1);
    }
    while (resto.starts_with(':')) resto.remove_prefix(1);
    r.insert_or_assign(std::string(texto::recortar(nombre)), std::string(texto::recortar(resto)));
  }
  return r;
}

std::vector<std::string> filtrar_por_forma(const TandaDatos& datos, const std::vector<std::string>& callers,
                                           const FormaUnidad& antes, const FormaUnidad& despues) {
  const auto m_antes = miembros(antes.tipo, antes.firma);
  const auto m_despues = miembros(despues.tipo, despues.firma);

  std::vector<std::string> quitados;
  for (const auto& [nombre, texto_miembro] : m_antes) {
    const auto it = m_despues.find(nombre);
    if (it == m_despues.end() || it->second != texto_miembro) quitados.push_back(nombre);
  }
  const bool agregados = std::any_of(m_despues.begin(), m_despues.end(),
                                     [&](const auto& par) { return !m_antes.contains(par.first); });
  const bool es_enum = antes.tipo == TipoUnidad::Enum;
  const bool prefijo = es_enum && !antes.miembros.empty() && antes.miembros.size() <= despues.miembros.size() &&
                       std::equal(antes.miembros.begin(), antes.miembros.end(), despues.miembros.begin());
  std::set<std::string> miembros_union;
  for (const auto& [nombre, _] : m_antes) miembros_union.insert(nombre);
  for (const auto& [nombre, _] : m_despues) miembros_union.insert(nombre);

  const std::string& n = antes.nombre;
  const std::string n_ruta = n + "::", n_punto = n + ".", n_llave = n + " {";

  auto regla_de_alambre = [&](std::string_view c) {
    if (!antes.alambre) return false;
    if (!marcada_para_alambre(datos, c)) return false;
    if (!quitados.empty()) return true;
    return alambre_posicional_en(datos.marcas_alambre_con_clave, c) && !prefijo;
  };
  auto se_queda = [&](std::string_view c) {
    if (std::any_of(quitados.begin(), quitados.end(), [&](const std::string& q) { return texto::aparece(c, q); }))
      return true;
    if (!agregados) return regla_de_alambre(c);
    if (es_enum) {
      if (texto::contiene(c, n_ruta) || texto::contiene(c, n_punto)) return true;
      if ((texto::contiene(c, "match") || texto::contiene(c, "switch")) && texto::aparece(c, n)) return true;
      if (texto::contiene(c, n_llave)) return true;
      return regla_de_alambre(c);
    }
    if (texto::contiene(c, n_llave) && !texto::contiene(c, "..") &&
        std::any_of(miembros_union.begin(), miembros_union.end(),
                    [&](const std::string& m) { return texto::aparece(c, m); }))
      return true;
    return regla_de_alambre(c);
  };

  std::vector<std::string> r;
  for (const auto& l : callers)
    if (se_queda(codigo_de(l))) r.push_back(l);
  return r;
}

std::vector<Hallazgo> hallazgos_dt2b(const TandaDatos& datos) {
  const auto [antes, despues] = mapas_de_formas(datos.formas_antes, datos.formas_despues);
  std::vector<Hallazgo> r;
  if (despues.empty()) return r;
  for (const auto& [k, b] : antes) {
    const auto it = despues.find(k);
    if (it == despues.end()) continue;
    const FormaUnidad& a = it->second;
    if (!es_publica(b)) continue;
    if (b.firma == a.firma) continue;
    if (!datos.claves_aditivas.empty() && !b.alambre && datos.claves_aditivas.contains(k)) continue;
    const auto callers = callers_externos(datos, b, k);
    std::vector<std::string> lista =
        (b.tipo == TipoUnidad::Struct || b.tipo == TipoUnidad::Enum) ? filtrar_por_forma(datos, callers, b, a)
                                                                     : callers;
    if (b.tipo == TipoUnidad::Enum && !b.alambre) lista = callers_que_el_compilador_no_ve(datos, lista);
    if (lista.empty()) continue;
    r.push_back(hallazgo_dt2(Detector::DT2b, k, b, datos, lista));
  }
  ordenar_por_unidad(r);
  return r;
}

std::vector<Hallazgo> detectar(const TandaDatos& datos) {
  std::vector<Hallazgo> r = hallazgos_dt2a(datos);
  std::vector<Hallazgo> b = hallazgos_dt2b(datos);
  r.insert(r.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
  return r;
}

}  // namespace kerlo_f0::detectar::dt2
