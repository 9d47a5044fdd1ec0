#include "kerlo_f0/extraer/analizador.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include <fmt/format.h>

#include <kerlo_lengua/aviso.hpp>
#include <kerlo_lengua/dart.hpp>
#include <texto/espacio.hpp>

#include "kerlo_f0/extraer/toolchain.hpp"

namespace kerlo_f0::extraer::analizador {
namespace {

using Reloj = std::chrono::steady_clock;
using nlohmann::json;

using kerlo_lengua::aviso;

// A private work directory per process: a fixed shared name could be made in
// advance by another user, with settings the server would then pick up.
std::optional<std::filesystem::path> crear_dir_trabajo() {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) return std::nullopt;
  std::string plantilla = (base / "kerlo-lsp-XXXXXX").string();
  if (::mkdtemp(plantilla.data()) == nullptr) return std::nullopt;  // mode 0700
  return std::filesystem::path(plantilla);
}

void borrar_dir(const std::filesystem::path& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// Unsigned decimal with at most one leading "+"; nothing on overflow.
std::optional<uint64_t> numero_sin_signo(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<uint64_t> entero_no_negativo(const json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
  return std::nullopt;
}

const json* miembro(const json& objeto, const char* nombre) {
  if (!objeto.is_object()) return nullptr;
  auto it = objeto.find(nombre);
  return it == objeto.end() ? nullptr : &*it;
}

std::optional<uint64_t> linea_de(const json& simbolo, const char* extremo) {
  const json* rango = miembro(simbolo, "range");
  const json* punto = rango ? miembro(*rango, extremo) : nullptr;
  const json* linea = punto ? miembro(*punto, "line") : nullptr;
  return linea ? entero_no_negativo(*linea) : std::nullopt;
}

// Lines as a reader of text lines sees them: split at "\n", a "\r" before it
// removed, no empty line after a final "\n".
std::vector<std::string_view> lineas_de(std::string_view texto) {
  std::vector<std::string_view> lineas;
  while (!texto.empty()) {
    auto corte = texto.find('\n');
    std::string_view l = texto.substr(0, corte);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lineas.push_back(l);
    if (corte == std::string_view::npos) break;
    texto.remove_prefix(corte + 1);
  }
  return lineas;
}

// Serialisation marks near a type: from three lines above its range to its end.
bool alambre_de(const json& simbolo, std::string_view texto) {
  const auto s = linea_de(simbolo, "start");
  if (!s) return false;
  const uint64_t desde = *s >= 3 ? *s - 3 : 0;
  uint64_t cuantas = 1;
  if (const auto e = linea_de(simbolo, "end")) cuantas = (*e > desde ? *e - desde : 0) + 1;
  const auto lineas = lineas_de(texto);
  std::string trozo;
  for (uint64_t i = desde; i < lineas.size() && i < desde + cuantas; ++i) {
    if (i > desde) trozo.push_back('\n');
    trozo.append(lineas[i]);
  }
  static const kerlo_lengua::dart::Dart DART;
  for (std::string_view marca : DART.marcas_de_alambre().first)
    if (trozo.find(marca) != std::string::npos) return true;
  return false;
}

kerlo_lengua::VisibilidadSimbolo visibilidad_de(std::string_view nombre) {
  return !nombre.empty() && nombre.front() == '_' ? kerlo_lengua::VisibilidadSimbolo::Privada
                                                   : kerlo_lengua::VisibilidadSimbolo::Publica;
}

}  // namespace

void simbolos_de(const json& raiz, std::optional<std::string> contenedor_raiz,
                 std::string_view texto, std::vector<kerlo_lengua::Simbolo>& salida) {
  using kerlo_lengua::Simbolo;
  using kerlo_lengua::TipoSimbolo;
  // Explicit stack: a deeply nested answer must not exhaust ours.
  struct Pendiente {
    const json* simbolo;
    std::optional<std::string> contenedor;
  };
  std::vector<Pendiente> pila{{&raiz, std::move(contenedor_raiz)}};
  while (!pila.empty()) {
    Pendiente actual = std::move(pila.back());
    pila.pop_back();
    const json& s = *actual.simbolo;
    const json* nombre_j = miembro(s, "name");
    if (!nombre_j || !nombre_j->is_string()) continue;
    const std::string nombre = nombre_j->get<std::string>();
    const json* kind_j = miembro(s, "kind");
    const uint64_t kind = kind_j ? entero_no_negativo(*kind_j).value_or(0) : 0;
    const json* detalle_j = miembro(s, "detail");
    const std::string detalle = detalle_j && detalle_j->is_string() ? detalle_j->get<std::string>() : "";
    const json* hijos_j = miembro(s, "children");
    static const json VACIO = json::array();
    const json& hijos = hijos_j && hijos_j->is_array() ? *hijos_j : VACIO;

    std::optional<std::string> contenedor_hijos;
    bool visitar = false;
    switch (kind) {
      case 5:
      case 10: {
        Simbolo c;
        c.nombre = nombre;
        std::vector<std::string> nombres;
        for (const json& h : hijos) {
          const json* hn = miembro(h, "name");
          if (!hn || !hn->is_string()) continue;
          const json* hk = miembro(h, "kind");
          if (hk && entero_no_negativo(*hk) == uint64_t{9}) continue;
          nombres.push_back(hn->get<std::string>());
        }
        c.miembros = nombres;
        std::sort(nombres.begin(), nombres.end());
        nombres.erase(std::unique(nombres.begin(), nombres.end()), nombres.end());
        c.firma = fmt::format("{}", fmt::join(nombres, kind == 5 ? "," : ";"));
        c.visibilidad = visibilidad_de(nombre);
        c.tipo = kind == 5 ? TipoSimbolo::Estructura : TipoSimbolo::Enumeracion;
        c.alambre = alambre_de(s, texto);
        salida.push_back(std::move(c));
        contenedor_hijos = nombre;
        visitar = true;
        break;
      }
      case 6:
      case 12: {
        Simbolo f;
        f.nombre = nombre;
        f.firma = texto::colapsar(detalle);
        f.contenedor = actual.contenedor;
        f.visibilidad = visibilidad_de(nombre);
        f.tipo = actual.contenedor ? TipoSimbolo::Metodo : TipoSimbolo::Funcion;
        salida.push_back(std::move(f));
        break;
      }
      case 9: {
        Simbolo k;
        const auto punto = nombre.find('.');
        std::optional<std::string> sufijo;
        if (punto != std::string::npos) sufijo = nombre.substr(punto + 1);
        k.nombre = sufijo ? "nuevo." + *sufijo : "nuevo";
        k.firma = texto::colapsar(detalle);
        k.contenedor = actual.contenedor ? actual.contenedor : std::optional<std::string>(nombre);
        k.nombre_de_consulta = nombre;
        k.tipo = TipoSimbolo::Metodo;
        k.visibilidad = visibilidad_de(sufijo ? *sufijo : *k.contenedor);
        salida.push_back(std::move(k));
        break;
      }
      case 7:
      case 8:
      case 13:
      case 22:
        break;
      default:
        contenedor_hijos = actual.contenedor;
        visitar = true;
        break;
    }
    if (!visitar) continue;
    for (auto it = hijos.rbegin(); it != hijos.rend(); ++it) pila.push_back({&*it, contenedor_hijos});
  }
}

Analizador::Analizador(proceso::Hijo hijo, std::filesystem::path dir, Limites limites)
    : proceso_(std::make_unique<proceso::Hijo>(std::move(hijo))),
      dir_trabajo_(std::move(dir)),
      limites_(limites) {}

Analizador::Analizador(Analizador&& otro) noexcept
    : proceso_(std::move(otro.proceso_)),
      dir_trabajo_(std::exchange(otro.dir_trabajo_, {})),
      limites_(otro.limites_),
      ultimo_id_(otro.ultimo_id_),
      ultimo_blob_(otro.ultimo_blob_),
      roto_(otro.roto_),
      plazo_(otro.plazo_) {}

Analizador& Analizador::operator=(Analizador&& otro) noexcept {
  if (this != &otro) {
    proceso_.reset();
    borrar_dir(dir_trabajo_);
    proceso_ = std::move(otro.proceso_);
    dir_trabajo_ = std::exchange(otro.dir_trabajo_, {});
    limites_ = otro.limites_;
    ultimo_id_ = otro.ultimo_id_;
    ultimo_blob_ = otro.ultimo_blob_;
    roto_ = otro.roto_;
    plazo_ = otro.plazo_;
  }
  return *this;
}

Analizador::~Analizador() {
  proceso_.reset();  // closes the pipes, then kills and reaps a child still running
  borrar_dir(dir_trabajo_);
}

std::optional<Analizador> Analizador::dart(const Limites& limites) {
  if (!toolchain::hay_binario("dart", limites.arranque)) return std::nullopt;
  const auto programa = toolchain::buscar_programa("dart");
  if (!programa) return std::nullopt;
  auto dir = crear_dir_trabajo();
  if (!dir) return std::nullopt;
  proceso::OpcionesHijo opciones;
  opciones.stderr_ = proceso::Stderr::Descartado;
  opciones.limite = limites.arranque;
  opciones.gracia_al_cerrar = std::chrono::milliseconds(200);
  auto hijo = proceso::Hijo::lanzar(
      {programa->string(), "language-server", "--protocol=lsp", "--client-id=kerlo",
       "--suppress-analytics"},
      opciones);
  if (!hijo) {
    borrar_dir(*dir);
    return std::nullopt;
  }
  Analizador a(std::move(*hijo), std::move(*dir), limites);
  json params = {
      {"processId", static_cast<int64_t>(::getpid())},
      {"rootUri", "file://" + a.dir_trabajo_.string()},
      {"capabilities",
       {{"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}}},
  };
  if (!a.pedir("initialize", std::move(params))) {
    a.apagar();
    return std::nullopt;
  }
  a.notificar("initialized", json::object());
  return a;
}

bool Analizador::mandar(const json& mensaje) {
  if (roto_ || !proceso_) return false;
  std::string cuerpo;
  try {
    cuerpo = mensaje.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const json::exception&) {
    return false;
  }
  proceso_->fijar_limite(limites_.peticion);
  auto r = proceso_->escribir(fmt::format("Content-Length: {}\r\n\r\n", cuerpo.size()));
  if (r) r = proceso_->escribir(cuerpo);
  if (r) r = proceso_->vaciar();
  if (!r) {
    // A half-written message leaves the stream unusable: stop talking to it.
    romper(r.error());
    return false;
  }
  return true;
}

void Analizador::notificar(std::string_view metodo, json params) {
  mandar(json{{"jsonrpc", "2.0"}, {"method", metodo}, {"params", std::move(params)}});
}

Analizador::Lectura Analizador::leer_mensaje(json& mensaje) {
  auto restante = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(plazo_ - Reloj::now());
  };
  auto fallo = [&]() { return restante().count() <= 0 ? Lectura::Roto : Lectura::Nada; };
  uint64_t largo = 0;
  for (;;) {
    if (restante().count() <= 0) return Lectura::Roto;
    proceso_->fijar_limite(restante());
    auto linea = proceso_->leer_linea();
    if (!linea) return fallo();
    if (linea->empty()) return Lectura::Nada;  // the server's output ended
    std::string l = *linea;
    while (!l.empty() && texto::es_espacio_ascii(l.back())) l.pop_back();
    if (l.empty()) break;
    for (char& c : l)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (l.size() >= 15 && l.starts_with("content-length:")) {
      std::string_view valor = texto::recortar_ascii(std::string_view(l).substr(15));
      if (!valor.empty() && valor.front() == '+') valor.remove_prefix(1);
      if (valor.empty() || valor.find_first_not_of("0123456789") != std::string_view::npos)
        return Lectura::Nada;
      // Digits beyond any size we would hold are a broken server, not a message.
      const auto n = numero_sin_signo(valor);
      if (!n || *n > CUERPO_MAXIMO) return Lectura::Roto;
      largo = *n;
    }
  }
  proceso_->fijar_limite(std::max(restante(), std::chrono::milliseconds(1)));
  auto cuerpo = proceso_->leer_exacto(static_cast<size_t>(largo));
  if (!cuerpo) return fallo();
  mensaje = json::parse(*cuerpo, nullptr, false);
  if (mensaje.is_discarded()) return Lectura::Nada;
  return Lectura::Mensaje;
}

std::optional<json> Analizador::pedir(std::string_view metodo, json params) {
  if (roto_ || !proceso_) return std::nullopt;
  const uint64_t id = ++ultimo_id_;
  // The first request is "initialize", bounded by the start-up limit.
  plazo_ = Reloj::now() + (id == 1 ? limites_.arranque : limites_.peticion);
  if (!mandar(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", metodo}, {"params", std::move(params)}}))
    return std::nullopt;
  for (;;) {
    json mensaje;
    switch (leer_mensaje(mensaje)) {
      case Lectura::Nada:
        return std::nullopt;
      case Lectura::Roto:
        romper(fmt::format("sin respuesta válida a {}", metodo));
        return std::nullopt;
      case Lectura::Mensaje:
        break;
    }
    const json* mid = miembro(mensaje, "id");
    if (!mid || entero_no_negativo(*mid) != id) continue;  // not our reply: skip it
    const json* resultado = miembro(mensaje, "result");
    if (!resultado) return std::nullopt;
    return *resultado;
  }
}

std::optional<std::vector<kerlo_lengua::Simbolo>> Analizador::simbolos(std::string_view texto) {
  if (roto_ || !proceso_) return std::nullopt;
  ++ultimo_blob_;
  const std::string uri = fmt::format("file://{}/blob_{}.dart", dir_trabajo_.string(), ultimo_blob_);
  notificar("textDocument/didOpen",
            {{"textDocument", {{"uri", uri}, {"languageId", "dart"}, {"version", 1}, {"text", texto}}}});
  const json params = {{"textDocument", {{"uri", uri}}}};
  auto resultado = pedir("textDocument/documentSymbol", params);
  notificar("textDocument/didClose", params);
  if (!resultado || !resultado->is_array()) return std::nullopt;
  std::vector<kerlo_lengua::Simbolo> salida;
  for (const json& s : *resultado) simbolos_de(s, std::nullopt, texto, salida);
  return salida;
}

void Analizador::romper(std::string_view motivo) {
  if (roto_) return;
  roto_ = true;
  aviso(fmt::format("el analizador de Dart dejó de responder ({}); se sigue sin él", motivo));
  if (proceso_) proceso_->matar();
}

void Analizador::apagar() {
  if (!roto_) notificar("exit", nullptr);
  if (!proceso_) return;
  // A moment to read "exit" and leave on its own; killed after that.
  proceso_->fijar_limite(std::chrono::milliseconds(200));
  if (!proceso_->esperar()) proceso_->matar();
}

namespace {

struct Celda {
  std::optional<Analizador> analizador;
  std::mutex mutex;
};

void limpiar_compartido();

Celda& celda() {
  // Never destroyed: the server lives until the process ends.
  static Celda* c = [] {
    auto* nueva = new Celda;
    nueva->analizador = Analizador::dart();
    if (nueva->analizador) std::atexit(limpiar_compartido);
    return nueva;
  }();
  return *c;
}

void limpiar_compartido() { borrar_dir(celda().analizador->dir_trabajo()); }

}  // namespace

std::optional<Acceso> compartido() {
  Celda& c = celda();
  if (!c.analizador) return std::nullopt;
  return Acceso(std::unique_lock<std::mutex>(c.mutex), *c.analizador);
}

}  // namespace kerlo_f0::extraer::analizador
