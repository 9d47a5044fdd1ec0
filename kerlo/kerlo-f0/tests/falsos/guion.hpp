#pragma once
// What the checker stand-ins (ruff, dart analyze) answer: files of the tree
// they run in, so each revision of a test repository carries its own answer.
//   <nombre>-salida.txt   written to standard output, "{dir}" replaced by
//                         the working directory
//   <nombre>-errores.txt  written to standard error
//   <nombre>-estado       the exit status, or "señal" to die by SIGKILL
// Missing files: nothing written, status 0.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace falsos {

inline std::string leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void escribir(int fd, const std::string& s) {
  size_t hecho = 0;
  while (hecho < s.size()) {
    const ssize_t n = ::write(fd, s.data() + hecho, s.size() - hecho);
    if (n <= 0) std::exit(3);
    hecho += static_cast<size_t>(n);
  }
}

inline std::string directorio_actual() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

inline int responder(const std::string& nombre) {
  const std::string dir = directorio_actual();
  std::string salida = leer(nombre + "-salida.txt");
  for (size_t p; (p = salida.find("{dir}")) != std::string::npos;) salida.replace(p, 5, dir);
  escribir(STDOUT_FILENO, salida);
  escribir(STDERR_FILENO, leer(nombre + "-errores.txt"));
  const std::string estado = leer(nombre + "-estado");
  if (estado.rfind("señal", 0) == 0) ::kill(::getpid(), SIGKILL);
  return estado.empty() ? 0 : std::atoi(estado.c_str());
}

}  // namespace falsos
