#include "kerlo_f0/extraer/lector_objetos.hpp"

#include <fmt/format.h>
#include <kerlo_lengua/aviso.hpp>

#include <algorithm>
#include <cctype>
#include <memory>

#include <texto/citar.hpp>
#include <texto/utf8.hpp>

#include "extraer/arbol_git.hpp"
#include "extraer/entorno_git.hpp"
#include "extraer/git_interno.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "texto_unicode.hpp"

namespace kerlo_f0::extraer::git {

namespace tu = ::kerlo_f0::texto_unicode;
using texto::con_reemplazo;
using kerlo_lengua::aviso;

namespace {

// Starts "git cat-file --batch -z" (-z: a request ends at a NUL, so a path
// may hold a line feed). The pinned settings keep a reference name (the
// revision a verdict resolves) from warning on standard error. What git
// says there is kept, to be told once the child is done (avisar_quejas).
std::expected<proceso::Hijo, std::string> lanzar_cat_file(const GitCliente& g) {
  std::vector<std::string> args = PREFIJO_CONFIG;
  args.insert(args.end(), {"cat-file", "--batch", "-z"});
  proceso::OpcionesHijo opciones;
  opciones.stderr_ = proceso::Stderr::Guardado;
  opciones.entorno = entorno_hijo();
  auto hijo = proceso::Hijo::lanzar(argv_git(g.raiz_repo, args), opciones);
  if (!hijo) return std::unexpected(fmt::format("git cat-file --batch: {}", hijo.error()));
  return hijo;
}

// One answer of cat-file: the object's id and type as its header gives them,
// and its content (absent for a missing object, a non-blob when only blobs
// are asked for, or an object over its request's limit).
struct Respuesta {
  std::string id;
  std::string tipo;
  std::optional<std::string> contenido;
  bool grande = false;  // over its request's limit: the content was passed over
};

// Reads and drops n bytes of the child's output, a piece at a time.
std::expected<void, std::string> pasar_por_alto(proceso::Hijo& hijo, uint64_t n) {
  constexpr uint64_t PIEZA = 1 << 20;
  std::string pieza;
  while (n > 0) {
    const uint64_t k = std::min(n, PIEZA);
    pieza.clear();
    if (auto c = hijo.leer_exacto_en(pieza, k); !c) return c;
    n -= k;
  }
  return {};
}

// The requests of one batch on a running cat-file child, in order. On an
// error the child is left mid-exchange and must not be used again.
// With `crudo` the contents are kept byte for byte (tree objects). An
// object longer than its entry of `topes` (when given, one per request) is
// judged by the size its header gives: its content is never held. An
// answer that breaks off (a damaged pack makes git stop in its header or
// its content) is an error that names, after the step's own text, what the
// request reads, from `lugares` (when given, one per request; an empty one
// adds nothing).
std::expected<std::vector<Respuesta>, std::string> intercambiar(proceso::Hijo& hijo,
                                                                std::span<const std::string> pedidos,
                                                                bool solo_blobs, bool crudo = false,
                                                                std::span<const uint64_t> topes = {},
                                                                std::span<const std::string> lugares = {}) {
  std::vector<Respuesta> respuestas;
  respuestas.reserve(pedidos.size());
  auto roto = [&](size_t i, std::string error) {
    if (lugares.empty() || lugares[i].empty()) return std::unexpected(std::move(error));
    return std::unexpected(fmt::format("{} ({})", error, lugares[i]));
  };
  // A NUL would split a request into two and shift every later answer; no
  // object can be named that way.
  auto valido = [&](size_t k) { return pedidos[k].find('\0') == std::string::npos; };
  // Requests are written ahead of the answers so git never idles between
  // them, but only while the bytes in flight stay far below a pipe's
  // capacity: a write then never waits on a child that waits on us.
  constexpr size_t VENTANA = 16 * 1024;
  size_t escritos = 0, en_vuelo = 0;
  for (size_t i = 0; i < pedidos.size(); ++i) {
    const std::string& pedido = pedidos[i];
    if (!valido(i)) {
      respuestas.emplace_back();
      continue;
    }
    bool nuevos = false;
    while (escritos < pedidos.size() && (escritos <= i || en_vuelo + pedidos[escritos].size() + 1 <= VENTANA)) {
      if (valido(escritos)) {
        if (auto w = hijo.escribir(pedidos[escritos]); !w) {
          return std::unexpected(fmt::format("cat-file stdin: {}", w.error()));
        }
        if (auto w = hijo.escribir(std::string_view("\0", 1)); !w) {
          return std::unexpected(fmt::format("cat-file stdin: {}", w.error()));
        }
        en_vuelo += pedidos[escritos].size() + 1;
        nuevos = true;
      }
      ++escritos;
    }
    if (nuevos) {
      if (auto w = hijo.vaciar(); !w) return std::unexpected(fmt::format("cat-file stdin flush: {}", w.error()));
    }
    en_vuelo -= pedido.size() + 1;

    auto linea = hijo.leer_linea();
    if (!linea) return roto(i, fmt::format("cat-file header: {}", linea.error()));
    // git echoes the request in a "missing" answer: one that holds line
    // feeds spans as many more lines.
    if (const size_t nl = pedido.find('\n');
        nl != std::string::npos && std::string_view(*linea) == std::string_view(pedido).substr(0, nl + 1)) {
      const auto extra = std::count(pedido.begin() + static_cast<std::ptrdiff_t>(nl) + 1, pedido.end(), '\n');
      for (std::ptrdiff_t k = 0; k < extra; ++k) {
        auto mas = hijo.leer_linea();
        if (!mas) return roto(i, fmt::format("cat-file header: {}", mas.error()));
        linea->append(*mas);
      }
      auto fin = hijo.leer_linea();
      if (!fin) return roto(i, fmt::format("cat-file header: {}", fin.error()));
      linea->append(*fin);
    }
    const std::string cabecera_txt = con_reemplazo(std::string_view(*linea));
    const std::string_view cabecera = tu::recortar_fin(cabecera_txt);
    const auto w = tu::palabras(cabecera);
    if (w.size() >= 2 && w.back() == "missing") {
      respuestas.emplace_back();
      continue;
    }
    if (w.size() < 3) return roto(i, fmt::format("cat-file header raro: {}", texto::citar(cabecera)));
    const auto tam = leer_u64(w[2]);
    if (!tam) return roto(i, fmt::format("cat-file size raro en {}", texto::citar(cabecera)));
    if (!topes.empty() && *tam > topes[i]) {
      if (auto c = pasar_por_alto(hijo, *tam); !c) return roto(i, fmt::format("cat-file cuerpo: {}", c.error()));
      if (auto nl = hijo.leer_exacto(1); !nl) return roto(i, fmt::format("cat-file newline: {}", nl.error()));
      respuestas.push_back(Respuesta{std::string(w[0]), std::string(w[1]), std::nullopt, true});
      continue;
    }
    std::string contenido;
    if (auto c = hijo.leer_exacto_en(contenido, *tam); !c)
      return roto(i, fmt::format("cat-file cuerpo: {}", c.error()));
    if (auto nl = hijo.leer_exacto(1); !nl) return roto(i, fmt::format("cat-file newline: {}", nl.error()));
    Respuesta& r = respuestas.emplace_back(Respuesta{std::string(w[0]), std::string(w[1]), std::nullopt});
    if (solo_blobs && r.tipo != "blob") continue;
    if (crudo || texto::utf8_valido(contenido)) {
      r.contenido = std::move(contenido);
    } else {
      r.contenido = con_reemplazo(std::string_view(contenido));
    }
  }
  return respuestas;
}

// The contents of the answers, in order.
std::vector<std::optional<std::string>> contenidos(std::vector<Respuesta>&& respuestas) {
  std::vector<std::optional<std::string>> out;
  out.reserve(respuestas.size());
  for (auto& r : respuestas) out.push_back(std::move(r.contenido));
  return out;
}

// git's complaints on a reader's standard error, a notice per kind: a
// repository with 40,000 stale alternates lines makes every git it runs
// say so 40,000 times. A child still running is first ended (its pipes
// closed, so it cannot wait on us), for the whole of what it said.
void avisar_quejas(proceso::Hijo& hijo) {
  if (!hijo.terminado()) (void)hijo.esperar();
  const std::string errores = con_reemplazo(hijo.errores());
  QuejasPorClase quejas;
  for (const std::string_view l : lineas_de_queja(errores)) quejas.agregar(l);
  for (const auto& c : quejas.clases()) aviso(fmt::format("git cat-file: {}", texto_de_clase(c)));
}

// Closes the child's input and waits for it: a failing exit fails the batch.
std::expected<void, std::string> cerrar_cat_file(proceso::Hijo& hijo) {
  if (auto c = hijo.cerrar_entrada(); !c) {
    return std::unexpected(fmt::format("cat-file stdin flush: {}", c.error()));
  }
  auto estado = hijo.esperar();
  if (!estado) return std::unexpected(fmt::format("cat-file wait: {}", estado.error()));
  if (!estado->exito()) {
    return std::unexpected(fmt::format("git cat-file --batch falló ({})", estado->descripcion()));
  }
  return {};
}

// A reader's error as the user should read it: in a partial clone the
// likely cause is an object git would have fetched, which it may not.
std::string error_de_lector(const GitCliente& g, std::string error) {
  // git marks the remote it may fetch from (remote.<name>.promisor); newer
  // versions also name it in extensions.partialClone.
  auto ajustes = g.git({"config", "--get-regexp", R"(^(extensions\.partialclone|remote\..+\.promisor)$)"});
  if (!ajustes || !ajustes->estado.exito()) return error;
  const std::string salida = con_reemplazo(ajustes->salida);
  for (const auto& linea : tu::lineas(salida)) {
    const auto blanco = linea.find(' ');
    if (blanco == std::string_view::npos) continue;
    const std::string_view clave = linea.substr(0, blanco);
    const bool promesa = clave == "extensions.partialclone" ||
                         (clave.starts_with("remote.") && clave.ends_with(".promisor") && clave.size() > 16);
    if (promesa && tu::recortar(linea.substr(blanco + 1)) != "false") return fmt::format(ERROR_PARCIAL, error);
  }
  return error;
}

}  // namespace

std::expected<std::vector<std::optional<std::string>>, std::string> GitCliente::cat_file_batch(
    std::span<const std::string> pedidos, bool solo_blobs) const {
  auto hijo = lanzar_cat_file(*this);
  if (!hijo) return std::unexpected(hijo.error());
  auto respuestas = intercambiar(*hijo, pedidos, solo_blobs);
  if (!respuestas) {
    avisar_quejas(*hijo);
    return std::unexpected(error_de_lector(*this, respuestas.error()));
  }
  auto c = cerrar_cat_file(*hijo);
  avisar_quejas(*hijo);
  if (!c) return std::unexpected(error_de_lector(*this, c.error()));
  return contenidos(std::move(*respuestas));
}

namespace {

// One batch on the reader's child, started first when there is none.
std::expected<std::vector<Respuesta>, std::string> pedir(const GitCliente& git,
                                                         std::unique_ptr<proceso::Hijo>& hijo,
                                                         std::span<const std::string> pedidos, bool solo_blobs,
                                                         bool crudo = false, std::span<const uint64_t> topes = {},
                                                         std::span<const std::string> lugares = {}) {
  if (!hijo) {
    auto h = lanzar_cat_file(git);
    if (!h) return std::unexpected(h.error());
    hijo = std::make_unique<proceso::Hijo>(std::move(*h));
  }
  auto r = intercambiar(*hijo, pedidos, solo_blobs, crudo, topes, lugares);
  // The child is left mid-exchange: the next read starts a fresh one.
  if (!r) {
    avisar_quejas(*hijo);
    hijo.reset();
    return std::unexpected(error_de_lector(git, r.error()));
  }
  return r;
}

// A path asked at a full commit id or its first parent, which the reader
// can find by walking trees: "ID:path" or "ID^:path". Paths git reads
// relative to the working directory ("./", "../") are left to git.
struct PedidoDeRuta {
  std::string_view revision;
  std::string_view ruta;
};

std::optional<PedidoDeRuta> pedido_de_ruta(std::string_view pedido) {
  const size_t dos = pedido.find(':');
  if (dos == std::string_view::npos) return std::nullopt;
  const std::string_view revision = pedido.substr(0, dos), ruta = pedido.substr(dos + 1);
  const std::string_view base = revision.ends_with('^') ? revision.substr(0, revision.size() - 1) : revision;
  if (!es_hex40(base) || ruta.empty() || ruta.find('\0') != std::string_view::npos || ruta.starts_with("./") ||
      ruta.starts_with("../"))
    return std::nullopt;
  return PedidoDeRuta{revision, ruta};
}

// The error of a path whose tree names an object that cannot be read.
std::string ilegible(const GitCliente& git, const PedidoDeRuta& p, std::string_view objeto) {
  return error_de_lector(git, fmt::format(ERROR_ILEGIBLE, texto::citar(p.ruta), p.revision, objeto));
}

// What a request on the way to a path reads, for an answer that breaks off.
std::string lugar(std::string_view objeto, const PedidoDeRuta& p) {
  return fmt::format(LUGAR_DEL_OBJETO, objeto, texto::citar(p.ruta), p.revision);
}

}  // namespace

LectorObjetos::LectorObjetos(const GitCliente& git) : git_(&git) {}

LectorObjetos::~LectorObjetos() {
  if (hijo_) avisar_quejas(*hijo_);
}

std::expected<std::vector<std::optional<std::string>>, std::string> LectorObjetos::leer(
    std::span<const std::string> pedidos, bool solo_blobs) {
  // No requests: nothing to exchange, but git must still be able to answer.
  if (pedidos.empty() && !hijo_) return git_->cat_file_batch(pedidos, solo_blobs);
  auto r = leer_con(pedidos, solo_blobs, {}, false);
  if (!r) return std::unexpected(r.error());
  std::vector<std::optional<std::string>> out;
  out.reserve(r->size());
  for (auto& t : *r) out.push_back(std::move(t.texto));
  return out;
}

std::expected<std::vector<TextoDeRuta>, std::string> LectorObjetos::leer_textos(std::span<const std::string> pedidos,
                                                                               std::span<const uint64_t> topes) {
  if (pedidos.empty() && !hijo_) {
    if (auto r = git_->cat_file_batch(pedidos); !r) return std::unexpected(r.error());
    return {};
  }
  return leer_con(pedidos, false, topes, true);
}

std::expected<std::vector<TextoDeRuta>, std::string> LectorObjetos::leer_con(std::span<const std::string> pedidos,
                                                                            bool solo_blobs,
                                                                            std::span<const uint64_t> topes,
                                                                            bool estricto) {
  // What each answer is finally asked as: the request itself, or the id of
  // the object a walk found; absent for a path the walk found missing.
  std::vector<std::optional<std::string>> finales(pedidos.begin(), pedidos.end());
  // The requests a walk answered with an object of this repository, which
  // must then be there.
  std::vector<std::optional<PedidoDeRuta>> nombrados(pedidos.size());
  struct Camino {
    size_t i;
    PedidoDeRuta pedido;
    std::string arbol;
    std::string_view resto;
  };
  std::vector<Camino> caminos;
  {
    std::vector<std::pair<size_t, PedidoDeRuta>> de_ruta;
    std::vector<std::string> sin_raiz;
    for (size_t i = 0; i < pedidos.size(); ++i)
      if (auto p = pedido_de_ruta(pedidos[i])) {
        de_ruta.emplace_back(i, *p);
        const std::string rev(p->revision);
        if (!raices_.contains(rev) && std::find(sin_raiz.begin(), sin_raiz.end(), rev) == sin_raiz.end())
          sin_raiz.push_back(rev);
      }
    if (!sin_raiz.empty()) {
      std::vector<std::string> pedidos_raiz, lugares;
      for (const auto& rev : sin_raiz) {
        pedidos_raiz.push_back(fmt::format("{}^{{tree}}", rev));
        // Named by the first path asked at that revision.
        const auto primero = std::find_if(de_ruta.begin(), de_ruta.end(),
                                          [&](const auto& d) { return d.second.revision == rev; });
        lugares.push_back(lugar(pedidos_raiz.back(), primero->second));
      }
      auto r = pedir(*git_, hijo_, pedidos_raiz, false, true, {}, lugares);
      if (!r) return std::unexpected(r.error());
      for (size_t k = 0; k < sin_raiz.size(); ++k) {
        auto& x = (*r)[k];
        // A revision without a tree (a root commit's parent) is left to git.
        if (x.tipo != "tree" || !x.contenido || !es_hex40(x.id)) continue;
        raices_.emplace(sin_raiz[k], x.id);
        arboles_.emplace(x.id, std::move(*x.contenido));
      }
    }
    for (const auto& [i, p] : de_ruta)
      if (auto raiz = raices_.find(std::string(p.revision)); raiz != raices_.end())
        caminos.push_back({i, p, raiz->second, p.ruta});
  }
  // Level by level: every path goes down the trees already read, then the
  // trees they stopped at are read in one batch.
  while (!caminos.empty()) {
    std::vector<std::string> faltan, lugares;  // each tree named by the first path on its way
    std::vector<Camino> siguen;
    for (auto& c : caminos) {
      for (;;) {
        const auto arbol = arboles_.find(c.arbol);
        if (arbol == arboles_.end()) {
          if (std::find(faltan.begin(), faltan.end(), c.arbol) == faltan.end()) {
            faltan.push_back(c.arbol);
            lugares.push_back(lugar(c.arbol, c.pedido));
          }
          siguen.push_back(std::move(c));
          break;
        }
        const auto paso = paso_en_arbol(arbol->second, c.resto);
        if (!paso) break;  // not a tree as expected: left to git
        if (paso->tipo == PasoArbol::Tipo::Ausente) {
          finales[c.i].reset();
          break;
        }
        if (paso->tipo == PasoArbol::Tipo::Hallado) {
          finales[c.i] = paso->id;
          // A submodule's entry names a commit of another repository, which
          // this one need not hold.
          if (!paso->submodulo) nombrados[c.i] = c.pedido;
          break;
        }
        c.arbol = paso->id;
        c.resto = paso->resto;
      }
    }
    if (faltan.empty()) break;
    auto r = pedir(*git_, hijo_, faltan, false, true, {}, lugares);
    if (!r) return std::unexpected(r.error());
    caminos.clear();
    for (size_t k = 0; k < faltan.size(); ++k) {
      auto& x = (*r)[k];
      if (x.tipo == "tree" && x.contenido) {
        arboles_.emplace(faltan[k], std::move(*x.contenido));
      } else if (estricto && x.tipo.empty()) {
        // A folder on the way that a tree names and git cannot read.
        for (const auto& c : siguen)
          if (c.arbol == faltan[k]) return std::unexpected(ilegible(*git_, c.pedido, c.arbol));
      }
    }
    // A path whose subtree did not read as a tree is left to git.
    for (auto& c : siguen)
      if (arboles_.contains(c.arbol)) caminos.push_back(std::move(c));
  }
  std::vector<std::string> ultimos, lugares;
  std::vector<size_t> de_cual;
  std::vector<uint64_t> sus_topes;
  for (size_t i = 0; i < finales.size(); ++i)
    if (finales[i]) {
      ultimos.push_back(std::move(*finales[i]));
      de_cual.push_back(i);
      if (!topes.empty()) sus_topes.push_back(topes[i]);
      // A request that names no path says enough in the header git broke off.
      const auto p = pedido_de_ruta(pedidos[i]);
      lugares.push_back(p ? lugar(ultimos.back(), *p) : std::string());
    }
  auto r = pedir(*git_, hijo_, ultimos, solo_blobs, false, sus_topes, lugares);
  if (!r) return std::unexpected(r.error());
  std::vector<TextoDeRuta> out(pedidos.size());
  for (size_t k = 0; k < de_cual.size(); ++k) {
    Respuesta& x = (*r)[k];
    const size_t i = de_cual[k];
    if (estricto && nombrados[i] && x.tipo.empty()) return std::unexpected(ilegible(*git_, *nombrados[i], ultimos[k]));
    out[i] = TextoDeRuta{std::move(x.contenido), x.grande};
  }
  return out;
}

std::optional<std::string> LectorObjetos::commit_de(std::string_view revision) {
  // Asked as written first: a peel that fails ("^{commit}" of a tree) would
  // complain on our standard error, where rev-parse's complaint is captured.
  // Only a tag is peeled, to the commit it names.
  std::string pedido(revision);
  for (int paso = 0; paso < 2; ++paso) {
    auto r = pedir(*git_, hijo_, std::span<const std::string>(&pedido, 1), false);
    if (!r || r->size() != 1 || !(*r)[0].contenido) return std::nullopt;
    const Respuesta& x = (*r)[0];
    if (x.id.empty() || !std::all_of(x.id.begin(), x.id.end(), [](unsigned char c) { return std::isxdigit(c); })) {
      return std::nullopt;
    }
    if (x.tipo == "commit") return x.id;
    if (x.tipo != "tag") return std::nullopt;
    pedido = fmt::format("{}^{{commit}}", x.id);
  }
  return std::nullopt;
}

std::expected<void, std::string> LectorObjetos::cerrar() {
  if (!hijo_) return {};
  auto hijo = std::move(hijo_);
  auto r = cerrar_cat_file(*hijo);
  avisar_quejas(*hijo);
  return r;
}

}  // namespace kerlo_f0::extraer::git
