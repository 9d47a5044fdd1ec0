// A stand-in for the Dart SDK's "dart" program, put first on PATH by tests.
//
//   dart --version            exits with $DART_FALSO_VERSION (default 0)
//   dart analyze ...          answers from files of its working directory
//                             (guion.hpp, name "dart")
//   dart language-server ...  reads framed LSP messages from standard input;
//                             for the n-th request (a message with "id") it
//                             writes the n-th entry of the JSON array in the
//                             file $DART_FALSO_GUION: an array of raw texts
//                             written as they are, or "!morir" (exit at once)
//                             or "!colgar" (stop answering, keep running).
// Every invocation and every message body received is appended, one per
// line, to $DART_FALSO_REGISTRO.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "guion.hpp"

namespace {

void registrar(const std::string& linea) {
  const char* ruta = std::getenv("DART_FALSO_REGISTRO");
  if (!ruta) return;
  std::ofstream f(ruta, std::ios::app | std::ios::binary);
  f << linea << '\n';
}

void escribir(const std::string& s) {
  size_t hecho = 0;
  while (hecho < s.size()) {
    ssize_t n = ::write(STDOUT_FILENO, s.data() + hecho, s.size() - hecho);
    if (n <= 0) std::exit(3);
    hecho += static_cast<size_t>(n);
  }
}

// Reads one framed message body, or nothing at the end of the input.
bool leer_mensaje(std::string& cuerpo) {
  std::string linea;
  size_t largo = 0;
  for (;;) {
    if (!std::getline(std::cin, linea)) return false;
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    if (linea.empty()) break;
    if (linea.rfind("Content-Length: ", 0) == 0) largo = std::stoul(linea.substr(16));
  }
  cuerpo.assign(largo, '\0');
  return static_cast<bool>(std::cin.read(cuerpo.data(), static_cast<std::streamsize>(largo)));
}

}  // namespace

int main(int argc, char** argv) {
  std::string args;
  for (int i = 1; i < argc; ++i) args += (i > 1 ? " " : "") + std::string(argv[i]);
  registrar("argv: " + args);
  if (argc >= 2 && std::string(argv[1]) == "--version") {
    const char* v = std::getenv("DART_FALSO_VERSION");
    return v ? std::atoi(v) : 0;
  }
  if (argc >= 2 && std::string(argv[1]) == "analyze") return falsos::responder("dart");
  nlohmann::json guion = nlohmann::json::array();
  if (const char* ruta = std::getenv("DART_FALSO_GUION")) {
    std::ifstream f(ruta);
    std::stringstream ss;
    ss << f.rdbuf();
    guion = nlohmann::json::parse(ss.str());
  }
  size_t peticion = 0;
  std::string cuerpo;
  while (leer_mensaje(cuerpo)) {
    registrar(cuerpo);
    auto m = nlohmann::json::parse(cuerpo, nullptr, false);
    if (m.is_discarded() || !m.contains("id")) continue;
    if (peticion >= guion.size()) continue;
    const auto& paso = guion[peticion++];
    if (paso == "!morir") return 0;
    if (paso == "!colgar") {
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    for (const auto& trozo : paso) escribir(trozo.get<std::string>());
  }
  return 0;
}
