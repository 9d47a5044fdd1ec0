#pragma once
// The floor a verdict is measured against: what it cannot avoid doing. The
// git commands it must run (show, diff-tree, cat-file of the changed blobs at
// both sides and of the files it reads at the parent, grep of the queried
// names at the parent, one walk of the history at the parent for the last
// authors of the files with owners) plus a bare tree-sitter parse of every text it reads,
// on as many threads as the machine gives, each text with its language's
// grammar (a Rust text over the reader's limit is not read, so not parsed).
//
//   banco::Lectura l = banco::lo_que_lee(git, sha, padre, *extraido);
//   banco::Piso p = banco::medir_piso(git, sha, padre, l, textos_del_cono);
//
// Also the median the verdict benchmarks report.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <tree_sitter/api.h>

#include "aparte.hpp"
#include "kerlo_f0/detectar/detectar.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"
#include "kerlo_f0/extraer/tanda.hpp"
#include "kerlo_f0/proceso.hpp"
#include "kerlo_lengua/dart.hpp"
#include "kerlo_lengua/python.hpp"

extern "C" const TSLanguage* tree_sitter_rust();

namespace banco {

using Reloj = std::chrono::steady_clock;

inline double ms_desde(Reloj::time_point t) {
  return std::chrono::duration<double, std::milli>(Reloj::now() - t).count();
}

inline double mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The threads the floor parses on: the machine's available parallelism, which
// the verdict's cone reading takes whole.
inline size_t hilos_del_piso() { return kerlo_f0::hilos_de_la_maquina(); }

// The grammar the verdict reads a path with, or null for a path it does not parse.
inline const TSLanguage* gramatica_de(std::string_view ruta) {
  if (ruta.ends_with(".rs")) return tree_sitter_rust();
  if (ruta.ends_with(".py")) return tree_sitter_python();
  if (ruta.ends_with(".dart")) return tree_sitter_dart_zazurav();
  return nullptr;
}

struct Texto {
  const TSLanguage* gramatica = nullptr;
  std::string texto;
};

// Wall time of parsing the texts on `hilos` threads, one parser per thread
// and grammar, files handed out one at a time.
inline double parsear(const std::vector<Texto>& textos, size_t hilos) {
  const auto t = Reloj::now();
  std::atomic<size_t> siguiente{0};
  std::vector<std::thread> ts;
  for (size_t h = 0; h < hilos; ++h)
    ts.emplace_back([&] {
      std::vector<std::pair<const TSLanguage*, TSParser*>> parsers;
      for (size_t i; (i = siguiente++) < textos.size();) {
        const Texto& x = textos[i];
        auto p = std::find_if(parsers.begin(), parsers.end(), [&](const auto& q) { return q.first == x.gramatica; });
        if (p == parsers.end()) {
          TSParser* nuevo = ts_parser_new();
          ts_parser_set_language(nuevo, x.gramatica);
          parsers.emplace_back(x.gramatica, nuevo);
          p = parsers.end() - 1;
        }
        TSTree* a = ts_parser_parse_string(p->second, nullptr, x.texto.data(), static_cast<uint32_t>(x.texto.size()));
        ts_tree_delete(a);
      }
      for (auto& [g, p] : parsers) ts_parser_delete(p);
    });
  for (auto& x : ts) x.join();
  return ms_desde(t);
}

inline double git_ms(const kerlo_f0::extraer::git::GitCliente& git, const std::vector<std::string>& args,
                     const std::optional<std::string>& entrada = {}) {
  std::vector<std::string> a = {"git", "-C", git.raiz_repo, "-c", "core.quotePath=false"};
  a.insert(a.end(), args.begin(), args.end());
  const auto t = Reloj::now();
  kerlo_f0::proceso::Opciones o;
  o.entrada = entrada;
  auto r = kerlo_f0::proceso::ejecutar(a, o);
  if (!r) fmt::print(stderr, "git: {}\n", r.error());
  return ms_desde(t);
}

// What the verdict reads through git: the changed files at both sides and
// the files it parses at the parent (callers, for their imports or their
// bound names; Dart barrels and Python package inits, for re-exports), with
// the greps it runs at the parent (the queried names; for Dart, the files
// with an export directive).
struct Lectura {
  std::vector<std::string> pedidos;  // "rev:path", as cat-file takes them
  std::vector<Texto> textos;         // the texts of `pedidos` that exist and are parsed
  std::vector<std::string> nombres;  // the queried names
  std::vector<std::vector<std::string>> greps;  // git arguments of each grep
  std::vector<std::string> con_autor;  // files whose last author the verdict looks up
  size_t cambiados = 0;
  size_t de_caller = 0;  // caller files read at the parent
  size_t lineas_caller = 0;
};

inline Lectura lo_que_lee(const kerlo_f0::extraer::git::GitCliente& git, const std::string& sha,
                          const std::string& padre, const kerlo_f0::extraer::TandaExt& ext) {
  Lectura l;
  std::vector<std::string> rutas;
  for (const auto& a : ext.datos.evento.archivos) {
    l.pedidos.push_back(padre + ":" + a);
    rutas.push_back(a);
    l.pedidos.push_back(sha + ":" + a);
    rutas.push_back(a);
  }
  l.cambiados = ext.datos.evento.archivos.size();
  l.nombres = kerlo_f0::extraer::nombres_a_consultar(ext.datos.formas_antes, ext.datos.formas_despues);
  // Each name, or every line past a few, as the caller search asks.
  std::vector<std::string> grep = {"grep", "--no-color", "-F", "-n"};
  if (l.nombres.size() <= kerlo_f0::extraer::git::NOMBRES_EN_GIT_GREP)
    for (const auto& n : l.nombres) grep.insert(grep.end(), {"-e", n});
  else
    grep.insert(grep.end(), {"-e", ""});
  grep.push_back(padre);
  if (!l.nombres.empty()) l.greps.push_back(std::move(grep));
  std::set<std::string> de_caller;
  for (const auto& [a, imports] : ext.datos.imports_por_archivo) de_caller.insert(a);
  for (const auto& [a, ligados] : ext.datos.ligaduras_por_archivo) de_caller.insert(a);
  l.de_caller = de_caller.size();
  std::set<std::string> de_reexportes;
  bool dart_en_lib = false;
  for (const auto& [a, nombres] : ext.datos.importado_como) {
    if (a.ends_with(".dart") && a.starts_with("lib/")) dart_en_lib = true;
    // The inits of the packages above a Python file.
    std::string dir = a.ends_with("/__init__.py") ? a.substr(0, a.rfind('/')) : a;
    if (a.ends_with(".py"))
      while (dir.rfind('/') != std::string::npos) {
        dir.resize(dir.rfind('/'));
        de_reexportes.insert(dir + "/__init__.py");
      }
  }
  if (dart_en_lib) {
    std::vector<std::string> barriles = {"grep", "-l", "-z", "-w", "-e", "export", padre, "--", "lib/*.dart"};
    if (auto r = git.git(barriles); r && r->estado.exito()) {
      const std::string todo(r->salida.begin(), r->salida.end());
      for (size_t i = 0, fin; i < todo.size(); i = fin + 1) {
        fin = std::min(todo.find('\0', i), todo.size());
        std::string_view x(todo.data() + i, fin - i);
        if (x.starts_with(padre + ":")) x.remove_prefix(padre.size() + 1);
        if (!x.empty()) de_reexportes.emplace(x);
      }
    }
    l.greps.push_back(std::move(barriles));
  }
  for (const auto& a : de_reexportes) de_caller.insert(a);
  for (const auto& a : de_caller) {
    l.pedidos.push_back(padre + ":" + a);
    rutas.push_back(a);
  }
  const auto blobs = git.cat_file_batch(l.pedidos);
  if (blobs)
    for (size_t i = 0; i < blobs->size() && i < rutas.size(); ++i)
      if (const auto* g = gramatica_de(rutas[i]); g && (*blobs)[i]) l.textos.push_back({g, *(*blobs)[i]});
  for (const auto& [n, ls] : ext.datos.callers_por_nombre) l.lineas_caller += ls.size();
  for (const auto& [a, autor] : ext.datos.ultimo_autor_por_archivo) l.con_autor.push_back(a);
  return l;
}

struct Piso {
  double git = 0;
  double parse = 0;
  size_t textos = 0;
  size_t bytes = 0;
  double total() const { return git + parse; }
};

// One measurement of the floor; `mas` are the texts read besides those of
// `l` (the cone's files from the working tree).
inline Piso medir_piso(const kerlo_f0::extraer::git::GitCliente& git, const std::string& sha,
                       const std::string& padre, const Lectura& l, const std::vector<Texto>& mas) {
  Piso p;
  // The verdict parses no Rust text over its reader's limit.
  std::vector<Texto> todos;
  for (const auto* lista : {&l.textos, &mas})
    for (const auto& t : *lista)
      if (t.gramatica != tree_sitter_rust() || t.texto.size() <= kerlo_f0::extraer::sintaxis::LIMITE_BYTES)
        todos.push_back(t);
  for (const auto& t : todos) p.bytes += t.texto.size();
  p.textos = todos.size();
  std::string lotes;
  for (const auto& x : l.pedidos) lotes += x + "\n";
  p.git += git_ms(git, {"show", "-s", "--format=%H%n%P%n%an <%ae>%n%ct%n%B", sha});
  p.git += git_ms(git, {"diff-tree", "-r", "-M", "--name-status", "--no-commit-id", padre, sha});
  p.git += git_ms(git, {"cat-file", "--batch"}, lotes);
  for (const auto& g : l.greps) p.git += git_ms(git, g);
  if (!l.con_autor.empty()) {
    std::vector<std::string> recorrido = {"log", "--format=%an <%ae>", padre, "--"};
    recorrido.insert(recorrido.end(), l.con_autor.begin(), l.con_autor.end());
    p.git += git_ms(git, recorrido);
  }
  p.parse = parsear(todos, hilos_del_piso());
  return p;
}

}  // namespace banco
