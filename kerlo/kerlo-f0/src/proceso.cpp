/*
 * Runs child programs over pipes under a time limit, in two styles. ejecutar starts a child, feeds
 * its input, collects both outputs and returns once it is done; Hijo keeps a child alive for a
 * dialogue through buffered writes and reads. Both start it with lanzar_hijo. Our pipe ends are
 * non-blocking, so waiting is done in poll against a deadline, and a child that outlasts its time
 * is killed and reaped. With Hijo, written bytes stay in our buffer until it fills, vaciar runs or
 * the input is closed, so flush before waiting for a reply.
 */
#include "kerlo_f0/proceso.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace kerlo_f0::proceso {

namespace {

using Reloj = std::chrono::steady_clock;
// Sets the size of each read, and of both the read and the write buffer of Hijo.
constexpr size_t TAM_BUFFER = 8 * 1024;

std::string texto_errno(int e) { return std::generic_category().message(e); }

// Writing to a child that closed its input must fail with EPIPE, which the write loops handle; the
// default SIGPIPE action would end this process instead. The setting is process-wide, so it is
// made once, before the first child starts.
void ignorar_sigpipe() {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] {
    // A handler the program installed itself is left alone; it already
    // keeps SIGPIPE from ending the process.
    struct sigaction actual {};
    if (::sigaction(SIGPIPE, nullptr, &actual) == 0 && actual.sa_handler != SIG_DFL) return;
    struct sigaction ignorar {};
    ignorar.sa_handler = SIG_IGN;
    sigemptyset(&ignorar.sa_mask);
    ::sigaction(SIGPIPE, &ignorar, nullptr);
  });
}

// Picks the largest unit that divides evenly: 120000 gives 2 min, 90000 gives 90 s and 1500 gives
// 1500 ms.
std::string texto_duracion(std::chrono::milliseconds d) {
  const auto ms = d.count();
  if (ms > 0 && ms % 60000 == 0) return fmt::format("{} min", ms / 60000);
  if (ms > 0 && ms % 1000 == 0) return fmt::format("{} s", ms / 1000);
  return fmt::format("{} ms", ms);
}

// Resetting the variable to -1 makes a second call harmless. Without it, a repeated close could
// hit an unrelated file that had been given the same number.
void cerrar(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Owns both ends, so each early return closes them. Pass it by reference: a copy would close the
// same descriptors again.
struct Tuberia {
  int lectura = -1;
  int escritura = -1;
  ~Tuberia() {
    cerrar(lectura);
    cerrar(escritura);
  }
};

std::expected<void, std::string> abrir(Tuberia& t) {
  int fds[2];
  // The flag is set as the pipe is created. Setting it afterwards would leave a gap in which
  // another thread could start a child that inherits the ends.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(texto_errno(errno));
  t.lectura = fds[0];
  t.escritura = fds[1];
  return {};
}

// The two ends of a pipe carry separate status flags, so the child's ends stay blocking, as
// ordinary programs expect.
void sin_bloqueo(int fd) {
  const int f = ::fcntl(fd, F_GETFL);
  if (f >= 0) ::fcntl(fd, F_SETFL, f | O_NONBLOCK);
}

// What each standard stream of the child is connected to: a descriptor of
// ours to dup2, or a path to open (/dev/null), or nothing (inherited).
struct Conexion {
  int fd = -1;
  const char* ruta = nullptr;
  int flags = 0;
};

// Starts argv; returns the pid or the errno text. Pipes are close-on-exec,
// so a child started from another thread never inherits our ends.
// The environment block of a child: ours with the changes applied (a later
// change of one name wins).
std::vector<std::string> entorno_con(const std::vector<CambioEntorno>& cambios) {
  std::vector<std::string> r;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view v(*e);
    const std::string_view nombre = v.substr(0, v.find('='));
    const bool cambia = std::any_of(cambios.begin(), cambios.end(),
                                    [&](const CambioEntorno& c) { return c.nombre == nombre; });
    if (!cambia) r.emplace_back(v);
  }
  // A change without a value removes the variable. Setting A to 1 and then to 2 leaves only A=2;
  // setting it and then giving no value leaves A out.
  for (size_t i = 0; i < cambios.size(); ++i) {
    const auto& c = cambios[i];
    const bool luego = std::any_of(cambios.begin() + static_cast<std::ptrdiff_t>(i) + 1, cambios.end(),
                                   [&](const CambioEntorno& d) { return d.nombre == c.nombre; });
    if (!luego && c.valor) r.push_back(c.nombre + "=" + *c.valor);
  }
  return r;
}

// Borrowed pointers that must stay valid during the launch. Null means the child keeps our
// directory or our environment.
struct Lugar {
  const std::filesystem::path* directorio = nullptr;
  const std::vector<CambioEntorno>* entorno = nullptr;
};

std::expected<pid_t, std::string> lanzar_hijo(const std::vector<std::string>& argv,
                                              Conexion in, Conexion out, Conexion err,
                                              Lugar lugar = {}) {
  if (argv.empty()) return std::unexpected(std::string("sin programa que ejecutar"));
  ignorar_sigpipe();

  // The pointers refer to the strings inside argv, and the closing null is how the callee finds
  // the end of the list.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t acciones;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&acciones);
  posix_spawnattr_init(&attr);

  const Conexion conexiones[3] = {in, out, err};
  for (int destino = 0; destino < 3; ++destino) {
    const auto& c = conexiones[destino];
    if (c.fd >= 0) {
      // The copy made by dup2 does not carry close-on-exec, so the stream survives the exec while
      // the original descriptor does not.
      posix_spawn_file_actions_adddup2(&acciones, c.fd, destino);
    } else if (c.ruta != nullptr) {
      posix_spawn_file_actions_addopen(&acciones, destino, c.ruta, c.flags, 0);
    }
  }
  // The child gets its three standard streams and nothing else. A library
  // in this process may leave descriptors open across exec (libdbus makes
  // its pipes that way): a long-lived child that inherited one's write end
  // would hold back its reader's end of file until the child itself ends.
  posix_spawn_file_actions_addclosefrom_np(&acciones, 3);

  // The child starts with default SIGPIPE handling and no blocked signals,
  // whatever this process has set for itself.
  sigset_t por_defecto, mascara;
  sigemptyset(&por_defecto);
  sigaddset(&por_defecto, SIGPIPE);
  sigemptyset(&mascara);
  posix_spawnattr_setsigdefault(&attr, &por_defecto);
  posix_spawnattr_setsigmask(&attr, &mascara);
  // Without these flags the two signal sets above would be ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // The directory changes before the exec, so a program given as a relative path with a slash is
  // looked up from the new directory.
  if (lugar.directorio != nullptr)
    posix_spawn_file_actions_addchdir_np(&acciones, lugar.directorio->c_str());

  // bloque owns the text that envp points into. Both must live until the spawn call returns, and
  // bloque must not change once the pointers are taken.
  std::vector<std::string> bloque;
  std::vector<char*> envp;
  char** entorno = environ;
  if (lugar.entorno != nullptr && !lugar.entorno->empty()) {
    bloque = entorno_con(*lugar.entorno);
    envp.reserve(bloque.size() + 1);
    for (auto& e : bloque) envp.push_back(e.data());
    envp.push_back(nullptr);
    entorno = envp.data();
  }

  pid_t pid = -1;
  // The error number is the return value, not errno.
  const int r = ::posix_spawnp(&pid, args[0], &acciones, &attr, args.data(), entorno);
  posix_spawn_file_actions_destroy(&acciones);
  posix_spawnattr_destroy(&attr);
  if (r != 0) return std::unexpected(texto_errno(r));
  return pid;
}

// codigo holds the signal number when por_senal is true and the exit code otherwise. Signal 0
// stands for an end whose cause is unknown.
Estado estado_de(int status) {
  if (WIFSIGNALED(status)) return Estado{true, WTERMSIG(status)};
  if (WIFEXITED(status)) return Estado{false, WEXITSTATUS(status)};
  return Estado{true, 0};
}

// Blocking reap; only used after the child was killed or has exited.
Estado recoger(pid_t pid) {
  int status = 0;
  // A signal handled by this process can interrupt the wait, so it is retried; any other error
  // means there is no such child left to collect.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Estado{true, 0};
  }
  return estado_de(status);
}

// Waits for the child until the deadline. Absent: still running. A pidfd
// wakes us the moment the child exits; where the kernel has none, short
// naps that grow, so a slow child costs few wake-ups.
std::optional<Estado> esperar_hasta(pid_t pid, Reloj::time_point limite) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  auto pausa = std::chrono::microseconds(100);
  for (;;) {
    int status = 0;
    // The child is checked before the clock, so a deadline that has already passed still gives one
    // non-blocking look. ejecutar relies on this.
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) {
      if (pidfd >= 0) ::close(pidfd);
      if (r == pid) return estado_de(status);
      return Estado{true, 0};  // not our child any more
    }
    const auto ahora = Reloj::now();
    if (ahora >= limite) {
      if (pidfd >= 0) ::close(pidfd);
      return std::nullopt;
    }
    if (pidfd >= 0) {
      // Rounded up, because 0.4 ms cut to 0 would make poll return at once and spin until the
      // deadline. The one-hour cap keeps the value within an int; the loop simply waits again.
      const auto resto = std::chrono::ceil<std::chrono::milliseconds>(limite - ahora).count();
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(resto, 1000 * 60 * 60)));
      continue;
    }
    std::this_thread::sleep_for(pausa);
    // The naps go 100, 200, 400 microseconds and so on, and stay at 10 ms from then on.
    pausa = std::min<std::chrono::microseconds>(pausa * 2, std::chrono::milliseconds(10));
  }
}

// Callers take 0 to mean that the time is up. Rounding up guarantees that any remaining fraction
// of a millisecond still gives at least 1.
int ms_hasta(Reloj::time_point limite) {
  const auto resto = std::chrono::ceil<std::chrono::milliseconds>(limite - Reloj::now()).count();
  if (resto <= 0) return 0;
  return static_cast<int>(std::min<long long>(resto, 1000 * 60 * 60));
}

}  // namespace

std::string Estado::descripcion() const {
  return por_senal ? fmt::format("señal {}", codigo) : fmt::format("código {}", codigo);
}

// A child that exits with a non-zero code is still a result: the code is in estado. The error side
// is for a failed launch or an expired limit, and output collected before the limit is then
// dropped.
std::expected<Terminado, std::string> ejecutar(const std::vector<std::string>& argv,
                                               const Opciones& opciones) {
  Tuberia out, err, in;
  if (auto r = abrir(out); !r) return std::unexpected(r.error());
  if (auto r = abrir(err); !r) return std::unexpected(r.error());
  // Without given input the child reads end of file at once, instead of sharing our standard
  // input.
  Conexion cin{-1, "/dev/null", O_RDONLY};
  if (opciones.entrada) {
    if (auto r = abrir(in); !r) return std::unexpected(r.error());
    cin = Conexion{in.lectura};
  }
  const Lugar lugar{opciones.directorio ? &*opciones.directorio : nullptr, &opciones.entorno};
  auto pid = lanzar_hijo(argv, cin, Conexion{out.escritura}, Conexion{err.escritura}, lugar);
  if (!pid) return std::unexpected(pid.error());

  // Our copies of the child's ends must go. While we held a write end open, the output pipes would
  // not reach end of file even after the child exited.
  cerrar(out.escritura);
  cerrar(err.escritura);
  cerrar(in.lectura);
  sin_bloqueo(out.lectura);
  sin_bloqueo(err.lectura);
  if (in.escritura >= 0) sin_bloqueo(in.escritura);

  // One deadline covers the whole run, from the first read to the final wait, so steady output
  // does not extend it.
  const auto limite = Reloj::now() + opciones.limite;
  Terminado t;
  std::string_view por_escribir = opciones.entrada ? std::string_view(*opciones.entrada) : "";
  // Input that is present but empty has nothing to write, and closing it right away gives the
  // child its end of file.
  if (in.escritura >= 0 && por_escribir.empty()) cerrar(in.escritura);

  char buf[TAM_BUFFER];
  // Reads until the pipe is empty for now, and closes it at end of file, which also takes it out
  // of the poll loop.
  auto drenar = [&](int& fd, std::vector<uint8_t>& destino) {
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        destino.insert(destino.end(), buf, buf + n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      cerrar(fd);  // end of output, or an error that ends it
      return;
    }
  };

  bool agotado = false;
  std::optional<Estado> estado;
  // Input and both outputs are served together. Writing everything first could deadlock: the child
  // may stop reading while it waits for us to empty a full output pipe.
  while (out.lectura >= 0 || err.lectura >= 0 || in.escritura >= 0) {
    pollfd pfd[3];
    int n = 0;
    // Closed streams are left out of the array, so positions shift: with err closed, in takes
    // index 1. An index of -1 means the stream was not polled this round.
    int i_out = -1, i_err = -1, i_in = -1;
    if (out.lectura >= 0) { i_out = n; pfd[n++] = {out.lectura, POLLIN, 0}; }
    if (err.lectura >= 0) { i_err = n; pfd[n++] = {err.lectura, POLLIN, 0}; }
    if (in.escritura >= 0) { i_in = n; pfd[n++] = {in.escritura, POLLOUT, 0}; }
    const int espera = ms_hasta(limite);
    if (espera == 0) {
      agotado = true;
      break;
    }
    // The cap of 100 ms lets the loop check now and then whether the child has exited, even when
    // the pipes stay open.
    const int r = ::poll(pfd, n, std::min(espera, 100));
    if (r < 0) {
      if (errno == EINTR) continue;
      agotado = true;  // cannot watch the child any more; treat as hung
      break;
    }
    if (r == 0) {
      // Quiet for a while. A child that has exited while something it
      // started still holds the pipes open is done: what came is what it said.
      if (estado) break;
      // A deadline of now makes this a single look. Once the exit is seen the loop still polls
      // again, so output already in the pipes is collected before the next quiet round ends it.
      estado = esperar_hasta(*pid, Reloj::now());
      continue;
    }
    // Any event counts, not just POLLIN: a hang-up without data must also lead to a read, which
    // then finds the end of file.
    if (i_out >= 0 && pfd[i_out].revents) drenar(out.lectura, t.salida);
    if (i_err >= 0 && pfd[i_err].revents) drenar(err.lectura, t.errores);
    if (i_in >= 0 && pfd[i_in].revents) {
      if (pfd[i_in].revents & (POLLERR | POLLHUP)) {
        cerrar(in.escritura);  // the child stopped reading; its choice
      } else {
        // The pipe may accept less than offered, so only the accepted part is dropped and the rest
        // waits for the next round.
        const ssize_t w = ::write(in.escritura, por_escribir.data(),
                                  std::min(por_escribir.size(), TAM_BUFFER * 8));
        if (w > 0) {
          por_escribir.remove_prefix(static_cast<size_t>(w));
          if (por_escribir.empty()) cerrar(in.escritura);
        } else if (w < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
          cerrar(in.escritura);  // EPIPE: the child is gone or closed its input
        }
      }
    }
  }

  // A child can close its streams and keep running, so it gets the rest of the same time limit to
  // exit.
  if (!agotado && !estado) estado = esperar_hasta(*pid, limite);
  if (!estado) {
    ::kill(*pid, SIGKILL);
    recoger(*pid);
    return std::unexpected(fmt::format("{} no terminó en {}: detenido",
                                       lista_argumentos(argv), texto_duracion(opciones.limite)));
  }
  t.estado = *estado;
  return t;
}

// ---------------------------------------------------------------------------
// Hijo

std::expected<Hijo, std::string> Hijo::lanzar(const std::vector<std::string>& argv,
                                              const OpcionesHijo& opciones) {
  Tuberia in, out;
  if (auto r = abrir(in); !r) return std::unexpected(r.error());
  if (auto r = abrir(out); !r) return std::unexpected(r.error());
  Conexion cerr{};
  int guardado = -1;
  if (opciones.stderr_ == Stderr::Descartado) cerr = Conexion{-1, "/dev/null", O_WRONLY};
  if (opciones.stderr_ == Stderr::Guardado) {
    // Error output goes to a file in memory rather than a pipe. It needs no draining, so the child
    // does not stall on it while we are busy with the other streams, and errores can read it after
    // the exit.
    guardado = ::memfd_create("stderr", MFD_CLOEXEC);
    if (guardado < 0) return std::unexpected(texto_errno(errno));
    cerr = Conexion{guardado};
  }
  auto pid = lanzar_hijo(argv, Conexion{in.lectura}, Conexion{out.escritura}, cerr,
                         Lugar{nullptr, &opciones.entorno});
  if (!pid) {
    // This descriptor has no Tuberia to close it, so the failure path does so by hand.
    cerrar(guardado);
    return std::unexpected(pid.error());
  }

  Hijo h;
  h.pid_ = *pid;
  h.argv_ = argv;
  h.limite_ = opciones.limite;
  h.gracia_ = opciones.gracia_al_cerrar;
  // The swap takes our two ends out of the pipes, whose destructors then close only what belongs
  // to the child.
  std::swap(h.entrada_, in.escritura);
  std::swap(h.salida_, out.lectura);
  h.errores_ = guardado;
  sin_bloqueo(h.entrada_);
  sin_bloqueo(h.salida_);
  // read writes straight into this buffer, so it must have its full size and not just capacity.
  // The unread bytes are those from ini_ up to fin_.
  h.buf_salida_.resize(TAM_BUFFER);
  h.buf_entrada_.reserve(TAM_BUFFER);
  return h;
}

// Assignment first releases what the object holds, so the members must start out at their empty
// values.
Hijo::Hijo(Hijo&& o) noexcept { *this = std::move(o); }

Hijo& Hijo::operator=(Hijo&& o) noexcept {
  if (this != &o) {
    // The child held so far is ended first, which can block for up to its grace period.
    soltar();
    cerrar(errores_);
    // The source is left with no pid and no descriptors, so its destructor neither waits for nor
    // kills the child that moved.
    pid_ = std::exchange(o.pid_, -1);
    entrada_ = std::exchange(o.entrada_, -1);
    salida_ = std::exchange(o.salida_, -1);
    errores_ = std::exchange(o.errores_, -1);
    argv_ = std::move(o.argv_);
    limite_ = o.limite_;
    gracia_ = o.gracia_;
    buf_entrada_ = std::move(o.buf_entrada_);
    buf_salida_ = std::move(o.buf_salida_);
    ini_ = std::exchange(o.ini_, 0);
    fin_ = std::exchange(o.fin_, 0);
    eof_ = std::exchange(o.eof_, false);
  }
  return *this;
}

Hijo::~Hijo() {
  soltar();
  cerrar(errores_);
}

// Returns everything stored so far, from the start, on each call. The result is empty when the
// error output was not kept.
std::vector<uint8_t> Hijo::errores() const {
  std::vector<uint8_t> r;
  if (errores_ < 0) return r;
  // pread: the offset the child writes at stays where it is.
  uint8_t pieza[64 * 1024];
  for (off_t desde = 0;;) {
    const ssize_t n = ::pread(errores_, pieza, sizeof pieza, desde);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.insert(r.end(), pieza, pieza + n);
    desde += n;
  }
  return r;
}

// Closing the pipes comes first: end of file on its input is the child's cue to finish. It then
// has the grace period to exit before it is killed. Bytes still in the write buffer are not sent.
void Hijo::soltar() {
  cerrar(entrada_);
  cerrar(salida_);
  if (pid_ > 0) {
    if (!esperar_hasta(pid_, Reloj::now() + gracia_)) {
      ::kill(pid_, SIGKILL);
      recoger(pid_);
    }
    pid_ = -1;
  }
}

std::string Hijo::texto_limite(std::string_view paso) const {
  return fmt::format("{}: sin respuesta en {} ({})", lista_argumentos(argv_),
                     texto_duracion(limite_), paso);
}

// Sends the whole buffer under one time limit. On failure the bytes already written are removed,
// so a retry does not repeat them: if 4096 of 8192 bytes went out, the last 4096 remain.
std::expected<void, std::string> Hijo::vaciar() {
  if (entrada_ < 0) {
    if (buf_entrada_.empty()) return {};
    // Pending bytes with the input already closed are reported like a write to a closed pipe.
    return std::unexpected(texto_errno(EPIPE));
  }
  const auto limite = Reloj::now() + limite_;
  size_t hecho = 0;
  while (hecho < buf_entrada_.size()) {
    const ssize_t w = ::write(entrada_, buf_entrada_.data() + hecho, buf_entrada_.size() - hecho);
    if (w > 0) {
      hecho += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      // Kept aside because the calls that follow may change errno.
      const int e = errno;
      buf_entrada_.erase(0, hecho);
      return std::unexpected(texto_errno(e));
    }
    pollfd p{entrada_, POLLOUT, 0};
    const int espera = ms_hasta(limite);
    if (espera == 0) {
      buf_entrada_.erase(0, hecho);
      return std::unexpected(texto_limite("escritura"));
    }
    if (::poll(&p, 1, espera) < 0 && errno != EINTR) {
      const int e = errno;
      buf_entrada_.erase(0, hecho);
      return std::unexpected(texto_errno(e));
    }
  }
  buf_entrada_.clear();
  return {};
}

// Success means buffered, not delivered. Starting from an empty buffer, 20000 bytes cause two
// flushes of 8192 and leave 3616 waiting for the next flush.
std::expected<void, std::string> Hijo::escribir(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t cabe = TAM_BUFFER - std::min(TAM_BUFFER, buf_entrada_.size());
    const size_t n = std::min(cabe, bytes.size());
    buf_entrada_.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    if (buf_entrada_.size() >= TAM_BUFFER) {
      if (auto r = vaciar(); !r) return r;
    }
  }
  return {};
}

// The input is closed even if the flush fails, and the flush error is what the caller gets. A
// second call does nothing and succeeds.
std::expected<void, std::string> Hijo::cerrar_entrada() {
  if (entrada_ < 0) return {};
  auto r = vaciar();
  cerrar(entrada_);
  buf_entrada_.clear();
  return r;
}

// Waits for one read's worth of data or for the end of the output. The readers call it only with
// no unread bytes left, so the whole buffer is free; a read into zero bytes of room would return 0
// and look like end of file.
std::expected<void, std::string> Hijo::llenar() {
  if (eof_) return {};
  if (salida_ < 0) {
    eof_ = true;
    return {};
  }
  if (ini_ == fin_) ini_ = fin_ = 0;
  const auto limite = Reloj::now() + limite_;
  for (;;) {
    const ssize_t n = ::read(salida_, buf_salida_.data() + fin_, buf_salida_.size() - fin_);
    if (n > 0) {
      fin_ += static_cast<size_t>(n);
      return {};
    }
    if (n == 0) {
      eof_ = true;
      return {};
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(texto_errno(errno));
    pollfd p{salida_, POLLIN, 0};
    const int espera = ms_hasta(limite);
    if (espera == 0) return std::unexpected(texto_limite("lectura"));
    if (::poll(&p, 1, espera) < 0 && errno != EINTR) return std::unexpected(texto_errno(errno));
  }
}

std::expected<std::string, std::string> Hijo::leer_linea() { return leer_hasta('\n'); }

// The delimiter is part of the result. Output ab, newline, cd gives first ab with its newline,
// then cd without one, and then an empty string, which is how the caller recognises the end.
std::expected<std::string, std::string> Hijo::leer_hasta(char hasta) {
  std::string linea;
  for (;;) {
    const char* ini = buf_salida_.data() + ini_;
    const char* fin = buf_salida_.data() + fin_;
    const char* nl = std::find(ini, fin, hasta);
    if (nl != fin) {
      linea.append(ini, nl + 1);
      ini_ += static_cast<size_t>(nl + 1 - ini);
      return linea;
    }
    linea.append(ini, fin);
    ini_ = fin_ = 0;
    // This test follows the append, so a last piece without a delimiter is still returned.
    if (eof_) return linea;
    if (auto r = llenar(); !r) return std::unexpected(r.error());
  }
}

// Appends to destino, and on failure the bytes that did arrive stay there. Each refill gets a
// fresh time limit, so the limit bounds silence, not the whole transfer.
std::expected<void, std::string> Hijo::leer_exacto_en(std::string& destino, size_t n) {
  // Grow as the bytes arrive, so a wrong size cannot ask for memory up front.
  destino.reserve(destino.size() + std::min<size_t>(n, size_t{64} << 20));
  while (n > 0) {
    if (ini_ == fin_) {
      if (eof_) return std::unexpected(std::string("la salida terminó antes de tiempo"));
      if (auto r = llenar(); !r) return r;
      continue;
    }
    // Takes what is at hand and leaves any surplus for the next reader: 10000 bytes come as 8192
    // and then 1808 when each refill is full.
    const size_t k = std::min(n, fin_ - ini_);
    destino.append(buf_salida_.data() + ini_, k);
    ini_ += k;
    n -= k;
  }
  return {};
}

std::expected<std::string, std::string> Hijo::leer_exacto(size_t n) {
  std::string s;
  if (auto r = leer_exacto_en(s, n); !r) return std::unexpected(r.error());
  return s;
}

// Hands over the buffered bytes without touching the pipe if there are any, and otherwise waits
// for the next ones. An empty result means the output has ended.
std::expected<std::string, std::string> Hijo::leer_algo() {
  if (ini_ == fin_ && !eof_) {
    if (auto r = llenar(); !r) return std::unexpected(r.error());
  }
  std::string s(buf_salida_.data() + ini_, fin_ - ini_);
  ini_ = fin_ = 0;
  return s;
}

// Closes both pipes before waiting, so read all wanted output first: a child that goes on writing
// finds no reader. The pid is cleared on both outcomes, and a second call therefore returns an
// error.
std::expected<Estado, std::string> Hijo::esperar() {
  if (pid_ <= 0) return std::unexpected(std::string("el proceso ya fue recogido"));
  auto cierre = cerrar_entrada();
  cerrar(salida_);
  auto estado = esperar_hasta(pid_, Reloj::now() + limite_);
  if (!estado) {
    ::kill(pid_, SIGKILL);
    recoger(pid_);
    pid_ = -1;
    return std::unexpected(texto_limite("espera"));
  }
  pid_ = -1;
  (void)cierre;  // a child that exited before reading its last input is judged by its status
  return *estado;
}

// Ends the child without a grace period. The blocking reap is short because SIGKILL cannot be
// ignored, and clearing the pid leaves nothing for a later call or the destructor to do. Stored
// error output stays readable.
void Hijo::matar() {
  cerrar(entrada_);
  cerrar(salida_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    recoger(pid_);
    pid_ = -1;
  }
}

}  // namespace kerlo_f0::proceso
