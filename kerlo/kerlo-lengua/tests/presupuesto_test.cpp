// A parse runs under a budget of processor time proportional to its text:
// a text the grammar takes longer over gives nothing, and every parsing
// operation says why, so that the engine can name the file it left unread.
#include <gtest/gtest.h>

#include <string>

#include <kerlo_lengua/dart.hpp>
#include <kerlo_lengua/python.hpp>

namespace kerlo_lengua {
namespace {

template <class T>
std::string que_dio(const std::expected<T, SinArbol>& r) {
  if (r) return "leído";
  return r.error() == SinArbol::Presupuesto ? "presupuesto" : "rechazado";
}

// A generic call nested 600 deep in nullable type arguments, valid Dart
// whose parse takes seconds.
std::string llamada_anidada() {
  std::string tipo = "int?";
  for (int i = 0; i < 600; ++i) tipo = "List<" + tipo + ">?";
  return "export 'a.dart';\n\nvoid g() {\n  f<" + tipo + ">();\n}\n";
}

TEST(LenguaPresupuesto, CadaLecturaSobreSuPresupuestoLoDice) {
  const dart::Dart dart;
  const python::Python python;
  struct Caso {
    const char* que;
    const Lengua& lengua;
    std::string texto;
    const char* archivo;  // for the re-exports: a file whose text is parsed for them
  };
  const Caso casos[] = {
      {"Dart, a generic call nested deep", dart, llamada_anidada(), "lib/todo.dart"},
      {"Python, a broken line of 64,000 dots", python,
       "from .a import quitada\n\nx = " + std::string(64000, '.') + "\n", "pkg/__init__.py"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    EXPECT_EQ(que_dio(c.lengua.simbolos(c.texto)), "presupuesto");
    EXPECT_EQ(que_dio(c.lengua.referencias(c.texto)), "presupuesto");
    EXPECT_EQ(que_dio(c.lengua.roto_en(c.texto)), "presupuesto");
    EXPECT_EQ(que_dio(c.lengua.reexportados(c.texto, c.archivo)), "presupuesto");
    // The same text without its slow part reads at once.
    const std::string corto = c.texto.substr(0, c.texto.find('\n') + 1);
    EXPECT_EQ(que_dio(c.lengua.simbolos(corto)), "leído");
    EXPECT_EQ(que_dio(c.lengua.reexportados(corto, c.archivo)), "leído");
  }
}

}  // namespace
}  // namespace kerlo_lengua
