// Sparse save of a layer with its secrets split off.
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "archivos.hpp"
#include "mavu_config/config.hpp"

namespace mavu_config {
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 5> SECRETOS{"token", "secret", "api_key", "password", "passphrase"};

bool es_secreto(std::string_view clave) {
  for (auto s : SECRETOS)
    if (s == clave) return true;
  return false;
}

// A layer file that is there but cannot be read or is not JSON. Setting it
// aside keeps whatever it holds; a file that parses is never set aside.
bool ilegible(const fs::path& ruta) {
  auto bytes = detalle::leer_capa(ruta);
  if (!bytes) return bytes.error() != std::errc::no_such_file_or_directory;
  return !parse_valor(*bytes).has_value();
}

// A layer file that is there and parses as JSON.
bool se_lee(const fs::path& ruta) {
  auto bytes = detalle::leer_capa(ruta);
  return bytes && parse_valor(*bytes).has_value();
}

std::expected<void, ConfigError> apartar_si_ilegible(const fs::path& ruta) {
  if (!ilegible(ruta)) return {};
  auto r = detalle::apartar(ruta);
  if (!r) return std::unexpected(ConfigError::Io(r.error()));
  return {};
}

std::expected<void, ConfigError> sin_enlace(const fs::path& ruta) {
  if (!detalle::es_enlace(ruta)) return {};
  return std::unexpected(ConfigError::Io(std::make_error_code(std::errc::too_many_symbolic_link_levels),
                                         fmt::format("{} es un enlace simbólico: no se escribe a través de él",
                                                     ruta.string())));
}

std::expected<void, ConfigError> escribir_capa(const fs::path& ruta, const Valor& valor) {
  auto texto = escribir_bonito(valor);
  if (!texto) return std::unexpected(ConfigError::Json(texto.error()));
  auto r = detalle::reemplazar_archivo(ruta, *texto);
  if (!r) return std::unexpected(ConfigError::Io(r.error()));
  return {};
}

std::expected<void, ConfigError> crear_padre(const fs::path& ruta) {
  std::error_code e;
  fs::create_directories(ruta.parent_path(), e);
  if (e) return std::unexpected(ConfigError::Io(e));
  return {};
}

}  // namespace

Valor diff_sparse(const Valor& base, const Valor& current) {
  if (base.is_object() && current.is_object()) {
    Valor r = Valor::object();
    for (auto it = current.begin(); it != current.end(); ++it) {
      auto b = base.find(it.key());
      if (b == base.end()) {
        r[it.key()] = it.value();
        continue;
      }
      Valor d = diff_sparse(*b, it.value());
      if (d.is_object() && d.empty()) continue;
      r[it.key()] = std::move(d);
    }
    return r;
  }
  if (igual_profundo(base, current)) return Valor::object();
  return current;
}

Valor extraer_secretos(Valor& valor) {
  Valor secretos = Valor::object();
  if (!valor.is_object()) return secretos;
  std::vector<std::string> quitar;
  for (auto it = valor.begin(); it != valor.end(); ++it) {
    if (es_secreto(it.key())) {
      secretos[it.key()] = std::move(it.value());
      quitar.push_back(it.key());
      continue;
    }
    Valor dentro = extraer_secretos(it.value());
    if (!dentro.empty()) secretos[it.key()] = std::move(dentro);
    if (it.value().is_object() && it.value().empty()) quitar.push_back(it.key());
  }
  for (const auto& k : quitar) valor.erase(k);
  return secretos;
}

std::expected<fs::path, ConfigError> MavuConfig::save() const { return save_to(Capa::Usuario); }

std::expected<fs::path, ConfigError> MavuConfig::save_to(Capa capa) const {
  if (capa == Capa::Defaults) return std::unexpected(ConfigError::NoConfigDir());
  auto ruta = path_for(capa);
  if (!ruta) return std::unexpected(ConfigError::NoConfigDir());
  std::optional<fs::path> cred;
  if (capa == Capa::Usuario) {
    cred = credentials_path();
    if (!cred) return std::unexpected(ConfigError::NoConfigDir());
  }
  if (auto r = crear_padre(*ruta); !r) return std::unexpected(r.error());
  // Checked before anything is written, so a refusal leaves every file as
  // it was.
  if (auto r = sin_enlace(*ruta); !r) return std::unexpected(r.error());
  if (cred) {
    if (auto r = sin_enlace(*cred); !r) return std::unexpected(r.error());
  }

  Valor actual;
  try {
    actual = a_valor(*this);
  } catch (const std::exception& e) {
    return std::unexpected(ConfigError::Json(e.what()));
  }
  const Valor base = efectiva_hasta(capa);
  Valor diferencia = diff_sparse(base, actual);
  std::optional<Valor> secretos;
  if (cred) secretos = extraer_secretos(diferencia);

  // While the layers on disk do not read as a record, every load hands back
  // the defaults, which say nothing of what the files hold: such a record
  // may go where nothing readable is lost, never over a file that parses.
  auto efectiva = desde_valor<MavuConfig>(efectiva_hasta(std::nullopt));
  const bool de_repuesto = !efectiva.has_value();
  if (de_repuesto) {
    auto rehusar = [&](const fs::path& r) {
      return std::unexpected(ConfigError::Json(
          fmt::format("las capas guardadas no forman un registro válido ({}); {} se lee y no se guarda encima",
                      efectiva.error(), r.string())));
    };
    if (se_lee(*ruta)) return rehusar(*ruta);
    if (cred && !secretos->empty() && se_lee(*cred)) return rehusar(*cred);
  }

  if (cred) {
    if (!secretos->empty()) {
      if (auto r = crear_padre(*cred); !r) return std::unexpected(r.error());
      if (auto r = apartar_si_ilegible(*cred); !r) return std::unexpected(r.error());
      if (auto r = escribir_capa(*cred, *secretos); !r) return std::unexpected(r.error());
    } else if (ilegible(*cred)) {
      // It may still hold a key: kept aside rather than deleted.
      if (auto r = apartar_si_ilegible(*cred); !r) return std::unexpected(r.error());
    } else if (!de_repuesto) {
      if (auto r = detalle::borrar_archivo(*cred); !r) return std::unexpected(ConfigError::Io(r.error()));
    }
  }

  if (auto r = apartar_si_ilegible(*ruta); !r) return std::unexpected(r.error());
  if (auto r = escribir_capa(*ruta, diferencia); !r) return std::unexpected(r.error());
  return *ruta;
}

}  // namespace mavu_config
