// Starting and ending takes, stakes, and writing the clock file.
#include <algorithm>
#include <cstdlib>

#include <date/date.h>
#include <date/tz.h>

#include "archivos.hpp"
#include "mavu_config/reloj.hpp"
#include <texto/espacio.hpp>

namespace mavu_config::reloj {
namespace fs = std::filesystem;

namespace {

class Lector {
 public:
  explicit Lector(std::string_view s) : s_(s) {}
  bool numero(size_t min_digitos, size_t max_digitos, int& valor) {
    size_t ini = i_;
    long v = 0;
    while (i_ < s_.size() && i_ - ini < max_digitos && s_[i_] >= '0' && s_[i_] <= '9') {
      v = v * 10 + (s_[i_] - '0');
      ++i_;
    }
    if (i_ - ini < min_digitos) return false;
    valor = static_cast<int>(v);
    return true;
  }
  bool literal(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool fin() const { return i_ == s_.size(); }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

struct FechaHora {
  int anio = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
};

// campos: 6 for "%Y-%m-%d %H:%M:%S", 5 for "%Y-%m-%d %H:%M", 3 for "%Y-%m-%d".
std::optional<FechaHora> leer_formato(std::string_view s, int campos) {
  Lector l(s);
  FechaHora f;
  if (!l.numero(4, 6, f.anio) || !l.literal('-') || !l.numero(1, 2, f.mes) || !l.literal('-') ||
      !l.numero(1, 2, f.dia))
    return std::nullopt;
  if (campos >= 5) {
    if (!l.literal(' ') || !l.numero(1, 2, f.hora) || !l.literal(':') || !l.numero(1, 2, f.minuto))
      return std::nullopt;
  }
  if (campos == 6) {
    if (!l.literal(':') || !l.numero(1, 2, f.segundo)) return std::nullopt;
  }
  if (!l.fin()) return std::nullopt;
  if (f.hora > 23 || f.minuto > 59 || f.segundo > 59) return std::nullopt;
  auto ymd = date::year{f.anio} / date::month{static_cast<unsigned>(f.mes)} / date::day{static_cast<unsigned>(f.dia)};
  if (!ymd.ok()) return std::nullopt;
  return f;
}

const date::time_zone* zona_local() {
  try {
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
      std::string nombre = tz;
      if (nombre.front() == ':') nombre.erase(0, 1);
      try {
        return date::locate_zone(nombre);
      } catch (const std::exception&) {
        // Not a zone name the database knows: the system's zone stands.
      }
    }
    return date::current_zone();
  } catch (const std::exception&) {
    // No zone configured on the system: local time is UTC.
  }
  try {
    return date::locate_zone("UTC");
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool nombre_llano(const std::string& s) {
  if (s.empty() || s == "." || s == "..") return false;
  return s.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

// Reads the clock file for a change; a file that is there but does not read
// is set aside as ".bak" (".bak.1" and on when that exists) so that writing
// the rebuilt record loses nothing.
RelojDeGrabacion leer_para_cambiar(const std::optional<fs::path>& casa) {
  auto ruta = ruta_del_reloj(casa);
  if (!ruta) return {};
  auto texto = detalle::leer_archivo(*ruta);
  if (!texto) {
    if (texto.error() != std::errc::no_such_file_or_directory) (void)detalle::apartar(*ruta);
    return {};
  }
  auto r = leer_reloj(*texto);
  if (!r) {
    (void)detalle::apartar(*ruta);
    return {};
  }
  return std::move(*r);
}

}  // namespace

std::optional<double> leer_hora_falsa(std::string_view s) {
  std::string_view t = texto::recortar(s);
  if (t.empty()) return std::nullopt;
  std::optional<FechaHora> f;
  for (int campos : {6, 5, 3}) {
    f = leer_formato(t, campos);
    if (f) break;
  }
  if (!f) return std::nullopt;
  const date::time_zone* zona = zona_local();
  if (zona == nullptr) return std::nullopt;
  auto dia = date::local_days{date::year{f->anio} / f->mes / f->dia};
  auto local = dia + std::chrono::hours{f->hora} + std::chrono::minutes{f->minuto} + std::chrono::seconds{f->segundo};
  try {
    auto info = zona->get_info(local);
    if (info.result == date::local_info::nonexistent) return std::nullopt;
    // Unique or ambiguous: the first period gives the earlier instant.
    auto instante = local.time_since_epoch() - info.first.offset;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(instante).count());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

RelojDeGrabacion cierre(const RelojDeGrabacion& reloj, double ahora) {
  RelojDeGrabacion r = reloj;
  if (reloj.grabando) {
    double d = ahora - reloj.real_inicio;
    r.hora_fin = reloj.hora_inicio + d;
    r.gradiente_fin = reloj.velocidad * d + reloj.gradiente_inicio;
  }
  r.grabando = false;
  return r;
}

RelojDeGrabacion arranque(const RelojDeGrabacion& reloj, const MavuConfig& config, double ahora) {
  const std::string pedida(texto::recortar(config.recording_fake_time));
  const double velocidad = static_cast<double>(std::min<uint32_t>(config.recording_gradient_speed, 1000)) / 100.0;
  const uint32_t arco = config.recording_gradient_span;
  const auto hora_pedida = leer_hora_falsa(pedida);

  if (reloj.desde) {
    if (const Estaca* e = reloj.estaca(*reloj.desde)) {
      RelojDeGrabacion r = reloj;
      r.grabando = true;
      r.real_inicio = ahora;
      r.hora_inicio = hora_pedida ? e->hora : ahora;
      r.gradiente_inicio = e->gradiente;
      r.velocidad = velocidad;
      r.arco = arco;
      r.hora_pedida = pedida;
      r.desde.reset();
      r.toma_desde = e->n;
      return r;
    }
  }

  const bool sigue = pedida == reloj.hora_pedida && reloj.hora_fin > 0;
  double hora_inicio = ahora;
  if (hora_pedida) hora_inicio = sigue ? reloj.hora_fin : *hora_pedida;
  double gradiente_inicio = reloj.gradiente_fin;
  if (gradiente_inicio == 0.0) gradiente_inicio = velocidad_del_escritorio(config) * ahora;

  RelojDeGrabacion r = reloj;
  r.grabando = true;
  r.real_inicio = ahora;
  r.hora_inicio = hora_inicio;
  r.gradiente_inicio = gradiente_inicio;
  r.velocidad = velocidad;
  r.arco = arco;
  r.hora_pedida = pedida;
  r.desde.reset();
  if (reloj.estacas.empty() || (!pedida.empty() && !sigue)) {
    Estaca origen{reloj.proxima(), hora_inicio, gradiente_inicio, std::nullopt, ahora, ""};
    r.toma_desde = origen.n;
    r.estacas.push_back(std::move(origen));
  }
  return r;
}

RelojDeGrabacion clavar(const RelojDeGrabacion& reloj, double ahora, std::string_view archivo) {
  RelojDeGrabacion c = cierre(reloj, ahora);
  Estaca e{c.proxima(), c.hora_fin, c.gradiente_fin, c.toma_desde, ahora, std::string(archivo)};
  c.desde.reset();
  c.toma_desde = e.n;
  c.estacas.push_back(std::move(e));
  return c;
}

SinEstacas quitar_estacas(const RelojDeGrabacion& reloj, const std::vector<uint32_t>& ns) {
  auto quitada = [&ns](uint32_t n) { return std::find(ns.begin(), ns.end(), n) != ns.end(); };
  SinEstacas r;
  std::vector<Estaca> quedan;
  for (const auto& e : reloj.estacas) {
    if (quitada(e.n)) {
      if (!e.archivo.empty()) r.archivos.push_back(e.archivo);
    } else {
      quedan.push_back(e);
    }
  }
  if (quedan.empty()) {
    r.reloj = RelojDeGrabacion{};
    return r;
  }
  r.reloj = reloj;
  r.reloj.estacas = std::move(quedan);
  const auto p = reloj.partida();
  if (p && quitada(*p)) {
    // Walk back along the links of the stakes as they were; a cycle ends
    // the walk with no starting point.
    std::optional<uint32_t> actual = p;
    std::optional<uint32_t> superviviente;
    size_t examinados = 0;
    while (actual) {
      if (!quitada(*actual)) {
        superviviente = actual;
        break;
      }
      if (++examinados >= reloj.estacas.size() + 1) break;
      const Estaca* e = reloj.estaca(*actual);
      actual = e ? e->desde : std::nullopt;
    }
    r.reloj.desde = superviviente;
    r.reloj.toma_desde = superviviente;
  }
  return r;
}

void guardar(const RelojDeGrabacion& reloj, const std::optional<fs::path>& casa, std::optional<Dueno>) {
  auto ruta = ruta_del_reloj(casa);
  if (!ruta) return;
  std::error_code e;
  fs::create_directories(ruta->parent_path(), e);
  // Failures leave the clock file as it was; nothing is reported.
  (void)detalle::reemplazar_archivo(*ruta, escribir_reloj(reloj));
}

void empezar_grabacion_en(const std::optional<fs::path>& casa, std::optional<Dueno> owner, const MavuConfig& config) {
  if (!ruta_del_reloj(casa)) return;
  RelojDeGrabacion r = leer_para_cambiar(casa);
  guardar(arranque(r, config, reloj_real()), casa, owner);
}

void terminar_grabacion_en(const std::optional<fs::path>& casa, std::optional<Dueno> owner) {
  if (!ruta_del_reloj(casa)) return;
  RelojDeGrabacion r = leer_para_cambiar(casa);
  guardar(cierre(r, reloj_real()), casa, owner);
}

void clavar_estaca_en(const std::optional<fs::path>& casa, std::optional<Dueno> owner, std::string_view archivo) {
  if (!ruta_del_reloj(casa)) return;
  RelojDeGrabacion r = leer_para_cambiar(casa);
  guardar(clavar(r, reloj_real(), archivo), casa, owner);
}

void elegir_estaca(std::optional<uint32_t> n) {
  if (!ruta_del_reloj(std::nullopt)) return;
  RelojDeGrabacion r = leer_para_cambiar(std::nullopt);
  if (n && r.estaca(*n) != nullptr) {
    r.desde = n;
  } else {
    r.desde.reset();
  }
  guardar(r, std::nullopt, std::nullopt);
}

std::vector<std::string> borrar_tomas(const std::vector<uint32_t>& ns) {
  if (!ruta_del_reloj(std::nullopt)) return {};
  RelojDeGrabacion r = leer_para_cambiar(std::nullopt);
  SinEstacas s = quitar_estacas(r, ns);
  guardar(s.reloj, std::nullopt, std::nullopt);
  // Only plain names go back: the caller deletes them inside the takes'
  // folder, and a name like "../x" or "/x" would reach other files.
  std::vector<std::string> llanos;
  for (auto& a : s.archivos)
    if (nombre_llano(a)) llanos.push_back(std::move(a));
  return llanos;
}

void borrar_estacas() {
  // The file is replaced whole; an unreadable one is kept aside first.
  if (!ruta_del_reloj(std::nullopt)) return;
  (void)leer_para_cambiar(std::nullopt);
  guardar(RelojDeGrabacion{}, std::nullopt, std::nullopt);
}

}  // namespace mavu_config::reloj
