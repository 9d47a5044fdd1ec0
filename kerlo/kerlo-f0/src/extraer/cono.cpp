#include "kerlo_f0/extraer/cono.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "extraer/cono_interno.hpp"
#include "extraer/universo_interno.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"
#include "kerlo_f0/extraer/universo.hpp"

namespace kerlo_f0::extraer::veredicto {

namespace fs = std::filesystem;

namespace interno {

namespace {

// From this many distinct names on, one automaton pass per text beats a
// search per name and text.
constexpr std::size_t MINIMO_MULTIPATRON = 4;

// Aho-Corasick automaton over bytes, with the alphabet reduced to the bytes
// that occur in the names (every other byte is class 0) to keep the
// transition table small.
class Automata {
 public:
  explicit Automata(std::span<const std::string_view> nombres) {
    clase_.fill(0);
    for (auto n : nombres) {
      for (unsigned char b : n) {
        if (clase_[b] == 0) clase_[b] = static_cast<uint16_t>(++clases_ - 1);
      }
    }
    nuevo_estado();
    for (std::size_t p = 0; p < nombres.size(); ++p) {
      int32_t s = 0;
      for (unsigned char b : nombres[p]) {
        int32_t& t = trans_[static_cast<std::size_t>(s) * clases_ + clase_[b]];
        if (t < 0) {
          int32_t nuevo = nuevo_estado();
          trans_[static_cast<std::size_t>(s) * clases_ + clase_[b]] = nuevo;
          s = nuevo;
        } else {
          s = t;
        }
      }
      propios_[static_cast<std::size_t>(s)].push_back(static_cast<uint32_t>(p));
    }
    // Breadth-first: failure links, output links and the full transition table.
    std::deque<int32_t> cola;
    for (std::size_t c = 0; c < clases_; ++c) {
      int32_t& t = trans_[c];
      if (t < 0) {
        t = 0;
      } else {
        fallo_[static_cast<std::size_t>(t)] = 0;
        cola.push_back(t);
      }
    }
    while (!cola.empty()) {
      const int32_t s = cola.front();
      cola.pop_front();
      const int32_t f = fallo_[static_cast<std::size_t>(s)];
      for (std::size_t c = 0; c < clases_; ++c) {
        const std::size_t i = static_cast<std::size_t>(s) * clases_ + c;
        const int32_t t = trans_[i];
        const int32_t por_fallo = trans_[static_cast<std::size_t>(f) * clases_ + c];
        if (t < 0) {
          trans_[i] = por_fallo;
        } else {
          fallo_[static_cast<std::size_t>(t)] = por_fallo;
          salida_[static_cast<std::size_t>(t)] =
              propios_[static_cast<std::size_t>(por_fallo)].empty() ? salida_[static_cast<std::size_t>(por_fallo)]
                                                                   : por_fallo;
          cola.push_back(t);
        }
      }
    }
    for (std::size_t e = 0; e < fallo_.size(); ++e) {
      con_salida_[e] = !propios_[e].empty() || salida_[e] >= 0;
    }
  }

  // Appends `texto_id` to the list of every name the text contains.
  void buscar(std::string_view texto, uint32_t texto_id, std::vector<std::vector<uint32_t>>& listas) {
    const uint32_t marca = texto_id + 1;
    int32_t s = 0;
    for (unsigned char b : texto) {
      s = trans_[static_cast<std::size_t>(s) * clases_ + clase_[b]];
      if (!con_salida_[static_cast<std::size_t>(s)]) continue;
      // A state seen before in this text has had its whole output chain
      // reported already.
      for (int32_t v = s; v > 0 && visto_[static_cast<std::size_t>(v)] != marca;
           v = salida_[static_cast<std::size_t>(v)]) {
        visto_[static_cast<std::size_t>(v)] = marca;
        for (uint32_t p : propios_[static_cast<std::size_t>(v)]) listas[p].push_back(texto_id);
      }
    }
  }

 private:
  int32_t nuevo_estado() {
    trans_.resize(trans_.size() + clases_, -1);
    fallo_.push_back(0);
    salida_.push_back(-1);
    propios_.emplace_back();
    visto_.push_back(0);
    con_salida_.push_back(0);
    return static_cast<int32_t>(fallo_.size() - 1);
  }

  std::array<uint16_t, 256> clase_{};
  std::size_t clases_ = 1;
  std::vector<int32_t> trans_;
  std::vector<int32_t> fallo_;
  std::vector<int32_t> salida_;  // nearest state down the failure chain that ends a name, or -1
  std::vector<std::vector<uint32_t>> propios_;
  std::vector<uint32_t> visto_;
  std::vector<char> con_salida_;  // the state ends a name or leads to one by output links
};

// Distinct names, and for each given name its position among them.
std::pair<std::vector<std::string_view>, std::vector<std::size_t>> distintos(std::span<const std::string_view> nombres) {
  std::vector<std::string_view> unicos;
  std::vector<std::size_t> posicion;
  std::unordered_map<std::string_view, std::size_t> vistos;
  for (auto n : nombres) {
    auto [it, nuevo] = vistos.try_emplace(n, unicos.size());
    if (nuevo) unicos.push_back(n);
    posicion.push_back(it->second);
  }
  return {std::move(unicos), std::move(posicion)};
}

std::vector<uint32_t> todos(std::size_t n) {
  std::vector<uint32_t> r(n);
  for (std::size_t k = 0; k < n; ++k) r[k] = static_cast<uint32_t>(k);
  return r;
}

}  // namespace

std::vector<std::vector<uint32_t>> menciones_directas(std::span<const std::string_view> nombres,
                                                      std::span<const std::string> textos) {
  std::vector<std::vector<uint32_t>> listas(nombres.size());
  for (std::size_t p = 0; p < nombres.size(); ++p) {
    for (std::size_t k = 0; k < textos.size(); ++k) {
      if (std::string_view(textos[k]).find(nombres[p]) != std::string_view::npos) {
        listas[p].push_back(static_cast<uint32_t>(k));
      }
    }
  }
  return listas;
}

std::vector<std::vector<uint32_t>> menciones_multipatron(std::span<const std::string_view> nombres,
                                                         std::span<const std::string> textos) {
  auto [unicos, posicion] = distintos(nombres);
  std::vector<std::string_view> no_vacios;
  std::vector<std::size_t> de_no_vacio;  // position among `unicos`
  for (std::size_t u = 0; u < unicos.size(); ++u) {
    if (!unicos[u].empty()) {
      no_vacios.push_back(unicos[u]);
      de_no_vacio.push_back(u);
    }
  }
  std::vector<std::vector<uint32_t>> por_unico(unicos.size());
  if (!no_vacios.empty()) {
    Automata automata(no_vacios);
    std::vector<std::vector<uint32_t>> listas(no_vacios.size());
    for (std::size_t k = 0; k < textos.size(); ++k) automata.buscar(textos[k], static_cast<uint32_t>(k), listas);
    for (std::size_t i = 0; i < no_vacios.size(); ++i) por_unico[de_no_vacio[i]] = std::move(listas[i]);
  }
  for (std::size_t u = 0; u < unicos.size(); ++u) {
    if (unicos[u].empty()) por_unico[u] = todos(textos.size());
  }
  std::vector<std::vector<uint32_t>> r;
  r.reserve(nombres.size());
  for (std::size_t p : posicion) r.push_back(por_unico[p]);
  return r;
}

std::vector<std::vector<uint32_t>> textos_que_mencionan(std::span<const std::string_view> nombres,
                                                        std::span<const std::string> textos) {
  std::unordered_set<std::string_view> distintos_(nombres.begin(), nombres.end());
  if (distintos_.size() >= MINIMO_MULTIPATRON) return menciones_multipatron(nombres, textos);
  return menciones_directas(nombres, textos);
}

}  // namespace interno

std::vector<std::string> dirs_de_archivos(const fs::path& raiz, std::span<const std::string> archivos) {
  std::set<std::string> dirs;
  for (const auto& a : archivos) {
    if (auto d = universo::dir_del_crate(raiz, a)) dirs.insert(std::move(*d));
  }
  return {dirs.begin(), dirs.end()};
}

ConoIncremental cono_incremental(const fs::path& raiz, std::span<const std::string> crates,
                                 std::span<const grafo::ClaveSimbolo> semillas) {
  return cono_incremental(raiz, crates, semillas, {});
}

ConoIncremental cono_incremental(const fs::path& raiz, std::span<const std::string> crates,
                                 std::span<const grafo::ClaveSimbolo> semillas,
                                 std::span<const sintaxis::TextoLeido> ya_leidos) {
  ConoIncremental r;
  const std::vector<std::string> consumidoras = universo::crates_consumidoras(raiz, crates);
  r.archivos = universo::archivos_rs_de(raiz, consumidoras);

  std::vector<BlobAntesDespues> blobs;
  blobs.reserve(r.archivos.size());
  for (const auto& a : r.archivos) {
    blobs.push_back(BlobAntesDespues{a, std::nullopt, universo::interno::leer_texto(raiz, raiz / a)});
  }

  // One parse per text gives both the forms and the uses.
  sintaxis::ResultadoFormasYUsos leido = sintaxis::extraer_formas_y_usos(blobs, ya_leidos);
  const grafo::GrafoSimbolos g = grafo::GrafoSimbolos::construir(leido.formas.despues, leido.usos.despues);
  const auto [nodos, aristas] = g.conteo();
  r.nodos = nodos;
  r.aristas = aristas;

  // Position k of `textos` belongs to file k; an unreadable file is empty.
  std::vector<std::string> textos;
  textos.reserve(blobs.size());
  for (auto& b : blobs) textos.push_back(b.despues ? std::move(*b.despues) : std::string{});
  std::unordered_map<std::string_view, uint32_t> indice;
  for (std::size_t k = 0; k < r.archivos.size(); ++k) indice.emplace(r.archivos[k], static_cast<uint32_t>(k));

  std::vector<const grafo::ClaveSimbolo*> elegidas;
  std::vector<std::string_view> nombres;
  for (const auto& s : semillas) {
    if (!indice.contains(s.archivo)) continue;
    elegidas.push_back(&s);
    nombres.push_back(s.simbolo);
  }
  const std::vector<std::vector<uint32_t>> menciones = interno::textos_que_mencionan(nombres, textos);

  std::vector<uint32_t> en_cono(r.archivos.size(), 0);  // stamp: seed number + 1
  for (std::size_t i = 0; i < elegidas.size(); ++i) {
    const grafo::ClaveSimbolo& semilla = *elegidas[i];
    ConoPorSemilla c;
    c.semilla = semilla;
    c.cono = g.cono_de(semilla);
    c.directos = g.directos_de(semilla);
    if (auto h = g.homonimos_de(semilla)) c.homonimos = h->size();
    const uint32_t marca = static_cast<uint32_t>(i + 1);
    for (const auto& clave : c.cono) {
      if (auto k = indice.find(clave.archivo); k != indice.end()) en_cono[k->second] = marca;
    }
    c.menciones = menciones[i].size();
    for (uint32_t k : menciones[i]) {
      if (en_cono[k] == marca) ++c.aciertos;
    }
    r.por_semilla.push_back(std::move(c));
  }
  return r;
}

}  // namespace kerlo_f0::extraer::veredicto
