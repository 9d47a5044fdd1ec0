#include "kerlo_f0/extraer/universo.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <kerlo_lengua/archivo.hpp>
#include <toml++/toml.h>
#include <texto/utf8.hpp>

#include "kerlo_f0/detectar/miembros.hpp"
#include "kerlo_f0/vocabulario.hpp"
#include "extraer/universo_interno.hpp"

namespace kerlo_f0::extraer::universo {

namespace fs = std::filesystem;

namespace interno {

bool es_utf8(std::string_view s) { return texto::utf8_valido(s); }

std::optional<std::string> leer_texto(const fs::path& raiz, const fs::path& ruta) {
  auto bytes = kerlo_lengua::archivo::leer_bajo(raiz, ruta);
  if (!bytes || !es_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

namespace {

// Why a manifest text gives no table.
enum class Rechazo : std::uint8_t {
  NoEsToml,  // cargo refuses it too
  Honda,     // nested deeper than the parser is given
};

std::expected<toml::table, Rechazo> leer_toml(std::string_view texto) {
  if (hondura_toml(texto) > HONDURA_MAXIMA) return std::unexpected(Rechazo::Honda);
  try {
    return toml::parse(texto);
  } catch (const toml::parse_error&) {
    // Not TOML: cargo refuses such a manifest, and so it declares nothing.
    return std::unexpected(Rechazo::NoEsToml);
  }
}

std::optional<DependenciasHeredables> heredables_de(const toml::table& manifiesto) {
  const toml::table* workspace = manifiesto["workspace"].as_table();
  if (!workspace) return std::nullopt;
  DependenciasHeredables heredables;
  if (const toml::table* deps = (*workspace)["dependencies"].as_table()) {
    for (const auto& [nombre, entrada] : *deps) {
      std::optional<std::string> ruta;
      if (const toml::table* t = entrada.as_table()) ruta = (*t)["path"].value<std::string>();
      heredables.emplace(std::string(nombre.str()), std::move(ruta));
    }
  }
  return heredables;
}

// One path dependency of a manifest, with the name it is declared by.
struct DependenciaDeRuta {
  std::string nombre;
  RutaDeDependencia ruta;
};

// Why a parsed manifest declares no dependency.
enum class SinDependencias : std::uint8_t {
  Rehusado,  // cargo would refuse one of its dependency tables
  SinRaiz,   // it inherits, and no workspace root lies at or above it in the tree
};

// The path dependencies of a parsed manifest, in the order written.
std::expected<std::vector<DependenciaDeRuta>, SinDependencias> rutas_de(const toml::table& manifiesto,
                                                                       const DependenciasHeredables* heredables) {
  struct Hallada {
    toml::source_position donde;
    DependenciaDeRuta dependencia;
  };
  std::vector<Hallada> halladas;
  SinDependencias por_que = SinDependencias::Rehusado;
  // One table of dependencies; false when it gives none.
  auto leer_tabla = [&](const toml::table& tabla) {
    for (const auto& [nombre, entrada] : tabla) {
      if (entrada.is_string()) continue;  // a registry version
      const toml::table* detalle = entrada.as_table();
      if (!detalle) return false;
      if (const toml::node* workspace = detalle->get("workspace")) {
        // Inherited: whatever else the entry says, the path is the
        // workspace's (cargo ignores a path written beside it).
        const auto* si = workspace->as_boolean();
        if (!si || !si->get()) return false;
        if (!heredables) {
          por_que = SinDependencias::SinRaiz;
          return false;
        }
        auto h = heredables->find(std::string(nombre.str()));
        if (h == heredables->end()) return false;
        if (h->second) halladas.push_back({nombre.source().begin, {std::string(nombre.str()), {*h->second, true}}});
        continue;
      }
      if (const toml::node* ruta = detalle->get("path")) {
        const auto* texto = ruta->as_string();
        if (!texto) return false;
        halladas.push_back({nombre.source().begin, {std::string(nombre.str()), {texto->get(), false}}});
      }
    }
    return true;
  };
  // The dependency tables of the manifest or of one [target.'...'] table.
  auto leer_tablas = [&](const toml::table& donde) {
    for (const char* clave : {"dependencies", "dev-dependencies", "dev_dependencies", "build-dependencies",
                              "build_dependencies"}) {
      const toml::node* nodo = donde.get(clave);
      if (!nodo) continue;
      const toml::table* tabla = nodo->as_table();
      if (!tabla || !leer_tabla(*tabla)) return false;
    }
    return true;
  };
  if (!leer_tablas(manifiesto)) return std::unexpected(por_que);
  if (const toml::node* target = manifiesto.get("target")) {
    const toml::table* objetivos = target->as_table();
    if (!objetivos) return std::unexpected(SinDependencias::Rehusado);
    for (const auto& [cfg, objetivo] : *objetivos) {
      const toml::table* t = objetivo.as_table();
      if (!t) return std::unexpected(SinDependencias::Rehusado);
      if (!leer_tablas(*t)) return std::unexpected(por_que);
    }
  }
  std::stable_sort(halladas.begin(), halladas.end(), [](const Hallada& x, const Hallada& y) {
    return std::pair(x.donde.line, x.donde.column) < std::pair(y.donde.line, y.donde.column);
  });
  std::vector<DependenciaDeRuta> dependencias;
  dependencias.reserve(halladas.size());
  for (auto& h : halladas) dependencias.push_back(std::move(h.dependencia));
  return dependencias;
}

// The name a package's own targets reach its library by: the library's
// name, else the package's, '-' read as '_'; none without a [package].
std::optional<std::string> nombre_de_biblioteca(const toml::table& manifiesto) {
  auto nombre = manifiesto["lib"]["name"].value<std::string>();
  if (!nombre) nombre = manifiesto["package"]["name"].value<std::string>();
  if (!nombre) return std::nullopt;
  std::replace(nombre->begin(), nombre->end(), '-', '_');
  return nombre;
}

}  // namespace

std::optional<DependenciasHeredables> dependencias_del_workspace(std::string_view manifiesto) {
  auto tabla = leer_toml(manifiesto);
  if (!tabla) return std::nullopt;
  return heredables_de(*tabla);
}

std::vector<RutaDeDependencia> rutas_de_dependencias(std::string_view manifiesto,
                                                     const DependenciasHeredables* heredables) {
  auto tabla = leer_toml(manifiesto);
  if (!tabla) return {};
  auto dependencias = rutas_de(*tabla, heredables);
  if (!dependencias) return {};
  std::vector<RutaDeDependencia> rutas;
  rutas.reserve(dependencias->size());
  for (auto& d : *dependencias) rutas.push_back(std::move(d.ruta));
  return rutas;
}

fs::path normalizar_lexico(const fs::path& p) {
  std::vector<fs::path> partes;
  for (const auto& c : p) {
    if (c == "." || c.empty()) continue;
    if (c == "..") {
      const bool en_la_raiz = !partes.empty() && partes.back() == partes.back().root_path();
      if (en_la_raiz) {
        // ".." of the root is the root itself.
      } else if (!partes.empty() && partes.back() != "..") {
        partes.pop_back();
      } else {
        partes.push_back(c);
      }
      continue;
    }
    partes.push_back(c);
  }
  fs::path r;
  for (const auto& c : partes) r /= c;
  return r;
}

std::string clave_relativa(const fs::path& base, const fs::path& objetivo) {
  auto b = base.begin();
  auto o = objetivo.begin();
  auto saltar_vacios = [](fs::path::iterator& it, const fs::path& p) {
    while (it != p.end() && it->empty()) ++it;
  };
  for (;;) {
    saltar_vacios(b, base);
    saltar_vacios(o, objetivo);
    if (b == base.end()) break;
    if (o == objetivo.end() || *b != *o) {
      std::string entero = objetivo.string();
      std::replace(entero.begin(), entero.end(), '\\', '/');
      return entero;
    }
    ++b;
    ++o;
  }
  std::string clave;
  for (; o != objetivo.end(); ++o) {
    if (o->empty()) continue;
    if (!clave.empty()) clave.push_back('/');
    clave += o->string();
  }
  std::replace(clave.begin(), clave.end(), '\\', '/');
  return clave;
}

}  // namespace interno

namespace {

using interno::clave_relativa;
using interno::DependenciasHeredables;
using detectar::coincide_componente;
using detectar::componentes;
using detectar::tiene_comodin;

fs::path base_de(const fs::path& raiz) {
  std::error_code ec;
  fs::path canonica = fs::canonical(raiz, ec);
  if (ec) return raiz;
  return canonica;
}

// Depth-first walk from `inicio`; real directories are entered unless `saltar`
// says so, links to directories are never entered. `visitar` gets every other
// entry. Entries of one directory are taken in name order so that results do
// not depend on the filesystem's listing order.
void recorrer(const fs::path& inicio, const std::function<bool(const fs::path&, const std::string&)>& saltar,
              const std::function<void(const fs::path&, const std::string&)>& visitar) {
  std::vector<fs::path> pila{inicio};
  while (!pila.empty()) {
    fs::path dir = std::move(pila.back());
    pila.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) continue;
    std::vector<std::pair<std::string, bool>> entradas;  // name, is a real directory
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code ec_estado;
      fs::file_status estado = it->symlink_status(ec_estado);
      if (ec_estado) continue;
      entradas.emplace_back(it->path().filename().string(), fs::is_directory(estado));
    }
    std::sort(entradas.begin(), entradas.end());
    std::vector<fs::path> subdirs;
    for (const auto& [nombre, es_dir] : entradas) {
      if (es_dir) {
        if (!saltar(dir / nombre, nombre)) subdirs.push_back(dir / nombre);
      } else {
        visitar(dir / nombre, nombre);
      }
    }
    // Pushed in reverse so that they are listed in name order.
    for (auto s = subdirs.rbegin(); s != subdirs.rend(); ++s) pila.push_back(std::move(*s));
  }
}

// Hash compatible with path equality (component by component).
struct HashRuta {
  std::size_t operator()(const fs::path& p) const noexcept { return fs::hash_value(p); }
};

// A process-wide cache cell: a lock over root path -> value. Entries are only
// added. A failure while the lock is held marks the cell poisoned; from then
// on callers compute without looking up or storing.
template <class V>
class Memo {
 public:
  V obtener(const fs::path& raiz, const std::function<V()>& calcular) {
    bool envenenada;
    {
      std::lock_guard<std::mutex> candado(mutex_);
      if (!envenenada_) {
        try {
          auto it = mapa_.find(raiz);
          if (it != mapa_.end()) return it->second;
        } catch (...) {
          envenenada_ = true;
        }
      }
      envenenada = envenenada_;
    }
    V valor = calcular();
    if (envenenada) return valor;
    {
      std::lock_guard<std::mutex> candado(mutex_);
      if (!envenenada_) {
        try {
          mapa_.insert_or_assign(raiz, valor);
        } catch (...) {
          envenenada_ = true;
        }
      }
    }
    return valor;
  }

 private:
  std::mutex mutex_;
  bool envenenada_ = false;
  std::unordered_map<fs::path, V, HashRuta> mapa_;
};

// What one walk of the tree's manifests gives: the adjacency, the names
// each crate's code gives the crates it reaches, and the manifests that give
// less than they declare, by path, with why.
struct Manifiestos {
  Adyacencia ady;
  NombresDeCrates nombres;
  std::map<std::string, std::string> sin_leer;
};

Memo<Manifiestos>& memo_manifiestos() {
  static Memo<Manifiestos> memo;
  return memo;
}

Memo<std::set<std::string>>& memo_miembros() {
  static Memo<std::set<std::string>> memo;
  return memo;
}

// What the root manifest says about the root itself: whether it is a package
// (then the root is a crate, and a member of its own workspace), and the
// folders of the targets it declares by path.
struct PaqueteRaiz {
  bool es_paquete = false;
  // '/'-joined, relative to the root; the empty text is the root itself.
  std::vector<std::string> carpetas;
};

Memo<PaqueteRaiz>& memo_paquete_raiz() {
  static Memo<PaqueteRaiz> memo;
  return memo;
}

// The folder of a target path as the manifest writes it, or absent when the
// path leaves the tree.
std::optional<std::string> carpeta_del_objetivo(std::string_view ruta) {
  const fs::path normal = interno::normalizar_lexico(fs::path(ruta));
  if (normal.empty() || normal.has_root_path() || *normal.begin() == "..") return std::nullopt;
  return normal.parent_path().generic_string();
}

PaqueteRaiz calcular_paquete_raiz(const fs::path& raiz) {
  PaqueteRaiz paquete;
  auto texto = interno::leer_texto(raiz, raiz / "Cargo.toml");
  if (!texto) return paquete;
  auto tabla = interno::leer_toml(*texto);
  if (!tabla || !(*tabla)["package"].is_table()) return paquete;
  paquete.es_paquete = true;
  std::set<std::string> carpetas;
  auto tomar = [&](const toml::node_view<const toml::node>& objetivo) {
    if (auto ruta = objetivo["path"].value<std::string>()) {
      if (auto carpeta = carpeta_del_objetivo(*ruta)) carpetas.insert(std::move(*carpeta));
    }
  };
  const toml::table& t = *tabla;
  tomar(t["lib"]);
  for (const char* seccion : {"bin", "test", "example", "bench"}) {
    if (const toml::array* objetivos = t[seccion].as_array()) {
      for (const toml::node& o : *objetivos) tomar(toml::node_view<const toml::node>(o));
    }
  }
  paquete.carpetas.assign(carpetas.begin(), carpetas.end());
  return paquete;
}

PaqueteRaiz paquete_raiz(const fs::path& raiz) {
  return memo_paquete_raiz().obtener(raiz, [&] { return calcular_paquete_raiz(raiz); });
}

// The workspace roots of a tree by directory, with what their members may
// inherit.
using RaicesDelWorkspace = std::map<fs::path, DependenciasHeredables>;

// The workspace root of a manifest in `dir`: the nearest manifest at or above
// it, under the base, that has a [workspace] table, as cargo looks for it.
const RaicesDelWorkspace::value_type* raiz_del_workspace(const RaicesDelWorkspace& raices, const fs::path& base,
                                                          fs::path dir) {
  for (;;) {
    if (auto it = raices.find(dir); it != raices.end()) return &*it;
    if (dir == base || !dir.has_relative_path()) return nullptr;
    fs::path arriba = dir.parent_path();
    if (arriba == dir) return nullptr;
    dir = std::move(arriba);
  }
}

// Why a manifest found by the walk could not be read.
std::string motivo_de_lectura(kerlo_lengua::archivo::FalloLectura fallo) {
  using kerlo_lengua::archivo::FalloLectura;
  switch (fallo) {
    case FalloLectura::Fuera: return motivo_de_manifiesto_fuera();
    case FalloLectura::Grande: return motivo_de_manifiesto_grande();
    default: return motivo_de_manifiesto_ilegible(kerlo_lengua::archivo::texto(fallo));
  }
}

Manifiestos calcular_manifiestos(const fs::path& raiz) {
  const fs::path base = base_de(raiz);
  struct Manifiesto {
    fs::path dir;
    std::string clave;
    std::string archivo;  // its own path, as the verdict names it
    toml::table tabla;
  };
  Manifiestos salida;
  std::vector<Manifiesto> manifiestos;
  recorrer(
      base, [](const fs::path&, const std::string& n) { return n == ".git" || n == "target"; },
      [&](const fs::path& ruta, const std::string& nombre) {
        if (nombre != "Cargo.toml") return;
        std::string archivo = clave_relativa(base, ruta);
        auto bytes = kerlo_lengua::archivo::leer_bajo(base, ruta);
        if (!bytes) {
          salida.sin_leer.emplace(std::move(archivo), motivo_de_lectura(bytes.error()));
          return;
        }
        // Not UTF-8 or not TOML: cargo refuses it as well, and so it
        // declares nothing.
        if (!interno::es_utf8(*bytes)) return;
        auto tabla = interno::leer_toml(*bytes);
        if (!tabla) {
          if (tabla.error() == interno::Rechazo::Honda)
            salida.sin_leer.emplace(std::move(archivo), motivo_de_manifiesto_hondo());
          return;
        }
        fs::path dir = ruta.parent_path();
        std::string clave = clave_relativa(base, dir);
        // Walked directories always lie under the base; anything else is
        // the root for keying purposes.
        if (!clave.empty() && fs::path(clave).is_absolute()) clave.clear();
        manifiestos.push_back({std::move(dir), std::move(clave), std::move(archivo), std::move(*tabla)});
      });

  RaicesDelWorkspace raices;
  for (const auto& m : manifiestos) {
    if (auto h = interno::heredables_de(m.tabla)) raices.emplace(m.dir, std::move(*h));
  }

  // Each package's name and its library's: a dependency on it under the
  // package's own name is reached by the library's.
  std::map<std::string, std::pair<std::string, std::string>> paquetes;
  for (const auto& m : manifiestos) {
    auto biblioteca = interno::nombre_de_biblioteca(m.tabla);
    auto paquete = m.tabla["package"]["name"].value<std::string>();
    if (biblioteca && paquete) paquetes.emplace(m.clave, std::pair{std::move(*paquete), std::move(*biblioteca)});
  }
  for (const auto& m : manifiestos) {
    if (auto p = paquetes.find(m.clave); p != paquetes.end()) salida.nombres[m.clave][m.clave].insert(p->second.second);
    const auto* workspace = raiz_del_workspace(raices, base, m.dir);
    auto dependencias = interno::rutas_de(m.tabla, workspace ? &workspace->second : nullptr);
    if (!dependencias) {
      // Its root may lie above the repository, which is not read.
      if (dependencias.error() == interno::SinDependencias::SinRaiz)
        salida.sin_leer.emplace(m.archivo, motivo_de_herencia_sin_raiz());
      continue;
    }
    for (const auto& d : *dependencias) {
      // An inherited path is written relative to the workspace root.
      const fs::path& desde = d.ruta.heredada ? workspace->first : m.dir;
      fs::path objetivo = desde / d.ruta.ruta;
      std::error_code ec;
      fs::path canonico = fs::canonical(objetivo, ec);
      if (ec) {
        canonico = interno::normalizar_lexico(objetivo);
      } else if (const bool carpeta = fs::is_directory(canonico, ec); !ec && !carpeta) {
        // cargo looks for the dependency's manifest inside it, and refuses
        // the manifest that depends on it.
        salida.sin_leer.emplace(m.archivo, motivo_de_ruta_a_un_archivo(d.nombre, d.ruta.ruta, d.ruta.heredada));
        continue;
      }
      std::string clave = clave_relativa(base, canonico);
      std::string en_el_codigo = d.nombre;
      std::replace(en_el_codigo.begin(), en_el_codigo.end(), '-', '_');
      auto& nombres = salida.nombres[m.clave][clave];
      nombres.insert(std::move(en_el_codigo));
      if (auto p = paquetes.find(clave); p != paquetes.end() && p->second.first == d.nombre)
        nombres.insert(p->second.second);
      salida.ady[std::move(clave)].push_back(m.clave);
    }
  }
  return salida;
}

// Whether the key's components start with all the exclusion's components.
bool bajo_la_exclusion(std::string_view clave, std::string_view exclusion) {
  const auto k = componentes(clave);
  const auto e = componentes(exclusion);
  return !e.empty() && e.size() <= k.size() && std::equal(e.begin(), e.end(), k.begin());
}

bool es_dir_real(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(p, ec));
}

// The crate directories under `base` (keys) that a glob member names: walked
// component by component, entering real directories only ("target" and
// ".git" never), each (directory, pattern position) once, so that "**" runs
// cost one walk of the subtree. A match needs a regular "Cargo.toml".
class Expansion {
 public:
  Expansion(const fs::path& base, std::vector<std::string_view> patron) : base_(base), p_(std::move(patron)) {}

  std::set<std::string> claves() {
    visitar("", 0);
    return std::move(salida_);
  }

 private:
  void visitar(const std::string& clave, std::size_t i) {
    while (i + 1 < p_.size() && p_[i] == "**" && p_[i + 1] == "**") ++i;
    if (!vistos_.emplace(clave, i).second) return;
    const fs::path dir = clave.empty() ? base_ : base_ / clave;
    if (i == p_.size()) {
      std::error_code ec;
      if (fs::is_regular_file(dir / "Cargo.toml", ec)) salida_.insert(clave);
      return;
    }
    const std::string_view parte = p_[i];
    if (parte == "**") visitar(clave, i + 1);
    if (parte != "**" && !tiene_comodin(parte)) {
      if (es_dir_real(dir / parte)) visitar(unir(clave, parte), i + 1);
      return;
    }
    std::error_code ec;
    std::vector<std::string> subdirs;
    for (fs::directory_iterator it(dir, ec), fin; !ec && it != fin; it.increment(ec)) {
      std::error_code ec_estado;
      if (!fs::is_directory(it->symlink_status(ec_estado)) || ec_estado) continue;
      std::string nombre = it->path().filename().string();
      if (nombre == ".git" || nombre == "target") continue;
      subdirs.push_back(std::move(nombre));
    }
    for (const auto& nombre : subdirs) {
      if (parte == "**") {
        visitar(unir(clave, nombre), i);
      } else if (coincide_componente(parte, nombre)) {
        visitar(unir(clave, nombre), i + 1);
      }
    }
  }

  static std::string unir(const std::string& clave, std::string_view nombre) {
    return clave.empty() ? std::string(nombre) : clave + "/" + std::string(nombre);
  }

  fs::path base_;
  std::vector<std::string_view> p_;
  std::set<std::pair<std::string, std::size_t>> vistos_;
  std::set<std::string> salida_;
};

std::set<std::string> calcular_miembros(const fs::path& raiz) {
  std::string texto = interno::leer_texto(raiz, raiz / "Cargo.toml").value_or(std::string{});
  std::vector<std::string> miembros = lista_del_workspace(texto, "members");
  std::vector<std::string> exclusiones = lista_del_workspace(texto, "exclude");
  std::set<std::string> conjunto;
  if (paquete_raiz(raiz).es_paquete) conjunto.insert("");
  const fs::path base = base_de(raiz);
  for (auto& m : miembros) {
    std::vector<std::string_view> patron = componentes(m);
    const bool fuera_de_la_raiz = m.starts_with('/') || std::find(patron.begin(), patron.end(), "..") != patron.end();
    if (tiene_comodin(m) && !fuera_de_la_raiz) {
      // A glob stands for the crates it names now, so that exclusions narrow
      // it as they narrow plain entries.
      for (auto& clave : Expansion(base, std::move(patron)).claves()) {
        const bool excluida = std::any_of(exclusiones.begin(), exclusiones.end(),
                                          [&](const std::string& e) { return bajo_la_exclusion(clave, e); });
        if (!excluida) conjunto.insert(std::move(clave));
      }
      continue;
    }
    bool fuera = std::any_of(exclusiones.begin(), exclusiones.end(), [&](const std::string& e) {
      return m == e || (m.size() > e.size() && m.starts_with(e) && m[e.size()] == '/');
    });
    if (!fuera) conjunto.insert(std::move(m));
  }
  return conjunto;
}

}  // namespace

Adyacencia adyacencia(const fs::path& raiz) {
  return memo_manifiestos().obtener(raiz, [&] { return calcular_manifiestos(raiz); }).ady;
}

NombresDeCrates nombres_de_crates(const fs::path& raiz) {
  return memo_manifiestos().obtener(raiz, [&] { return calcular_manifiestos(raiz); }).nombres;
}

std::map<std::string, std::string> manifiestos_sin_leer(const fs::path& raiz) {
  return memo_manifiestos().obtener(raiz, [&] { return calcular_manifiestos(raiz); }).sin_leer;
}

namespace {

// The paths a root package builds by itself: its library and binaries, its
// tests, examples and benches, its build script, and whatever lies under the
// folder of a target its manifest declares by path. A stray "scripts/x.rs"
// is not compiled by it.
bool lo_compila_el_paquete_raiz(const PaqueteRaiz& paquete, std::string_view archivo) {
  if (archivo == "build.rs" || archivo.starts_with("src/") || archivo.starts_with("tests/") ||
      archivo.starts_with("examples/") || archivo.starts_with("benches/")) {
    return true;
  }
  return std::any_of(paquete.carpetas.begin(), paquete.carpetas.end(), [&](const std::string& c) {
    if (c.empty()) return !archivo.empty();
    return archivo.size() > c.size() && archivo.starts_with(c) && archivo[c.size()] == '/';
  });
}

}  // namespace

std::optional<std::string> dir_del_crate(const fs::path& raiz, std::string_view archivo) {
  std::vector<std::string_view> partes;
  std::size_t inicio = 0;
  for (;;) {
    std::size_t fin = archivo.find('/', inicio);
    if (fin == std::string_view::npos) {
      partes.push_back(archivo.substr(inicio));
      break;
    }
    partes.push_back(archivo.substr(inicio, fin - inicio));
    inicio = fin + 1;
  }
  for (std::size_t n = partes.size() - 1; n >= 1; --n) {
    std::string candidato;
    for (std::size_t k = 0; k < n; ++k) {
      if (k) candidato.push_back('/');
      candidato += partes[k];
    }
    std::error_code ec;
    if (fs::is_regular_file(raiz / candidato / "Cargo.toml", ec)) return candidato;
  }
  // Nested crates were met first above, so they keep their own files.
  const PaqueteRaiz paquete = paquete_raiz(raiz);
  if (paquete.es_paquete && lo_compila_el_paquete_raiz(paquete, archivo)) return std::string{};
  return std::nullopt;
}

std::vector<std::string> archivos_rs_de(const fs::path& raiz, std::span<const std::string> crates) {
  const fs::path base = base_de(raiz);
  std::set<std::string> archivos;
  for (const auto& c : crates) {
    // The root's own crate stops at the crates nested in it: they are read
    // under their own keys when they are consumers.
    auto saltar = [raiz_crate = c.empty()](const fs::path& dir, const std::string& n) {
      if (n == "target") return true;
      std::error_code ec;
      return raiz_crate && fs::is_regular_file(dir / "Cargo.toml", ec);
    };
    recorrer(
        c.empty() ? base : base / c, saltar,
        [&](const fs::path& ruta, const std::string& nombre) {
          if (nombre.ends_with(".rs")) archivos.insert(clave_relativa(base, ruta));
        });
  }
  return {archivos.begin(), archivos.end()};
}

std::set<std::string> bfs_consumidores(const Adyacencia& ady, std::span<const std::string> semillas) {
  std::set<std::string> visitado;
  std::deque<std::string> cola(semillas.begin(), semillas.end());
  while (!cola.empty()) {
    std::string frente = std::move(cola.front());
    cola.pop_front();
    if (visitado.contains(frente)) continue;
    auto it = ady.find(frente);
    if (it != ady.end()) {
      for (const auto& c : it->second) {
        if (!visitado.contains(c)) cola.push_back(c);
      }
    }
    visitado.insert(std::move(frente));
  }
  return visitado;
}

std::vector<std::string> crates_consumidoras(const fs::path& raiz, std::span<const std::string> crates) {
  Adyacencia ady = adyacencia(raiz);
  std::set<std::string> visitado = bfs_consumidores(ady, crates);
  return {visitado.begin(), visitado.end()};
}

std::map<std::string, std::set<std::string>> consumidores_por_semilla(const fs::path& raiz,
                                                                      std::span<const std::string> crates) {
  Adyacencia ady = adyacencia(raiz);
  std::map<std::string, std::set<std::string>> mapa;
  for (const auto& c : crates) {
    if (mapa.contains(c)) continue;
    mapa.emplace(c, bfs_consumidores(ady, std::span<const std::string>(&c, 1)));
  }
  return mapa;
}

std::vector<std::string> lista_del_workspace(std::string_view contenido, std::string_view arreglo) {
  auto tabla = interno::leer_toml(contenido);
  if (!tabla) return {};
  std::vector<std::string> entradas;
  if (const toml::array* a = (*tabla)["workspace"][arreglo].as_array()) {
    // Only the strings: anything else in the array names no directory.
    for (const toml::node& e : *a) {
      if (const auto* t = e.as_string()) entradas.push_back(t->get());
    }
  }
  return entradas;
}

std::set<std::string> miembros_del_workspace(const fs::path& raiz) {
  return memo_miembros().obtener(raiz, [&] { return calcular_miembros(raiz); });
}

}  // namespace kerlo_f0::extraer::universo
