#include "kerlo_f0/extraer/tanda.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <kerlo_lengua/aviso.hpp>
#include <kerlo_lengua/deteccion.hpp>

#include "kerlo_f0/campana/supresiones.hpp"
#include "kerlo_f0/detectar/detectar.hpp"
#include "kerlo_f0/detectar/dt1.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"
#include "kerlo_f0/extraer/universo.hpp"
#include "extraer/reexportes.hpp"
#include "extraer/tanda_interno.hpp"
#include "extraer/textos_de_callers.hpp"
#include "detectar/importados.hpp"
#include "aparte.hpp"
#include "texto_unicode.hpp"

namespace kerlo_f0::extraer {

namespace fs = std::filesystem;
using kerlo_lengua::aviso;
using kerlo_lengua::Lengua;
using kerlo_lengua::Simbolo;
using kerlo_lengua::TipoSimbolo;
using kerlo_lengua::VisibilidadSimbolo;
using kerlo_lengua::deteccion::Deteccion;

namespace {

const Lengua* lengua_de(const std::vector<Deteccion>& detecciones, std::string_view ruta) {
  if (detecciones.empty()) return nullptr;
  return kerlo_lengua::deteccion::para_archivo(detecciones, fs::path(std::string(ruta)));
}

// Whether a front-end's parse ran over its budget (and so gave nothing).
template <class T>
bool se_paso_del_presupuesto(const std::expected<T, kerlo_lengua::SinArbol>& leido) {
  return !leido && leido.error() == kerlo_lengua::SinArbol::Presupuesto;
}

// Broken spots that are not missing-token spots.
uint64_t rotos_reales(const std::vector<kerlo_lengua::Roto>& rotos) {
  return static_cast<uint64_t>(std::count_if(rotos.begin(), rotos.end(), [](const auto& r) { return !r.falta; }));
}

bool es_caller_rust(std::string_view ruta) { return ruta.size() > 2 && ruta.ends_with(".rs"); }

const std::string& nombre_de_consulta(const FormaUnidad& f) {
  return f.nombre_de_consulta ? *f.nombre_de_consulta : f.nombre;
}

// Public units before that the change removes or whose signature it changes.
std::vector<std::pair<std::string, const FormaUnidad*>> quitadas_o_cambiadas(
    const std::unordered_map<std::string, FormaUnidad>& antes,
    const std::unordered_map<std::string, FormaUnidad>& despues) {
  std::vector<std::pair<std::string, const FormaUnidad*>> out;
  for (const auto& [k, forma] : antes) {
    if (!detectar::es_publica(forma)) continue;
    auto it = despues.find(k);
    if (it != despues.end() && it->second.firma == forma.firma) continue;
    out.emplace_back(k, &forma);
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// The first `tope` files of the set (ascending), with the cap's notice.
std::vector<std::string> recortar_a(const std::set<std::string>& archivos, size_t tope,
                                    std::string_view plantilla_aviso) {
  if (archivos.size() > tope) aviso(fmt::format(fmt::runtime(plantilla_aviso), archivos.size(), tope));
  std::vector<std::string> out;
  out.reserve(std::min(archivos.size(), tope));
  for (const auto& a : archivos) {
    if (out.size() == tope) break;
    out.push_back(a);
  }
  return out;
}

}  // namespace

std::vector<std::string> nombres_a_consultar(const std::vector<FormasPorArchivo>& antes,
                                             const std::vector<FormasPorArchivo>& despues) {
  std::vector<std::string> nombres = detectar::unidades_a_consultar(antes, despues);
  std::erase_if(nombres, [](const std::string& n) { return n.empty(); });
  return nombres;
}

std::set<std::string> lineas_unicas(std::string_view texto) {
  std::map<std::string_view, uint32_t> cuenta;
  size_t ini = 0;
  while (ini < texto.size()) {
    size_t fin = texto.find('\n', ini);
    const size_t siguiente = fin == std::string_view::npos ? texto.size() : fin + 1;
    if (fin == std::string_view::npos) fin = texto.size();
    std::string_view l = texto.substr(ini, fin - ini);
    if (fin < texto.size() && l.ends_with('\r')) l.remove_suffix(1);
    l = kerlo_lengua::recortar(l);
    if (!l.empty()) ++cuenta[l];
    ini = siguiente;
  }
  std::set<std::string> out;
  for (const auto& [l, n] : cuenta)
    if (n == 1) out.emplace_hint(out.end(), l);
  return out;
}

std::optional<FormaUnidad> forma_de_simbolo(Simbolo simbolo) {
  FormaUnidad f;
  switch (simbolo.tipo) {
    case TipoSimbolo::Estructura: f.tipo = TipoUnidad::Struct; break;
    case TipoSimbolo::Enumeracion: f.tipo = TipoUnidad::Enum; break;
    case TipoSimbolo::Rasgo: f.tipo = TipoUnidad::Trait; break;
    case TipoSimbolo::AliasDeTipo: f.tipo = TipoUnidad::Type; break;
    case TipoSimbolo::Variable: return std::nullopt;
    case TipoSimbolo::Funcion:
    case TipoSimbolo::Metodo: f.tipo = TipoUnidad::Fn; break;
  }
  std::string base = simbolo.nombre_de_consulta ? *simbolo.nombre_de_consulta : simbolo.nombre;
  f.nombre = simbolo.clave();
  if (base != f.nombre) f.nombre_de_consulta = std::move(base);
  f.visibilidad = simbolo.visibilidad == VisibilidadSimbolo::Privada ? "" : "pub";
  f.firma = std::move(simbolo.firma);
  f.miembros = std::move(simbolo.miembros);
  f.alambre = simbolo.alambre;
  return f;
}

FormasAjenas formas_ajenas(const Lengua& lengua, std::string_view texto, bool usar_analizador,
                           EstadoAnalizador& estado) {
  return formas_ajenas(lengua.simbolos(texto).value_or(std::vector<Simbolo>{}), texto, usar_analizador, estado);
}

FormasAjenas formas_ajenas(std::vector<Simbolo> de_la_gramatica, std::string_view texto, bool usar_analizador,
                           EstadoAnalizador& estado) {
  FormasAjenas r;
  std::vector<Simbolo> simbolos = std::move(de_la_gramatica);
  r.gramatica = simbolos.size();
  if (usar_analizador && estado.acceso) {
    auto del_servidor = (*estado.acceso)->simbolos(texto);
    if (del_servidor && !del_servidor->empty()) simbolos = std::move(*del_servidor);
  }
  r.usados = simbolos.size();
  r.formas.reserve(simbolos.size());
  for (auto& s : simbolos)
    if (auto f = forma_de_simbolo(std::move(s))) r.formas.push_back(std::move(*f));
  return r;
}

namespace {

// What the stages of one extraction share besides the result they fill.
struct Contexto {
  const git::GitCliente& git;
  git::LectorObjetos& lector;  // every object read of the extraction
  std::string_view commit;
  fs::path raiz;
  git::Metadatos meta;
  std::vector<Deteccion> detecciones{};
  std::vector<std::string> extensiones{};  // "rs" and those of every detected language
  git::ArchivosFuente fuentes{};
  std::vector<BlobAntesDespues> pares{};
  std::string lectura{};                             // the reading revision of callers
  std::unordered_set<std::string> rutas_del_cambio{};  // changed paths and the old paths of renames
  std::unordered_set<std::string> en_archivos{};       // changed paths only
  // Which texts the Rust reader could read, to tell a file that stopped parsing.
  std::unordered_set<std::string> rust_leido_antes{}, rust_leido_despues{};
  std::set<std::string> leidos_por_analizador{};
  // Broken-spot counts (before, after) of each front-end file, kept for the holes.
  std::unordered_map<std::string, std::pair<uint64_t, uint64_t>> rotos_por_ruta{};
  detectar::MapasDeFormas mapas{};
  // Public units before that the change removes or reshapes (into `mapas`).
  std::vector<std::pair<std::string, const FormaUnidad*>> afectadas{};
  // Their query names, ascending and without the empty one: what git is asked.
  std::vector<std::string> nombres{};
  // The patch, asked after the pairs and read aside while the forms are;
  // its error is told after theirs.
  Aparte<std::expected<git::MapaDiff, std::string>> diff{};
  // Files with a text over the reader's limit, left out of the patch.
  std::unordered_set<std::string> grandes{};
  // Front-end files with a side whose parse ran over its budget, and those
  // whose side after did: that side is judged as one never read.
  std::set<std::string> sobre_presupuesto{};
  std::unordered_set<std::string> despues_sobre_presupuesto{};
  // The sides over the reading limit: judged by their size and never read
  // (absent in `pares`).
  std::unordered_set<std::string> sin_leer_antes{}, sin_leer_despues{};
  // The Dart barrels the re-exports ask for, searched beside the callers.
  Aparte<std::set<std::string>> barriles{};

  bool fuera_del_cambio(std::string_view ruta) const { return !rutas_del_cambio.contains(std::string(ruta)); }
  const std::vector<std::string>& archivos() const { return fuentes.archivos; }
};

// The caller lines of a form's query name, or none.
const std::vector<std::string>* lineas_de(const TandaExt& t, const FormaUnidad& f) {
  auto it = t.datos.callers_por_nombre.find(nombre_de_consulta(f));
  return it == t.datos.callers_por_nombre.end() ? nullptr : &it->second;
}

// The paths git is not to diff: those with a text over its reader's limit,
// with the old path of such a file renamed (alone, it would read as
// deleted) unless a changed file holds it again.
std::unordered_set<std::string> fuera_del_parche(const Contexto& c) {
  std::unordered_set<std::string> fuera = c.grandes;
  for (const auto& ruta : c.grandes)
    if (auto vieja = c.fuentes.renombres.find(ruta); vieja != c.fuentes.renombres.end())
      if (std::find(c.archivos().begin(), c.archivos().end(), vieja->second) == c.archivos().end())
        fuera.insert(vieja->second);
  return fuera;
}

// Metadata, languages, extensions, changed files, blob pairs, the patch.
// The metadata is asked while the changed files are; errors are told in
// this order, the patch's later. The patch comes after the pairs, whose
// sizes say which files it leaves out.
std::expected<Contexto, std::string> abrir(const git::GitCliente& git, git::LectorObjetos& lector,
                                          std::string_view commit, const AlTenerArchivos& al_tener_archivos) {
  auto meta_aparte = aparte([&] { return git.metadatos(commit); });
  std::vector<Deteccion> detecciones = kerlo_lengua::deteccion::detectar(fs::path(git.raiz_repo));
  std::vector<std::string> extensiones = {"rs"};
  for (const auto& d : detecciones)
    for (auto e : d.lengua->extensiones()) extensiones.emplace_back(e);
  auto fuentes = git.archivos_fuente(commit, extensiones);
  auto meta = meta_aparte.get();
  if (!meta) return std::unexpected(meta.error());
  Contexto c{.git = git, .lector = lector, .commit = commit, .raiz = fs::path(git.raiz_repo), .meta = std::move(*meta)};
  c.detecciones = std::move(detecciones);
  c.extensiones = std::move(extensiones);
  if (!fuentes) return std::unexpected(fuentes.error());
  c.fuentes = std::move(*fuentes);
  if (al_tener_archivos) al_tener_archivos(c.fuentes.archivos);
  // A side over the reading limit is judged by its size alone: never held,
  // counted in `omitidos`, kept out of the patch. Every changed file goes
  // through the Rust reader whatever its extension, and one of a detected
  // language through its front-end too; both stop at the same limit, so a
  // front-end never parses a text the Rust reader would skip.
  const std::vector<uint64_t> topes(c.fuentes.archivos.size(), sintaxis::LIMITE_BYTES);
  auto leidas = git.blobs_pareja(commit, c.fuentes.archivos, c.fuentes.renombres, lector, topes);
  if (!leidas) return std::unexpected(leidas.error());
  c.pares = std::move(leidas->pares);
  c.sin_leer_antes = std::move(leidas->grandes_antes);
  c.sin_leer_despues = std::move(leidas->grandes_despues);
  c.grandes.insert(c.sin_leer_antes.begin(), c.sin_leer_antes.end());
  c.grandes.insert(c.sin_leer_despues.begin(), c.sin_leer_despues.end());
  c.diff = aparte([&git, commit = std::string(commit), extensiones = c.extensiones, fuera = fuera_del_parche(c)] {
    return git.diff_lineas(commit, extensiones, fuera);
  });
  c.lectura = c.meta.padre.empty() ? std::string(ARBOL_VACIO) : c.meta.padre;
  c.rutas_del_cambio.insert(c.archivos().begin(), c.archivos().end());
  for (const auto& [nueva, vieja] : c.fuentes.renombres) c.rutas_del_cambio.insert(vieja);
  c.en_archivos.insert(c.archivos().begin(), c.archivos().end());
  return c;
}

// Rust forms of every pair, whatever its extension. The uses come from the
// same walk, kept with the texts after for the cone.
void leer_formas_rust(Contexto& c, TandaExt& t) {
  auto rust = sintaxis::extraer_formas_y_usos(c.pares);
  t.leidos_rust = sintaxis::textos_leidos(c.pares, rust);
  t.datos.formas_antes = std::move(rust.formas.antes);
  t.datos.formas_despues = std::move(rust.formas.despues);
  t.cobertura = rust.formas.cobertura;
  // The texts left unread for their size count as the reader's own skips.
  t.cobertura.omitidos += c.sin_leer_antes.size() + c.sin_leer_despues.size();
  for (const auto& f : t.datos.formas_antes) c.rust_leido_antes.insert(f.archivo);
  for (const auto& f : t.datos.formas_despues) c.rust_leido_despues.insert(f.archivo);
}

// Non-Rust forms of the pairs, before and after.
struct FormasDeFrontEnds {
  std::vector<FormasPorArchivo> antes, despues;
};

// What the grammar read of one side of a non-Rust pair.
struct LadoLeido {
  uint64_t rotos = 0;
  std::vector<Simbolo> simbolos;
  bool sobre_presupuesto = false;  // its parse ran over its budget: nothing of it is read
};

LadoLeido leer_lado(const Lengua& lengua, const std::optional<std::string>& texto) {
  LadoLeido lado;
  if (!texto) return lado;
  auto simbolos = lengua.simbolos(*texto);
  // The broken spots take the same parse again: one over its budget is not tried twice.
  if (se_paso_del_presupuesto(simbolos)) {
    lado.sobre_presupuesto = true;
    return lado;
  }
  const auto rotos = lengua.roto_en(*texto);
  if (se_paso_del_presupuesto(rotos)) {
    lado.sobre_presupuesto = true;
    return lado;
  }
  if (rotos) lado.rotos = rotos_reales(*rotos);
  lado.simbolos = std::move(simbolos).value_or(std::vector<Simbolo>{});
  return lado;
}

// The grammar's reading of every pair's two sides, several at once.
std::vector<std::pair<LadoLeido, LadoLeido>> leer_lados(const Contexto& c) {
  std::vector<std::pair<LadoLeido, LadoLeido>> lados(c.pares.size());
  en_paralelo(2 * c.pares.size(), hilos_de_lectura(), [&](size_t k) {
    const auto& par = c.pares[k / 2];
    const Lengua* lengua = lengua_de(c.detecciones, par.ruta);
    if (!lengua) return;
    const auto& texto = k % 2 == 0 ? par.antes : par.despues;
    (k % 2 == 0 ? lados[k / 2].first : lados[k / 2].second) = leer_lado(*lengua, texto);
  });
  return lados;
}

// GCC 12 takes the lock inside the analysis server's optional access as
// maybe uninitialised once the loops here are inlined (a false positive:
// the optional is empty until it is given a whole access).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Non-Rust forms through the front-ends, with the analysis server for Dart
// files the grammar cannot read whole. The grammar reads every text first,
// several at once; the server is asked after, file by file, as before.
FormasDeFrontEnds leer_formas_ajenas(Contexto& c) {
  FormasDeFrontEnds out;
  if (c.detecciones.empty()) return out;
  std::vector<std::pair<LadoLeido, LadoLeido>> lados = leer_lados(c);
  EstadoAnalizador estado;
  for (size_t i = 0; i < c.pares.size(); ++i) {
    const auto& par = c.pares[i];
    const Lengua* lengua = lengua_de(c.detecciones, par.ruta);
    if (!lengua) continue;
    auto& [antes, despues] = lados[i];
    c.rotos_por_ruta.insert_or_assign(par.ruta, std::pair{antes.rotos, despues.rotos});
    // A side over its budget is left out as a side over the size limit is;
    // the server reads none of such a file.
    if (antes.sobre_presupuesto || despues.sobre_presupuesto) c.sobre_presupuesto.insert(par.ruta);
    if (despues.sobre_presupuesto) c.despues_sobre_presupuesto.insert(par.ruta);
    const bool con_rotos = antes.rotos != 0 || despues.rotos != 0;
    bool usar = false;
    if (con_rotos && !c.sobre_presupuesto.contains(par.ruta) && lengua->nombre() == "Dart") {
      if (!estado.pedido) {
        estado.pedido = true;
        estado.acceso = analizador::compartido();
        if (!estado.acceso)
          aviso("hay archivos que la gramática no lee y no está el SDK de Dart — sin respaldo (NGA-4)");
      }
      usar = estado.acceso.has_value();
    }
    uint64_t usados = 0, gramatica = 0;
    if (par.antes && !antes.sobre_presupuesto) {
      auto r = formas_ajenas(std::move(antes.simbolos), *par.antes, usar, estado);
      usados = r.usados;
      gramatica = r.gramatica;
      out.antes.push_back({par.ruta, std::move(r.formas)});
    }
    if (par.despues && !despues.sobre_presupuesto) {
      auto r = formas_ajenas(std::move(despues.simbolos), *par.despues, usar, estado);
      usados = r.usados;
      gramatica = r.gramatica;
      out.despues.push_back({par.ruta, std::move(r.formas)});
    }
    if (con_rotos && usar) {
      aviso(fmt::format("{} lo leyó el analizador ({} símbolos; la gramática veía {})", par.ruta, usados, gramatica));
      c.leidos_por_analizador.insert(par.ruta);
    }
  }
  estado.acceso.reset();
  return out;
}
#pragma GCC diagnostic pop

// Starts the search for the Dart barrels when the imports will follow
// re-exports through them: it waits on git as long as the callers' search,
// beside which it runs.
void adelantar_barriles(Contexto& c) {
  if (!pide_barriles_dart(c.detecciones, c.archivos())) return;
  if (c.nombres.empty()) return;  // no callers to import
  c.barriles = aparte([&git = c.git, lectura = c.lectura] { return barriles_dart(git, lectura); });
}

// Callers of the removed or reshaped public units, at the reading revision.
std::expected<void, std::string> buscar_callers(const Contexto& c, TandaExt& t) {
  if (c.nombres.empty()) return {};
  auto callers = c.git.callers(c.lectura, c.nombres, c.extensiones);
  if (!callers) return std::unexpected(std::move(callers).error());
  t.datos.callers_por_nombre = std::move(*callers);
  return {};
}

// The diff, the unique lines after the change and the test names.
std::expected<void, std::string> leer_diff(Contexto& c, TandaExt& t) {
  auto diff = c.diff.get();
  if (!diff) return std::unexpected(diff.error());
  t.datos.diff_por_archivo = std::move(*diff);
  // A file moved to a path that is not read has no patch of its own: its
  // lines are all removed, as in a deletion.
  for (const auto& par : c.pares) {
    if (!par.antes || !c.fuentes.borrados.contains(par.ruta) || t.datos.diff_por_archivo.contains(par.ruta) ||
        c.grandes.contains(par.ruta))
      continue;
    auto& d = t.datos.diff_por_archivo[par.ruta];
    // Read as the patch of a deletion is: "-" plus "--..." looks like a header.
    for (auto l : texto_unicode::lineas(*par.antes))
      if (!texto_unicode::es_blanco(l) && !l.starts_with("--")) d.quitadas.emplace_back(l);
  }
  for (const auto& par : c.pares) {
    auto it = t.datos.diff_por_archivo.find(par.ruta);
    if (it == t.datos.diff_por_archivo.end()) continue;
    it->second.unicas_despues = par.despues ? lineas_unicas(*par.despues) : std::set<std::string>{};
  }
  for (auto& [ruta, d] : t.datos.diff_por_archivo) {
    if (const Lengua* lengua = lengua_de(c.detecciones, ruta)) {
      d.tests_quitados = lengua->tests_en(d.quitadas);
      d.tests_agregados = lengua->tests_en(d.agregadas);
    } else {
      d.tests_quitados = detectar::dt1::nombres_test(d.quitadas);
      d.tests_agregados = detectar::dt1::nombres_test(d.agregadas);
    }
  }
  return {};
}

// The public units the change removes or reshapes, and their query names
// (those of nombres_a_consultar, from the same maps of forms).
void hallar_afectadas(Contexto& c, const TandaExt& t) {
  c.mapas = detectar::mapas_de_formas(t.datos.formas_antes, t.datos.formas_despues);
  c.afectadas = quitadas_o_cambiadas(c.mapas.antes, c.mapas.despues);
  std::set<std::string> nombres;
  for (const auto& [k, f] : c.afectadas)
    if (!nombre_de_consulta(*f).empty()) nombres.insert(nombre_de_consulta(*f));
  c.nombres.assign(nombres.begin(), nombres.end());
}

// The path at the parent of each changed file (a renamed file had its old one).
std::vector<std::string> en_el_padre(const Contexto& c, const std::vector<std::string>& archivos) {
  std::vector<std::string> en_padre;
  en_padre.reserve(archivos.size());
  for (const auto& archivo : archivos) {
    const auto vieja = c.fuentes.renombres.find(archivo);
    en_padre.push_back(vieja != c.fuentes.renombres.end() ? vieja->second : archivo);
  }
  return en_padre;
}

// Last authors asked of git while the callers are searched: those of every
// file holding a removed or reshaped public unit, of which the owners are a
// part. Not started when there are more such files than this, so that a
// change whose units nobody calls runs few lookups for nothing.
inline constexpr std::size_t TOPE_AUTORES_ADELANTADOS = 2 * git::AUTORES_A_LA_VEZ;

struct AutoresAdelantados {
  std::vector<std::string> archivos;  // ascending
  Aparte<std::vector<std::optional<std::string>>> autores;
};

AutoresAdelantados adelantar_autores(const Contexto& c) {
  AutoresAdelantados a;
  if (c.nombres.empty()) return a;  // no callers to own
  std::set<std::string> archivos;
  for (const auto& [k, f] : c.afectadas) archivos.emplace(ruta_de_clave(k));
  if (archivos.empty() || archivos.size() > TOPE_AUTORES_ADELANTADOS) return a;
  a.archivos.assign(archivos.begin(), archivos.end());
  a.autores = aparte([&git = c.git, padre = c.meta.padre, en_padre = en_el_padre(c, a.archivos)] {
    return git.ultimos_autores_de(padre, en_padre);
  });
  return a;
}

// Owners: last author of each file whose removed or changed public unit
// still has a caller outside the change.
void buscar_duenos(const Contexto& c, TandaExt& t, AutoresAdelantados& adelantados) {
  if (t.datos.callers_por_nombre.empty()) return;
  std::set<std::string> con_callers_fuera;
  for (const auto& [k, f] : c.afectadas) {
    const auto* lineas = lineas_de(t, *f);
    if (!lineas) continue;
    for (const auto& l : *lineas) {
      if (c.fuera_del_cambio(detectar::ruta_de(l))) {
        con_callers_fuera.emplace(ruta_de_clave(k));
        break;
      }
    }
  }
  const std::vector<std::string> archivos(con_callers_fuera.begin(), con_callers_fuera.end());
  std::vector<std::optional<std::string>> autores;
  if (adelantados.autores.valid()) {
    // The owners' files are among those asked ahead, which are ascending.
    const auto todos = adelantados.autores.get();
    for (const auto& archivo : archivos) {
      const auto p = std::lower_bound(adelantados.archivos.begin(), adelantados.archivos.end(), archivo);
      autores.push_back(todos[static_cast<std::size_t>(p - adelantados.archivos.begin())]);
    }
  } else {
    autores = c.git.ultimos_autores_de(c.meta.padre, en_el_padre(c, archivos));
  }
  for (size_t i = 0; i < archivos.size(); ++i)
    if (autores[i]) t.datos.ultimo_autor_por_archivo.emplace(archivos[i], std::move(*autores[i]));
}

// Crate scope of the changed files and of the Rust caller files.
void fijar_crates(const Contexto& c, TandaExt& t) {
  if (t.datos.callers_por_nombre.empty()) return;
  std::set<std::string> candidatos(c.archivos().begin(), c.archivos().end());
  for (const auto& [n, lineas] : t.datos.callers_por_nombre)
    for (const auto& l : lineas) {
      const auto ruta = detectar::ruta_de(l);
      if (es_caller_rust(ruta)) candidatos.emplace(ruta);
    }
  for (const auto& a : candidatos)
    if (auto dir = universo::dir_del_crate(c.raiz, a)) t.datos.crate_por_archivo.emplace(a, std::move(*dir));
  std::set<std::string> cambiados;
  for (const auto& a : c.archivos()) {
    auto it = t.datos.crate_por_archivo.find(a);
    if (it != t.datos.crate_por_archivo.end()) cambiados.insert(it->second);
  }
  if (!cambiados.empty()) {
    const std::vector<std::string> lista(cambiados.begin(), cambiados.end());
    for (auto& [crate, consumidores] : universo::consumidores_por_semilla(c.raiz, lista))
      t.datos.consumidores_por_crate.emplace(crate, std::move(consumidores));
  }
  // How each of these crates names the crates it reaches, for the first
  // segment of its use paths; one with no manifest read names none.
  universo::NombresDeCrates nombres = universo::nombres_de_crates(c.raiz);
  for (const auto& [archivo, crate] : t.datos.crate_por_archivo) {
    if (t.datos.nombres_de_crates.contains(crate)) continue;
    auto suyos = nombres.find(crate);
    t.datos.nombres_de_crates.emplace(crate, suyos == nombres.end() ? std::map<std::string, std::set<std::string>>{}
                                                                    : std::move(suyos->second));
  }
  t.datos.miembros_workspace = universo::miembros_del_workspace(c.raiz);
}

// Calls `f(caller, its crate, the declaring crate)` for every Rust caller
// line, outside the change and in a known crate, of a removed or changed
// public function declared in a known crate.
template <class F>
void por_caller_rust_de_funciones(const Contexto& c, const TandaExt& t, F&& f) {
  for (const auto& [k, forma] : c.afectadas) {
    if (forma->tipo != TipoUnidad::Fn) continue;
    auto crate = t.datos.crate_por_archivo.find(std::string(ruta_de_clave(k)));
    if (crate == t.datos.crate_por_archivo.end()) continue;
    const auto* lineas = lineas_de(t, *forma);
    if (!lineas) continue;
    for (const auto& l : *lineas) {
      const auto ruta = detectar::ruta_de(l);
      if (!es_caller_rust(ruta) || !c.fuera_del_cambio(ruta)) continue;
      auto suyo = t.datos.crate_por_archivo.find(std::string(ruta));
      if (suyo != t.datos.crate_por_archivo.end()) f(ruta, suyo->second, crate->second);
    }
  }
}

// The same-crate Rust callers of removed or changed public functions, whose
// bound names are read.
std::vector<std::string> callers_de_ligaduras(const Contexto& c, const TandaExt& t) {
  if (t.datos.callers_por_nombre.empty()) return {};
  std::set<std::string> mismo_crate;
  por_caller_rust_de_funciones(c, t, [&](std::string_view ruta, const std::string& suyo, const std::string& declarante) {
    if (suyo == declarante) mismo_crate.emplace(ruta);
  });
  return recortar_a(mismo_crate, TOPE_MISMO_CRATE,
                    "{} archivos de caller en el mismo crate — se resuelve el ámbito de los primeros {}");
}

// The import names of the changed front-end files.
void fijar_importado_como(const Contexto& c, TandaExt& t) {
  if (c.detecciones.empty()) return;
  for (const auto& a : c.archivos())
    if (const Lengua* lengua = lengua_de(c.detecciones, a)) {
      auto nombres_import = lengua->nombres_de_import(c.raiz, fs::path(a));
      // Callers at the parent import a renamed file under its old path.
      if (auto vieja = c.fuentes.renombres.find(a); vieja != c.fuentes.renombres.end())
        for (auto& n : lengua->nombres_de_import(c.raiz, fs::path(vieja->second))) nombres_import.insert(std::move(n));
      t.datos.importado_como.emplace(a, std::move(nombres_import));
    }
}

// Whether code of the crate `desde` can reach the crate `hacia`, as the
// caller rules tell it (a crate whose consumers are unknown reaches all).
bool llega_al_crate(const TandaExt& t, const std::string& desde, const std::string& hacia) {
  const auto consumidores = t.datos.consumidores_por_crate.find(hacia);
  return consumidores == t.datos.consumidores_por_crate.end() || consumidores->second.contains(desde);
}

// The caller files whose imports and bindings are read besides the
// same-crate ones: the front-end callers, and the Rust callers of removed or
// changed public functions in the other crates that reach them.
std::vector<std::string> callers_de_imports(const Contexto& c, const TandaExt& t,
                                            const std::vector<std::string>& mismo_crate) {
  std::set<std::string> de_caller;
  if (!t.datos.importado_como.empty())
    for (const auto& [n, lineas] : t.datos.callers_por_nombre)
      for (const auto& l : lineas) {
        const auto ruta = detectar::ruta_de(l);
        if (ruta.empty()) continue;
        std::string r(ruta);
        if (c.en_archivos.contains(r) || !lengua_de(c.detecciones, r)) continue;
        de_caller.insert(std::move(r));
      }
  por_caller_rust_de_funciones(c, t, [&](std::string_view ruta, const std::string& suyo, const std::string& declarante) {
    if (suyo != declarante && llega_al_crate(t, suyo, declarante)) de_caller.emplace(ruta);
  });
  for (const auto& m : mismo_crate) de_caller.erase(m);
  return recortar_a(de_caller, TOPE_IMPORTS, "{} archivos de caller para resolver imports — se leen los primeros {}");
}

// The __init__ files of the packages above the changed Python files, read
// at the reading revision for the names they take from their modules: a
// package that takes a name with a star (and so never writes it) still
// gives it to whoever imports it from the package.
std::vector<std::string> inits_de_los_cambiados(const Contexto& c) {
  std::set<std::string> inits;
  for (const auto& a : c.archivos()) {
    const Lengua* lengua = lengua_de(c.detecciones, a);
    if (!lengua || lengua->nombre() != "Python") continue;
    for (size_t barra = a.rfind('/'); barra != std::string::npos && barra > 0; barra = a.rfind('/', barra - 1))
      inits.insert(a.substr(0, barra) + "/__init__.py");
  }
  return {inits.begin(), inits.end()};
}

using Textos = std::unordered_map<std::string, std::string>;

// What one caller text gives: the names it binds by patterns, its import
// statements with what they bind, and, for a front-end file, the modules it
// imports and the lines of strings that span lines.
struct LeidoDeCaller {
  std::set<std::string> ligados;
  std::vector<detectar::dt2::ImportLeido> imports;
  std::optional<std::set<std::string>> modulos;  // normalised; a front-end file's only
  std::map<uint64_t, uint64_t> en_cadena;
  bool sobre_presupuesto = false;  // its parse ran over its budget: read as a file over the size limit is
};

// A Rust caller text: its bound names and its use declarations.
LeidoDeCaller leer_caller_rust(const std::string& texto) {
  return {.ligados = sintaxis::nombres_ligados(texto),
          .imports = detectar::dt2::usos_leidos_de_rust(texto),
          .modulos = std::nullopt,
          .en_cadena = {}};
}

// The lines of a text from `primera` to `ultima` (1-based), given where
// each line starts.
std::string_view lineas_de_texto(std::string_view texto, const std::vector<size_t>& inicios, uint64_t primera,
                                 uint64_t ultima) {
  if (primera == 0 || primera > inicios.size() || ultima < primera) return {};
  const size_t desde = inicios[primera - 1];
  const size_t hasta = ultima < inicios.size() ? inicios[ultima] : texto.size();
  return texto.substr(desde, hasta - desde);
}

// A front-end caller text, by its front-end; none when it cannot read it.
std::optional<LeidoDeCaller> leer_caller_ajeno(const Lengua& lengua, const std::string& ruta_texto,
                                               const std::string& texto) {
  auto refs = lengua.referencias(texto);
  if (!refs) {
    if (!se_paso_del_presupuesto(refs)) return std::nullopt;
    LeidoDeCaller sobre;
    sobre.sobre_presupuesto = true;
    return sobre;
  }
  const fs::path ruta(ruta_texto);
  LeidoDeCaller leido;
  leido.ligados = std::move(refs->ligados);
  leido.modulos.emplace();
  for (const auto& imp : refs->importados) {
    auto n = lengua.normalizar_import(imp, ruta);
    if (!n.empty()) leido.modulos->insert(std::move(n));
  }
  std::vector<size_t> inicios{0};
  if (!refs->imports_de_nombres.empty())
    for (size_t i = texto.find('\n'); i != std::string::npos; i = texto.find('\n', i + 1)) inicios.push_back(i + 1);
  for (const auto& imp : refs->imports_de_nombres) {
    detectar::dt2::ImportLeido s{.sentencia = {.primera = imp.primera, .ultima = imp.ultima, .nombres = {}},
                                 .locales = {}};
    const std::string modulo = lengua.normalizar_import(imp.modulo, ruta);
    // What each name is bound to comes from the statement's own text; a
    // star takes every public name and binds none by itself.
    const auto locales =
        detectar::dt2::locales_de_from(lineas_de_texto(texto, inicios, imp.primera, imp.ultima));
    if (imp.nombres.empty()) {
      s.sentencia.nombres.emplace_back(modulo, "*");
      s.locales.emplace_back();
    }
    for (size_t k = 0; k < imp.nombres.size(); ++k) {
      s.sentencia.nombres.emplace_back(modulo, imp.nombres[k]);
      const bool con_local = locales && locales->size() == imp.nombres.size() && (*locales)[k].first == imp.nombres[k];
      s.locales.push_back(con_local ? (*locales)[k].second : imp.nombres[k]);
    }
    leido.imports.push_back(std::move(s));
  }
  // The statements in file order, for a line to find its own by number.
  std::stable_sort(leido.imports.begin(), leido.imports.end(),
                   [](const auto& a, const auto& b) { return a.sentencia.primera < b.sentencia.primera; });
  for (const auto& [linea, bytes] : refs->en_cadena)
    leido.en_cadena.emplace(linea, bytes == UINT32_MAX ? UINT64_MAX : uint64_t{bytes});
  return leido;
}

// Every caller file read: the names each binds (by patterns, and by imports
// from modules other than the declaring one), its import statements and,
// for a front-end file, its imported modules and strings over several lines.
// The files of `solo_imports` are not callers: only their statements are kept.
void leer_textos_de_callers(const Contexto& c, const std::vector<std::string>& leer, const Textos& textos,
                            const std::set<std::string>& solo_imports, TandaExt& t) {
  // Each text is read on its own: several at once.
  std::vector<std::optional<LeidoDeCaller>> leidos(leer.size());
  en_paralelo(leer.size(), hilos_de_lectura(), [&](size_t i) {
    const auto texto = textos.find(leer[i]);
    if (texto == textos.end()) return;
    if (const Lengua* lengua = lengua_de(c.detecciones, leer[i]))
      leidos[i] = leer_caller_ajeno(*lengua, leer[i], texto->second);
    else if (es_caller_rust(leer[i]))
      leidos[i] = leer_caller_rust(texto->second);
  });
  // A text over its budget is judged as one over the size limit: unread.
  for (size_t i = 0; i < leer.size(); ++i)
    if (leidos[i] && leidos[i]->sobre_presupuesto) {
      t.datos.sin_leer.emplace(leer[i], motivo_de_presupuesto());
      leidos[i].reset();
    }
  const auto unidades = detectar::dt2::unidades_por_nombre(t.datos, c.afectadas);
  // The statements of every file first: a Python import may take its name
  // through another file's.
  for (size_t i = 0; i < leer.size(); ++i) {
    if (!leidos[i]) continue;
    std::vector<detectar::ImportDeCaller> sentencias;
    sentencias.reserve(leidos[i]->imports.size());
    for (const auto& s : leidos[i]->imports) sentencias.push_back(s.sentencia);
    t.datos.imports_de_nombres.emplace(leer[i], std::move(sentencias));
  }
  std::vector<std::set<std::string>> por_imports(leer.size());
  en_paralelo(leer.size(), hilos_de_lectura(), [&](size_t i) {
    if (leidos[i] && !solo_imports.contains(leer[i]))
      por_imports[i] = detectar::dt2::ligados_por_imports(t.datos, leer[i], leidos[i]->imports, unidades);
  });
  for (size_t i = 0; i < leer.size(); ++i) {
    if (!leidos[i] || solo_imports.contains(leer[i])) continue;
    LeidoDeCaller& l = *leidos[i];
    l.ligados.merge(por_imports[i]);
    t.datos.ligaduras_por_archivo.emplace(leer[i], std::move(l.ligados));
    if (l.modulos) t.datos.imports_por_archivo.emplace(leer[i], std::move(*l.modulos));
    if (!l.en_cadena.empty()) t.datos.en_cadena_por_archivo.emplace(leer[i], std::move(l.en_cadena));
  }
}

// The caller files read at the reading revision, in one batch of the
// reader: the same-crate Rust callers, the front-end callers and the Rust
// callers of other crates, for their bindings and imports.
void leer_callers(Contexto& c, TandaExt& t) {
  // The import rules name a moved file by its old path too.
  t.datos.renombres = c.fuentes.renombres;
  const auto ligaduras = callers_de_ligaduras(c, t);
  fijar_importado_como(c, t);
  const auto imports = callers_de_imports(c, t, ligaduras);
  if (ligaduras.empty() && imports.empty()) return;
  std::set<std::string> todos(ligaduras.begin(), ligaduras.end());
  todos.insert(imports.begin(), imports.end());
  std::set<std::string> solo_imports;
  for (auto& init : inits_de_los_cambiados(c))
    if (!todos.contains(init)) solo_imports.insert(std::move(init));
  const std::string_view para = imports.empty() ? "ligaduras" : ligaduras.empty() ? "imports" : "ligaduras ni imports";
  std::vector<std::string> leer(todos.begin(), todos.end());
  leer.insert(leer.end(), solo_imports.begin(), solo_imports.end());
  auto textos = textos_de_callers(c.lector, c.lectura, leer, para, t.datos.sin_leer);
  if (!imports.empty()) {
    auto barriles = [&] { return c.barriles.valid() ? c.barriles.get() : barriles_dart(c.git, c.lectura); };
    for (auto& ruta : seguir_reexportes(c.git, c.lector, c.lectura, c.detecciones, c.raiz, t.datos.importado_como,
                                        barriles))
      t.datos.sin_leer.emplace(std::move(ruta), motivo_de_presupuesto());
  }
  if (!textos) return;
  leer_textos_de_callers(c, leer, *textos, solo_imports, t);
}

// The entries of a list of forms per file, by file, in list order (a file
// read by the Rust reader and by a front-end has two): looked up once per
// file, so that a change of many files is not walked once per file.
std::unordered_map<std::string_view, std::vector<const FormasPorArchivo*>> por_archivo(
    const std::vector<FormasPorArchivo>& formas) {
  std::unordered_map<std::string_view, std::vector<const FormasPorArchivo*>> out;
  for (const auto& f : formas) out[f.archivo].push_back(&f);
  return out;
}

// The first form of each name in one file's list.
std::unordered_map<std::string_view, const FormaUnidad*> primera_por_nombre(const FormasPorArchivo& formas) {
  std::unordered_map<std::string_view, const FormaUnidad*> out;
  out.reserve(formas.formas.size());
  for (const auto& f : formas.formas) out.emplace(f.nombre, &f);
  return out;
}

// Signatures of front-end functions that only grew. The forms after are
// indexed by name once per file: a file of many units is not searched once
// per unit.
void marcar_aditivas(const Contexto& c, TandaExt& t) {
  if (c.detecciones.empty() || t.datos.formas_antes.empty()) return;
  const auto despues_de = por_archivo(t.datos.formas_despues);
  for (const auto& antes : t.datos.formas_antes) {
    const Lengua* lengua = lengua_de(c.detecciones, antes.archivo);
    if (!lengua) continue;
    const auto encontrado = despues_de.find(antes.archivo);
    if (encontrado == despues_de.end()) continue;
    const auto despues = primera_por_nombre(*encontrado->second.front());
    for (const auto& f : antes.formas) {
      if (f.tipo != TipoUnidad::Fn) continue;
      const auto g = despues.find(f.nombre);
      if (g == despues.end() || g->second->firma == f.firma) continue;
      if (lengua->firma_aditiva(f.firma, g->second->firma))
        t.datos.claves_aditivas.insert(detectar::clave(antes.archivo, f.nombre));
    }
  }
}

// Unreadable spots: files that lost a name while their text became harder
// to read. A file read before whose text after is over the reading limit is
// one too, and so is a Rust file that parsed before and no longer does, or
// that parses on neither side.
void marcar_agujeros(const Contexto& c, TandaExt& t) {
  std::set<std::string> perdieron;
  const auto despues_de = por_archivo(t.datos.formas_despues);
  for (const auto& antes : t.datos.formas_antes) {
    if (antes.formas.empty()) continue;
    std::unordered_set<std::string_view> despues;
    if (const auto d = despues_de.find(antes.archivo); d != despues_de.end())
      for (const FormasPorArchivo* de : d->second)
        for (const auto& f : de->formas) despues.insert(f.nombre);
    bool tomado = despues.empty();
    for (const auto& f : antes.formas)
      if (!despues.contains(f.nombre)) tomado = true;
    if (tomado) perdieron.insert(antes.archivo);
  }
  for (const auto& par : c.pares) {
    if (!perdieron.contains(par.ruta)) continue;
    if (auto rotos = c.rotos_por_ruta.find(par.ruta); rotos != c.rotos_por_ruta.end()) {
      const auto [a, d] = rotos->second;
      if (par.antes && (c.sin_leer_despues.contains(par.ruta) || c.despues_sobre_presupuesto.contains(par.ruta)))
        t.datos.agujeros[par.ruta] = 1;
      else if (d > a)
        t.datos.agujeros[par.ruta] = d - a;
    } else if (par.ruta.ends_with(".rs") && (par.despues || c.sin_leer_despues.contains(par.ruta)) &&
               c.rust_leido_antes.contains(par.ruta) && !c.rust_leido_despues.contains(par.ruta)) {
      t.datos.agujeros[par.ruta] = 1;
    }
  }
  // A Rust file the reader rejects before and after: none of its units is
  // judged, and that is said.
  for (const auto& par : c.pares)
    if (par.ruta.ends_with(".rs") && par.antes && par.despues && !c.rust_leido_antes.contains(par.ruta) &&
        !c.rust_leido_despues.contains(par.ruta))
      t.datos.agujeros.try_emplace(par.ruta, 1);
  for (const auto& r : c.leidos_por_analizador) t.datos.agujeros.erase(r);
  for (const auto& [ruta, n] : t.datos.agujeros)
    aviso(texto_de_agujero(ruta, n));
}

// Files left unread, each named as a hole is: changed files with a side
// over the reading limit (judged by their size) or whose parse ran over its
// budget, caller files over either (judged by the rules that need no
// parse), and the manifests the workspace's universe could not take whole.
void nombrar_sin_leer(const Contexto& c, TandaExt& t) {
  for (const auto& ruta : c.grandes) t.datos.sin_leer.emplace(ruta, motivo_de_tamano());
  for (const auto& ruta : c.sobre_presupuesto) t.datos.sin_leer.emplace(ruta, motivo_de_presupuesto());
  for (auto& [ruta, motivo] : universo::manifiestos_sin_leer(c.raiz))
    t.datos.sin_leer.emplace(ruta, std::move(motivo));
  for (const auto& [ruta, motivo] : t.datos.sin_leer) aviso(texto_de_sin_leer(ruta, motivo));
}

// Declarations among the front-end caller lines.
void leer_declaraciones(const Contexto& c, TandaExt& t) {
  if (c.detecciones.empty() || t.datos.callers_por_nombre.empty()) return;
  auto& dec = t.datos.declaraciones;
  for (const auto& [nombre, lineas] : t.datos.callers_por_nombre)
    for (const auto& l : lineas) {
      const auto ruta = detectar::ruta_de(l);
      const Lengua* lengua = lengua_de(c.detecciones, ruta);
      if (!lengua) continue;
      const auto codigo = detectar::codigo_de(l);
      dec.archivos_vistos.emplace(ruta);
      if (lengua->declara_item(codigo, nombre)) dec.declaran[nombre].insert(l);
      if (lengua->declara_o_liga(codigo, nombre)) dec.declaran_o_ligan[nombre].insert(l);
    }
}

// Wire marks and extension texts of the detected languages.
void fijar_lenguas(const Contexto& c, TandaExt& t) {
  for (const auto& d : c.detecciones) {
    const auto [todas, con_clave] = d.lengua->marcas_de_alambre();
    for (auto m : todas) t.datos.marcas_alambre.emplace_back(m);
    for (auto m : con_clave) t.datos.marcas_alambre_con_clave.emplace_back(m);
  }
  t.datos.extensiones_fuente = c.extensiones;
}

// The commit itself, last: its parts are moved out of the context.
void fijar_evento(Contexto& c, TandaExt& t) {
  t.datos.evento.sha = std::string(c.commit);
  t.datos.evento.padre = std::move(c.meta.padre);
  t.datos.evento.autor = std::move(c.meta.autor);
  t.datos.evento.mensaje = std::move(c.meta.mensaje);
  t.datos.evento.ts = c.meta.ts;
  t.datos.evento.archivos = std::move(c.fuentes.archivos);
  t.datos.renombres = std::move(c.fuentes.renombres);
  t.datos.borrados = std::move(c.fuentes.borrados);
}

}  // namespace

std::expected<TandaExt, std::string> extraer_tanda(const git::GitCliente& git, std::string_view commit) {
  git::LectorObjetos lector(git);
  auto t = extraer_tanda_con_lector(git, commit, lector);
  if (!t) return t;
  if (auto c = lector.cerrar(); !c) return std::unexpected(std::move(c).error());
  return t;
}

std::expected<TandaExt, std::string> extraer_tanda_con_lector(const git::GitCliente& git, std::string_view commit,
                                                              git::LectorObjetos& lector,
                                                              const AlTenerFormas& al_tener_formas,
                                                              const AlTenerArchivos& al_tener_archivos) {
  auto contexto = abrir(git, lector, commit, al_tener_archivos);
  if (!contexto) return std::unexpected(std::move(contexto).error());
  Contexto& c = *contexto;
  TandaExt t;
  {
    // The Rust reader and the front-ends read the same pairs, each into
    // parts of its own.
    auto rust = aparte([&c, &t] { leer_formas_rust(c, t); });
    FormasDeFrontEnds ajenas = leer_formas_ajenas(c);
    rust.get();
    for (auto& f : ajenas.antes) t.datos.formas_antes.push_back(std::move(f));
    for (auto& f : ajenas.despues) t.datos.formas_despues.push_back(std::move(f));
  }
  // Nothing after this point changes the forms.
  if (al_tener_formas) al_tener_formas(t, c.archivos());
  hallar_afectadas(c, t);
  AutoresAdelantados adelantados = adelantar_autores(c);
  adelantar_barriles(c);
  if (auto r = buscar_callers(c, t); !r) return std::unexpected(std::move(r).error());
  if (auto r = leer_diff(c, t); !r) return std::unexpected(std::move(r).error());
  buscar_duenos(c, t, adelantados);
  t.datos.supresiones = campana::cargar_supresiones(c.raiz);
  fijar_crates(c, t);
  leer_callers(c, t);
  marcar_aditivas(c, t);
  marcar_agujeros(c, t);
  leer_declaraciones(c, t);
  fijar_lenguas(c, t);
  nombrar_sin_leer(c, t);
  fijar_evento(c, t);
  return t;
}

}  // namespace kerlo_f0::extraer
