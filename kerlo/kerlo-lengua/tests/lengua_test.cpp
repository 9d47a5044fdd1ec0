#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/impresion.hpp"

#include <kerlo_lengua/dart.hpp>
#include <kerlo_lengua/lengua.hpp>
#include <kerlo_lengua/python.hpp>

#include "nodos.hpp"

namespace kerlo_lengua {
namespace {

TEST(LenguaRotos, TextoVacioNoTieneRotos) {
  EXPECT_TRUE(rotos("", tree_sitter_python()).value().empty());
  EXPECT_TRUE(rotos("", tree_sitter_dart_zazurav()).value().empty());
}

TEST(LenguaRotos, TokenFaltanteUnico) {
  // Recovery inserts the missing ")" and finds nothing else wrong.
  auto r = rotos("x = 1\ndef f(:\n    pass\n", tree_sitter_python()).value();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], (Roto{2, "", ")", true}));
}

TEST(LenguaRotos, ErrorDeVariasLineasCortadoANoventaCaracteres) {
  std::string fuente = "int x = 1;\nclass {\n";
  for (int i = 0; i < 30; ++i) fuente += "  é ñ\n";
  fuente += "}\n";
  auto r = rotos(fuente, tree_sitter_dart_zazurav()).value();
  ASSERT_EQ(r.size(), 1u);
  // Line breaks become blanks; "é" and "ñ" are two bytes but one character each.
  std::string esperado = "class {";
  while (esperado.size() < 200) esperado += " é ñ";
  std::size_t bytes = 0;
  for (int k = 0; k < 90; ++k) bytes += (static_cast<unsigned char>(esperado[bytes]) >= 0xC0) ? 2 : 1;
  EXPECT_EQ(r[0], (Roto{2, esperado.substr(0, bytes), "ERROR", false}));
  EXPECT_EQ(r[0].extracto, "class { é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ñ é ");
}

TEST(LenguaRotos, OrdenPorLineaYDerechaPrimeroEntreHermanos) {
  auto r = rotos("a b\n\nc = f(x y, z w)\n", tree_sitter_python()).value();
  const std::vector<Roto> esperado{
      {1, "a", "ERROR", false},
      {3, "w", "ERROR", false},
      {3, "y", "ERROR", false},
  };
  EXPECT_EQ(r, esperado);
}

TEST(LenguaRotos, SinErroresNoHayRotos) {
  EXPECT_TRUE(rotos("def f(a):\n    return a\n", tree_sitter_python()).value().empty());
  EXPECT_TRUE(rotos("void main() {}\n", tree_sitter_dart_zazurav()).value().empty());
}

TEST(LenguaRutas, NormalizarRuta) {
  struct Caso {
    const char* entrada;
    const char* salida;
  };
  const Caso casos[] = {
      {"a/./b/../c", "a/c"},          {"../x", "x"},
      {"/a//b/", "a/b"},              {"", ""},
      {"lib/../../src/./a.dart", "src/a.dart"}, {"./a", "a"},
      {"a/b/../../..", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(normalizar_ruta(c.entrada), c.salida) << c.entrada;
}

TEST(LenguaTexto, IdentificadorEs) {
  struct Caso {
    const char* texto;
    const char* nombre;
    bool es;
  };
  const Caso casos[] = {
      {"foo(x)", "foo", true},  {"foobar", "foo", false}, {"foo_1", "foo", false},
      {"fooé", "foo", false},   {"foo", "foo", true},     {"Foo", "foo", false},
      {" foo", "foo", false},   {"foo.bar", "foo", true}, {"", "", true},
      {"(x", "", true},         {"x", "", false},         {"foo٣", "foo", false},
  };
  for (const auto& c : casos) EXPECT_EQ(identificador_es(c.texto, c.nombre), c.es) << c.texto << " / " << c.nombre;
}

TEST(LenguaTexto, ReemplazoDeSecuenciasInvalidas) {
  struct Caso {
    std::string entrada;
    std::string salida;
  };
  const std::string R = "\xEF\xBF\xBD";
  const Caso casos[] = {
      {"", ""},
      {"a\xC3\xA9", "a\xC3\xA9"},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                // a real U+FFFD stays as it is
      {"a\xFF" "b", "a" + R + "b"},
      {"\xC0\xA0", R + R},                              // overlong: two bytes, two replacements
      {"\xED\xA0\x80", R + R + R},                      // surrogate
      {"\xF0\x9F\x98", R},                              // truncated: one maximal subpart
      {"\xE2\x82x", R + "x"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(con_reemplazo(c.entrada), c.salida) << c.entrada;
    EXPECT_EQ(utf8_valido(c.entrada), c.salida == c.entrada) << c.entrada;
    EXPECT_EQ(ruta_como_texto(std::filesystem::path(c.entrada)), c.salida) << c.entrada;
  }
}

TEST(LenguaTexto, TextoDeNodoNoUtf8EsVacio) {
  const std::string fuente = "x\xff = 1\n";
  auto a = arbol(fuente, tree_sitter_python());
  ASSERT_TRUE(a);
  EXPECT_EQ(texto(a->raiz(), fuente), "");
  const std::string bueno = "x = 1\n";
  auto b = arbol(bueno, tree_sitter_python());
  EXPECT_EQ(texto(b->raiz(), bueno), "x = 1\n");
}

TEST(LenguaSimbolos, Clave) {
  Simbolo con;
  con.nombre = "m";
  con.contenedor = "C";
  EXPECT_EQ(con.clave(), "C::m");
  Simbolo sin;
  sin.nombre = "m";
  EXPECT_EQ(sin.clave(), "m");
}

TEST(LenguaRecorrer, PreordenEspejadoVisitaTodoUnaVez) {
  const std::string fuente = "a = 1\nb = 2\n";
  auto t = arbol(fuente, tree_sitter_python());
  ASSERT_TRUE(t);
  std::vector<std::string> tipos;
  recorrer(t->raiz(), [&](TSNode n) { tipos.emplace_back(ts_node_type(n)); });
  ASSERT_FALSE(tipos.empty());
  EXPECT_EQ(tipos[0], "module");
  // The last statement is reached first: its identifier "b" before "a".
  std::vector<std::string> ids;
  recorrer(t->raiz(), [&](TSNode n) {
    if (std::string_view(ts_node_type(n)) == "identifier") ids.emplace_back(texto(n, fuente));
  });
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "a"}));
  // Every node once: module, 2 × (expression_statement, assignment, identifier, "=", integer).
  EXPECT_EQ(tipos.size(), 11u);
}

TEST(LenguaRecorrer, HijosEnOrdenDeDocumento) {
  const std::string fuente = "f(a, b)";
  auto t = arbol(fuente, tree_sitter_python());
  TSNode llamada = ts_node_named_child(ts_node_named_child(t->raiz(), 0), 0);
  TSNode args = ts_node_child_by_field_name(llamada, "arguments", 9);
  std::vector<std::string> textos;
  for (TSNode h : hijos(args)) textos.emplace_back(texto(h, fuente));
  EXPECT_EQ(textos, (std::vector<std::string>{"(", "a", ",", "b", ")"}));
}

// The front-ends read class bodies in post-order, which must be exactly a
// recorrer visitor's list read backwards.
TEST(LenguaRecorrer, PostordenEsElRecorridoAlReves) {
  const std::string fuente =
      "class K {\n  void a(int Function(int x) f) {\n    int b() => 1;\n  }\n  K.c();\n  int get d => 2;\n}\n";
  auto t = arbol(fuente, tree_sitter_dart_zazurav());
  ASSERT_TRUE(t);
  std::vector<uint32_t> visitados, post;
  recorrer(t->raiz(), [&](TSNode n) { visitados.push_back(ts_node_start_byte(n) * 1000 + ts_node_symbol(n)); });
  en_postorden(t->raiz(), [&](TSNode n) { post.push_back(ts_node_start_byte(n) * 1000 + ts_node_symbol(n)); });
  std::reverse(visitados.begin(), visitados.end());
  EXPECT_EQ(post, visitados);
  std::vector<uint32_t> pre;
  en_preorden(t->raiz(), [&](TSNode n) { pre.push_back(ts_node_start_byte(n) * 1000 + ts_node_symbol(n)); });
  EXPECT_EQ(pre.size(), post.size());

  auto s = dart::Dart().simbolos(fuente);
  ASSERT_TRUE(s);
  std::vector<std::string> claves;
  for (auto& x : *s) claves.push_back(x.clave());
  EXPECT_EQ(claves, (std::vector<std::string>{"K", "K::a", "K::b", "K::nuevo.c"}));
  EXPECT_EQ((*s)[0].miembros, (std::vector<std::string>{"a", "b", "d"}));
}

// Deep nesting must not exhaust the call stack of any walk.
TEST(LenguaProfundidad, CienMilNivelesNoDesbordan) {
  constexpr int N = 100000;
  std::string py = "x = " + std::string(N, '[') + std::string(N, ']') + "\n";
  python::Python p;
  auto s = p.simbolos(py);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->size(), 1u);
  EXPECT_EQ((*s)[0].nombre, "x");
  auto r = p.referencias(py);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ligados, (std::set<std::string>{"x"}));
  EXPECT_TRUE(p.roto_en(py).value().empty());
  // Broken at the bottom: the walk goes all the way down to it.
  std::string roto = "x = " + std::string(N, '[') + ")" + "\n";
  EXPECT_FALSE(p.roto_en(roto).value().empty());

  std::string dart = "void f() { var x = " + std::string(N, '(') + "1" + std::string(N, ')') + "; }\n";
  dart::Dart d;
  auto sd = d.simbolos(dart);
  ASSERT_TRUE(sd);
  auto rd = d.referencias(dart);
  ASSERT_TRUE(rd);
  EXPECT_TRUE(rd->ligados.contains("x"));
  std::string clase = "class C { void m() { var x = " + std::string(N, '(') + "1" + std::string(N, ')') + "; } }\n";
  auto sc = d.simbolos(clase);
  ASSERT_TRUE(sc);
  ASSERT_EQ(sc->size(), 2u);
  EXPECT_EQ((*sc)[1].nombre, "m");
}

}  // namespace
}  // namespace kerlo_lengua
