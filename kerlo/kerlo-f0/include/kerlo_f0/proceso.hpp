#pragma once
// Child processes of the engine: git commands, the Dart SDK probe and the
// Dart language server. Every child is started with posix_spawnp from an
// argument vector (never through a shell) with its three standard streams
// and no other descriptor of ours, every child is reaped, and every wait is
// bounded so that a hung child cannot hang the program.
//
// Two shapes:
//   - `ejecutar`: a short command whose standard output and standard error
//     are captured whole (drained together, so a child that fills one pipe
//     never blocks on it), with an optional text written to its standard
//     input (otherwise standard input is /dev/null).
//   - `Hijo`: a long-lived child with piped standard input and output, for
//     request/answer protocols (git cat-file --batch, the language server).
//     Reads and writes go through 8 KiB buffers and each blocking step is
//     bounded by the child's time limit.
//
// SIGPIPE is ignored in this process from the first use on (a child that died
// gives EPIPE on a write instead of killing us); children get the default
// disposition back.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kerlo_f0::proceso {

// Generous bound for one command, or for one blocking step of a long-lived
// child: far above any honest git run, small enough that a wedged child ends.
inline constexpr std::chrono::milliseconds LIMITE_POR_DEFECTO{std::chrono::minutes(5)};
// Long runs of the batch tools: a whole-workspace "cargo check" and the
// history script may compile for a long while, yet must still end.
inline constexpr std::chrono::milliseconds LIMITE_CARGO_CHECK{std::chrono::hours(1)};
inline constexpr std::chrono::milliseconds LIMITE_SCRIPT_HISTORIA{std::chrono::hours(1)};

// How a child ended.
struct Estado {
  bool por_senal = false;  // killed by a signal rather than exiting
  int codigo = 0;          // exit code, or the signal number when por_senal
  bool exito() const { return !por_senal && codigo == 0; }
  // "código 1", "señal 9".
  std::string descripcion() const;
  bool operator==(const Estado&) const = default;
};

// A finished short command. The outputs are raw bytes (not necessarily UTF-8).
struct Terminado {
  Estado estado;
  std::vector<uint8_t> salida;
  std::vector<uint8_t> errores;
};

// What to do with a long-lived child's standard error. Guardado: kept in a
// memory file, not a pipe (a child may write any amount there while we wait
// on its output, and a full pipe would stop it), read with Hijo::errores.
enum class Stderr : uint8_t { Heredado, Descartado, Guardado };

// One change to a child's environment: the variable set to the value, or
// removed when there is none. Only that child sees it.
struct CambioEntorno {
  std::string nombre;
  std::optional<std::string> valor;
  bool operator==(const CambioEntorno&) const = default;
};

struct Opciones {
  // Written whole to the child's standard input, which is then closed; when
  // absent the child reads /dev/null.
  std::optional<std::string> entrada{};
  std::chrono::milliseconds limite = LIMITE_POR_DEFECTO;
  // The child's working directory; ours when absent. A directory that cannot
  // be entered fails the start with the system's text.
  std::optional<std::filesystem::path> directorio{};
  // Applied in order over this process's environment, for the child only;
  // our own environment is never touched.
  std::vector<CambioEntorno> entorno{};
};

// Runs argv (argv[0] looked up on PATH unless it holds a "/"; with a working
// directory, give an absolute path, since PATH's "." would then mean that
// directory) to completion and captures both
// outputs. The error text is the operating system's when the child cannot be
// started, or names the command when it outlives the limit (it is then
// killed and reaped). A non-zero exit is not an error here: see the Estado.
std::expected<Terminado, std::string> ejecutar(const std::vector<std::string>& argv,
                                               const Opciones& opciones = {});

struct OpcionesHijo {
  Stderr stderr_ = Stderr::Heredado;
  // Bound of each blocking step (one flush, one read, the final wait).
  std::chrono::milliseconds limite = LIMITE_POR_DEFECTO;
  // On destruction of a child still running: how long to wait for it to end
  // on its own after its pipes are closed, before it is killed.
  std::chrono::milliseconds gracia_al_cerrar{std::chrono::seconds(2)};
  // As in `Opciones`: applied over this process's environment, for the child.
  std::vector<CambioEntorno> entorno{};
};

// A running child with piped standard input and output. Move-only. The
// destructor closes both pipes, gives the child `gracia_al_cerrar` to end,
// then kills it; it is reaped in every case.
class Hijo {
 public:
  // Error: the operating system's text when the child cannot be started.
  static std::expected<Hijo, std::string> lanzar(const std::vector<std::string>& argv,
                                                 const OpcionesHijo& opciones = {});

  Hijo(Hijo&& otro) noexcept;
  Hijo& operator=(Hijo&& otro) noexcept;
  Hijo(const Hijo&) = delete;
  Hijo& operator=(const Hijo&) = delete;
  ~Hijo();

  pid_t pid() const { return pid_; }
  const std::vector<std::string>& argv() const { return argv_; }
  void fijar_limite(std::chrono::milliseconds limite) { limite_ = limite; }

  // Buffered write: bytes go to the 8 KiB input buffer, which is written out
  // whenever it fills. Errors are the operating system's text (EPIPE when the
  // child is gone) or a time-limit text naming the command.
  std::expected<void, std::string> escribir(std::string_view bytes);
  // Writes out whatever the input buffer holds.
  std::expected<void, std::string> vaciar();
  // Flushes the buffer, then closes the child's standard input. Idempotent.
  std::expected<void, std::string> cerrar_entrada();

  // Reads up to and including the next "\n". At the end of the child's output
  // it returns what was read before it (possibly nothing).
  std::expected<std::string, std::string> leer_linea();
  // The same up to and including the next `fin` byte (a NUL of "-z" output).
  std::expected<std::string, std::string> leer_hasta(char fin);
  // Reads exactly n bytes; the end of the output before that is an error.
  std::expected<std::string, std::string> leer_exacto(size_t n);
  // Appends exactly n bytes to destino (for large contents without a copy).
  std::expected<void, std::string> leer_exacto_en(std::string& destino, size_t n);
  // Reads whatever is available (at least one byte, blocking up to the
  // limit); an empty result means the end of the output.
  std::expected<std::string, std::string> leer_algo();

  // Closes the input (flushing it) and waits for the child to exit, up to
  // the limit; a child that outlives it is killed, reaped, and an error naming
  // the command is returned. After this the child is reaped.
  std::expected<Estado, std::string> esperar();
  // Kills the child (SIGKILL) and reaps it. Nothing happens when it has
  // already been reaped.
  void matar();
  // True once the child has been reaped.
  bool terminado() const { return pid_ <= 0; }
  // What the child has written on its standard error so far, with
  // Stderr::Guardado (empty otherwise); the whole of it once it is reaped.
  std::vector<uint8_t> errores() const;

 private:
  Hijo() = default;
  void soltar();  // close pipes, bounded wait, kill, reap
  std::expected<void, std::string> llenar();  // reads more into the buffer
  std::string texto_limite(std::string_view paso) const;

  pid_t pid_ = -1;
  int entrada_ = -1;  // our end of the child's stdin
  int salida_ = -1;   // our end of the child's stdout
  int errores_ = -1;  // the memory file of its stderr (Stderr::Guardado)
  std::vector<std::string> argv_;
  std::chrono::milliseconds limite_ = LIMITE_POR_DEFECTO;
  std::chrono::milliseconds gracia_{std::chrono::seconds(2)};
  std::string buf_entrada_;
  std::vector<char> buf_salida_;
  size_t ini_ = 0, fin_ = 0;  // unread bytes of buf_salida_
  bool eof_ = false;
};

// An argument list for error messages: "[", each argument quoted by
// `texto::citar`, separated by ", ", "]".
std::string lista_argumentos(std::span<const std::string> argumentos);

}  // namespace kerlo_f0::proceso
