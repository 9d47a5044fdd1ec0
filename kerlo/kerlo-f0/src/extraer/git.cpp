#include "kerlo_f0/extraer/git.hpp"

#include <fmt/format.h>
#include <kerlo_lengua/aviso.hpp>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>

#include <texto/citar.hpp>
#include <texto/utf8.hpp>

#include "aparte.hpp"
#include "extraer/autores_git.hpp"
#include "extraer/buscador_nombres.hpp"
#include "extraer/entorno_git.hpp"
#include "extraer/git_interno.hpp"
#include "texto_unicode.hpp"

namespace kerlo_f0::extraer::git {

namespace tu = ::kerlo_f0::texto_unicode;
using texto::con_reemplazo;
using kerlo_lengua::aviso;

namespace {

// A word of a complaint that changes from one line of its kind to the next:
// a path, an id, a number.
bool variable(std::string_view nucleo) {
  return std::ranges::any_of(nucleo, [](unsigned char c) {
    return std::isdigit(c) || c == '/' || c == '\\' || c == '.' || c == ':';
  });
}

// The line with each variable word written "…", the quotes, brackets and
// trailing marks around it kept.
std::string forma_de(std::string_view linea) {
  constexpr std::string_view ABREN = "'\"([{<", CIERRAN = "'\")]}>,;:.";
  std::string r;
  r.reserve(linea.size());
  for (size_t i = 0; i < linea.size();) {
    if (linea[i] == ' ' || linea[i] == '\t') {
      r += linea[i++];
      continue;
    }
    const size_t fin = std::min(linea.find_first_of(" \t", i), linea.size());
    const std::string_view palabra = linea.substr(i, fin - i);
    const size_t ini = std::min(palabra.find_first_not_of(ABREN), palabra.size());
    const size_t ult = palabra.find_last_not_of(CIERRAN);
    const size_t hasta = ult == std::string_view::npos || ult < ini ? ini : ult + 1;
    if (variable(palabra.substr(ini, hasta - ini))) {
      r.append(palabra.substr(0, ini)).append("…").append(palabra.substr(hasta));
    } else {
      r.append(palabra);
    }
    i = fin;
  }
  return r;
}

}  // namespace

void QuejasPorClase::agregar(std::string_view linea) {
  if (linea.empty() || !vistas_.emplace(linea).second) return;
  std::string forma = forma_de(linea);
  const auto [it, nueva] = por_forma_.try_emplace(std::move(forma), clases_.size());
  if (nueva) clases_.push_back(ClaseDeQueja{std::string(linea), it->first, 0});
  ++clases_[it->second].lineas;
}

std::string texto_de_clase(const ClaseDeQueja& c) {
  if (c.lineas == 1) return c.primera;
  return fmt::format("{} ({} líneas de esta clase, la primera: {})", c.forma, c.lineas, c.primera);
}

std::vector<std::string_view> lineas_de_queja(std::string_view errores) {
  std::vector<std::string_view> r;
  for (const std::string_view l : tu::lineas(errores)) {
    if (l.starts_with("hint:")) continue;
    const std::string_view t = tu::recortar(l);
    if (!t.empty()) r.push_back(t);
  }
  return r;
}

namespace {

// Standard output as raw bytes on success (paths are kept byte for byte:
// a name need not be UTF-8), else the error of git_ok.
std::expected<std::string, std::string> salida_cruda(const GitCliente& g,
                                                     const std::vector<std::string>& args) {
  auto r = g.git(args);
  if (!r) return std::unexpected(r.error());
  if (!r->estado.exito()) {
    return std::unexpected(fmt::format("git {}: {}", proceso::lista_argumentos(args),
                                       tu::recortar(con_reemplazo(r->errores))));
  }
  // One block copy: a patch may be tens of megabytes.
  return std::string(reinterpret_cast<const char*>(r->salida.data()), r->salida.size());
}

// Pieces of a NUL-terminated list ("-z" output); a last piece without its
// NUL counts too.
std::vector<std::string_view> piezas_nul(std::string_view s) {
  std::vector<std::string_view> out;
  size_t ini = 0;
  while (ini < s.size()) {
    const size_t p = s.find('\0', ini);
    if (p == std::string_view::npos) {
      out.push_back(s.substr(ini));
      break;
    }
    out.push_back(s.substr(ini, p - ini));
    ini = p + 1;
  }
  return out;
}

// A name as git writes it in a patch header: as it is, or between double
// quotes with C escapes (\", \\, \t, \n, octal bytes, ...). Returns the
// name and how many bytes it took; absent for a quoted name that does not
// close.
std::optional<std::pair<std::string, size_t>> nombre_citado(std::string_view s) {
  if (!s.starts_with('"')) return std::nullopt;
  std::string out;
  size_t i = 1;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') return std::pair{std::move(out), i + 1};
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= s.size()) return std::nullopt;
    const char e = s[i + 1];
    i += 2;
    switch (e) {
      case 'a': out.push_back('\a'); break;
      case 'b': out.push_back('\b'); break;
      case 't': out.push_back('\t'); break;
      case 'n': out.push_back('\n'); break;
      case 'v': out.push_back('\v'); break;
      case 'f': out.push_back('\f'); break;
      case 'r': out.push_back('\r'); break;
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      default:
        if (e >= '0' && e <= '3' && i + 1 < s.size() && s[i] >= '0' && s[i] <= '7' && s[i + 1] >= '0' &&
            s[i + 1] <= '7') {
          out.push_back(static_cast<char>(((e - '0') << 6) | ((s[i] - '0') << 3) | (s[i + 1] - '0')));
          i += 2;
        } else {
          return std::nullopt;
        }
    }
  }
  return std::nullopt;
}

bool coincide_extension(std::string_view ruta, std::span<const std::string> extensiones) {
  for (const auto& e : extensiones) {
    if (ruta.size() > e.size() && ruta.ends_with(e) && ruta[ruta.size() - e.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

bool es_byte_ident(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// First n parts of s split at sep; the last part keeps any further seps.
std::vector<std::string_view> partir_en(std::string_view s, std::string_view sep, size_t n) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < n) {
    const size_t p = s.find(sep);
    if (p == std::string_view::npos) break;
    out.push_back(s.substr(0, p));
    s.remove_prefix(p + sep.size());
  }
  out.push_back(s);
  return out;
}

std::vector<std::string> ids_de(std::string_view salida) {
  std::vector<std::string> out;
  for (auto l : tu::lineas(salida)) {
    const auto t = tu::recortar(l);
    if (es_hex40(t)) out.emplace_back(t);
  }
  return out;
}

// A path of a "--- a/x" or "+++ b/x" line; absent for /dev/null. git adds a
// tab after a name that holds a blank.
std::optional<std::string> ruta_de_cabecera(std::string_view linea, std::string_view prefijo) {
  std::string r(linea.substr(4));
  if (auto c = nombre_citado(r)) {
    r = std::move(c->first);
  } else if (r.ends_with('\t')) {
    r.pop_back();
  }
  if (r == "/dev/null") return std::nullopt;
  if (r.starts_with(prefijo)) r.erase(0, prefijo.size());
  return r;
}

// The name of a "rename to" line, unquoted.
std::string nombre_de_linea(std::string_view r) {
  if (auto c = nombre_citado(r)) return std::move(c->first);
  return std::string(r);
}

// The file of one patch block (the "diff --git" line at bloque[0]). The
// ---/+++ lines name it exactly, blanks included; a patch without them
// (pure rename, mode change, binary) names it in "rename to" or in a header
// whose two names are equal; failing all that, the header's second word.
std::string ruta_de_bloque(std::span<const std::string_view> bloque) {
  std::optional<std::string> menos, mas, renombre;
  bool vio_menos = false, vio_mas = false;
  for (size_t i = 1; i < bloque.size(); ++i) {
    const auto l = bloque[i];
    if (l.starts_with("@@")) break;
    if (!vio_menos && l.starts_with("--- ")) {
      vio_menos = true;
      menos = ruta_de_cabecera(l, "a/");
    } else if (!vio_mas && l.starts_with("+++ ")) {
      vio_mas = true;
      mas = ruta_de_cabecera(l, "b/");
    } else if (!renombre && l.starts_with("rename to ")) {
      renombre = nombre_de_linea(l.substr(10));
    }
  }
  if (mas) return std::move(*mas);
  if (menos) return std::move(*menos);
  if (renombre) return std::move(*renombre);

  const std::string_view resto = bloque[0].substr(11);
  // Both names quoted: exact.
  if (auto a = nombre_citado(resto); a && a->second < resto.size() && resto[a->second] == ' ') {
    if (auto b = nombre_citado(resto.substr(a->second + 1))) {
      std::string_view nb = b->first;
      if (nb == "b/dev/null") nb = a->first;
      if (nb.starts_with("a/") || nb.starts_with("b/")) nb.remove_prefix(2);
      return std::string(nb);
    }
  }
  // "a/P b/P": both names equal, so the split point is known.
  if (resto.size() >= 5 && resto.size() % 2 == 1 && resto.starts_with("a/")) {
    const size_t n = (resto.size() - 5) / 2;
    const auto p = resto.substr(2, n);
    if (resto.substr(2 + n, 3) == " b/" && resto.substr(5 + n) == p) return std::string(p);
  }
  const auto w = tu::palabras(resto);
  const std::string_view a = w.size() > 0 ? w[0] : std::string_view();
  const std::string_view b = w.size() > 1 ? w[1] : std::string_view();
  if (b == "b/dev/null") return std::string(a.starts_with("a/") ? a.substr(2) : a);
  return std::string(b.starts_with("b/") ? b.substr(2) : b);
}

// Whether "^{commit}" written after the revision applies to all of it: not
// after a ":" (a path or a message search would take it in), nor inside a
// "{" left open ("@{", "^{/text").
bool se_pela_entera(std::string_view revision) {
  if (revision.empty() || revision.find(':') != std::string_view::npos) return false;
  long abiertas = 0;
  for (char c : revision) {
    if (c == '{') ++abiertas;
    if (c == '}' && --abiertas < 0) return false;
  }
  return abiertas == 0;
}

// Whether the revision starts with a hexadecimal run shorter than a full id
// that ends it or a suffix ("abc1234", "abc1234~2"): git may find it
// ambiguous.
bool empieza_por_id_corto(std::string_view revision) {
  const size_t fin = std::min(revision.find_first_of("~^@"), revision.size());
  const std::string_view base = revision.substr(0, fin);
  return !base.empty() && base.size() < 40 &&
         std::all_of(base.begin(), base.end(), [](unsigned char c) { return std::isxdigit(c); });
}

}  // namespace

bool contiene_simbolo(std::string_view texto, std::string_view nombre) {
  size_t desde = 0;
  while (desde <= texto.size()) {
    const size_t p = texto.find(nombre, desde);
    if (p == std::string_view::npos) return false;
    const size_t fin = p + nombre.size();
    const bool antes_ok = p == 0 || !es_byte_ident(static_cast<unsigned char>(texto[p - 1]));
    const bool despues_ok = fin >= texto.size() || !es_byte_ident(static_cast<unsigned char>(texto[fin]));
    if (antes_ok && despues_ok) return true;
    desde = nombre.empty() ? p + 1 : fin;
  }
  return false;
}

std::expected<proceso::Terminado, std::string> GitCliente::git(
    const std::vector<std::string>& args) const {
  std::vector<std::string> con_ajustes = PREFIJO_CONFIG;
  con_ajustes.insert(con_ajustes.end(), args.begin(), args.end());
  proceso::Opciones opciones;
  opciones.entorno = entorno_hijo();
  auto r = proceso::ejecutar(argv_git(raiz_repo, con_ajustes), opciones);
  if (!r) return std::unexpected(fmt::format("git: {}", r.error()));
  return r;
}

std::expected<std::string, std::string> GitCliente::git_ok(
    const std::vector<std::string>& args) const {
  auto r = git(args);
  if (!r) return std::unexpected(r.error());
  if (!r->estado.exito()) {
    return std::unexpected(fmt::format("git {}: {}", proceso::lista_argumentos(args),
                                       tu::recortar(con_reemplazo(r->errores))));
  }
  return con_reemplazo(r->salida);
}

std::expected<proceso::Hijo, std::string> GitCliente::hijo(const std::vector<std::string>& args) const {
  std::vector<std::string> con_ajustes = PREFIJO_CONFIG;
  con_ajustes.insert(con_ajustes.end(), args.begin(), args.end());
  proceso::OpcionesHijo opciones;
  opciones.stderr_ = proceso::Stderr::Descartado;
  opciones.entorno = entorno_hijo();
  auto h = proceso::Hijo::lanzar(argv_git(raiz_repo, con_ajustes), opciones);
  if (!h) return std::unexpected(fmt::format("git: {}", h.error()));
  return h;
}

std::expected<GitCliente, std::string> GitCliente::detectar() {
  proceso::Opciones opciones;
  opciones.entorno = entorno_hijo();
  const std::vector<std::string> args = {"rev-parse", "--show-toplevel"};
  auto r = proceso::ejecutar(argv_git(std::nullopt, args), opciones);
  if (!r) return std::unexpected(fmt::format("git rev-parse: {}", r.error()));
  if (!r->estado.exito()) {
    // git's own text says only that a working tree is needed.
    const std::vector<std::string> bare = {"rev-parse", "--is-bare-repository"};
    if (auto b = proceso::ejecutar(argv_git(std::nullopt, bare), opciones);
        b && b->estado.exito() && tu::recortar(con_reemplazo(b->salida)) == "true")
      return std::unexpected(std::string(ERROR_BARE));
    // Trusting every directory tells a refusal of another user's repository
    // from the others; nothing is read under that trust.
    const std::vector<std::string> confiando = {"-c", "safe.directory=*", "rev-parse", "--show-toplevel"};
    if (auto c = proceso::ejecutar(argv_git(std::nullopt, confiando), opciones); c && c->estado.exito())
      return std::unexpected(fmt::format(ERROR_AJENO, con_reemplazo(r->errores)));
    return std::unexpected(con_reemplazo(r->errores));
  }
  const std::string_view salida(reinterpret_cast<const char*>(r->salida.data()), r->salida.size());
  if (!texto::utf8_valido(salida)) {
    return std::unexpected(std::string("git rev-parse: stdout no es utf8"));
  }
  // Only git's own line feed goes: a folder name may end in a blank.
  std::string_view raiz = salida;
  if (raiz.ends_with('\n')) raiz.remove_suffix(1);
  return GitCliente{std::string(raiz)};
}

std::expected<std::string, std::string> GitCliente::resolve(std::string_view revision) const {
  // One revision only (a range fails), never read as an option, peeled to
  // its commit (an annotated tag names the tag object). Where "^{commit}"
  // written after the revision peels it whole, one process answers; a
  // failure is asked again step by step, so its error names the step.
  if (se_pela_entera(revision)) {
    auto r = git_ok({"rev-parse", "--verify", "--end-of-options", fmt::format("{}^{{commit}}", revision)});
    if (r) return std::string(tu::recortar(*r));
  }
  // Resolved as written first, then peeled: "^{commit}" written after
  // ":/text" would join the search.
  auto objeto = git_ok({"rev-parse", "--verify", "--end-of-options", std::string(revision)});
  if (!objeto) return std::unexpected(objeto.error());
  auto r = git_ok({"rev-parse", "--verify", "--end-of-options",
                   fmt::format("{}^{{commit}}", tu::recortar(*objeto))});
  if (!r) return std::unexpected(r.error());
  return std::string(tu::recortar(*r));
}

std::expected<std::string, std::string> GitCliente::resolve(std::string_view revision,
                                                        LectorObjetos& lector) const {
  // The reader answers the commit's id where "^{commit}" would peel the
  // whole revision; anything else, a failure included, is asked of
  // rev-parse, whose errors name the step. A short id is left to rev-parse
  // too: an ambiguous one would make the reader complain on our standard
  // error.
  if (se_pela_entera(revision) && !empieza_por_id_corto(revision))
    if (auto id = lector.commit_de(revision)) return std::move(*id);
  return resolve(revision);
}

namespace {

// For a commit that shows no parent: fails when a shallow clone hides the
// parent its object names, rather than let it be judged as a root commit.
// A shallow clone's edge lists every commit it reached, true roots too, so
// the object's own header tells them apart.
std::expected<void, std::string> padre_cortado(const GitCliente& g, std::string_view commit) {
  auto objeto = g.git_ok({"cat-file", "commit", std::string(commit)});
  if (!objeto) return std::unexpected(objeto.error());
  const std::string_view cabecera = std::string_view(*objeto).substr(0, objeto->find("\n\n"));
  bool nombra_padre = false;
  for (auto l : tu::lineas(cabecera)) nombra_padre = nombra_padre || l.starts_with("parent ");
  if (!nombra_padre) return {};
  auto superficial = g.git_ok({"rev-parse", "--is-shallow-repository"});
  if (!superficial) return std::unexpected(superficial.error());
  if (tu::recortar(*superficial) == "true") return std::unexpected(fmt::format(ERROR_SUPERFICIAL, commit));
  return {};
}

}  // namespace

std::expected<Metadatos, std::string> GitCliente::metadatos(std::string_view commit) const {
  // A user's log.showSignature would put gpg output before the format.
  auto r = git_ok({"show", "-s", "--no-show-signature", "--encoding=UTF-8",
                   "--format=%P%x1e%an <%ae>%x1e%ct%x1e%B", std::string(commit)});
  if (!r) return std::unexpected(r.error());
  std::string_view s = *r;
  while (s.ends_with('\n')) s.remove_suffix(1);
  const auto partes = partir_en(s, "\x1e", 4);
  Metadatos m;
  if (const auto w = tu::palabras(partes[0]); !w.empty()) m.padre = std::string(w[0]);
  if (partes.size() > 1) m.autor = std::string(partes[1]);
  if (partes.size() > 2) m.ts = leer_u64(partes[2]).value_or(0);
  if (partes.size() > 3) m.mensaje = std::string(partes[3]);
  if (m.padre.empty()) {
    if (auto s = padre_cortado(*this, commit); !s) return std::unexpected(s.error());
  }
  return m;
}

namespace {

// The source files of a "--name-status -z" listing: a status, then one path
// (two for a rename or a copy), each piece NUL-terminated.
ArchivosFuente archivos_de_estados(std::span<const std::string_view> piezas,
                                   std::span<const std::string> extensiones) {
  ArchivosFuente out;
  size_t i = 0;
  while (i < piezas.size()) {
    const std::string_view estado = piezas[i++];
    if (estado.empty()) continue;
    // A rename or a copy names the old path, then the new one.
    const bool dos = estado.starts_with('R') || estado.starts_with('C');
    std::string_view ruta, vieja;
    if (dos) {
      if (i < piezas.size()) vieja = piezas[i++];
      if (i < piezas.size()) ruta = piezas[i++];
    } else if (i < piezas.size()) {
      ruta = piezas[i++];
    }
    const bool se_lee = coincide_extension(ruta, extensiones);
    if (estado.starts_with('R') && coincide_extension(vieja, extensiones)) {
      if (se_lee) {
        // Read on both sides: the text before comes from the old path.
        out.archivos.emplace_back(ruta);
        out.renombres[std::string(ruta)] = std::string(vieja);
      } else {
        // Moved where nothing is read: for the engine the old file is gone.
        out.archivos.emplace_back(vieja);
        out.borrados.emplace(vieja);
      }
      continue;
    }
    if (!se_lee) continue;
    out.archivos.emplace_back(ruta);
    if (estado.starts_with('D')) out.borrados.emplace(ruta);
  }
  return out;
}

// Where the first "diff --git " line at or after `desde` starts (a line
// start), or the end of the patch.
size_t inicio_de_bloque(std::string_view parche, size_t desde) {
  constexpr std::string_view CABECERA = "diff --git ";
  if (desde == 0 && parche.starts_with(CABECERA)) return 0;
  const std::string_view buscada = "\ndiff --git ";
  const size_t p = parche.find(buscada, desde == 0 ? 0 : desde - 1);
  return p == std::string_view::npos ? parche.size() : p + 1;
}

}  // namespace

MapaDiff diff_de_parche(std::string_view parche, std::span<const std::string> extensiones) {
  MapaDiff out;
  // Nothing counts before a file. Each block's path is read from its lines
  // before the first hunk; only a block that is kept is split whole.
  size_t i = inicio_de_bloque(parche, 0);
  while (i < parche.size()) {
    const size_t j = inicio_de_bloque(parche, i + 1);
    const std::string_view texto = parche.substr(i, j - i);
    const size_t hunk = texto.find("\n@@");
    const std::string ruta = ruta_de_bloque(tu::lineas(texto.substr(0, hunk == std::string_view::npos ? texto.size() : hunk + 1)));
    i = j;
    if (!coincide_extension(ruta, extensiones)) continue;
    const auto bloque = tu::lineas(texto);
    for (size_t k = 1; k < bloque.size(); ++k) {
      const auto l = bloque[k];
      if (l.starts_with("+++") || l.starts_with("---") || l.starts_with("@@")) continue;
      auto& d = out[ruta];
      if (!l.starts_with('+') && !l.starts_with('-')) continue;
      std::string t = con_reemplazo(l.substr(1));
      if (tu::es_blanco(t)) continue;
      (l.starts_with('+') ? d.agregadas : d.quitadas).push_back(std::move(t));
    }
  }
  return out;
}

namespace {

// The paths that match the extension list, as pathspecs after "--" ("*.rs"
// reaches every folder), appended to a command; nothing for an empty list.
// A command limited so never reads a data file, an image or an archive.
void solo_fuentes(std::vector<std::string>& args, std::span<const std::string> extensiones) {
  if (extensiones.empty()) return;
  args.emplace_back("--");
  const auto desde = static_cast<std::ptrdiff_t>(args.size());
  for (const auto& e : extensiones)
    if (std::string p = "*." + e; std::find(args.begin() + desde, args.end(), p) == args.end())
      args.push_back(std::move(p));
}

// A diff-tree of the commit limited to the paths that match the extension
// list: a data file in the change is never compared, let alone diffed.
// Renames are then found among those paths only, which are all the engine
// reads. The paths of `fuera` are left out, each by its exact name.
std::vector<std::string> diff_tree_de(std::vector<std::string> opciones, std::string_view commit,
                                      std::span<const std::string> extensiones,
                                      const std::unordered_set<std::string>& fuera = {}) {
  opciones.insert(opciones.begin(), "diff-tree");
  opciones.emplace_back(commit);
  solo_fuentes(opciones, extensiones);
  if (fuera.empty()) return opciones;
  if (extensiones.empty()) opciones.emplace_back("--");
  std::vector<std::string> ordenados(fuera.begin(), fuera.end());
  std::sort(ordenados.begin(), ordenados.end());
  for (const auto& r : ordenados) opciones.push_back(":(exclude,literal)" + r);
  return opciones;
}

// The patch diff_lineas reads, as raw bytes.
std::expected<std::string, std::string> parche_de(const GitCliente& g, std::string_view commit,
                                                  std::span<const std::string> extensiones,
                                                  const std::unordered_set<std::string>& fuera = {}) {
  // --text: a source file stays text whatever .gitattributes says (no
  // "Binary files differ" in place of its lines). Raw bytes: names are kept
  // as they are, the changed lines become text. No diff or text-conversion
  // program the repository names (its driver names are open-ended, so only
  // the switches can say it).
  return salida_cruda(g, diff_tree_de({"--no-commit-id", "-p", "-r", "-M", "--no-color", "--text", "--no-ext-diff",
                                       "--no-textconv", "--root", "--diff-merges=first-parent"},
                                      commit, extensiones, fuera));
}

}  // namespace

std::expected<ArchivosFuente, std::string> GitCliente::archivos_fuente(
    std::string_view commit, std::span<const std::string> extensiones) const {
  // --root: a root commit lists its files as added; first parent: a merge
  // lists what it brings into the branch (diff-tree alone prints nothing).
  // -z: names come byte for byte, never quoted.
  auto r = salida_cruda(*this, diff_tree_de({"-z", "--no-commit-id", "--name-status", "-M", "-r", "--root",
                                             "--diff-merges=first-parent"},
                                            commit, extensiones));
  if (!r) return std::unexpected(r.error());
  return archivos_de_estados(piezas_nul(*r), extensiones);
}

namespace {

std::vector<std::string> pedidos_pareja(std::string_view commit, std::span<const std::string> rutas,
                                        const MapaRenombres& renombres) {
  std::vector<std::string> pedidos;
  pedidos.reserve(rutas.size() * 2);
  for (const auto& p : rutas) {
    const auto it = renombres.find(p);
    const std::string& vieja = it != renombres.end() ? it->second : p;
    pedidos.push_back(fmt::format("{}^:{}", commit, vieja));
    pedidos.push_back(fmt::format("{}:{}", commit, p));
  }
  return pedidos;
}

std::vector<BlobAntesDespues> pareja_de(std::span<const std::string> rutas,
                                        std::vector<std::optional<std::string>>&& textos) {
  std::vector<BlobAntesDespues> out;
  out.reserve(rutas.size());
  for (size_t i = 0; i < rutas.size(); ++i) {
    out.push_back(BlobAntesDespues{rutas[i], std::move(textos[2 * i]), std::move(textos[2 * i + 1])});
  }
  return out;
}

}  // namespace

std::expected<std::vector<BlobAntesDespues>, std::string> GitCliente::blobs_pareja(
    std::string_view commit, std::span<const std::string> rutas,
    const MapaRenombres& renombres) const {
  auto r = cat_file_batch(pedidos_pareja(commit, rutas, renombres));
  if (!r) return std::unexpected(r.error());
  return pareja_de(rutas, std::move(*r));
}

std::expected<ParejasLeidas, std::string> GitCliente::blobs_pareja(std::string_view commit,
                                                                   std::span<const std::string> rutas,
                                                                   const MapaRenombres& renombres,
                                                                   LectorObjetos& lector,
                                                                   std::span<const uint64_t> topes) const {
  std::vector<uint64_t> de_cada_pedido;
  for (uint64_t tope : topes) de_cada_pedido.insert(de_cada_pedido.end(), {tope, tope});
  auto r = lector.leer_textos(pedidos_pareja(commit, rutas, renombres), de_cada_pedido);
  if (!r) return std::unexpected(r.error());
  ParejasLeidas out;
  std::vector<std::optional<std::string>> textos;
  textos.reserve(r->size());
  for (size_t k = 0; k < r->size(); ++k) {
    auto& t = (*r)[k];
    if (t.grande) (k % 2 == 0 ? out.grandes_antes : out.grandes_despues).insert(rutas[k / 2]);
    textos.push_back(std::move(t.texto));
  }
  out.pares = pareja_de(rutas, std::move(textos));
  return out;
}

std::expected<MapaDiff, std::string> GitCliente::diff_lineas(std::string_view commit,
                                                             std::span<const std::string> extensiones,
                                                             const std::unordered_set<std::string>& fuera) const {
  auto r = parche_de(*this, commit, extensiones, fuera);
  if (!r) return std::unexpected(r.error());
  return diff_de_parche(*r, extensiones);
}

namespace {

// What git grep says on standard error, each kind once (its advice left
// out); and, apart, the lines that name nothing of the search (no
// "revision:path", no object id): a stale alternates line, a damaged
// commit-graph, after which git still searches every file.
struct QuejaDeGrep {
  std::string texto;  // a line per kind
  bool nombra_la_busqueda = false;
  std::vector<ClaseDeQueja> del_repositorio;
};

bool tiene_id_de_objeto(std::string_view l) {
  size_t seguidos = 0;
  for (unsigned char c : l) {
    seguidos = std::isxdigit(c) ? seguidos + 1 : 0;
    if (seguidos == 40) return true;
  }
  return false;
}

std::string unir_clases(const std::vector<ClaseDeQueja>& clases) {
  std::string r;
  for (const auto& c : clases) {
    if (!r.empty()) r += '\n';
    r += texto_de_clase(c);
  }
  return r;
}

QuejaDeGrep queja_de_grep(std::span<const uint8_t> errores, std::string_view revision) {
  const std::string todo = con_reemplazo(errores);
  const std::string archivo_buscado = fmt::format("{}:", revision);
  QuejasPorClase todas, del_repositorio;
  QuejaDeGrep out;
  for (const std::string_view l : lineas_de_queja(todo)) {
    todas.agregar(l);
    if (l.find(archivo_buscado) != std::string_view::npos || tiene_id_de_objeto(l)) {
      out.nombra_la_busqueda = true;
    } else {
      del_repositorio.agregar(l);
    }
  }
  out.texto = unir_clases(todas.clases());
  out.del_repositorio = del_repositorio.clases();
  return out;
}

}  // namespace

std::expected<MapaCallers, std::string> GitCliente::callers(std::string_view revision,
                                                           std::span<const std::string> nombres,
                                                           std::span<const std::string> extensiones) const {
  MapaCallers out;
  if (nombres.empty()) return out;
  // --text: a source file is searched as text whatever .gitattributes says.
  // -z: "rev:path", NUL, line number, NUL, line text, line feed; the path
  // comes byte for byte, never quoted.
  // --threads=1: at a revision git's grep threads take turns on its object
  // reader, and the one-thread search measured about twice as fast.
  // --no-textconv: the file's own text, never a program's rendering of it.
  // -e "": every line, for the matcher below to pick from. Only the source
  // files are searched: a caller line of any other file never counts, and
  // a data file beside them would cost its every line.
  std::vector<std::string> args = {"grep", "--no-color", "--text", "--no-textconv", "-z", "-F", "-n", "--threads=1"};
  if (nombres.size() <= NOMBRES_EN_GIT_GREP) {
    for (const auto& n : nombres) {
      args.push_back("-e");
      args.push_back(n);
    }
  } else {
    args.insert(args.end(), {"-e", ""});
  }
  args.emplace_back(revision);
  solo_fuentes(args, extensiones);
  auto r = git(args);
  if (!r) return std::unexpected(r.error());
  // git grep says on standard error which files it could not read and goes
  // on, even to success: without their lines the callers would be wrong. A
  // complaint about the repository alone leaves the search whole, and the
  // user is told of it.
  const QuejaDeGrep queja = queja_de_grep(r->errores, revision);
  const bool busco = r->estado.exito() || r->estado == proceso::Estado{false, 1};
  if (!busco || queja.nombra_la_busqueda) {
    return std::unexpected(
        fmt::format("git grep {}@{}: {}", proceso::lista_argumentos(nombres), revision, queja.texto));
  }
  for (const auto& c : queja.del_repositorio) {
    aviso(fmt::format("git grep@{}: {} — queja del repositorio, no de un archivo buscado: la búsqueda sigue",
                      revision, texto_de_clase(c)));
  }
  if (r->estado == proceso::Estado{false, 1}) return out;
  const std::string_view s(reinterpret_cast<const char*>(r->salida.data()), r->salida.size());
  const std::string prefijo = fmt::format("{}:", revision);
  std::set<std::string_view> sin_lugar;  // paths already reported
  BuscadorNombres buscador(nombres);
  size_t i = 0;
  while (i < s.size()) {
    // The name may hold line feeds, the line text NULs: each field is taken
    // up to its own terminator.
    const size_t fin_nombre = s.find('\0', i);
    if (fin_nombre == std::string_view::npos) break;
    const size_t fin_numero = s.find('\0', fin_nombre + 1);
    if (fin_numero == std::string_view::npos) break;
    size_t fin_texto = s.find('\n', fin_numero + 1);
    if (fin_texto == std::string_view::npos) fin_texto = s.size();
    const std::string_view nombre = s.substr(i, fin_nombre - i);
    const std::string_view numero = s.substr(fin_nombre + 1, fin_numero - fin_nombre - 1);
    std::string_view texto_crudo = s.substr(fin_numero + 1, fin_texto - fin_numero - 1);
    if (texto_crudo.ends_with('\r')) texto_crudo.remove_suffix(1);
    i = fin_texto + 1;

    std::string_view ruta = nombre;
    if (ruta.starts_with(prefijo)) {
      ruta.remove_prefix(prefijo.size());
    } else if (const size_t p = ruta.find(':'); p != std::string_view::npos) {
      ruta.remove_prefix(p + 1);
    }
    const std::string texto = con_reemplazo(texto_crudo);
    const std::vector<size_t>& mencionados = buscador.mencionados(texto);
    if (mencionados.empty()) continue;
    if (ruta.find(':') != std::string_view::npos) {
      // The path of a caller line ends at its next ":": this one cannot be
      // carried, so say so instead of counting it under the wrong file.
      if (sin_lugar.insert(ruta).second) {
        aviso(fmt::format("{} tiene «:» en el nombre — sus líneas de caller no se pueden llevar y no cuentan",
                          texto::citar(ruta)));
      }
      continue;
    }
    const std::string linea = fmt::format("{}{}:{}:{}", prefijo, ruta, numero, texto);
    for (const size_t k : mencionados) out[nombres[k]].push_back(linea);
  }
  return out;
}

std::optional<std::string> GitCliente::ultimo_autor_de(std::string_view revision,
                                                       std::string_view ruta) const {
  if (revision.empty()) return std::nullopt;
  // --no-follow: a user's log.follow would follow renames for one path.
  auto r = git_ok({"log", "-1", "--no-show-signature", "--no-follow", "--encoding=UTF-8", "--format=%an <%ae>",
                   std::string(revision), "--", std::string(ruta)});
  if (!r) return std::nullopt;
  const auto t = tu::recortar(*r);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

std::vector<std::optional<std::string>> GitCliente::ultimos_autores_de(std::string_view revision,
                                                                       std::span<const std::string> rutas,
                                                                       size_t a_la_vez) const {
  std::vector<std::optional<std::string>> autores(rutas.size());
  std::vector<size_t> sueltas;
  auto del_recorrido = autores_en_un_recorrido(*this, revision, rutas);
  for (size_t i = 0; i < rutas.size(); ++i) {
    if (del_recorrido[i].estado == AutorDelRecorrido::Estado::Suelto)
      sueltas.push_back(i);
    else
      autores[i] = del_recorrido[i].respuesta();
  }
  // Each lookup is one short process that mostly waits on git: several run
  // at once.
  en_paralelo(sueltas.size(), a_la_vez,
              [&](size_t k) { autores[sueltas[k]] = ultimo_autor_de(revision, rutas[sueltas[k]]); });
  return autores;
}

std::expected<std::vector<std::string>, std::string> GitCliente::revs_desde(uint32_t dias) const {
  auto r = git_ok({"rev-list", "--reverse", fmt::format("--since={} days ago", dias), "HEAD"});
  if (!r) return std::unexpected(r.error());
  return ids_de(*r);
}

std::expected<std::vector<std::string>, std::string> GitCliente::revs_en(std::string_view rango) const {
  auto r = git_ok({"rev-list", "--reverse", "--end-of-options", std::string(rango)});
  if (!r) return std::unexpected(r.error());
  return ids_de(*r);
}

std::expected<bool, std::string> GitCliente::es_ancestro(std::string_view a, std::string_view b) const {
  auto r = git({"merge-base", "--is-ancestor", "--end-of-options", std::string(a), std::string(b)});
  if (!r) return std::unexpected(r.error());
  if (r->estado == proceso::Estado{false, 0}) return true;
  if (r->estado == proceso::Estado{false, 1}) return false;
  return std::unexpected(fmt::format("git merge-base --is-ancestor {} {}: falló", a, b));
}

std::expected<std::optional<std::string>, std::string> GitCliente::blob_de(
    std::string_view objeto) const {
  auto r = git({"cat-file", "blob", std::string(objeto)});
  if (!r) return std::unexpected(r.error());
  if (r->estado == proceso::Estado{false, 0}) return std::optional<std::string>(con_reemplazo(r->salida));
  if (r->estado == proceso::Estado{false, 128}) return std::optional<std::string>();
  return std::unexpected(fmt::format("git cat-file blob {}: {}", objeto,
                                     tu::recortar(con_reemplazo(r->errores))));
}

}  // namespace kerlo_f0::extraer::git
