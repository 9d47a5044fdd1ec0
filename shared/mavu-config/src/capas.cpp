// Layers, the deep merge and the effective configuration.
#include <fmt/format.h>
#include <panico/panico.hpp>

#include "archivos.hpp"
#include "mavu_config/config.hpp"
#include "mavu_config/dirs.hpp"
#include "mavu_config/registro.hpp"

namespace mavu_config {
namespace fs = std::filesystem;

std::string texto(const ConfigError& error) {
  switch (error.tipo) {
    case ConfigError::Tipo::NoConfigDir:
      return "la plataforma no ofrece un directorio de configuración por usuario";
    case ConfigError::Tipo::Io: return fmt::format("io: {}", error.detalle);
    case ConfigError::Tipo::Json: return fmt::format("json: {}", error.detalle);
    case ConfigError::Tipo::Watcher: return fmt::format("watcher: {}", error.detalle);
  }
  return {};
}

std::optional<fs::path> config_dir() {
  auto d = dirs::de_proyecto("mavu");
  if (!d) return std::nullopt;
  return d->config;
}

namespace {

std::optional<fs::path> en_dir(const char* nombre) {
  auto d = config_dir();
  if (!d) return std::nullopt;
  return *d / nombre;
}

void aviso_de_lectura(const fs::path& ruta, const std::error_code& e) {
  registro::aviso("mavu-config: read failed", {{"path", ruta.string()}, {"error", e.message()}});
}

void aviso_de_parse(const fs::path& ruta, const std::string& e) {
  registro::aviso("mavu-config: parse failed", {{"path", ruta.string()}, {"error", e}});
}

Valor valor_por_defecto() {
  try {
    return a_valor(MavuConfig{});
  } catch (...) {
    panico::panic("MavuConfig::default siempre serializa");
  }
}

}  // namespace

std::optional<fs::path> user_config_path() { return en_dir("config.json"); }
std::optional<fs::path> context_config_path() { return en_dir("context.json"); }
std::optional<fs::path> credentials_path() { return en_dir("credenciales.json"); }

std::optional<fs::path> MavuConfig::path() { return user_config_path(); }

std::optional<fs::path> MavuConfig::path_for(Capa capa) {
  switch (capa) {
    case Capa::Defaults: return std::nullopt;
    case Capa::Usuario: return user_config_path();
    case Capa::Contexto: return context_config_path();
  }
  return std::nullopt;
}

void merge_json(Valor& base, Valor overlay) {
  if (base.is_object() && overlay.is_object()) {
    for (auto it = overlay.begin(); it != overlay.end(); ++it) {
      auto b = base.find(it.key());
      if (b != base.end()) {
        merge_json(*b, std::move(it.value()));
      } else {
        base[it.key()] = std::move(it.value());
      }
    }
    return;
  }
  base = std::move(overlay);
}

Valor efectiva_hasta(std::optional<Capa> hasta) {
  Valor acumulado = valor_por_defecto();
  struct Archivo {
    std::optional<Capa> capa;  // none: the credentials file, never a stop
    std::optional<fs::path> ruta;
  };
  const Archivo archivos[] = {
      {Capa::Usuario, user_config_path()},
      {std::nullopt, credentials_path()},
      {Capa::Contexto, context_config_path()},
  };
  for (const auto& a : archivos) {
    if (a.capa && hasta && static_cast<uint8_t>(*a.capa) >= static_cast<uint8_t>(*hasta)) break;
    if (!a.ruta) continue;
    auto bytes = detalle::leer_capa(*a.ruta);
    if (!bytes) {
      if (bytes.error() != std::errc::no_such_file_or_directory) aviso_de_lectura(*a.ruta, bytes.error());
      continue;
    }
    auto v = parse_valor(*bytes);
    if (!v) {
      aviso_de_parse(*a.ruta, v.error());
      continue;
    }
    merge_json(acumulado, std::move(*v));
  }
  return acumulado;
}

MavuConfig MavuConfig::load() {
  auto r = desde_valor<MavuConfig>(efectiva_hasta(std::nullopt));
  if (!r) return MavuConfig{};
  return std::move(*r);
}

std::optional<MavuConfig> MavuConfig::load_layer(Capa capa) {
  auto ruta = path_for(capa);
  if (!ruta) return std::nullopt;
  auto bytes = detalle::leer_capa(*ruta);
  if (!bytes) {
    if (bytes.error() != std::errc::no_such_file_or_directory) aviso_de_lectura(*ruta, bytes.error());
    return std::nullopt;
  }
  auto r = desde_texto<MavuConfig>(*bytes);
  if (!r) {
    aviso_de_parse(*ruta, r.error());
    return std::nullopt;
  }
  return std::move(*r);
}

MavuConfig MavuConfig::de_casa(const fs::path& casa) {
  auto bytes = detalle::leer_capa(casa / ".config" / "mavu" / "config.json");
  if (!bytes) return MavuConfig{};
  auto r = desde_texto<MavuConfig>(*bytes);
  if (!r) return MavuConfig{};
  return std::move(*r);
}

}  // namespace mavu_config
