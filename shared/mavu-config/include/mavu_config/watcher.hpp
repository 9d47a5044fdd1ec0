#pragma once
// Follows "config.json" and "context.json" and calls back, from the thread
// "mavu-config-debounce", after every settled change and whenever the theme
// drift step moves.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mavu_config/canal.hpp"
#include "mavu_config/config.hpp"
#include "mavu_config/vigia.hpp"

namespace mavu_config {

inline constexpr const char* HILO_DEBOUNCE = "mavu-config-debounce";

// How long the file events must have stopped before the reload.
inline constexpr std::chrono::milliseconds CALMA = std::chrono::milliseconds(200);

using CambioDeConfig = std::function<void(MavuConfig)>;

// One directory watcher on the parent of a layer file, passing on only the
// events of that file.
struct LayerWatcher {
  std::unique_ptr<vigia::VigiaDeDirectorio> vigia;
};

class ConfigWatcher {
 public:
  static std::expected<ConfigWatcher, ConfigError> spawn(CambioDeConfig callback);
  // The same with another quiet period, for tests that must tell a burst
  // from a pause whatever the load of the machine.
  static std::expected<ConfigWatcher, ConfigError> spawn(CambioDeConfig callback, std::chrono::nanoseconds calma);

  ConfigWatcher(ConfigWatcher&&) noexcept = default;
  ConfigWatcher& operator=(ConfigWatcher&&) = delete;
  ConfigWatcher(const ConfigWatcher&) = delete;
  // Stops watching and lets the thread end on its own (it is not joined).
  ~ConfigWatcher();

 private:
  ConfigWatcher() = default;
  std::vector<LayerWatcher> capas_;
  std::thread hilo_;
};

std::expected<LayerWatcher, ConfigError> spawn_layer_watcher(const std::filesystem::path& path, bool crear,
                                                             canal::Emisor sender);

void debounce_loop(canal::Receptor receiver, CambioDeConfig callback, std::chrono::nanoseconds calma = CALMA);

// How long the thread waits for a change before it looks at the drift step.
std::chrono::nanoseconds espera_de_deriva(const MavuConfig& config, double velocidad_de_grabacion);

}  // namespace mavu_config
