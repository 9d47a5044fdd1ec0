// The verdict on a Dart package whose commit removes a top-level function or
// class that another file imports and mentions on one line: a call or a read
// after an operator, inside a bracket or as an arrow body is a use and gives
// the finding; a line that declares or binds a homonym gives none. A generic
// call is a call, a call inside a nested block comment is none, and an old
// function typedef is removed under its own name.
#include "kerlo_f0/extraer/veredicto.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "apoyo/hallazgos_de_head.hpp"
#include "apoyo/repo_temporal.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::hallazgos_de_head;
using pruebas::RepoTemporal;

namespace {

enum class Lugar { CUERPO, CLASE, ARRIBA };

// The caller file: it imports the package's file and holds the line in a
// function body, in a class body or at the top level.
std::string archivo_que_llama(Lugar lugar, const std::string& linea) {
  const std::string cabeza = "import 'package:p/a.dart';\n\n";
  switch (lugar) {
    case Lugar::CUERPO:
      return cabeza + "int f(int a, bool c) {\n" + linea + "\n  return 0;\n}\n";
    case Lugar::CLASE:
      return cabeza + "class U {\n" + linea + "\n}\n";
    case Lugar::ARRIBA:
      return cabeza + linea + "\n";
  }
  return cabeza;
}

struct Fila {
  Lugar lugar;
  const char* linea;
  bool uso;  // the line uses the removed unit (else it declares or binds a homonym)
};

// Each row in a package of its own whose commit removes `declaracion` (of
// `nombre`) from lib/a.dart: a use gives DT-2a with the caller's file, a
// homonym's declaration nothing.
void juzgar_filas(const std::string& declaracion, const std::string& nombre, const std::vector<Fila>& filas) {
  for (const auto& f : filas) {
    RepoTemporal repo;
    repo.escribir("pubspec.yaml", "name: p\n");
    repo.escribir("lib/a.dart", declaracion + "\n\nint queda() => 2;\n");
    repo.escribir("lib/usa.dart", archivo_que_llama(f.lugar, f.linea));
    repo.commit("a y su usuario");
    repo.escribir("lib/a.dart", "int queda() => 2;\n");
    repo.commit("quita " + nombre);
    const std::vector<std::string> esperado =
        f.uso ? std::vector<std::string>{"DT-2a lib/a.dart::" + nombre + " [lib/usa.dart]"} : std::vector<std::string>{};
    EXPECT_EQ(hallazgos_de_head(repo), esperado) << f.linea;
  }
}

}  // namespace

TEST(LlamadasDart, UnaLlamadaEnUnaExpresionDaDt2aYUnHomonimoDeclaradoNo) {
  const std::vector<Fila> filas = {
      {Lugar::CUERPO, "  final x = a + quitada();", true},
      {Lugar::CUERPO, "  if (c && quitada() > 0) {}", true},
      {Lugar::CUERPO, "  var l = [quitada()];", true},
      {Lugar::CUERPO, "  return a * quitada();", true},
      {Lugar::CUERPO, "  final y = c ? quitada() : 0;", true},
      {Lugar::CUERPO, "  final z = a < quitada();", true},
      {Lugar::CUERPO, "  if (c) throw quitada();", true},
      {Lugar::CUERPO, "  do quitada(); while (c);", true},
      {Lugar::ARRIBA, "int usa() => quitada();", true},
      {Lugar::ARRIBA, "int get valor => quitada();", true},
      {Lugar::ARRIBA, "final s = {quitada()};", true},
      {Lugar::ARRIBA, "List<int> quitada() => [];", false},
      {Lugar::ARRIBA, "Future<void>? quitada() => null;", false},
      {Lugar::CLASE, "  Map<String, int> quitada() => {};", false},
      {Lugar::CLASE, "  static int quitada(int a) => a;", false},
      {Lugar::CLASE, "  @override int quitada() => 1;", false},
  };
  juzgar_filas("int quitada() => 1;", "quitada", filas);
}

TEST(LlamadasDart, UnaClaseNombradaEnUnaExpresionDaDt2aYUnHomonimoLigadoNo) {
  const std::vector<Fila> filas = {
      {Lugar::ARRIBA, "Type get tipo => Quitada;", true},
      {Lugar::CUERPO, "  final v = [Quitada()];", true},
      {Lugar::CUERPO, "  if (c) throw Quitada();", true},
      {Lugar::CUERPO, "  if (c) print(a); else Quitada();", true},
      {Lugar::CUERPO, "  return const Quitada();", true},
      {Lugar::CUERPO, "  final w = const Quitada();", true},
      {Lugar::ARRIBA, "class Quitada {}", false},
      {Lugar::CLASE, "  int? Quitada;", false},
  };
  juzgar_filas("class Quitada {}", "Quitada", filas);
}

TEST(LlamadasDart, UnaLlamadaGenericaEsUnaLlamadaYUnComentarioAnidadoNo) {
  const std::vector<Fila> filas = {
      {Lugar::CUERPO, "  final x = quitada<int>([a]);", true},
      {Lugar::CUERPO, "  final y = quitada<Map<String, int>>([]);", true},
      {Lugar::CUERPO, "  final z = a; /* a /* b */ quitada() */", false},
      {Lugar::CUERPO, "  final w = a; /* a /* b */ c */ quitada<int>([]);", true},
      {Lugar::ARRIBA, "List<T> quitada<T>() => [];", false},
      {Lugar::CLASE, "  static T quitada<T extends Object>(T x) => x;", false},
      {Lugar::CLASE, "  Map<K, V> quitada<K, V>(K k, V v) {", false},
  };
  juzgar_filas("T quitada<T>(List<T> xs) => xs.first;", "quitada", filas);
}

TEST(LlamadasDart, UnMetodoGenericoLlamadoDaDt2a) {
  RepoTemporal repo;
  repo.escribir("pubspec.yaml", "name: p\n");
  repo.escribir("lib/a.dart", "class Contexto {\n  T read<T>() => throw 0;\n  int queda() => 2;\n}\n");
  repo.escribir("lib/usa.dart",
                "import 'package:p/a.dart';\n\nclass Modelo {}\n\nModelo f(Contexto context) {\n"
                "  return context.read<Modelo>();\n}\n");
  repo.commit("a y su usuario");
  repo.escribir("lib/a.dart", "class Contexto {\n  int queda() => 2;\n}\n");
  repo.commit("quita read");
  EXPECT_EQ(hallazgos_de_head(repo), std::vector<std::string>{"DT-2a lib/a.dart::Contexto::read [lib/usa.dart]"});
}

TEST(LlamadasDart, UnTypedefDeFuncionSeQuitaConSuNombre) {
  // The caller file also names bool, the typedef's return type.
  const std::vector<Fila> filas = {
      {Lugar::CUERPO, "  Predicado? p;", true},
      {Lugar::CUERPO, "  final b = c;", false},
  };
  juzgar_filas("typedef bool Predicado(Object key);", "Predicado", filas);
}
