// A stand-in for "cargo", built with the tests.
//
//   cargo --version   prints $CARGO_FALSO_VERSION (default "cargo 1.95.0 (falso)")
//   cargo check ...   appends "argv: ...", "dir: ..." and "target: ..." (its
//                     CARGO_TARGET_DIR, "-" when unset) to
//                     $CARGO_FALSO_GUION/registro, then replays the recorded
//                     run for its flags: <clave>.err to standard error and
//                     <clave>.estado as the exit status ("señal": SIGKILL),
//                     where <clave> is "base" or "ejemplos" (with
//                     "--examples"), followed by "-locked" with "--locked".
//                     Missing files: nothing written, status 0.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string args;
  bool ejemplos = false, locked = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    args += (i > 1 ? " " : "") + a;
    ejemplos |= a == "--examples";
    locked |= a == "--locked";
  }
  if (argc >= 2 && std::string(argv[1]) == "--version") {
    const char* v = std::getenv("CARGO_FALSO_VERSION");
    std::string s = std::string(v ? v : "cargo 1.95.0 (falso)") + "\n";
    return ::write(STDOUT_FILENO, s.data(), s.size()) == static_cast<ssize_t>(s.size()) ? 0 : 3;
  }
  const char* g = std::getenv("CARGO_FALSO_GUION");
  const std::string guion = g ? g : ".";
  char buf[4096];
  const std::string dir = ::getcwd(buf, sizeof buf) ? buf : "";
  const char* destino = std::getenv("CARGO_TARGET_DIR");
  {
    std::ofstream f(guion + "/registro", std::ios::app | std::ios::binary);
    f << "argv: " << args << "\ndir: " << dir << "\ntarget: " << (destino ? destino : "-") << '\n';
  }
  const std::string clave = std::string(ejemplos ? "ejemplos" : "base") + (locked ? "-locked" : "");
  const std::string err = leer(guion + "/" + clave + ".err");
  if (!err.empty() && ::write(STDERR_FILENO, err.data(), err.size()) < 0) return 3;
  const std::string estado = leer(guion + "/" + clave + ".estado");
  if (estado.rfind("señal", 0) == 0) ::kill(::getpid(), SIGKILL);
  return estado.empty() ? 0 : std::atoi(estado.c_str());
}
