#pragma once
// The one warning writer of the UI stack: one line on standard error per call.
//
//   tessuri_hal::aviso::escribir("tessuri-hal: backend {} pedido por {}", set, nombre);
//
// Writing a warning never fails its caller. The line and its "\n" go out in
// one write under the standard-error stream lock (flockfile), so lines of
// different threads never interleave. A broken pipe (the reader of standard
// error is gone) mutes the writer for the rest of the process; any other
// failure is dropped and the next call tries again. SIGPIPE is blocked on the
// calling thread around the write (and one it raised is consumed), so a
// closed pipe gives EPIPE instead of ending the process; the process's own
// disposition of SIGPIPE is left alone.
#include <atomic>
#include <cstddef>
#include <fmt/format.h>
#include <utility>

namespace tessuri_hal::aviso {

// Set at most once, by the first write that meets a broken pipe; never cleared.
inline std::atomic<bool> ENMUDECIDO{false};

// True once warnings are muted.
inline bool enmudecido() { return ENMUDECIDO.load(std::memory_order_relaxed); }

namespace detalle {
// Bytes of a line, its "\n" included, that are formatted on the stack; a
// longer line goes through one heap string.
inline constexpr size_t LINEA_EN_PILA = 512;
void escribir_formato(fmt::string_view plantilla, fmt::format_args args);
// Whether a failed write's error code means a broken pipe. POSIX: EPIPE.
// Windows: 109 (the pipe has been ended) and 232 (the pipe is being closed).
// Both classifications are compiled everywhere; es_tuberia_rota uses the
// platform's own.
bool tuberia_rota_posix(int codigo);
bool tuberia_rota_windows(unsigned long codigo);
bool es_tuberia_rota(int codigo);
// Applies a write's outcome, given the platform's error code (0 on success):
// a broken pipe mutes, anything else is dropped.
void tras_escribir(int codigo);
}  // namespace detalle

// Formats the message and writes it followed by "\n". A muted writer returns
// before formatting anything.
template <typename... Args>
void escribir(fmt::format_string<Args...> plantilla, Args&&... args) {
  if (ENMUDECIDO.load(std::memory_order_relaxed)) return;
  detalle::escribir_formato(plantilla, fmt::make_format_args(args...));
}

}  // namespace tessuri_hal::aviso
