#pragma once
// Replacing a file that holds people's work in one step: the new content goes
// to a temporary sibling ("<name>.tmp"), is flushed to the device, renamed
// over the target, and the directory is flushed so the rename survives a
// crash. Whatever fails, the old file stays whole and no temporary is left.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kerlo_f0::campana {

// The temporary sibling: the file's name with ".tmp" appended.
std::filesystem::path temporal_de(const std::filesystem::path& ruta);

// The file's bytes; a missing file gives ENOENT, a directory EISDIR, any
// other non-regular file EINVAL (never opened for long: a FIFO cannot hang).
std::expected<std::string, int> leer_entero(const std::filesystem::path& ruta);

// Error: the errno of the failing step. `antes_de_renombrar`, when given,
// runs once the temporary is flushed; an errno it returns fails the write
// there (tests use it to stand in for a crash or a full disk).
std::expected<void, int> reemplazar(const std::filesystem::path& ruta, std::string_view contenido,
                                    const std::function<int()>& antes_de_renombrar = {});

// The system's text for an errno.
std::string texto_errno(int e);

}  // namespace kerlo_f0::campana
