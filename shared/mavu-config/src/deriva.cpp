#include "mavu_config/deriva.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "archivos.hpp"
#include "mavu_config/reloj.hpp"
#include <texto/espacio.hpp>

namespace mavu_config {
namespace fs = std::filesystem;

namespace {

constexpr double DOS_PI = 6.283185307179586;

double termino(double t, double periodo, double amplitud, double fase) {
  double x = t / periodo;
  double frac = x - std::trunc(x);
  return amplitud * std::sin(DOS_PI * frac + fase);
}

// `as i32` of a float: saturating, NaN to 0.
int32_t a_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

std::string leido_recortado(const fs::path& ruta) {
  auto t = detalle::leer_archivo(ruta);
  if (!t) return {};
  return std::string(texto::recortar(*t));
}

std::optional<uint64_t> segundos_ahora() {
  auto d = std::chrono::system_clock::now().time_since_epoch();
  if (d.count() < 0) return std::nullopt;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

std::atomic<uint32_t> ULTIMO{4294967295u};

}  // namespace

uint64_t paso_de_deriva(uint64_t segundos, uint32_t horas) {
  uint64_t ciclo = static_cast<uint64_t>(std::max<uint32_t>(horas, 1)) * 3600;
  return ((segundos % ciclo) * 720) / ciclo;
}

double onda_de_deriva(double t) {
  double w = termino(t, 1091.0, 17.865819812991607, 0.0) + 0.0;
  w = w + termino(t, 1699.0, 10.918000996828203, 2.0);
  w = w + termino(t, 2609.0, 6.9478188161634025, 4.0);
  return w;
}

uint64_t paso_del_gradiente(double t) {
  float doble = static_cast<float>(onda_de_deriva(t)) * 2.0f;
  int32_t k = a_i32(std::round(doble));
  uint32_t paso = static_cast<uint32_t>(static_cast<int64_t>(100000) + k);
  return paso;
}

float giro_del_gradiente(double t) {
  float doble = static_cast<float>(onda_de_deriva(t)) * 2.0f;
  return std::round(doble) * 0.5f;
}

float giro_del_gradiente_con(const MavuConfig& config) {
  return giro_del_gradiente(reloj::tiempo_del_gradiente(config));
}

float giro_del_gradiente_ahora() { return giro_del_gradiente_con(MavuConfig::load()); }

float giro_continuo_con(const MavuConfig& config) {
  return static_cast<float>(onda_de_deriva(reloj::tiempo_del_gradiente(config)));
}

bool sigue_al_gradiente(const MavuConfig& config) {
  return accent_is_gradient(config.accent) && !config.palette.contains("accent");
}

std::optional<uint64_t> paso_de_deriva_dado(const MavuConfig& config, bool corriente, double tiempo_gradiente,
                                            std::optional<uint64_t> segundos) {
  if (!config.theme_drift || !corriente) return std::nullopt;
  if (sigue_al_gradiente(config)) return paso_del_gradiente(tiempo_gradiente);
  if (!segundos) return std::nullopt;
  return paso_de_deriva(*segundos, config.theme_drift_hours);
}

std::optional<uint64_t> paso_de_deriva_ahora(const MavuConfig& config) {
  // The probe and the clocks are consulted only as far as the answer needs.
  if (!config.theme_drift) return std::nullopt;
  if (!en_corriente()) return std::nullopt;
  if (sigue_al_gradiente(config)) return paso_del_gradiente(reloj::tiempo_del_gradiente(config));
  return paso_de_deriva_dado(config, true, 0.0, segundos_ahora());
}

bool deriva_paso_nuevo_con(std::optional<uint64_t> paso, std::atomic<uint32_t>& ultimo) {
  if (!paso) return false;
  uint32_t nuevo = static_cast<uint32_t>(*paso);
  uint32_t previo = ultimo.exchange(nuevo);
  return previo != 4294967295u && previo != nuevo;
}

bool deriva_paso_nuevo(const MavuConfig& config) { return deriva_paso_nuevo_con(paso_de_deriva_ahora(config), ULTIMO); }

bool CacheDeCorriente::obtener(std::chrono::steady_clock::time_point ahora, const std::function<bool()>& sondear) {
  {
    std::lock_guard g(m_);
    if (guardado_) {
      auto transcurrido =
          ahora > guardado_->first ? ahora - guardado_->first : std::chrono::steady_clock::duration::zero();
      if (transcurrido < std::chrono::seconds(10)) return guardado_->second;
    }
  }
  // The probe runs without the lock; the later store wins.
  bool r = sondear();
  std::lock_guard g(m_);
  guardado_ = std::make_pair(ahora, r);
  return r;
}

bool en_corriente() {
  static CacheDeCorriente cache;
  return cache.obtener(std::chrono::steady_clock::now(), [] { return en_corriente_ahora(); });
}

bool en_corriente_ahora() { return en_corriente_ahora_en(RAIZ_DE_ENERGIA); }

bool en_corriente_ahora_en(const fs::path& raiz) {
  std::error_code e;
  fs::directory_iterator it(raiz, e);
  if (e) return true;
  bool bateria = false;
  bool red = false;
  for (; it != fs::directory_iterator(); it.increment(e)) {
    if (e) break;
    const fs::path entrada = it->path();
    std::string tipo = leido_recortado(entrada / "type");
    if (tipo == "Mains") {
      if (leido_recortado(entrada / "online") == "1") red = true;
    } else if (tipo == "Battery") {
      bateria = true;
    }
  }
  return !bateria || red;
}

}  // namespace mavu_config
