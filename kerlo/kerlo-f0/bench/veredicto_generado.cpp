// The verdict on a large workspace beside its floor, measured in one run.
//
//   kerlo_f0_bench_veredicto_generado [generado|debian] [--vueltas N]
//
// The workspaces are those of espacios.hpp: "generado" (50 generated crates
// around a core crate) and "debian" (the same arrangement over Debian's
// packaged Rust crate sources).
//
// The floor is what the verdict cannot avoid: the git commands (show,
// diff-tree, cat-file of the changed blobs, grep of the queried names at the
// parent) plus a bare tree-sitter parse of every text it must read (the
// changed blobs before and after, and the Rust files of the cone), on as many
// threads as the Rust reader uses.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <texto/utf8.hpp>
#include <tree_sitter/api.h>

#include "kerlo_f0/detectar/detectar.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/tanda.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"
#include "kerlo_f0/proceso.hpp"
#include "espacios.hpp"

extern "C" const TSLanguage* tree_sitter_rust();

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

namespace {

using namespace banco;

double ms_desde(Reloj::time_point t) {
  return std::chrono::duration<double, std::milli>(Reloj::now() - t).count();
}

// Wall time of parsing the texts on `hilos` threads.
double parsear(const std::vector<std::string>& textos, size_t hilos) {
  const auto t = Reloj::now();
  std::atomic<size_t> siguiente{0};
  std::vector<std::thread> ts;
  for (size_t h = 0; h < hilos; ++h)
    ts.emplace_back([&] {
      TSParser* p = ts_parser_new();
      ts_parser_set_language(p, tree_sitter_rust());
      for (size_t i; (i = siguiente++) < textos.size();) {
        TSTree* a = ts_parser_parse_string(p, nullptr, textos[i].data(), static_cast<uint32_t>(textos[i].size()));
        ts_tree_delete(a);
      }
      ts_parser_delete(p);
    });
  for (auto& x : ts) x.join();
  return ms_desde(t);
}

double git_ms(const git::GitCliente& git, const std::vector<std::string>& args, const std::optional<std::string>& entrada = {}) {
  std::vector<std::string> a = {"git", "-C", git.raiz_repo, "-c", "core.quotePath=false"};
  a.insert(a.end(), args.begin(), args.end());
  const auto t = Reloj::now();
  proceso::Opciones o;
  o.entrada = entrada;
  auto r = proceso::ejecutar(a, o);
  if (!r) fmt::print(stderr, "git: {}\n", r.error());
  return ms_desde(t);
}

}  // namespace

int main(int argc, char** argv) {
  std::string modo = "generado";
  int vueltas = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--vueltas" && i + 1 < argc)
      vueltas = std::atoi(argv[++i]);
    else
      modo = a;
  }
  const Espacio espacio = crear_espacio(modo);
  const fs::path& raiz = espacio.raiz;

  git::GitCliente git{raiz.string()};
  const std::string sha = *git.resolve("HEAD");
  const std::string padre = *git.resolve("HEAD^");

  // What the verdict must read, for the floor: the changed blobs, the query
  // names and the cone's files.
  auto ext = extraer_tanda(git, sha);
  if (!ext) {
    fmt::print(stderr, "{}\n", ext.error());
    return 1;
  }
  std::vector<std::string> pedidos, textos;
  size_t bytes = 0;
  for (const auto& a : ext->datos.evento.archivos) {
    pedidos.push_back(padre + ":" + a);
    pedidos.push_back(sha + ":" + a);
  }
  const auto pares = *git.cat_file_batch(pedidos);
  for (const auto& p : pares)
    if (p) textos.push_back(*p);
  const std::vector<std::string> nombres = nombres_a_consultar(ext->datos.formas_antes, ext->datos.formas_despues);
  std::vector<std::string> grep = {"grep", "--no-color", "-F", "-n"};
  for (const auto& n : nombres) grep.insert(grep.end(), {"-e", n});
  grep.push_back(padre);
  std::string lotes;
  for (const auto& p : pedidos) lotes += p + "\n";
  size_t lineas_caller = 0;
  for (const auto& [n, ls] : ext->datos.callers_por_nombre) lineas_caller += ls.size();
  ext = TandaExt{};

  fmt::print("modo {} · {} hilos · {} archivos cambiados · {} nombres · {} líneas de caller\n", modo,
             std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency())), pedidos.size() / 2,
             nombres.size(), lineas_caller);

  const size_t hilos = std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
  for (int v = 0; v < vueltas; ++v) {
    auto j = veredicto::juzgar(git, sha);
    if (!j) {
      fmt::print(stderr, "{}\n", j.error());
      return 1;
    }
    // The same road in steps, to see where the time goes.
    auto t0 = Reloj::now();
    auto e = extraer_tanda(git, sha);
    const double m_ext = ms_desde(t0);
    t0 = Reloj::now();
    const auto datos = e->datos;
    auto ver = detectar::run_tanda(datos);
    const double m_det = ms_desde(t0);
    t0 = Reloj::now();
    const auto semillas = grafo::semillas_de_formas_cambiadas(e->datos.formas_antes, e->datos.formas_despues);
    const auto dirs = veredicto::dirs_de_archivos(raiz, e->datos.evento.archivos);
    const auto conos = veredicto::cono_incremental(raiz, dirs, semillas);
    const double m_cono = ms_desde(t0);
    {
      // The git client calls of the extraction, one by one.
      const std::vector<std::string> ext_rs = {"rs"};
      auto r0 = Reloj::now();
      auto md = git.metadatos(sha);
      const double g_meta = ms_desde(r0);
      r0 = Reloj::now();
      auto af = git.archivos_fuente(sha, ext_rs);
      const double g_arch = ms_desde(r0);
      r0 = Reloj::now();
      auto bp = git.blobs_pareja(sha, af->archivos, af->renombres);
      const double g_blobs = ms_desde(r0);
      r0 = Reloj::now();
      auto cl = git.callers(padre, nombres);
      const double g_grep = ms_desde(r0);
      r0 = Reloj::now();
      auto df = git.diff_lineas(sha, ext_rs);
      const double g_diff = ms_desde(r0);
      r0 = Reloj::now();
      for (const auto& [k, a] : e->datos.ultimo_autor_por_archivo) (void)git.ultimo_autor_de(padre, k);
      const double g_autor = ms_desde(r0);
      std::vector<std::string> con_autor;
      for (const auto& [k, a] : e->datos.ultimo_autor_por_archivo) con_autor.push_back(k);
      r0 = Reloj::now();
      (void)git.ultimos_autores_de(padre, con_autor);
      const double g_autores_juntos = ms_desde(r0);
      fmt::print("  git del cliente: metadatos {:.0f} · archivos {:.0f} · blobs {:.0f} · grep {:.0f} · diff {:.0f} · "
                 "autores ({}) {:.0f} ms uno tras otro, {:.0f} ms a la vez\n",
                 g_meta, g_arch, g_blobs, g_grep, g_diff, e->datos.ultimo_autor_por_archivo.size(), g_autor,
                 g_autores_juntos);
    }
    {
      // The cone's own steps over the same files.
      auto r0 = Reloj::now();
      std::vector<BlobAntesDespues> blobs;
      for (const auto& a : conos.archivos) blobs.push_back({a, std::nullopt, leer(raiz / a)});
      const double c_leer = ms_desde(r0);
      r0 = Reloj::now();
      auto fu = sintaxis::extraer_formas_y_usos(blobs);
      const double c_parse = ms_desde(r0);
      r0 = Reloj::now();
      auto g = grafo::GrafoSimbolos::construir(fu.formas.despues, fu.usos.despues);
      const double c_grafo = ms_desde(r0);
      // The same reading with files handed out one at a time instead of in
      // contiguous slices, to see what the split costs.
      r0 = Reloj::now();
      {
        std::atomic<size_t> siguiente{0};
        std::vector<sintaxis::ResultadoFormasYUsos> partes(blobs.size());
        std::vector<std::thread> ts;
        for (size_t h = 0; h < hilos; ++h)
          ts.emplace_back([&] {
            for (size_t i; (i = siguiente++) < blobs.size();) partes[i] = sintaxis::corrida_formas_y_usos(blobs, i, i + 1);
          });
        for (auto& x : ts) x.join();
      }
      const double c_dinamico = ms_desde(r0);
      fmt::print(
          "  cono en pasos: leer {} archivos {:.0f} · formas y usos {:.0f} (de a un archivo: {:.0f}) · grafo {:.0f} ms\n",
          blobs.size(), c_leer, c_parse, c_dinamico, c_grafo);
    }
    fmt::print("  pasos: extracción {:.0f} ms · detectores {:.0f} ms · conos {:.0f} ms\n", m_ext, m_det, m_cono);
    std::vector<std::string> todos = textos;
    for (const auto& a : j->conos.archivos) todos.push_back(leer(raiz / a));
    bytes = 0;
    for (const auto& t : todos) bytes += t.size();
    double g = 0;
    g += git_ms(git, {"show", "-s", "--format=%H%n%P%n%an <%ae>%n%ct%n%B", sha});
    g += git_ms(git, {"diff-tree", "-r", "-M", "--name-status", "--no-commit-id", padre, sha});
    g += git_ms(git, {"cat-file", "--batch"}, lotes);
    g += git_ms(git, grep);
    const double p = parsear(todos, hilos);
    const double piso = g + p;
    fmt::print(
        "vuelta {}: veredicto {} ms · piso {:.0f} ms (git {:.0f} + parse {:.0f} de {} textos, {:.1f} MB) · razón {:.2f} · "
        "{} hallazgos · {} semillas · grafo {} nodos {} aristas · {}\n",
        v + 1, j->veredicto.ms, piso, g, p, todos.size(), bytes / 1e6, j->veredicto.ms / piso,
        j->veredicto.hallazgos.size(), j->conos.por_semilla.size(), j->conos.nodos, j->conos.aristas,
        veredicto::sugerencia(j->veredicto, j->conos));
    std::fflush(stdout);
  }
  borrar_espacio(espacio);
  return 0;
}
