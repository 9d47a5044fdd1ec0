/*
 * Widens the import names of changed files with those of the barrels that re-export them.
 * Candidates come from the directories above a Python file or from a git grep for Dart; they are
 * read in one batch, and those whose parse yields no re-exports are dropped. Each changed file's
 * names then grow until no barrel of its language adds more. The result is written into
 * importado_como in place, while the returned set only names the barrels whose parse ran out of
 * budget.
 */
#include "extraer/reexportes.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kerlo_f0::extraer {

namespace fs = std::filesystem;
using kerlo_lengua::Lengua;

namespace {

bool es_init(std::string_view ruta) {
  return ruta == "__init__.py" || ruta == "__init__.pyi" || ruta.ends_with("/__init__.py") ||
         ruta.ends_with("/__init__.pyi");
}

// The __init__ files of the packages above a Python file, nearest first.
void inits_de(std::string_view ruta, std::set<std::string>& salida) {
  std::string_view dir = ruta;
  // An __init__ file starts from its own directory, so it is not its own candidate:
  // "a/b/__init__.py" yields just "a/__init__.py", while "a/b/m.py" yields "a/b/__init__.py" and
  // then "a/__init__.py". Whether these files exist is not checked here.
  if (es_init(ruta)) dir = dir.substr(0, dir.rfind('/') == std::string_view::npos ? 0 : dir.rfind('/'));
  for (;;) {
    const size_t p = dir.rfind('/');
    if (p == std::string_view::npos) return;
    dir = dir.substr(0, p);
    salida.insert(fmt::format("{}/__init__.py", dir));
  }
}

bool es_dart_de_lib(const std::vector<kerlo_lengua::deteccion::Deteccion>& detecciones, const std::string& archivo) {
  const Lengua* l = kerlo_lengua::deteccion::para_archivo(detecciones, fs::path(archivo));
  return l && l->nombre() == "Dart" && archivo.starts_with("lib/");
}

}  // namespace

bool pide_barriles_dart(const std::vector<kerlo_lengua::deteccion::Deteccion>& detecciones,
                        const std::vector<std::string>& archivos) {
  return std::any_of(archivos.begin(), archivos.end(),
                     [&](const std::string& a) { return es_dart_de_lib(detecciones, a); });
}

std::set<std::string> barriles_dart(const git::GitCliente& git, std::string_view revision) {
  // A hit is only a candidate, since the word may stand in a comment; seguir_reexportes parses the
  // file to decide. With -z the names end in NUL and are not quoted.
  auto r = git.git({"grep", "-l", "-z", "-w", "-e", "export", std::string(revision), "--", "lib/*.dart"});
  std::set<std::string> salida;
  if (!r || !r->estado.exito()) return salida;  // exit code 1: no match
  const std::string todo(r->salida.begin(), r->salida.end());
  const std::string prefijo = fmt::format("{}:", revision);
  size_t i = 0;
  while (i < todo.size()) {
    size_t fin = todo.find('\0', i);
    if (fin == std::string::npos) fin = todo.size();
    std::string_view l(todo.data() + i, fin - i);
    // Searching a revision makes git print "revision:path"; the prefix has to go so that the paths
    // compare equal to those of the changed files.
    if (l.starts_with(prefijo)) l.remove_prefix(prefijo.size());
    if (!l.empty()) salida.emplace(l);
    i = fin + 1;
  }
  return salida;
}

std::set<std::string> seguir_reexportes(const git::GitCliente& git, git::LectorObjetos& lector,
                                        std::string_view revision,
                                        const std::vector<kerlo_lengua::deteccion::Deteccion>& detecciones,
                                        const fs::path& raiz,
                                        std::unordered_map<std::string, std::set<std::string>>& importado_como,
                                        const std::function<std::set<std::string>()>& buscar_barriles) {
  auto lengua_de = [&](std::string_view ruta) -> const Lengua* {
    return kerlo_lengua::deteccion::para_archivo(detecciones, fs::path(std::string(ruta)));
  };
  std::set<std::string> candidatos;
  bool dart_en_lib = false;
  for (const auto& [archivo, _] : importado_como) {
    const Lengua* l = lengua_de(archivo);
    if (!l) continue;
    if (l->nombre() == "Python") inits_de(archivo, candidatos);
    if (es_dart_de_lib(detecciones, archivo)) dart_en_lib = true;
  }
  if (dart_en_lib) candidatos.merge(buscar_barriles ? buscar_barriles() : barriles_dart(git, revision));
  std::set<std::string> sin_leer;
  if (candidatos.empty()) return sin_leer;

  const std::vector<std::string> lista(candidatos.begin(), candidatos.end());
  std::vector<std::string> pedidos;
  pedidos.reserve(lista.size());
  for (const auto& c : lista) pedidos.push_back(fmt::format("{}:{}", revision, c));
  auto textos = lector.leer(pedidos);
  if (!textos) return sin_leer;

  struct Barril {
    const Lengua* lengua;
    std::string ruta;
    std::set<std::string> reexporta;
    std::set<std::string> nombres;
    bool todo = false;  // unread: it may re-export anything
  };
  std::vector<Barril> barriles;
  for (size_t i = 0; i < lista.size() && i < textos->size(); ++i) {
    // inits_de names files that may not exist at this revision, so an entry without text is
    // skipped. Answers are matched to lista by position.
    if (!(*textos)[i]) continue;
    const Lengua* l = lengua_de(lista[i]);
    if (!l) continue;
    auto reexporta = l->reexportados(*(*textos)[i], fs::path(lista[i]));
    // Only a spent budget turns the candidate into a barrel for everything; other parse errors
    // drop it, as an empty list does.
    const bool todo = !reexporta && reexporta.error() == kerlo_lengua::SinArbol::Presupuesto;
    if (todo)
      sin_leer.insert(lista[i]);
    else if (!reexporta || reexporta->empty())
      continue;
    barriles.push_back({l, lista[i], todo ? std::set<std::string>{} : std::move(*reexporta),
                        l->nombres_de_import(raiz, fs::path(lista[i])), todo});
  }
  if (barriles.empty()) return sin_leer;

  for (auto& [archivo, nombres] : importado_como) {
    const Lengua* l = lengua_de(archivo);
    if (!l) continue;
    // Names the file is reachable under so far; a barrel that re-exports any
    // of them lends its own, until nothing more is reached.
    std::set<std::string> alcance = nombres;
    // A barrel is taken at most once per changed file, which bounds the loop even when barrels
    // re-export each other.
    std::vector<bool> tomado(barriles.size(), false);
    // One pass is not enough because the barrels are in path order. If a/b/__init__.py re-exports
    // the file and a/__init__.py re-exports a.b, the outer one comes first and fails, the inner
    // one then lends a.b, and the second pass takes the outer one.
    for (bool crecio = true; crecio;) {
      crecio = false;
      for (size_t b = 0; b < barriles.size(); ++b) {
        const Barril& barril = barriles[b];
        // Languages are compared by pointer, so files of one language must get the same Lengua
        // object. A changed file that is itself a barrel lends itself nothing.
        if (tomado[b] || barril.lengua != l || barril.ruta == archivo) continue;
        const bool lo_reexporta = barril.todo || std::any_of(barril.reexporta.begin(), barril.reexporta.end(),
                                                             [&](const std::string& n) { return alcance.contains(n); });
        if (!lo_reexporta) continue;
        tomado[b] = true;
        crecio = true;
        alcance.insert(barril.nombres.begin(), barril.nombres.end());
      }
    }
    nombres = std::move(alcance);
  }
  return sin_leer;
}

}  // namespace kerlo_f0::extraer
