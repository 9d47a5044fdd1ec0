// A stand-in for the Python linter "ruff", built with the tests.
//
//   ruff --version   exits 0
//   ruff ...         answers from files of its working directory (guion.hpp,
//                    name "ruff")
// Every invocation is appended to $RUFF_FALSO_REGISTRO as "argv: ..." and
// "dir: ..." lines.
#include <string>

#include "guion.hpp"

int main(int argc, char** argv) {
  std::string args;
  for (int i = 1; i < argc; ++i) args += (i > 1 ? " " : "") + std::string(argv[i]);
  if (const char* r = std::getenv("RUFF_FALSO_REGISTRO")) {
    std::ofstream f(r, std::ios::app | std::ios::binary);
    f << "argv: " << args << "\ndir: " << falsos::directorio_actual() << '\n';
  }
  if (argc >= 2 && std::string(argv[1]) == "--version") return 0;
  return falsos::responder("ruff");
}
