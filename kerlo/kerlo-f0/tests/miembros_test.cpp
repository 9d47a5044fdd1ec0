/*
 * Checks which crate paths a workspace's member entries cover. coincide_miembro compares one
 * entry, which may hold wildcards, with one path, and es_miembro_del_workspace asks the same of a
 * whole set of entries. A table covers the pattern rules, and long patterns then guard against
 * matching time that explodes.
 */
#include "kerlo_f0/detectar/miembros.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace d = kerlo_f0::detectar;
using Conjunto = std::set<std::string>;

TEST(Miembros, PertenenciaConPatrones) {
  struct Caso {
    const char* entrada;
    const char* clave;
    bool miembro;
  };
  const std::vector<Caso> casos = {
      {"crates/a", "crates/a", true},     {"crates/a", "crates/ab", false},
      {"crates/a/", "crates/a", true},    {"./crates/a", "crates/a", true},
      {"crates/*", "crates/a", true},     {"crates/*", "crates/a/b", false},
      {"crates/*", "crates", false},      {"crates/*", "otros/a", false},
      {"crates/?x", "crates/ax", true},   {"crates/?x", "crates/x", false},
      {"crates/?x", "crates/abx", false}, {"crates/a*", "crates/abc", true},
      {"crates/*-core", "crates/kerlo-core", true}, {"crates/*-core", "crates/kerlo-cli", false},
      {"crates/[ab]*", "crates/b1", true}, {"crates/[ab]*", "crates/c1", false},
      {"crates/[!a]*", "crates/b", true}, {"crates/[!a]*", "crates/a", false},
      {"crates/[a-c]", "crates/b", true}, {"crates/[a-c]", "crates/d", false},
      {"**/x", "a/b/x", true},            {"**/x", "x", true},
      {"a/**", "a/b/c", true},            {"a/**", "b", false},
      {"*", "a", true},                   {"*", "a/b", false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(d::coincide_miembro(c.entrada, c.clave), c.miembro) << c.entrada << " ~ " << c.clave;
  }
  // Runs of "**" cost time linear in the key, also when nothing matches.
  std::string muchos, profunda;
  for (int k = 0; k < 60; ++k) {
    muchos += "**/";
    profunda += "a/";
  }
  // The key differs only in its last component, so a matcher that retried every way of sharing 60
  // components among 60 "**" would practically never finish.
  EXPECT_FALSE(d::coincide_miembro(muchos + "x", profunda + "y"));
  EXPECT_TRUE(d::coincide_miembro(muchos + "x", profunda + "x"));
  std::string alternos;
  // Here each "**" is followed by a component that must start with "a", so collapsing neighbouring
  // "**" is not enough to keep the cost down.
  for (int k = 0; k < 30; ++k) alternos += "**/a*/";
  EXPECT_FALSE(d::coincide_miembro(alternos + "x", profunda + "y"));
  EXPECT_TRUE(d::coincide_miembro(alternos + "x", profunda + "x"));

  const Conjunto miembros = {"crates/*", "tools/gen"};
  EXPECT_TRUE(d::es_miembro_del_workspace(miembros, "crates/a"));
  EXPECT_TRUE(d::es_miembro_del_workspace(miembros, "tools/gen"));
  EXPECT_FALSE(d::es_miembro_del_workspace(miembros, "tools/otro"));
  EXPECT_FALSE(d::es_miembro_del_workspace(miembros, "crates/a/sub"));
  EXPECT_FALSE(d::es_miembro_del_workspace(Conjunto{}, "crates/a"));
}
