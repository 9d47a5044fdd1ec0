#include "kerlo_f0/extraer/cono.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <panico/panico.hpp>

#include "extraer/cono_interno.hpp"
#include "extraer/sintaxis/corredor.hpp"
#include "extraer/universo_interno.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"
#include "kerlo_f0/extraer/universo.hpp"
#include "aparte.hpp"

namespace kerlo_f0::extraer::veredicto {

namespace fs = std::filesystem;

namespace interno {

namespace {

// From this many distinct names on, one automaton pass per text beats a
// search per name and text.
constexpr std::size_t MINIMO_MULTIPATRON = 4;
// Texts are searched on several threads from this many bytes per thread on.
constexpr std::size_t BYTES_POR_PARTE = 256 * 1024;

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
  std::size_t bytes = 0;
  for (const auto& t : textos) bytes += t.size();
  const std::size_t partes = std::clamp<std::size_t>(bytes / BYTES_POR_PARTE, 1, hilos_de_lectura());
  return textos_que_mencionan(nombres, textos, partes);
}

std::vector<std::vector<uint32_t>> textos_que_mencionan(std::span<const std::string_view> nombres,
                                                        std::span<const std::string> textos, std::size_t partes) {
  std::unordered_set<std::string_view> distintos_(nombres.begin(), nombres.end());
  const bool multipatron = distintos_.size() >= MINIMO_MULTIPATRON;
  auto buscar = [&](std::span<const std::string> tramo) {
    return multipatron ? menciones_multipatron(nombres, tramo) : menciones_directas(nombres, tramo);
  };
  partes = std::clamp<std::size_t>(partes, 1, std::max<std::size_t>(textos.size(), 1));
  if (partes == 1) return buscar(textos);
  // Contiguous runs of about the same bytes, each searched on its own
  // thread; their positions are shifted back and joined in text order.
  std::size_t bytes = 0;
  for (const auto& t : textos) bytes += t.size();
  std::vector<std::size_t> cortes = {0};
  std::size_t acumulado = 0;
  for (std::size_t k = 0; k < textos.size(); ++k) {
    acumulado += textos[k].size();
    if (cortes.size() < partes && acumulado * partes >= bytes * cortes.size() && k + 1 < textos.size())
      cortes.push_back(k + 1);
  }
  cortes.push_back(textos.size());
  std::vector<std::vector<std::vector<uint32_t>>> por_tramo(cortes.size() - 1);
  std::vector<std::exception_ptr> fallos(por_tramo.size());
  en_paralelo(por_tramo.size(), por_tramo.size(), [&](std::size_t i) {
    try {
      por_tramo[i] = buscar(textos.subspan(cortes[i], cortes[i + 1] - cortes[i]));
    } catch (...) {
      fallos[i] = std::current_exception();
    }
  });
  for (const auto& f : fallos)
    if (f) std::rethrow_exception(f);
  std::vector<std::vector<uint32_t>> r(nombres.size());
  for (std::size_t i = 0; i < por_tramo.size(); ++i) {
    const auto desde = static_cast<uint32_t>(cortes[i]);
    for (std::size_t p = 0; p < nombres.size(); ++p)
      for (uint32_t k : por_tramo[i][p]) r[p].push_back(desde + k);
  }
  return r;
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

namespace {

// Drops what it is handed on one of the process's workers, without waiting
// for it (here when no worker can be had): the graph and the texts of a
// large cone take a while to free, and the verdict need not wait for that.
template <class... T>
void soltar_aparte(T&&... cosas) {
  auto todo = std::make_shared<std::tuple<std::decay_t<T>...>>(std::forward<T>(cosas)...);
  Cuadrilla::del_proceso().enviar([todo = std::move(todo)]() mutable { todo.reset(); });
}

// What the reader makes of one text after, as a run over that file alone
// gives it; the text is lent and handed back.
std::optional<sintaxis::FormasYUsos> leer_uno(const std::string& ruta, std::optional<std::string>& texto) {
  if (!texto) return std::nullopt;
  BlobAntesDespues b{ruta, std::nullopt, std::move(texto)};
  sintaxis::ResultadoFormasYUsos r = sintaxis::corrida_formas_y_usos(std::span<const BlobAntesDespues>(&b, 1), 0, 1);
  texto = std::move(b.despues);
  if (r.formas.despues.empty() || r.usos.despues.empty()) return std::nullopt;
  return sintaxis::FormasYUsos{std::move(r.formas.despues.front()), std::move(r.usos.despues.front())};
}

// The files set aside: those whose path and bytes are in `ya_leidos` taken
// from there, the rest read in one parallel run.
void leer_apartados(LecturaCono& l, std::span<const sintaxis::TextoLeido> ya_leidos) {
  std::unordered_map<std::string_view, const sintaxis::TextoLeido*> por_ruta;
  for (const auto& t : ya_leidos) por_ruta.emplace(t.ruta, &t);
  std::vector<std::size_t> cuales;
  std::vector<BlobAntesDespues> blobs;
  for (std::size_t k = 0; k < l.archivos.size(); ++k) {
    if (!l.apartados[k]) continue;
    l.apartados[k] = 0;
    const auto previo = por_ruta.find(l.archivos[k]);
    if (l.textos[k] && l.textos[k]->size() <= sintaxis::LIMITE_BYTES && previo != por_ruta.end() &&
        previo->second->texto == *l.textos[k]) {
      l.leidos[k] = previo->second->leido;
      continue;
    }
    cuales.push_back(k);
    blobs.push_back(BlobAntesDespues{l.archivos[k], std::nullopt, std::move(l.textos[k])});
  }
  if (blobs.empty()) return;
  sintaxis::ResultadoFormasYUsos r = sintaxis::extraer_formas_y_usos(blobs);
  // The results are in file order, at most one per file.
  std::size_t j = 0;
  for (std::size_t i = 0; i < blobs.size(); ++i) {
    const std::size_t k = cuales[i];
    if (j < r.formas.despues.size() && j < r.usos.despues.size() && r.formas.despues[j].archivo == blobs[i].ruta) {
      l.leidos[k] = sintaxis::FormasYUsos{std::move(r.formas.despues[j]), std::move(r.usos.despues[j])};
      ++j;
    }
    l.textos[k] = std::move(blobs[i].despues);
  }
}

}  // namespace

LecturaCono leer_cono(const fs::path& raiz, std::span<const std::string> crates,
                      std::span<const std::string> apartados, std::size_t hilos) {
  LecturaCono l;
  const std::vector<std::string> consumidoras = universo::crates_consumidoras(raiz, crates);
  l.archivos = universo::archivos_rs_de(raiz, consumidoras);
  const std::size_t n = l.archivos.size();
  l.textos.resize(n);
  l.leidos.resize(n);
  l.apartados.assign(n, 0);
  const std::unordered_set<std::string_view> por_apartar(apartados.begin(), apartados.end());
  // Each worker reads a file and parses it, so the reads are spread too.
  // The extraction runs beside this and its own reading is the shorter
  // road: these threads give it way file by file and take its threads back
  // once it is done.
  en_paralelo_cediendo(n, hilos, [&](std::size_t k) {
    try {
      l.textos[k] = universo::interno::leer_texto(raiz, raiz / l.archivos[k]);
      if (por_apartar.contains(l.archivos[k])) {
        l.apartados[k] = 1;
        return;
      }
      l.leidos[k] = leer_uno(l.archivos[k], l.textos[k]);
    } catch (...) {
      panico::panic(sintaxis::PANICO_HILO);
    }
  });
  return l;
}

ConoIncremental cono_de_lectura(LecturaCono lectura, std::span<const grafo::ClaveSimbolo> semillas,
                                std::span<const sintaxis::TextoLeido> ya_leidos) {
  leer_apartados(lectura, ya_leidos);
  ConoIncremental r;
  r.archivos = std::move(lectura.archivos);
  std::vector<FormasPorArchivo> formas;
  std::vector<sintaxis::UsosPorArchivo> usos;
  for (auto& x : lectura.leidos) {
    if (!x) continue;
    formas.push_back(std::move(x->formas));
    usos.push_back(std::move(x->usos));
  }
  // Position k of `textos` belongs to file k; an unreadable file is empty.
  std::vector<std::string> textos;
  textos.reserve(lectura.textos.size());
  for (auto& t : lectura.textos) textos.push_back(t ? std::move(*t) : std::string{});
  std::unordered_map<std::string_view, uint32_t> indice;
  for (std::size_t k = 0; k < r.archivos.size(); ++k) indice.emplace(r.archivos[k], static_cast<uint32_t>(k));

  std::vector<const grafo::ClaveSimbolo*> elegidas;
  std::vector<std::string_view> nombres;
  for (const auto& s : semillas) {
    if (!indice.contains(s.archivo)) continue;
    elegidas.push_back(&s);
    nombres.push_back(s.simbolo);
  }
  // The mentions need only the texts: counted while the graph is built.
  auto menciones_aparte = aparte([&nombres, &textos] { return interno::textos_que_mencionan(nombres, textos); });
  grafo::GrafoSimbolos g = grafo::GrafoSimbolos::construir(formas, usos);
  const auto [nodos, aristas] = g.conteo();
  r.nodos = nodos;
  r.aristas = aristas;
  const std::vector<std::vector<uint32_t>> menciones = menciones_aparte.get();
  // What only the graph and the mentions needed is freed on a worker, while
  // the seeds are walked and after: nothing waits for it.
  soltar_aparte(std::move(formas), std::move(usos), std::move(textos), std::move(lectura));

  // The seeds' cones are walked at once: the graph is only read.
  r.por_semilla.resize(elegidas.size());
  std::vector<std::exception_ptr> fallos(elegidas.size());
  en_paralelo(elegidas.size(), hilos_de_lectura(), [&](std::size_t i) {
    try {
      ConoPorSemilla& c = r.por_semilla[i];
      c.semilla = *elegidas[i];
      c.cono = g.cono_de(c.semilla);
      c.directos = g.directos_de(c.semilla);
      if (auto h = g.homonimos_de(c.semilla)) c.homonimos = h->size();
    } catch (...) {
      fallos[i] = std::current_exception();
    }
  });
  for (const auto& f : fallos)
    if (f) std::rethrow_exception(f);
  std::vector<uint32_t> en_cono(r.archivos.size(), 0);  // stamp: seed number + 1
  for (std::size_t i = 0; i < elegidas.size(); ++i) {
    ConoPorSemilla& c = r.por_semilla[i];
    const uint32_t marca = static_cast<uint32_t>(i + 1);
    for (const auto& clave : c.cono) {
      if (auto k = indice.find(clave.archivo); k != indice.end()) en_cono[k->second] = marca;
    }
    c.menciones = menciones[i].size();
    for (uint32_t k : menciones[i]) {
      if (en_cono[k] == marca) ++c.aciertos;
    }
  }
  soltar_aparte(std::move(g));
  return r;
}

ConoIncremental cono_incremental(const fs::path& raiz, std::span<const std::string> crates,
                                 std::span<const grafo::ClaveSimbolo> semillas,
                                 std::span<const sintaxis::TextoLeido> ya_leidos) {
  std::vector<std::string> rutas;
  rutas.reserve(ya_leidos.size());
  for (const auto& t : ya_leidos) rutas.push_back(t.ruta);
  return cono_de_lectura(leer_cono(raiz, crates, rutas, hilos_de_lectura()), semillas, ya_leidos);
}

}  // namespace kerlo_f0::extraer::veredicto
