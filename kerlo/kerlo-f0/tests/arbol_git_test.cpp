/*
 * Checks one step of a path lookup in the raw bytes of a git tree object, without running git.
 * Trees are built by hand from entries whose ids repeat a single byte, so an expected id can be
 * written from that byte alone. The first test covers well-formed trees, where a missing name is
 * an ordinary empty result; the second covers malformed bytes, where the result must be nullopt.
 */
#include "extraer/arbol_git.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kerlo_f0::extraer::git;

namespace {

// The raw bytes of a tree: "<mode> <name>\0" and a 20-byte id per entry,
// the id all bytes `relleno`.
struct Entrada {
  std::string modo;
  std::string nombre;
  char relleno;
};

// Entries are written in the order given, so the caller must list them in git's order. {"100644",
// "a", 1} becomes "100644 a", a NUL and twenty 0x01 bytes: 29 bytes.
std::string arbol(const std::vector<Entrada>& entradas) {
  std::string out;
  for (const auto& e : entradas) {
    out += e.modo + " " + e.nombre;
    out.push_back('\0');
    out.append(20, e.relleno);
  }
  return out;
}

std::string id_de(char relleno) {
  // Without the unsigned cast, a byte from 0x80 up could be negative and index before the digits.
  // '\x03' gives "03" twenty times, 40 hex digits.
  const auto b = static_cast<unsigned char>(relleno);
  const char* d = "0123456789abcdef";
  std::string par{d[b >> 4], d[b & 0xF]};
  std::string out;
  for (int i = 0; i < 20; ++i) out += par;
  return out;
}

}  // namespace

TEST(PasoArbol, ComoGitBuscaUnaRutaEnUnArbol) {
  // In git's order: "a-b" < "a.c" < "a" as a directory ("a/") < "ab".
  const std::string t = arbol({
      {"100644", "a-b", '\x01'},
      {"100755", "a.c", '\x02'},
      {"40000", "a", '\x03'},
      {"100644", "ab", '\x04'},
      {"120000", "enlace", '\x05'},
      {"160000", "sub", '\x06'},
      {"100644", "z\xff\n", '\x07'},
  });
  using T = PasoArbol::Tipo;
  struct Caso {
    const char* que;
    std::string nombre;
    PasoArbol esperado;
  };
  // A case expecting {} is a valid tree without that path. "aa" falls between the directory "a/"
  // and "ab", so it also tries the stop in the middle of the order.
  const Caso casos[] = {
      {"a file", "a-b", {T::Hallado, id_de('\x01'), {}}},
      {"an executable", "a.c", {T::Hallado, id_de('\x02'), {}}},
      {"a directory itself", "a", {T::Hallado, id_de('\x03'), {}}},
      {"a directory with its slash", "a/", {T::Hallado, id_de('\x03'), {}}},
      {"into a directory", "a/x/y.rs", {T::Bajar, id_de('\x03'), "x/y.rs"}},
      {"a doubled slash goes down with the rest", "a//x", {T::Bajar, id_de('\x03'), "/x"}},
      {"after the directory in order", "ab", {T::Hallado, id_de('\x04'), {}}},
      {"a symbolic link is an entry", "enlace", {T::Hallado, id_de('\x05'), {}}},
      {"a submodule is an entry, a commit of another repository", "sub", {T::Hallado, id_de('\x06'), {}, true}},
      {"nothing inside a submodule", "sub/x", {}},
      {"nothing inside a file", "ab/x", {}},
      {"nothing inside a link", "enlace/x", {}},
      {"bytes that are not UTF-8 and a line feed", "z\xff\n", {T::Hallado, id_de('\x07'), {}}},
      {"a prefix of a name", "a-", {}},
      {"longer than a name", "a-bc", {}},
      {"missing between names", "aa", {}},
      {"missing after every name", "zz", {}},
      {"missing before every name", "0", {}},
      {"a leading slash", "/a", {}},
  };
  for (const auto& c : casos) {
    const auto r = paso_en_arbol(t, c.nombre);
    ASSERT_TRUE(r.has_value()) << c.que;
    EXPECT_EQ(*r, c.esperado) << c.que;
  }
  EXPECT_EQ(paso_en_arbol("", "a"), PasoArbol{}) << "an empty tree holds nothing";
}

TEST(PasoArbol, UnArbolMalFormadoNoSeRecorre) {
  const std::string bueno = arbol({{"100644", "a", '\x01'}});
  struct Caso {
    const char* que;
    std::string bytes;
  };
  // substr(8) skips "100644 a" and starts at the NUL, so the first two cases keep a correct ending
  // and only the mode is wrong. The explicit length 8 keeps the NUL, which a plain literal would
  // lose.
  const Caso casos[] = {
      {"a mode digit that is not octal", "100844 a" + bueno.substr(8)},
      {"no mode", " a" + bueno.substr(8)},
      {"no blank after the mode", "100644"},
      {"no NUL after the name", "100644 a"},
      {"an empty name", std::string("100644 \0", 8) + std::string(20, 'x')},
      {"a short id", bueno.substr(0, bueno.size() - 1)},
  };
  // "b" is not in the tree and sorts after "a", so the entry has to be read before an answer is
  // possible.
  for (const auto& c : casos) EXPECT_EQ(paso_en_arbol(c.bytes, "b"), std::nullopt) << c.que;
}
