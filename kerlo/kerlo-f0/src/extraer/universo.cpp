#include "kerlo_f0/extraer/universo.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <texto/utf8.hpp>

#include "extraer/universo_interno.hpp"

namespace kerlo_f0::extraer::universo {

namespace fs = std::filesystem;

namespace interno {

bool es_utf8(std::string_view s) { return texto::utf8_valido(s); }

std::optional<std::string> leer_texto(const fs::path& ruta) {
  int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string texto;
  char bufer[65536];
  for (;;) {
    ssize_t leidos = ::read(fd, bufer, sizeof bufer);
    if (leidos < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (leidos == 0) break;
    texto.append(bufer, static_cast<std::size_t>(leidos));
  }
  ::close(fd);
  if (!es_utf8(texto)) return std::nullopt;
  return texto;
}

namespace {

bool es_blanco_ascii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::vector<std::string> rutas_de_dependencias(std::string_view manifiesto) {
  std::vector<std::string> rutas;
  std::string seccion;
  std::size_t inicio = 0;
  while (inicio <= manifiesto.size()) {
    std::size_t fin = manifiesto.find('\n', inicio);
    if (fin == std::string_view::npos) fin = manifiesto.size();
    std::string_view linea = manifiesto.substr(inicio, fin - inicio);
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    inicio = fin + 1;

    std::size_t primero = 0;
    while (primero < linea.size() && es_blanco_ascii(linea[primero])) ++primero;
    if (primero < linea.size() && linea[primero] == '[') {
      seccion.clear();
      for (char c : linea.substr(primero)) {
        if (!es_blanco_ascii(c)) seccion.push_back(c);
      }
      continue;
    }
    if (seccion.starts_with("[workspace") || seccion.starts_with("[patch") ||
        seccion.starts_with("[profile")) {
      continue;
    }
    std::optional<std::string_view> valor;
    for (std::size_t pos = linea.find("path"); pos != std::string_view::npos;
         pos = linea.find("path", pos + 1)) {
      std::size_t k = pos + 4;
      while (k < linea.size() && es_blanco_ascii(linea[k])) ++k;
      if (k >= linea.size() || linea[k] != '=') continue;
      ++k;
      while (k < linea.size() && es_blanco_ascii(linea[k])) ++k;
      if (k >= linea.size() || linea[k] != '"') continue;
      std::size_t cierre = linea.find('"', k + 1);
      if (cierre == std::string_view::npos) continue;
      valor = linea.substr(k + 1, cierre - k - 1);
    }
    if (valor) rutas.emplace_back(*valor);
    if (fin == manifiesto.size()) break;
  }
  return rutas;
}

fs::path normalizar_lexico(const fs::path& p) {
  std::vector<fs::path> partes;
  for (const auto& c : p) {
    if (c == "." || c.empty()) continue;
    if (c == "..") {
      const bool en_la_raiz = !partes.empty() && partes.back() == partes.back().root_path();
      if (en_la_raiz) {
        // ".." of the root is the root itself.
      } else if (!partes.empty() && partes.back() != "..") {
        partes.pop_back();
      } else {
        partes.push_back(c);
      }
      continue;
    }
    partes.push_back(c);
  }
  fs::path r;
  for (const auto& c : partes) r /= c;
  return r;
}

std::string clave_relativa(const fs::path& base, const fs::path& objetivo) {
  auto b = base.begin();
  auto o = objetivo.begin();
  auto saltar_vacios = [](fs::path::iterator& it, const fs::path& p) {
    while (it != p.end() && it->empty()) ++it;
  };
  for (;;) {
    saltar_vacios(b, base);
    saltar_vacios(o, objetivo);
    if (b == base.end()) break;
    if (o == objetivo.end() || *b != *o) {
      std::string entero = objetivo.string();
      std::replace(entero.begin(), entero.end(), '\\', '/');
      return entero;
    }
    ++b;
    ++o;
  }
  std::string clave;
  for (; o != objetivo.end(); ++o) {
    if (o->empty()) continue;
    if (!clave.empty()) clave.push_back('/');
    clave += o->string();
  }
  std::replace(clave.begin(), clave.end(), '\\', '/');
  return clave;
}

}  // namespace interno

namespace {

using interno::clave_relativa;

fs::path base_de(const fs::path& raiz) {
  std::error_code ec;
  fs::path canonica = fs::canonical(raiz, ec);
  if (ec) return raiz;
  return canonica;
}

// Depth-first walk from `inicio`; real directories are entered unless `saltar`
// says so, links to directories are never entered. `visitar` gets every other
// entry. Entries of one directory are taken in name order so that results do
// not depend on the filesystem's listing order.
void recorrer(const fs::path& inicio, const std::function<bool(const std::string&)>& saltar,
              const std::function<void(const fs::path&, const std::string&)>& visitar) {
  std::vector<fs::path> pila{inicio};
  while (!pila.empty()) {
    fs::path dir = std::move(pila.back());
    pila.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) continue;
    std::vector<std::pair<std::string, bool>> entradas;  // name, is a real directory
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code ec_estado;
      fs::file_status estado = it->symlink_status(ec_estado);
      if (ec_estado) continue;
      entradas.emplace_back(it->path().filename().string(), fs::is_directory(estado));
    }
    std::sort(entradas.begin(), entradas.end());
    std::vector<fs::path> subdirs;
    for (const auto& [nombre, es_dir] : entradas) {
      if (es_dir) {
        if (!saltar(nombre)) subdirs.push_back(dir / nombre);
      } else {
        visitar(dir / nombre, nombre);
      }
    }
    // Pushed in reverse so that they are listed in name order.
    for (auto s = subdirs.rbegin(); s != subdirs.rend(); ++s) pila.push_back(std::move(*s));
  }
}

// Hash compatible with path equality (component by component).
struct HashRuta {
  std::size_t operator()(const fs::path& p) const noexcept { return fs::hash_value(p); }
};

// A process-wide cache cell: a lock over root path -> value. Entries are only
// added. A failure while the lock is held marks the cell poisoned; from then
// on callers compute without looking up or storing.
template <class V>
class Memo {
 public:
  V obtener(const fs::path& raiz, const std::function<V()>& calcular) {
    bool envenenada;
    {
      std::lock_guard<std::mutex> candado(mutex_);
      if (!envenenada_) {
        try {
          auto it = mapa_.find(raiz);
          if (it != mapa_.end()) return it->second;
        } catch (...) {
          envenenada_ = true;
        }
      }
      envenenada = envenenada_;
    }
    V valor = calcular();
    if (envenenada) return valor;
    {
      std::lock_guard<std::mutex> candado(mutex_);
      if (!envenenada_) {
        try {
          mapa_.insert_or_assign(raiz, valor);
        } catch (...) {
          envenenada_ = true;
        }
      }
    }
    return valor;
  }

 private:
  std::mutex mutex_;
  bool envenenada_ = false;
  std::unordered_map<fs::path, V, HashRuta> mapa_;
};

Memo<Adyacencia>& memo_adyacencia() {
  static Memo<Adyacencia> memo;
  return memo;
}

Memo<std::set<std::string>>& memo_miembros() {
  static Memo<std::set<std::string>> memo;
  return memo;
}

Adyacencia calcular_adyacencia(const fs::path& raiz) {
  const fs::path base = base_de(raiz);
  struct Manifiesto {
    fs::path dir;
    std::string clave;
    std::vector<std::string> rutas;
  };
  std::vector<Manifiesto> manifiestos;
  recorrer(
      base, [](const std::string& n) { return n == ".git" || n == "target"; },
      [&](const fs::path& ruta, const std::string& nombre) {
        if (nombre != "Cargo.toml") return;
        auto texto = interno::leer_texto(ruta);
        if (!texto) return;
        fs::path dir = ruta.parent_path();
        std::string clave = clave_relativa(base, dir);
        // Walked directories always lie under the base; anything else is
        // the root for keying purposes.
        if (!clave.empty() && fs::path(clave).is_absolute()) clave.clear();
        manifiestos.push_back({std::move(dir), std::move(clave), interno::rutas_de_dependencias(*texto)});
      });

  Adyacencia ady;
  for (const auto& m : manifiestos) {
    for (const auto& r : m.rutas) {
      fs::path objetivo = m.dir / r;
      std::error_code ec;
      fs::path canonico = fs::canonical(objetivo, ec);
      if (ec) canonico = interno::normalizar_lexico(objetivo);
      ady[clave_relativa(base, canonico)].push_back(m.clave);
    }
  }
  return ady;
}

std::string_view recortar(std::string_view s) {
  const char* blancos = " \t\r\n\f\v";
  std::size_t a = s.find_first_not_of(blancos);
  if (a == std::string_view::npos) return {};
  std::size_t b = s.find_last_not_of(blancos);
  return s.substr(a, b - a + 1);
}

// A table header with its trailing comment dropped and all whitespace removed.
std::string encabezado(std::string_view linea) {
  std::string s;
  char comilla = 0;
  for (char c : linea) {
    if (comilla) {
      if (c == comilla) comilla = 0;
    } else if (c == '"' || c == '\'') {
      comilla = c;
    } else if (c == '#') {
      break;
    }
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') s.push_back(c);
  }
  return s;
}

// When `linea` assigns the key `clave` (bare or quoted), the text after '='.
std::optional<std::string_view> valor_de_clave(std::string_view linea, std::string_view clave) {
  std::size_t k;
  if (linea.starts_with(clave)) {
    k = clave.size();
  } else if (linea.size() >= clave.size() + 2 && (linea[0] == '"' || linea[0] == '\'') &&
             linea.substr(1, clave.size()) == clave && linea[clave.size() + 1] == linea[0]) {
    k = clave.size() + 2;
  } else {
    return std::nullopt;
  }
  while (k < linea.size() && (linea[k] == ' ' || linea[k] == '\t')) ++k;
  if (k >= linea.size() || linea[k] != '=') return std::nullopt;
  ++k;
  while (k < linea.size() && (linea[k] == ' ' || linea[k] == '\t')) ++k;
  return linea.substr(k);
}

void anadir_utf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// One TOML string starting at s[pos] (a quote); advances pos past it.
std::string leer_cadena(std::string_view s, std::size_t& pos) {
  const char comilla = s[pos];
  const bool basica = comilla == '"';
  const bool multilinea = s.substr(pos, 3) == std::string(3, comilla);
  pos += multilinea ? 3 : 1;
  if (multilinea && pos < s.size() && s[pos] == '\n') ++pos;
  std::string valor;
  while (pos < s.size()) {
    char c = s[pos];
    if (multilinea ? s.substr(pos, 3) == std::string(3, comilla) : c == comilla) {
      pos += multilinea ? 3 : 1;
      return valor;
    }
    if (!multilinea && c == '\n') return valor;  // unterminated: the line ends it
    if (basica && c == '\\' && pos + 1 < s.size()) {
      char e = s[pos + 1];
      pos += 2;
      switch (e) {
        case 'n': valor.push_back('\n'); break;
        case 't': valor.push_back('\t'); break;
        case 'r': valor.push_back('\r'); break;
        case 'b': valor.push_back('\b'); break;
        case 'f': valor.push_back('\f'); break;
        case 'e': valor.push_back('\x1B'); break;
        case '"': valor.push_back('"'); break;
        case '\\': valor.push_back('\\'); break;
        case 'u':
        case 'U': {
          std::size_t digitos = e == 'u' ? 4 : 8;
          uint32_t cp = 0;
          std::size_t k = 0;
          for (; k < digitos && pos + k < s.size(); ++k) {
            char h = s[pos + k];
            int v = (h >= '0' && h <= '9') ? h - '0'
                    : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                    : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                             : -1;
            if (v < 0) break;
            cp = cp * 16 + static_cast<uint32_t>(v);
          }
          pos += k;
          if (k == digitos && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) anadir_utf8(valor, cp);
          break;
        }
        default:
          valor.push_back('\\');
          valor.push_back(e);
      }
      continue;
    }
    valor.push_back(c);
    ++pos;
  }
  return valor;
}

// The strings of the array whose '[' is at s[pos-1], up to its closing ']'
// or the end of the text. Strings of nested arrays are not entries.
std::vector<std::string> leer_arreglo(std::string_view s, std::size_t pos) {
  std::vector<std::string> entradas;
  int profundidad = 1;
  while (pos < s.size()) {
    char c = s[pos];
    if (c == '#') {
      std::size_t fin = s.find('\n', pos);
      pos = fin == std::string_view::npos ? s.size() : fin + 1;
    } else if (c == '"' || c == '\'') {
      std::string valor = leer_cadena(s, pos);
      if (profundidad == 1) entradas.push_back(std::move(valor));
    } else if (c == '[') {
      ++profundidad;
      ++pos;
    } else if (c == ']') {
      if (--profundidad == 0) return entradas;
      ++pos;
    } else {
      ++pos;
    }
  }
  return entradas;
}

std::set<std::string> calcular_miembros(const fs::path& raiz) {
  std::string texto = interno::leer_texto(raiz / "Cargo.toml").value_or(std::string{});
  std::vector<std::string> miembros = lista_del_workspace(texto, "members");
  std::vector<std::string> exclusiones = lista_del_workspace(texto, "exclude");
  std::set<std::string> conjunto;
  for (auto& m : miembros) {
    bool fuera = std::any_of(exclusiones.begin(), exclusiones.end(), [&](const std::string& e) {
      return m == e || (m.size() > e.size() && m.starts_with(e) && m[e.size()] == '/');
    });
    if (!fuera) conjunto.insert(std::move(m));
  }
  return conjunto;
}

// Components of a '/'-separated key, "." and empty ones dropped.
std::vector<std::string_view> componentes(std::string_view s) {
  std::vector<std::string_view> partes;
  std::size_t inicio = 0;
  while (inicio <= s.size()) {
    std::size_t fin = s.find('/', inicio);
    if (fin == std::string_view::npos) fin = s.size();
    std::string_view p = s.substr(inicio, fin - inicio);
    if (!p.empty() && p != ".") partes.push_back(p);
    inicio = fin + 1;
  }
  return partes;
}

bool tiene_comodin(std::string_view s) { return s.find_first_of("*?[") != std::string_view::npos; }

// A "[...]" class at p[i] ('[' included); on success advances i past ']'.
// A class without a closing ']' makes the '[' an ordinary character.
std::optional<bool> clase(std::string_view p, std::size_t& i, char c) {
  std::size_t k = i + 1;
  bool negada = false;
  if (k < p.size() && (p[k] == '!' || p[k] == '^')) {
    negada = true;
    ++k;
  }
  bool dentro = false;
  bool primero = true;
  while (k < p.size() && (p[k] != ']' || primero)) {
    primero = false;
    char a = p[k];
    if (k + 2 < p.size() && p[k + 1] == '-' && p[k + 2] != ']') {
      char b = p[k + 2];
      if (static_cast<unsigned char>(a) <= static_cast<unsigned char>(c) &&
          static_cast<unsigned char>(c) <= static_cast<unsigned char>(b)) {
        dentro = true;
      }
      k += 3;
    } else {
      if (a == c) dentro = true;
      ++k;
    }
  }
  if (k >= p.size()) return std::nullopt;
  i = k + 1;
  return dentro != negada;
}

bool coincide_componente(std::string_view p, std::string_view s) {
  std::size_t i = 0, j = 0;
  std::size_t estrella = std::string_view::npos, marca = 0;
  while (j < s.size()) {
    if (i < p.size() && p[i] == '*') {
      estrella = i++;
      marca = j;
      continue;
    }
    if (i < p.size()) {
      if (p[i] == '?') {
        ++i;
        ++j;
        continue;
      }
      if (p[i] == '[') {
        std::size_t tras = i;
        auto r = clase(p, tras, s[j]);
        if (r.has_value()) {
          if (*r) {
            i = tras;
            ++j;
            continue;
          }
        } else if (s[j] == '[') {
          ++i;
          ++j;
          continue;
        }
      } else if (p[i] == s[j]) {
        ++i;
        ++j;
        continue;
      }
    }
    if (estrella == std::string_view::npos) return false;
    i = estrella + 1;
    j = ++marca;
  }
  while (i < p.size() && p[i] == '*') ++i;
  return i == p.size();
}

bool coincide_partes(std::span<const std::string_view> p, std::span<const std::string_view> s) {
  if (p.empty()) return s.empty();
  if (p.front() == "**") {
    for (std::size_t k = 0; k <= s.size(); ++k) {
      if (coincide_partes(p.subspan(1), s.subspan(k))) return true;
    }
    return false;
  }
  if (s.empty()) return false;
  return coincide_componente(p.front(), s.front()) && coincide_partes(p.subspan(1), s.subspan(1));
}

}  // namespace

Adyacencia adyacencia(const fs::path& raiz) {
  return memo_adyacencia().obtener(raiz, [&] { return calcular_adyacencia(raiz); });
}

std::optional<std::string> dir_del_crate(const fs::path& raiz, std::string_view archivo) {
  std::vector<std::string_view> partes;
  std::size_t inicio = 0;
  for (;;) {
    std::size_t fin = archivo.find('/', inicio);
    if (fin == std::string_view::npos) {
      partes.push_back(archivo.substr(inicio));
      break;
    }
    partes.push_back(archivo.substr(inicio, fin - inicio));
    inicio = fin + 1;
  }
  for (std::size_t n = partes.size() - 1; n >= 1; --n) {
    std::string candidato;
    for (std::size_t k = 0; k < n; ++k) {
      if (k) candidato.push_back('/');
      candidato += partes[k];
    }
    std::error_code ec;
    if (fs::is_regular_file(raiz / candidato / "Cargo.toml", ec)) return candidato;
  }
  return std::nullopt;
}

std::vector<std::string> archivos_rs_de(const fs::path& raiz, std::span<const std::string> crates) {
  const fs::path base = base_de(raiz);
  std::set<std::string> archivos;
  for (const auto& c : crates) {
    recorrer(
        c.empty() ? base : base / c, [](const std::string& n) { return n == "target"; },
        [&](const fs::path& ruta, const std::string& nombre) {
          if (nombre.ends_with(".rs")) archivos.insert(clave_relativa(base, ruta));
        });
  }
  return {archivos.begin(), archivos.end()};
}

std::set<std::string> bfs_consumidores(const Adyacencia& ady, std::span<const std::string> semillas) {
  std::set<std::string> visitado;
  std::deque<std::string> cola(semillas.begin(), semillas.end());
  while (!cola.empty()) {
    std::string frente = std::move(cola.front());
    cola.pop_front();
    if (visitado.contains(frente)) continue;
    auto it = ady.find(frente);
    if (it != ady.end()) {
      for (const auto& c : it->second) {
        if (!visitado.contains(c)) cola.push_back(c);
      }
    }
    visitado.insert(std::move(frente));
  }
  return visitado;
}

std::vector<std::string> crates_consumidoras(const fs::path& raiz, std::span<const std::string> crates) {
  Adyacencia ady = adyacencia(raiz);
  std::set<std::string> visitado = bfs_consumidores(ady, crates);
  return {visitado.begin(), visitado.end()};
}

std::map<std::string, std::set<std::string>> consumidores_por_semilla(const fs::path& raiz,
                                                                      std::span<const std::string> crates) {
  Adyacencia ady = adyacencia(raiz);
  std::map<std::string, std::set<std::string>> mapa;
  for (const auto& c : crates) {
    if (mapa.contains(c)) continue;
    mapa.emplace(c, bfs_consumidores(ady, std::span<const std::string>(&c, 1)));
  }
  return mapa;
}

std::vector<std::string> lista_del_workspace(std::string_view contenido, std::string_view arreglo) {
  std::string seccion;
  std::size_t inicio = 0;
  while (inicio < contenido.size()) {
    std::size_t fin = contenido.find('\n', inicio);
    if (fin == std::string_view::npos) fin = contenido.size();
    std::string_view linea = recortar(contenido.substr(inicio, fin - inicio));
    inicio = fin + 1;
    if (linea.starts_with('[')) {
      seccion = encabezado(linea);
      continue;
    }
    if (seccion != "[workspace]") continue;
    auto valor = valor_de_clave(linea, arreglo);
    if (!valor || !valor->starts_with('[')) continue;
    std::size_t tras_corchete = static_cast<std::size_t>(valor->data() - contenido.data()) + 1;
    return leer_arreglo(contenido, tras_corchete);
  }
  return {};
}

std::set<std::string> miembros_del_workspace(const fs::path& raiz) {
  return memo_miembros().obtener(raiz, [&] { return calcular_miembros(raiz); });
}

bool coincide_miembro(std::string_view entrada, std::string_view clave) {
  std::vector<std::string_view> p = componentes(entrada);
  std::vector<std::string_view> s = componentes(clave);
  if (!tiene_comodin(entrada)) return p == s;
  return coincide_partes(p, s);
}

bool es_miembro_del_workspace(const std::set<std::string>& miembros, std::string_view clave) {
  if (miembros.contains(std::string(clave))) return true;
  return std::any_of(miembros.begin(), miembros.end(),
                     [&](const std::string& m) { return coincide_miembro(m, clave); });
}

}  // namespace kerlo_f0::extraer::universo
