#pragma once
// This test program run again in a child process, for what a process reads
// only once (environment switches) or writes to its standard error.
//
//   auto r = ejecutar_hijo("CapasTraza.*", {{"TESSURI_DEBUG_OVER", ""}});
//   r.estado    // exit status as waitpid gives it
//   r.stderr_   // what the child wrote on fd 2
//
// The child runs only the tests of the filter, with the variables set (a
// nullopt value unsets one) and standard output discarded. The wait is
// bounded: a child still running after 30 s is killed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessuri_compositor::prueba {

struct Hijo {
  int estado = -1;
  std::string stderr_;
};

inline Hijo ejecutar_hijo(const std::string& filtro,
                          const std::vector<std::pair<std::string, std::optional<std::string>>>& variables) {
  Hijo r;
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) return r;
  const std::string arg_filtro = "--gtest_filter=" + filtro;
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(tubo[0]);
    ::close(tubo[1]);
    return r;
  }
  if (pid == 0) {
    for (const auto& [nombre, valor] : variables) {
      if (valor) ::setenv(nombre.c_str(), valor->c_str(), 1);
      else ::unsetenv(nombre.c_str());
    }
    int nulo = ::open("/dev/null", O_WRONLY);
    if (nulo >= 0) ::dup2(nulo, 1);
    ::dup2(tubo[1], 2);
    const char* argv[] = {"hijo", arg_filtro.c_str(), nullptr};
    ::execv("/proc/self/exe", const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(tubo[1]);
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char buf[4096];
  for (;;) {
    auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
    if (queda.count() <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd p{tubo[0], POLLIN, 0};
    int listo = ::poll(&p, 1, int(queda.count()));
    if (listo < 0 && errno == EINTR) continue;
    if (listo <= 0) continue;
    ssize_t n = ::read(tubo[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.stderr_.append(buf, size_t(n));
  }
  ::close(tubo[0]);
  while (::waitpid(pid, &r.estado, 0) < 0 && errno == EINTR) {
  }
  return r;
}

}  // namespace tessuri_compositor::prueba
