#pragma once
// Replacing a file in one step, for files that two processes may write at
// once (the engine's registers, the configuration's layers): under an
// exclusive lock of the file ("<name>.lock" beside it), the new content goes
// to a temporary sibling of a unique name ("<name>.tmp.XXXXXX", created,
// never followed through a link, given its mode before any byte is
// written), is flushed to the device, renamed over the target, and the
// directory is flushed so the rename survives a crash. Whatever fails, the
// old file stays whole and no temporary is left; one left by a crash is
// removed by the next write.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace sistema {

// The file's lock file: the file's name with ".lock" appended.
std::filesystem::path cerrojo_de(const std::filesystem::path& ruta);

// Whether a directory entry's name is one of the file's temporaries (its
// name followed by ".tmp", with or without a unique suffix).
bool es_temporal_de(const std::filesystem::path& ruta, std::string_view nombre);

// The file's bytes; a missing file gives ENOENT, a link ELOOP, a directory
// EISDIR, any other non-regular file EINVAL (never opened for long: a FIFO
// cannot hang).
std::expected<std::string, int> leer_entero(const std::filesystem::path& ruta);

// Which step of a replacement failed, with its errno.
struct FalloReemplazo {
  int error = 0;
  bool en_temporal = false;  // creating, writing or flushing the temporary
};

// `antes_de_renombrar`, when given, runs with the temporary's path once it
// is flushed; an errno it returns fails the write there (tests use it to
// stand in for a crash or a full disk). A link at the file's path is
// refused (ELOOP) and left as it is. `modo` is the new file's mode (and its
// lock file's, when the lock file is created).
std::expected<void, FalloReemplazo> reemplazar(
    const std::filesystem::path& ruta, std::string_view contenido,
    const std::function<int(const std::filesystem::path&)>& antes_de_renombrar = {}, mode_t modo = 0644);

// Flushes the folder's entries to the device, so that a rename or an unlink
// in it survives a crash. A file system that cannot sync a folder (EINVAL)
// is no error.
std::expected<void, int> sincronizar_carpeta(const std::filesystem::path& carpeta);

// The system's text for an errno.
std::string texto_errno(int e);

}  // namespace sistema
