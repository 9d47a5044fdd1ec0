// The verdict on a large workspace beside its floor, measured in one run.
//
//   kerlo_f0_bench_veredicto_generado [generado|debian] [--vueltas N]
//
// "generado": 50 crates of 40 files each, all depending on a core crate by
// path; the judged commit removes and reshapes public items of the core.
// "debian": the same arrangement over the Rust crate sources that Debian's
// librust-*-dev packages install under /usr/share/cargo/registry (the crate
// with the most public functions is the core).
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
#include <regex>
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
#include "generador.hpp"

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

void cambiar_generado(const fs::path& raiz) {
  for (int j = 0; j < 10; ++j) {
    const fs::path p = raiz / "crates/nucleo/src" / fmt::format("n{}.rs", j);
    std::string s = leer(p);
    // n{j}_0 removed, n{j}_1 reshaped, N{j}.b removed.
    const std::string quitar = fmt::format("pub fn n{}_0(", j);
    const size_t a = s.find(quitar);
    const size_t b = s.find("}\n\n", a);
    s.erase(a, b + 3 - a);
    const std::string firma = fmt::format("pub fn n{}_1(x: u32)", j);
    s.replace(s.find(firma), firma.size(), fmt::format("pub fn n{}_1(x: u64)", j));
    const std::string campo = "    pub b: u32,\n";
    s.erase(s.find(campo), campo.size());
    escribir(p, s);
  }
}

size_t copiar_rs(const fs::path& desde, const fs::path& hacia, size_t tope) {
  std::vector<fs::path> rs;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(desde / "src", ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".rs") rs.push_back(it->path());
  std::sort(rs.begin(), rs.end());
  if (rs.size() > tope) rs.resize(tope);
  for (const auto& p : rs) escribir(hacia / "src" / fs::relative(p, desde / "src"), leer(p));
  return rs.size();
}

std::vector<fs::path> crates_debian() {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/share/cargo/registry", ec))
    if (fs::is_directory(e.path() / "src")) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

size_t pub_fns(const fs::path& crate) {
  size_t n = 0;
  std::error_code ec;
  // Items at the top or in an impl block, not those a macro writes.
  static const std::regex re(R"(\n(    )?pub fn [A-Za-z_][A-Za-z0-9_]*\()");
  for (auto it = fs::recursive_directory_iterator(crate / "src", ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".rs") {
      const std::string s = leer(it->path());
      n += std::distance(std::sregex_iterator(s.begin(), s.end(), re), std::sregex_iterator());
    }
  return n;
}

void debian(const fs::path& raiz) {
  auto todas = crates_debian();
  if (todas.size() < 2) {
    fmt::print(stderr, "no hay fuentes de crates en /usr/share/cargo/registry\n");
    std::exit(1);
  }
  // The core: a widely used crate with plain public functions when one is
  // installed, else the crate with the most public functions.
  fs::path nucleo;
  size_t mejor = 0;
  for (const char* preferido : {"bytes-", "chrono-", "itertools-", "indexmap-", "regex-syntax-"}) {
    for (const auto& c : todas)
      if (c.filename().string().starts_with(preferido)) nucleo = c;
    if (!nucleo.empty()) break;
  }
  if (!nucleo.empty()) mejor = pub_fns(nucleo);
  if (mejor == 0)
    for (const auto& c : todas)
      if (size_t n = pub_fns(c); n > mejor) {
        mejor = n;
        nucleo = c;
      }
  fmt::print("núcleo: {} ({} pub fn)\n", nucleo.filename().string(), mejor);
  copiar_rs(nucleo, raiz / "crates/nucleo", 40);
  escribir(raiz / "crates/nucleo/Cargo.toml", "[package]\nname = \"nucleo\"\nversion = \"0.1.0\"\n");
  std::string miembros = "\"crates/nucleo\"";
  int puestos = 0;
  for (const auto& c : todas) {
    if (c == nucleo || puestos == 49) continue;
    const std::string nombre = fmt::format("c{:02}", ++puestos);
    copiar_rs(c, raiz / "crates" / nombre, 40);
    escribir(raiz / "crates" / nombre / "Cargo.toml", fmt::format(fmt::runtime(CARGO_CRATE), nombre));
    miembros += fmt::format(", \"crates/{}\"", nombre);
  }
  escribir(raiz / "Cargo.toml", fmt::format("[workspace]\nmembers = [{}]\n", miembros));
}

void cambiar_debian(const fs::path& raiz) {
  // Twenty public functions of the core, at most two per file: every other
  // one renamed (removed), the rest gain a type parameter (reshaped).
  static const std::regex re(R"(\n((    )?)pub fn ([A-Za-z_][A-Za-z0-9_]*)\()");
  std::vector<fs::path> rs;
  for (const auto& e : fs::recursive_directory_iterator(raiz / "crates/nucleo/src"))
    if (e.is_regular_file() && e.path().extension() == ".rs") rs.push_back(e.path());
  std::sort(rs.begin(), rs.end());
  int hechas = 0;
  for (const auto& p : rs) {
    if (hechas >= 20) break;
    std::string s = leer(p), out;
    auto ini = std::sregex_iterator(s.begin(), s.end(), re);
    size_t previo = 0;
    int en_este = 0;
    for (auto it = ini; it != std::sregex_iterator() && hechas < 20 && en_este < 2; ++it, ++hechas, ++en_este) {
      const auto& m = *it;
      out.append(s, previo, m.position(0) - previo);
      out += hechas % 2 == 0 ? fmt::format("\n{}pub fn {}_quitada(", m[1].str(), m[3].str())
                             : fmt::format("\n{}pub fn {}<Zz>(", m[1].str(), m[3].str());
      previo = m.position(0) + m.length(0);
    }
    out.append(s, previo);
    escribir(p, out);
  }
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
  std::string plantilla = (fs::temp_directory_path() / "kerlo-banco-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) return 1;
  const fs::path base = plantilla;
  const fs::path raiz = base / "ws";
  entorno_hermetico(base);
  fs::create_directories(raiz);
  git_o_morir(raiz, {"init", "-q", "-b", "main"});
  if (modo == "debian")
    debian(raiz);
  else
    generar(raiz);
  git_o_morir(raiz, {"add", "-A"});
  git_o_morir(raiz, {"commit", "-q", "-m", "base"});
  if (modo == "debian")
    cambiar_debian(raiz);
  else
    cambiar_generado(raiz);
  git_o_morir(raiz, {"commit", "-q", "-a", "-m", "quita y reforma el núcleo"});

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
      fmt::print("  git del cliente: metadatos {:.0f} · archivos {:.0f} · blobs {:.0f} · grep {:.0f} · diff {:.0f} · "
                 "autores ({}) {:.0f} ms\n",
                 g_meta, g_arch, g_blobs, g_grep, g_diff, e->datos.ultimo_autor_por_archivo.size(), g_autor);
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
  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
