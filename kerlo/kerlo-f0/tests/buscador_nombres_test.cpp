// The matcher of the caller search names exactly the names that a search
// of each name on its own finds, and GitCliente::callers built on it lists
// exactly the lines that such a search lists, with few names and with many:
// names that overlap, share prefixes or suffixes, repeat, hold non-identifier
// bytes, and sit in strings and comments.
#include "extraer/buscador_nombres.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"

using namespace kerlo_f0::extraer::git;
using pruebas::RepoTemporal;

namespace {

bool ident(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The rule of one name, written out plainly: its occurrences from left to
// right, each search going on after the occurrence it rejected; the first
// with no identifier byte on either side counts.
bool menciona(std::string_view texto, std::string_view nombre) {
  for (size_t desde = 0; desde <= texto.size();) {
    const size_t p = texto.find(nombre, desde);
    if (p == std::string_view::npos) return false;
    const size_t fin = p + nombre.size();
    if ((p == 0 || !ident(texto[p - 1])) && (fin == texto.size() || !ident(texto[fin]))) return true;
    desde = nombre.empty() ? p + 1 : fin;
  }
  return false;
}

std::vector<size_t> uno_por_uno(std::string_view texto, const std::vector<std::string>& nombres) {
  std::vector<size_t> r;
  for (size_t i = 0; i < nombres.size(); ++i)
    if (menciona(texto, nombres[i])) r.push_back(i);
  return r;
}

const std::vector<std::string> NOMBRES = {
    "foo", "foo_bar", "fo", "oo", "bar", "foobar", "foo", "n1_0", "n1_01", "1_0", "_0", "a.a", "a",
    "x", "función", "ción", "b c", "a::b", "\"foo\"", "//", "é", "aa", "aaa", "",
};

const std::vector<std::string> TEXTOS = {
    "foo(foo_bar)",
    "let s = \"foo\"; // foobar",
    "/* bar */ foobar(fo, oo)",
    "n1_01 + n1_0 - n11_0",
    "_0 1_0 n1_0x",
    "ba.a.a",
    "a.a.a",
    "x.x",
    "función(sin_función)",
    "acción",
    "b c d",
    "a::b::c",
    "aaaa aaa",
    "é",
    "aé",
    "",
    "   ",
    "\tfoo\t",
    "foofoo foo",
    "fooé_bar",
};

TEST(BuscadorNombres, NombraLoQueNombraLaBusquedaDeCadaNombre) {
  BuscadorNombres b(NOMBRES);
  for (const auto& t : TEXTOS) EXPECT_EQ(b.mencionados(t), uno_por_uno(t, NOMBRES)) << t;
  // The plain rule is today's.
  for (const auto& t : TEXTOS)
    for (const auto& n : NOMBRES) EXPECT_EQ(menciona(t, n), contiene_simbolo(t, n)) << t << " / " << n;
  // A few answers spelled out, so the plain rule cannot drift with the matcher.
  const std::vector<std::string> pocos = {"foo", "foo_bar", "a", "a.a", "función", "ción", "aa", ""};
  BuscadorNombres p(pocos);
  auto nombres_en = [&](std::string_view t) {
    std::vector<std::string> r;
    for (const size_t i : p.mencionados(t)) r.push_back(pocos[i]);
    return r;
  };
  // The empty name stands where two non-identifier bytes meet, or at an end.
  EXPECT_EQ(nombres_en("foo(foo_bar)"), (std::vector<std::string>{"foo", "foo_bar", ""}));
  // The second "a.a" overlaps the rejected first one.
  EXPECT_EQ(nombres_en("ba.a.a"), (std::vector<std::string>{"a"}));
  // Each byte of "ó" is a boundary.
  EXPECT_EQ(nombres_en("función(sin_función)"), (std::vector<std::string>{"función", ""}));
  EXPECT_EQ(nombres_en("aa"), (std::vector<std::string>{"aa"}));
}

// Texts and names drawn from a few bytes that make names overlap and run
// into each other, against the plain rule.
TEST(BuscadorNombres, AlAzarComoLaBusquedaDeCadaNombre) {
  std::mt19937 azar(73);
  const std::string bytes = "ab_ .:\xc3\xa9";
  auto cadena = [&](size_t largo_max) {
    std::string s;
    const size_t largo = azar() % (largo_max + 1);
    for (size_t i = 0; i < largo; ++i) s += bytes[azar() % bytes.size()];
    return s;
  };
  for (int ronda = 0; ronda < 200; ++ronda) {
    std::vector<std::string> nombres;
    for (int i = 0; i < 30; ++i) nombres.push_back(cadena(4));
    BuscadorNombres b(nombres);
    for (int k = 0; k < 20; ++k) {
      const std::string t = cadena(24);
      ASSERT_EQ(b.mencionados(t), uno_por_uno(t, nombres)) << "ronda " << ronda << ": " << t;
    }
  }
}

// The caller lines of each name, from the texts the test wrote, each name
// matched on its own.
MapaCallers esperado(const std::string& rev, const std::vector<std::pair<std::string, std::string>>& archivos,
                     const std::vector<std::string>& nombres) {
  MapaCallers r;
  for (const auto& [ruta, texto] : archivos) {
    size_t numero = 0;
    for (size_t ini = 0; ini < texto.size();) {
      const size_t fin = texto.find('\n', ini);
      const std::string linea = texto.substr(ini, fin - ini);
      ++numero;
      for (const auto& n : nombres)
        if (menciona(linea, n)) r[n].push_back(fmt::format("{}:{}:{}:{}", rev, ruta, numero, linea));
      ini = fin + 1;
    }
  }
  return r;
}

TEST(BuscadorNombres, CallersListaLasLineasDeLaBusquedaDeCadaNombre) {
  RepoTemporal repo;
  // In path order, as git grep lists the files.
  std::vector<std::pair<std::string, std::string>> archivos = {{"src/a.rs", ""}, {"src/b.rs", ""}};
  for (size_t i = 0; i < TEXTOS.size(); ++i) archivos[i % 2].second += TEXTOS[i] + "\n";
  for (const auto& [ruta, texto] : archivos) repo.escribir(ruta, texto);
  const std::string c = repo.commit("textos");
  GitCliente git{repo.raiz_texto()};

  // git is handed the few names one by one, and asked for every line for the many.
  std::vector<std::string> todos;
  for (const auto& n : NOMBRES)
    if (!n.empty()) todos.push_back(n);
  for (int i = 0; i < 20; ++i) todos.push_back(fmt::format("n{}_0", i));
  const std::vector<std::string> pocos = {"foo", "foobar", "a.a", "función", "n1_0"};
  ASSERT_GT(todos.size(), NOMBRES_EN_GIT_GREP);
  ASSERT_LE(pocos.size(), NOMBRES_EN_GIT_GREP);
  for (const auto& nombres : {pocos, todos}) {
    const auto r = git.callers(c, nombres);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, esperado(c, archivos, nombres)) << nombres.size() << " nombres";
  }
}

}  // namespace
