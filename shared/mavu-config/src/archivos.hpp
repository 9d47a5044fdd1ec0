#pragma once
// Whole-file reads and the safe replacement, setting aside and removal of a
// file: each change is made durable by syncing the folder that holds it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace mavu_config::detalle {

// The error of a path that names something other than a regular file (a
// FIFO, a device, a socket): "no es un archivo regular".
std::error_code no_es_regular();

// The largest layer file that is read: no configuration comes near it, and
// parsing one of hundreds of megabytes would hold a load for minutes.
constexpr uintmax_t LIMITE_DE_CAPA = uintmax_t{4} << 20;  // 4 MiB

// The error of a layer file over LIMITE_DE_CAPA: "supera el límite de 4 MiB
// (4194304 bytes) de una capa".
std::error_code capa_demasiado_grande();

// Reads a regular file whole (a link to one is followed). A directory gives
// the system's "is a directory"; a FIFO, device or socket is never opened for
// reading and gives no_es_regular().
std::expected<std::string, std::error_code> leer_archivo(const std::filesystem::path& ruta);

// Reads a layer file as leer_archivo does; one over LIMITE_DE_CAPA (by its
// size, or by what it grows to while read) is not read past the limit and
// gives capa_demasiado_grande().
std::expected<std::string, std::error_code> leer_capa(const std::filesystem::path& ruta);

// Called, when set, with the path of each whole-file read once its size has
// passed the check and before its bytes are read. Only tests set it: growing
// the file there is the one deterministic way to reach the refusal of a
// layer that grows past the limit while it is read.
inline std::function<void(const std::filesystem::path&)> tras_medir;

// Whether the path itself is a symbolic link (not followed).
bool es_enlace(const std::filesystem::path& ruta);

// Replaces `ruta` whole with `contenido`, readable and writable by the
// owner only, as sistema::reemplazar does: under the lock "<ruta>.lock", a
// unique temporary sibling "<ruta>.tmp.XXXXXX" (for "config.json",
// "config.json.tmp." and a suffix) is written, flushed and renamed over it,
// and the folder is flushed. Two processes may save at once: each save that
// succeeds is on disk whole, one that fails changed nothing. A `ruta` that
// is a symbolic link is refused (too many levels of symbolic links) and left
// as it is: replacing it would leave its target with the old contents.
std::expected<void, std::error_code> reemplazar_archivo(const std::filesystem::path& ruta,
                                                        std::string_view contenido);

// Moves `ruta` to the first of "<ruta>.bak", "<ruta>.bak.1", "<ruta>.bak.2",
// … that does not exist, never over an existing backup, and fsyncs the
// folder. Returns the backup's path.
std::expected<std::filesystem::path, std::error_code> apartar(const std::filesystem::path& ruta);

// Removes `ruta` (a missing one is no error) and fsyncs the folder.
std::expected<void, std::error_code> borrar_archivo(const std::filesystem::path& ruta);

}  // namespace mavu_config::detalle
