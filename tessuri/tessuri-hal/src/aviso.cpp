#include "tessuri_hal/aviso.hpp"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <ctime>
#include <string>
#include <pthread.h>
#include <unistd.h>

namespace tessuri_hal::aviso::detalle {

bool tuberia_rota_posix(int codigo) { return codigo == EPIPE; }

bool tuberia_rota_windows(unsigned long codigo) { return codigo == 109 || codigo == 232; }

bool es_tuberia_rota(int codigo) {
#ifdef _WIN32
  return tuberia_rota_windows(static_cast<unsigned long>(codigo));
#else
  return tuberia_rota_posix(codigo);
#endif
}

void tras_escribir(int codigo) {
  if (codigo != 0 && es_tuberia_rota(codigo)) ENMUDECIDO.store(true, std::memory_order_relaxed);
}

namespace {

// Writes all of the line with SIGPIPE blocked on this thread; gives 0 or errno.
int escribir_sin_sigpipe(const char* datos, size_t largo) {
  sigset_t sigpipe, anterior;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &sigpipe, &anterior);
  // Unblocked until now, no SIGPIPE could be pending on this thread, so one
  // pending after the write is ours. A thread that blocks it itself may hold
  // someone else's already; ours then merges with it and is left alone.
  const bool ya_bloqueada = sigismember(&anterior, SIGPIPE) == 1;
  bool ya_pendiente = false;
  if (ya_bloqueada) {
    sigset_t pendientes;
    sigpending(&pendientes);
    ya_pendiente = sigismember(&pendientes, SIGPIPE) == 1;
  }

  int codigo = 0;
  while (largo > 0) {
    ssize_t n = ::write(STDERR_FILENO, datos, largo);
    if (n < 0) {
      if (errno == EINTR) continue;
      codigo = errno;
      break;
    }
    datos += n;
    largo -= static_cast<size_t>(n);
  }
  if (codigo == EPIPE && !ya_pendiente) {
    const timespec cero{0, 0};
    while (sigtimedwait(&sigpipe, nullptr, &cero) < 0 && errno == EINTR) {
    }
  }
  if (!ya_bloqueada) pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
  return codigo;
}

}  // namespace

void escribir_formato(fmt::string_view plantilla, fmt::format_args args) {
  // A line that fits is formatted into the stack with its "\n" and nothing is
  // allocated; a longer one is formatted again, whole, on the heap.
  char pila[LINEA_EN_PILA];
  const auto r = fmt::vformat_to_n(pila, sizeof pila - 1, plantilla, args);
  std::string larga;
  const char* datos = pila;
  size_t largo = r.size;
  if (largo < sizeof pila) {
    pila[largo++] = '\n';
  } else {
    larga = fmt::vformat(plantilla, args);
    larga.push_back('\n');
    datos = larga.data();
    largo = larga.size();
  }
  flockfile(stderr);
  const int codigo = escribir_sin_sigpipe(datos, largo);
  funlockfile(stderr);
  tras_escribir(codigo);
}

}  // namespace tessuri_hal::aviso::detalle
