#include "extraer/autores_git.hpp"

#include <algorithm>
#include <cctype>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <texto/utf8.hpp>

#include "texto_unicode.hpp"

namespace kerlo_f0::extraer::git {

namespace {

namespace tu = ::kerlo_f0::texto_unicode;

// Echoed by diff-tree after each answer (a line that names no object is
// copied to the output and flushed), so an answer's end is known even when
// it lists nothing.
constexpr std::string_view MARCA = "listo\n";
// Bytes of requests written ahead of the answers read, far below a pipe's
// capacity: a write never waits on a child that waits on us.
constexpr size_t VENTANA = 16 * 1024;
// The paths go on diff-tree's command line.
constexpr size_t TOPE_BYTES_RUTAS = 128 * 1024;

bool es_id(std::string_view s) {
  return s.size() == 40 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// A path that git's pathspec takes as itself and what lies below it: no
// magic, no pattern character, nothing that git would normalise first.
bool ruta_literal(std::string_view r) {
  if (r.empty() || r.front() == ':' || r.front() == '/') return false;
  if (r.find_first_of(std::string_view("*?[\\\0", 5)) != std::string_view::npos) return false;
  for (size_t ini = 0;;) {
    const size_t fin = r.find('/', ini);
    const std::string_view parte = r.substr(ini, fin == std::string_view::npos ? std::string_view::npos : fin - ini);
    if (parte.empty() || parte == "." || parte == "..") return false;
    if (fin == std::string_view::npos) return true;
    ini = fin + 1;
  }
}

struct Commit {
  std::vector<std::string> padres;
  std::string autor;  // as the format printed it
};

// What diff-tree said of one commit: per parent (one entry for a root
// commit, against the empty tree) the changed paths and every folder above
// them, so that a path is touched exactly when it is in the set.
struct Cambios {
  std::vector<std::unordered_set<std::string>> por_padre;
  size_t faltan = 0;    // answers not read yet
  bool fallo = false;   // one of them did not come: the commit cannot settle anything
};

class Recorrido {
 public:
  Recorrido(std::span<const std::string> rutas, std::vector<AutorDelRecorrido>& out, proceso::Hijo& log,
            proceso::Hijo& diff)
      : rutas_(rutas), out_(out), log_(log), diff_(diff) {}

  void correr(const std::vector<size_t>& andan) {
    quedan_ = andan.size();
    auto inicio = leer_commit();
    if (!inicio) return;
    for (size_t i : andan) esperan_[*inicio].push_back(i);
    if (!pedir(*inicio)) return;
    while (quedan_ > 0) {
      if (!por_leer_.empty()) {
        if (!leer_respuesta()) return;
        continue;
      }
      if (comparados_ >= TOPE_COMMITS_RECORRIDO) return;
      auto id = leer_commit();
      if (!id) return;
      if (esperan_.contains(*id) && !cambios_.contains(*id) && comparados_ < TOPE_COMMITS_RECORRIDO && !pedir(*id))
        return;
    }
  }

 private:
  // The next commit of the history, kept; absent at its end or on a failure.
  std::optional<std::string> leer_commit() {
    auto ids = log_.leer_hasta('\0');
    if (!ids || !ids->ends_with('\0')) return std::nullopt;
    auto autor = log_.leer_hasta('\0');
    if (!autor || !autor->ends_with('\0')) return std::nullopt;
    auto fin = log_.leer_exacto(1);
    if (!fin || *fin != "\n") return std::nullopt;
    ids->pop_back();
    autor->pop_back();
    Commit c{{}, std::move(*autor)};
    std::string id;
    for (auto w : tu::palabras(*ids)) (id.empty() ? id : c.padres.emplace_back()) = std::string(w);
    if (!es_id(id)) return std::nullopt;
    commits_.insert_or_assign(id, std::move(c));
    return id;
  }

  // Asks diff-tree for the commit against each parent (a root commit against
  // the empty tree). False when the child cannot be written to.
  bool pedir(const std::string& id) {
    const Commit& c = commits_.at(id);
    ++comparados_;
    Cambios& cambios = cambios_[id];
    const size_t n = std::max<size_t>(c.padres.size(), 1);
    cambios.por_padre.resize(n);
    cambios.faltan = n;
    for (size_t k = 0; k < n; ++k) {
      std::string pedido = id;
      if (!c.padres.empty()) pedido += " " + c.padres[k];
      pedido += "\n";
      pedido += MARCA;
      while (en_vuelo_ + pedido.size() > VENTANA && !por_leer_.empty())
        if (!leer_respuesta()) return false;
      if (!diff_.escribir(pedido)) return false;
      en_vuelo_ += pedido.size();
      por_leer_.push_back({id, k, pedido.size()});
    }
    return diff_.vaciar().has_value();
  }

  // One answer of diff-tree, in the order asked: "ID\0", then
  // ":modes ids status\0path\0" per changed path, then the mark. An answer
  // without its header is a request that failed. False when the exchange
  // breaks.
  bool leer_respuesta() {
    if (auto v = diff_.vaciar(); !v) return false;
    const Pendiente p = std::move(por_leer_.front());
    por_leer_.pop_front();
    en_vuelo_ -= p.bytes;
    Cambios& cambios = cambios_.at(p.commit);
    auto primero = diff_.leer_exacto(1);
    if (!primero) return false;
    if (*primero == MARCA.substr(0, 1)) {
      if (!leer_resto_de_marca()) return false;
      cambios.fallo = true;
    } else {
      auto cabecera = diff_.leer_exacto(40);
      if (!cabecera || *primero + cabecera->substr(0, 39) != p.commit || cabecera->back() != '\0') return false;
      auto& tocados = cambios.por_padre[p.padre];
      for (;;) {
        auto b = diff_.leer_exacto(1);
        if (!b) return false;
        if (*b == MARCA.substr(0, 1)) {
          if (!leer_resto_de_marca()) return false;
          break;
        }
        if (*b != ":") return false;
        auto modos = diff_.leer_hasta('\0');
        auto ruta = diff_.leer_hasta('\0');
        if (!modos || !ruta || !modos->ends_with('\0') || !ruta->ends_with('\0')) return false;
        ruta->pop_back();
        for (size_t barra = ruta->find('/'); barra != std::string::npos; barra = ruta->find('/', barra + 1))
          tocados.insert(ruta->substr(0, barra));
        tocados.insert(std::move(*ruta));
      }
    }
    if (--cambios.faltan == 0) {
      auto quienes = esperan_.extract(p.commit);
      if (!quienes.empty())
        for (size_t i : quienes.mapped()) llegar(i, p.commit);
    }
    return true;
  }

  bool leer_resto_de_marca() {
    auto resto = diff_.leer_linea();
    return resto && *resto == MARCA.substr(1);
  }

  // Path i has come to commit `id`: it goes on down its chain as far as the
  // answers already read take it, then waits there (asking for that commit
  // once it is known) or is settled.
  void llegar(size_t i, std::string id) {
    const std::string& ruta = rutas_[i];
    for (;;) {
      auto cambios = cambios_.find(id);
      if (cambios == cambios_.end() || cambios->second.faltan > 0) {
        esperan_[id].push_back(i);
        if (cambios == cambios_.end() && commits_.contains(id) && comparados_ < TOPE_COMMITS_RECORRIDO) pedir(id);
        return;
      }
      if (cambios->second.fallo) return;  // left unsettled
      const Commit& c = commits_.at(id);
      const auto& por_padre = cambios->second.por_padre;
      if (c.padres.empty()) {
        resolver(i, por_padre[0].contains(ruta) ? autor_de(c) : std::nullopt);
        return;
      }
      size_t k = 0;
      while (k < c.padres.size() && por_padre[k].contains(ruta)) ++k;
      if (k == c.padres.size()) {
        resolver(i, autor_de(c));
        return;
      }
      id = c.padres[k];
    }
  }

  // The author as the lookup reads its output: the text trimmed, none when empty.
  static std::optional<std::string> autor_de(const Commit& c) {
    const std::string texto = texto::con_reemplazo(std::string_view(c.autor));
    const auto t = tu::recortar(texto);
    if (t.empty()) return std::nullopt;
    return std::string(t);
  }

  void resolver(size_t i, std::optional<std::string> autor) {
    out_[i] = autor ? AutorDelRecorrido{AutorDelRecorrido::Estado::ConAutor, std::move(*autor)}
                    : AutorDelRecorrido{AutorDelRecorrido::Estado::SinAutor, {}};
    --quedan_;
  }

  struct Pendiente {
    std::string commit;
    size_t padre;
    size_t bytes;
  };

  std::span<const std::string> rutas_;
  std::vector<AutorDelRecorrido>& out_;
  proceso::Hijo& log_;
  proceso::Hijo& diff_;
  std::unordered_map<std::string, Commit> commits_;
  std::unordered_map<std::string, Cambios> cambios_;
  std::unordered_map<std::string, std::vector<size_t>> esperan_;
  std::deque<Pendiente> por_leer_;
  size_t en_vuelo_ = 0;
  size_t comparados_ = 0;
  size_t quedan_ = 0;
};

}  // namespace

std::vector<AutorDelRecorrido> autores_en_un_recorrido(const GitCliente& git, std::string_view revision,
                                                       std::span<const std::string> rutas) {
  std::vector<AutorDelRecorrido> out(rutas.size());
  if (revision.empty()) {
    for (auto& a : out) a.estado = AutorDelRecorrido::Estado::SinAutor;
    return out;
  }
  if (!es_id(revision)) return out;
  std::vector<size_t> andan;
  std::vector<std::string> diff_args = {"diff-tree", "--stdin", "-r", "--root", "--no-renames", "--raw",
                                        "-z", "--always", "--ignore-submodules=none", "--"};
  std::unordered_set<std::string_view> ya;
  size_t bytes = 0;
  for (size_t i = 0; i < rutas.size(); ++i) {
    if (!ruta_literal(rutas[i]) || bytes + rutas[i].size() > TOPE_BYTES_RUTAS) continue;
    andan.push_back(i);
    if (ya.insert(rutas[i]).second) {
      diff_args.push_back(rutas[i]);
      bytes += rutas[i].size() + 1;
    }
  }
  if (andan.empty()) return out;
  auto log = git.hijo({"log", "--no-show-signature", "--encoding=UTF-8", "--format=%H %P%x00%an <%ae>%x00",
                       std::string(revision), "--"});
  if (!log) return out;
  auto diff = git.hijo(diff_args);
  if (!diff) return out;
  Recorrido(rutas, out, *log, *diff).correr(andan);
  // Both children end when their pipes close: the history's at its next
  // write, diff-tree at the end of its input.
  return out;
}

}  // namespace kerlo_f0::extraer::git
