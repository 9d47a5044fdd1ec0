// The history sync from an empty history beside its floor, in one run, over
// two repositories: a clone of the project's own repository and a generated
// one of N commits (default 5,000) made with git fast-import from the Rust
// crate sources Debian installs under /usr/share/cargo/registry.
//
//   kerlo_f0_bench_sincronizar [--fuente REPO] [--commits N] [--rondas R] [--dir DIR]
//
// REPO defaults to the repository holding the working directory. Both
// repositories get the same scripts/informe-cambio.sh, which emits one
// record per commit from one git log per range. The floor runs the same git
// listing and the same script runs directly (no JSON reading, no checks) and
// then the bare durable append (open, two writes, fsync, close) of the very
// frames the sync wrote. Rounds alternate which side goes first.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>
#include <texto/utf8.hpp>

#include "kerlo_f0/extraer/historial.hpp"
#include "kerlo_f0/proceso.hpp"

using namespace kerlo_f0;
namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

namespace {

// The range is the second argument, after --json. With ".." in it, git log lists oldest first, the
// order rev-list --reverse gives the caller; without it, -1 stops the log from walking back to the
// root. Fields are split on the byte \x1f, octal 037 in awk, so spaces or commas in an author or
// subject do not shift them.
constexpr std::string_view SCRIPT = R"SCRIPT(#!/usr/bin/env bash
# One record per commit of the range; a single revision is that commit alone.
set -euo pipefail
rango="$2"
case "$rango" in *..*) args=(--reverse "$rango") ;; *) args=(-1 "$rango") ;; esac
git log "${args[@]}" --format='%H%x1f%an <%ae>%x1f%ct%x1f%s' | awk -F '\037' '
function esc(s) { gsub(/\\/, "\\\\", s); gsub(/"/, "\\\"", s); gsub(/\t/, "\\t", s); gsub(/\r/, "\\r", s); return s }
BEGIN { printf "{\"tandas\":[" }
{ if (NR > 1) printf ","
  printf "{\"etiqueta\":\"commit %s\",\"autor\":\"%s\",\"ts\":%s,\"mensaje\":\"%s\",\"simbolos_tocados\":[],\"delta_evidencia\":[],\"trailers\":[]}", $1, esc($2), $3, esc($4) }
END { print "]}" }'
)SCRIPT";

double ms_desde(Reloj::time_point t) { return std::chrono::duration<double, std::milli>(Reloj::now() - t).count(); }

// Ends the process on the spot, so a failed run leaves its working folder behind: only the end of
// main removes it.
[[noreturn]] void morir(const std::string& que) {
  fmt::print(stderr, "{}\n", que);
  std::exit(1);
}

// Runs a child to its end and hands back its output. Both a run with no result and a non-zero exit
// end the benchmark, so callers use the result unchecked and no failed child enters a timing.
proceso::Terminado correr(const std::vector<std::string>& argv, const proceso::Opciones& o = {}) {
  auto r = proceso::ejecutar(argv, o);
  if (!r || !r->estado.exito())
    morir(fmt::format("falló {}: {}", proceso::lista_argumentos(argv),
                      r ? texto::con_reemplazo(r->errores) : r.error()));
  return std::move(*r);
}

std::string salida(const proceso::Terminado& t) { return std::string(t.salida.begin(), t.salida.end()); }

// Splits on newlines and drops empty pieces; a last line without a newline still counts. "a\n\nb"
// gives "a" and "b", and empty output gives an empty vector.
std::vector<std::string> lineas(const std::string& s) {
  std::vector<std::string> v;
  size_t i = 0;
  while (i < s.size()) {
    size_t f = s.find('\n', i);
    if (f == std::string::npos) f = s.size();
    if (f > i) v.push_back(s.substr(i, f - i));
    i = f + 1;
  }
  return v;
}

void escribir(const fs::path& p, std::string_view s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// A repository of `n` commits, each adding (or, past the number of files,
// extending) one file of the crate sources.
void generar(const fs::path& dir, uint64_t n) {
  const fs::path fuentes = "/usr/share/cargo/registry";
  std::vector<fs::path> archivos;
  for (const auto& e : fs::recursive_directory_iterator(fuentes)) {
    if (e.is_regular_file() && !e.is_symlink()) archivos.push_back(e.path());
  }
  if (archivos.empty()) morir("no crate sources under /usr/share/cargo/registry (apt-get install librust-blake3-dev)");
  // Directory iteration has no fixed order; sorting gives the same sequence of commits for the
  // same installed sources and the same N.
  std::sort(archivos.begin(), archivos.end());
  correr({"git", "init", "-q", "-b", "main", dir.string()});
  std::string flujo;
  // With 3 files and n = 5, commits 0 to 2 add files 0, 1 and 2, and commits 3 and 4 rewrite files
  // 0 and 1. The text is read afresh from the source each time, so a rewritten file ends in one
  // revision line, not a growing list; its number differs each time, so each later commit still
  // changes something.
  for (uint64_t i = 0; i < n; ++i) {
    const auto& a = archivos[i % archivos.size()];
    const std::string rel = fs::relative(a, fuentes).string();
    std::string contenido = leer(a);
    if (i >= archivos.size()) contenido += fmt::format("\n// revision {}\n", i);
    const std::string mensaje = fmt::format("{} \"{}\"", i < archivos.size() ? "agrega" : "extiende", rel);
    // One minute between commits, so dates rise along the history: commit 2 gets 1700000120.
    const uint64_t fecha = 1700000000 + 60 * i;
    // The counts after "data" are bytes and must match what follows exactly, or fast-import reads
    // content as commands. No "from" line is given: the first commit becomes the root, and each
    // later one takes the branch's current tip as its parent.
    flujo += fmt::format(
        "commit refs/heads/main\nauthor Ana Prueba <ana@example.com> {0} +0000\n"
        "committer Ana Prueba <ana@example.com> {0} +0000\ndata {1}\n{2}\nM 100644 inline {3}\ndata {4}\n",
        fecha, mensaje.size(), mensaje, rel, contenido.size());
    flujo += contenido;
    flujo += "\n";
  }
  proceso::Opciones o;
  o.entrada = std::move(flujo);
  correr({"git", "-C", dir.string(), "fast-import", "--quiet"}, o);
  // fast-import writes objects and the branch but neither index nor working tree; the reset fills
  // both from HEAD.
  correr({"git", "-C", dir.string(), "reset", "-q", "--hard"});
}

// The -C and -c options have to stand before the subcommand, which is the first of `args`. The -c
// values override the user's own git configuration, so it cannot change the output through these
// settings.
std::vector<std::string> argv_git(const std::string& raiz, std::vector<std::string> args) {
  std::vector<std::string> v = {"git", "-C", raiz, "-c", "core.quotePath=false", "-c", "grep.column=false",
                                "-c", "i18n.logOutputEncoding=UTF-8"};
  v.insert(v.end(), args.begin(), args.end());
  return v;
}

// The ranges the sync asks the script for, from an empty history.
std::vector<std::string> rangos(const std::vector<std::string>& revs) {
  std::vector<std::string> r;
  if (revs.empty()) return r;
  // The first revision goes alone, since a range "a..b" leaves out a and nothing precedes it. Each
  // later range starts at the last revision of the one before: with batches of 2, five revisions
  // r0 to r4 give r0, r0..r2 and r2..r4.
  r.push_back(revs[0]);
  std::string ultimo = revs[0];
  for (size_t desde = 1; desde < revs.size(); desde += extraer::historial::TAMANO_TANDA_DE_REVISIONES) {
    const size_t hasta = std::min(revs.size(), desde + extraer::historial::TAMANO_TANDA_DE_REVISIONES);
    r.push_back(ultimo + ".." + revs[hasta - 1]);
    ultimo = revs[hasta - 1];
  }
  return r;
}

// Splits the log into frames: a four-byte little-endian length, then that many bytes. The prefix
// stays in each frame, so the floor can write it back unchanged. Length bytes 05 01 00 00 mean
// 261, a frame of 265 bytes.
std::vector<std::string> marcos_de(const fs::path& log) {
  const std::string b = leer(log);
  std::vector<std::string> v;
  for (size_t pos = 0; pos + 4 <= b.size();) {
    // Each byte goes through uint8_t first, as a negative char would spread its sign over the
    // higher bits. The top byte is widened to uint32_t because shifting it by 24 as an int could
    // reach the sign bit.
    const uint32_t n = static_cast<uint8_t>(b[pos]) | static_cast<uint8_t>(b[pos + 1]) << 8 |
                       static_cast<uint8_t>(b[pos + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[pos + 3])) << 24;
    v.push_back(b.substr(pos, 4 + n));
    pos += 4 + n;
  }
  return v;
}

// write may take fewer bytes than asked, so this goes on from where it stopped until all are
// written.
void escribir_todo(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k <= 0) morir("write");
    p += k;
    n -= static_cast<size_t>(k);
  }
}

struct Medida {
  double sync = 0, suelo = 0, suelo_hijos = 0, suelo_anexar = 0;
  uint64_t agregadas = 0, corridas = 0;
};

// The log is removed before the history is opened on it, so the sync starts from nothing; opening
// stays outside the timing. The log is left on disk, where the caller reads its frames.
double medir_sync(const std::string& raiz, const fs::path& log, uint64_t& agregadas) {
  fs::remove(log);
  kerlo_store::Historial h(log);
  const auto t = Reloj::now();
  auto r = extraer::historial::sincronizar(extraer::git::GitCliente{raiz}, h, std::nullopt, {});
  const double ms = ms_desde(t);
  if (!r) morir(r.error());
  agregadas = r->agregadas;
  return ms;
}

// The sync's two halves timed apart, over the same ranges: reading the
// script's records (children, JSON, checks) and appending them.
std::pair<double, double> medir_mitades(const std::string& raiz, const fs::path& log) {
  fs::remove(log);
  kerlo_store::Historial h(log);
  const auto t = Reloj::now();
  auto revs = lineas(salida(correr(argv_git(raiz, {"rev-list", "--reverse", "--end-of-options", "HEAD"}))));
  // The revision listing counts towards the reading half. From here on `leer` is this total,
  // hiding the function of that name.
  double leer = ms_desde(t), anexar = 0;
  for (const auto& r : rangos(revs)) {
    auto t1 = Reloj::now();
    auto pares = extraer::historial::tandas_del_rango(raiz, r);
    if (!pares) morir(pares.error());
    leer += ms_desde(t1);
    t1 = Reloj::now();
    for (auto& [sha, tanda] : *pares) {
      // A commit already in the history is skipped, and the lookup is timed with the appends.
      if (h.contiene(sha)) continue;
      if (auto a = h.agregar(sha, std::move(tanda)); !a) morir(a.error());
    }
    anexar += ms_desde(t1);
  }
  return {leer, anexar};
}

// (ms of the children, ms of the appends)
std::pair<double, double> medir_suelo(const std::string& raiz, const std::vector<std::string>& marcos,
                                      const fs::path& log, uint64_t& corridas) {
  fs::remove(log);
  const auto t = Reloj::now();
  auto revs = lineas(salida(correr(argv_git(raiz, {"rev-list", "--reverse", "--end-of-options", "HEAD"}))));
  proceso::Opciones o;
  o.directorio = raiz;
  o.limite = proceso::LIMITE_SCRIPT_HISTORIA;
  corridas = 0;
  for (const auto& r : rangos(revs)) {
    correr({"bash", "scripts/informe-cambio.sh", "--json", r}, o);
    ++corridas;
  }
  const double hijos = ms_desde(t);
  const auto t2 = Reloj::now();
  for (const auto& m : marcos) {
    // Opened and synced once per frame, not once for the whole log, so each entry pays the full
    // price of being durable.
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) morir("open");
    // marcos_de yields no frame under four bytes, so the size left for the second write cannot
    // wrap around.
    escribir_todo(fd, m.data(), 4);
    escribir_todo(fd, m.data() + 4, m.size() - 4);
    if (::fsync(fd) != 0) morir("fsync");
    ::close(fd);
  }
  return {hijos, ms_desde(t2)};
}

void informe(const char* nombre, const std::string& raiz, const fs::path& trabajo, int rondas) {
  escribir(fs::path(raiz) / "scripts/informe-cambio.sh", SCRIPT);
  const fs::path log_sync = trabajo / (std::string(nombre) + "-sync.log");
  const fs::path log_suelo = trabajo / (std::string(nombre) + "-suelo.log");
  uint64_t agregadas = 0;
  medir_sync(raiz, log_sync, agregadas);  // warm-up, and the frames for the floor
  // Kept in memory, so later rounds can delete and rewrite the sync's log without touching what
  // the floor appends.
  const auto marcos = marcos_de(log_sync);
  std::vector<double> sync, suelo, hijos, anexar, leer_sync, anexar_sync;
  uint64_t corridas = 0;
  for (int r = 0; r < rondas; ++r) {
    auto uno = [&] { sync.push_back(medir_sync(raiz, log_sync, agregadas)); };
    auto otro = [&] {
      auto [h, a] = medir_suelo(raiz, marcos, log_suelo, corridas);
      hijos.push_back(h);
      anexar.push_back(a);
      suelo.push_back(h + a);
    };
    auto mitades = [&] {
      auto [l, a] = medir_mitades(raiz, log_sync);
      leer_sync.push_back(l);
      anexar_sync.push_back(a);
    };
    if (r % 2 == 0) { uno(); otro(); mitades(); } else { mitades(); otro(); uno(); }
  }
  // Sorts its own copy. For an even count it takes the upper of the two middle values, the third
  // of four; it needs at least one round.
  auto med = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto min = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  fmt::print("{}: {} entries appended, {} script runs, {} rounds\n", nombre, agregadas, corridas, rondas);
  fmt::print("  floor: children median {:8.1f} ms, appends median {:8.1f} ms\n", med(hijos), med(anexar));
  fmt::print("  sync halves: records median {:8.1f} ms, appends median {:8.1f} ms\n", med(leer_sync),
             med(anexar_sync));
  fmt::print("  floor        median {:8.1f} ms  min {:8.1f} ms\n", med(suelo), min(suelo));
  fmt::print("  sincronizar  median {:8.1f} ms  min {:8.1f} ms\n", med(sync), min(sync));
  // The ratio divides the two medians, and the two minima; it is not a median of per-round ratios.
  // The goal is only printed and does not affect the exit code.
  fmt::print("  ratio        median {:.3f}  min {:.3f}  (goal <= 1.3)\n", med(sync) / med(suelo), min(sync) / min(suelo));
}

}  // namespace

int main(int argc, char** argv) {
  std::string fuente, base;
  uint64_t commits = 5000;
  int rondas = 3;
  // Arguments are taken in pairs; an unknown option is passed over with its value, and a lone last
  // argument is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--fuente") fuente = argv[i + 1];
    else if (a == "--commits") commits = std::stoull(argv[i + 1]);
    else if (a == "--rondas") rondas = std::stoi(argv[i + 1]);
    else if (a == "--dir") base = argv[i + 1];
  }
  if (fuente.empty()) {
    auto s = lineas(salida(correr({"git", "rev-parse", "--show-toplevel"})));
    if (s.empty()) morir("git rev-parse --show-toplevel: nothing");
    fuente = s[0];
  }
  std::string plantilla = (base.empty() ? fs::temp_directory_path() : fs::path(base)).string() + "/kerlo-bench-sync-XXXXXX";
  // mkdtemp replaces the final XXXXXX in place, so `plantilla` holds the real folder name only
  // after this call.
  if (::mkdtemp(plantilla.data()) == nullptr) morir("mkdtemp");
  const fs::path trabajo = plantilla;

  const fs::path propio = trabajo / "propio";
  // Working on a clone keeps the script that informe writes, and the checkout, out of the source
  // repository; --no-hardlinks copies the object files instead of sharing them.
  correr({"git", "clone", "-q", "--no-hardlinks", fuente, propio.string()});
  const fs::path generado = trabajo / "generado";
  const auto t = Reloj::now();
  generar(generado, commits);
  fmt::print("generated {} commits in {:.0f} ms\n", commits, ms_desde(t));

  informe("own repository", propio.string(), trabajo, rondas);
  informe("generated repository", generado.string(), trabajo, rondas);
  fs::remove_all(trabajo);
  return 0;
}
