#include "mavu_config/watcher.hpp"

#include <cmath>

#include "mavu_config/deriva.hpp"
#include "mavu_config/hilos.hpp"
#include "mavu_config/registro.hpp"
#include "mavu_config/reloj.hpp"

namespace mavu_config {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

ConfigWatcher::~ConfigWatcher() {
  // Dropping the directory watchers drops the senders; the thread sees the
  // channel disconnect and ends.
  capas_.clear();
  if (hilo_.joinable()) hilo_.detach();
}

std::expected<LayerWatcher, ConfigError> spawn_layer_watcher(const fs::path& path, bool crear, canal::Emisor sender) {
  if (!path.has_parent_path()) {
    return std::unexpected(
        ConfigError::Io(std::make_error_code(std::errc::invalid_argument), "config path sin parent"));
  }
  const fs::path padre = path.parent_path();
  std::error_code e;
  if (crear) {
    fs::create_directories(padre, e);
    if (e) return std::unexpected(ConfigError::Io(e));
  } else {
    auto estado = fs::status(padre, e);
    if (e || !fs::exists(estado)) {
      return std::unexpected(ConfigError::Io(std::make_error_code(std::errc::no_such_file_or_directory),
                                             "directorio de capa de sistema ausente"));
    }
  }
  std::optional<std::string> nombre;
  if (path.has_filename()) nombre = path.filename().string();

  auto manejador = [emisor = std::move(sender), nombre](std::expected<vigia::Evento, std::string> ev) {
    if (!ev) {
      registro::aviso("mavu-config: watcher error", {{"error", ev.error()}});
      return;
    }
    if (nombre) {
      bool nuestro = false;
      for (const auto& r : ev->rutas)
        if (r.filename() == *nombre) nuestro = true;
      if (!nuestro) return;
    }
    switch (ev->clase) {
      case vigia::Clase::Crear:
      case vigia::Clase::Modificar:
      case vigia::Clase::Eliminar:
        emisor.enviar();
        break;
      default:
        break;
    }
  };
  auto v = vigia::VigiaDeDirectorio::crear(std::move(manejador));
  if (!v) return std::unexpected(ConfigError::Watcher(v.error()));
  if (auto r = (*v)->vigilar(padre); !r) return std::unexpected(ConfigError::Watcher(r.error()));
  return LayerWatcher{std::move(*v)};
}

std::chrono::nanoseconds espera_de_deriva(const MavuConfig& config, double velocidad_de_grabacion) {
  if (sigue_al_gradiente(config)) {
    double v = std::fmax(static_cast<double>(std::min<uint32_t>(config.accent_gradient_speed, 1000)) / 100.0,
                         velocidad_de_grabacion);
    double t = std::fmax(1.5 / std::fmax(v, 1.0), 0.25);
    return std::chrono::nanoseconds(static_cast<int64_t>(t * 1e9));
  }
  uint64_t s = (static_cast<uint64_t>(std::max<uint32_t>(config.theme_drift_hours, 1)) * 5) / 2;
  return std::chrono::seconds(s);
}

void debounce_loop(canal::Receptor receiver, CambioDeConfig callback, std::chrono::nanoseconds calma) {
  MavuConfig actual = MavuConfig::load();
  std::optional<uint32_t> paso;
  auto recordar = [&paso](std::optional<uint64_t> p) {
    paso = p ? std::optional<uint32_t>(static_cast<uint32_t>(*p)) : std::nullopt;
  };
  recordar(paso_de_deriva_ahora(actual));

  for (;;) {
    canal::Recibido r;
    if (actual.theme_drift) {
      double velocidad = 0.0;
      if (sigue_al_gradiente(actual)) {
        auto reloj = reloj::reloj_de_grabacion();
        if (reloj.grabando) velocidad = reloj.velocidad;
      }
      r = receiver.recibir_durante(espera_de_deriva(actual, velocidad));
      if (r == canal::Recibido::Agotado) {
        auto nuevo = paso_de_deriva_ahora(actual);
        if (nuevo && (!paso || static_cast<uint32_t>(*nuevo) != *paso)) callback(MavuConfig(actual));
        recordar(nuevo);
        continue;
      }
    } else {
      r = receiver.recibir();
    }
    if (r == canal::Recibido::Desconectado) return;

    // Quiet period: a burst of events becomes one reload.
    for (;;) {
      auto q = receiver.recibir_durante(calma);
      if (q == canal::Recibido::Desconectado) return;
      if (q == canal::Recibido::Agotado) break;
    }
    actual = MavuConfig::load();
    recordar(paso_de_deriva_ahora(actual));
    callback(MavuConfig(actual));
  }
}

std::expected<ConfigWatcher, ConfigError> ConfigWatcher::spawn(CambioDeConfig callback) {
  return spawn(std::move(callback), CALMA);
}

std::expected<ConfigWatcher, ConfigError> ConfigWatcher::spawn(CambioDeConfig callback, std::chrono::nanoseconds calma) {
  auto [emisor, receptor] = canal::crear();
  auto usuario = user_config_path();
  if (!usuario) return std::unexpected(ConfigError::NoConfigDir());
  ConfigWatcher w;
  auto primero = spawn_layer_watcher(*usuario, true, canal::Emisor(emisor));
  if (!primero) return std::unexpected(primero.error());
  w.capas_.push_back(std::move(*primero));
  if (auto contexto = context_config_path()) {
    auto segundo = spawn_layer_watcher(*contexto, true, canal::Emisor(emisor));
    if (!segundo) return std::unexpected(segundo.error());
    w.capas_.push_back(std::move(*segundo));
  }
  auto rx = std::make_shared<canal::Receptor>(std::move(receptor));
  auto hilo = hilos::lanzar(HILO_DEBOUNCE, [rx, cb = std::move(callback), calma]() mutable {
    debounce_loop(std::move(*rx), std::move(cb), calma);
  });
  // A watcher whose thread never runs would look alive and never call back.
  if (!hilo) return std::unexpected(ConfigError::Watcher(hilo.error()));
  w.hilo_ = std::move(*hilo);
  return w;
}

}  // namespace mavu_config
