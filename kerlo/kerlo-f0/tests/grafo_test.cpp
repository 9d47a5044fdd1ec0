/*
 * Exercises a graph of symbols keyed by file and name, and the comparison of two sets of forms
 * that yields the changed keys, called seeds. Small builders make forms and uses, `construir`
 * turns them into a graph with numeric ids, and queries by key return the symbols that depend on
 * the given one, directly or through others. A mention carries a bare name, so it links to the
 * symbols of that name in whatever file they live. The seed tests need no graph: they pass two
 * lists of forms and expect sorted keys back.
 */
#include "kerlo_f0/grafo.hpp"

#include <gtest/gtest.h>

using kerlo_f0::FormasPorArchivo;
using kerlo_f0::FormaUnidad;
using kerlo_f0::TipoUnidad;
using kerlo_f0::extraer::sintaxis::UsosPorArchivo;
using kerlo_f0::extraer::sintaxis::UsosUnidad;
using kerlo_f0::grafo::ClaveSimbolo;
using kerlo_f0::grafo::GrafoSimbolos;
using kerlo_f0::grafo::semillas_de_formas_cambiadas;
using Claves = std::vector<ClaveSimbolo>;

namespace {

// Fills only the three fields that the seed tests vary and leaves the rest at their defaults. With
// the default signature, two forms of the same name and type compare as unchanged, so a case that
// wants a change has to pass a different type or signature.
FormaUnidad forma(std::string nombre, TipoUnidad tipo = TipoUnidad::Fn, std::string firma = "") {
  FormaUnidad f;
  f.nombre = std::move(nombre);
  f.tipo = tipo;
  f.firma = std::move(firma);
  return f;
}

FormasPorArchivo formas(std::string archivo, std::vector<FormaUnidad> fs) { return {std::move(archivo), std::move(fs)}; }

UsosPorArchivo usos(std::string archivo, std::vector<UsosUnidad> us) { return {std::move(archivo), std::move(us)}; }

}  // namespace

TEST(ClaveSimbolo, TextoYOrden) {
  ClaveSimbolo a{"src/a.rs", "f"};
  EXPECT_EQ(kerlo_f0::grafo::texto(a), "src/a.rs::f");
  EXPECT_EQ(fmt::format("{}", a), "src/a.rs::f");
  // File first, then name, by bytes.
  EXPECT_LT((ClaveSimbolo{"a.rs", "z"}), (ClaveSimbolo{"b.rs", "a"}));
  // Byte order, not alphabetical: 'Z' is 0x5A and sorts before 'a', 0x61.
  EXPECT_LT((ClaveSimbolo{"a.rs", "Z"}), (ClaveSimbolo{"a.rs", "a"}));
  // The bytes must compare as unsigned: 0xC3 is above 0x61, but read as a signed char it would be
  // negative and sort first.
  EXPECT_LT((ClaveSimbolo{"a.rs", "a"}), (ClaveSimbolo{"a.rs", "\xc3\xa1"}));
}

TEST(GrafoSimbolos, InternarDaIdsDensosYEstables) {
  GrafoSimbolos g;
  EXPECT_EQ(g.internar({"x.rs", "f"}), 0u);
  EXPECT_EQ(g.internar({"y.rs", "f"}), 1u);
  EXPECT_EQ(g.internar({"x.rs", "g"}), 2u);
  // A repeated key gets its old id back and does not use up a new one, which is why the next line
  // still counts three keys.
  EXPECT_EQ(g.internar({"x.rs", "f"}), 0u);
  EXPECT_EQ(g.claves().size(), 3u);
  // The lookup goes by name alone. `otro.rs` was never interned, yet the ids of both `f` symbols
  // come back in ascending order.
  const auto homonimos = g.homonimos_de({"otro.rs", "f"});
  ASSERT_TRUE(homonimos);
  EXPECT_EQ(std::vector<std::size_t>(homonimos->begin(), homonimos->end()), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(g.id_de({"x.rs", "g"}), 2u);
  // A miss returns nullopt and interns nothing: after these two misses the next new key still gets
  // id 3.
  EXPECT_EQ(g.id_de({"x.rs", "h"}), std::nullopt);
  EXPECT_EQ(g.id_de({"z.rs", "f"}), std::nullopt);  // a file never seen
  // Interning from views finds the same keys and hands out the next ids; a
  // file name that is another's prefix, or a name that crosses the
  // boundary, is a key of its own.
  const std::string archivo = "x.rs", nombre = "g";
  EXPECT_EQ(g.internar(std::string_view(archivo), std::string_view(nombre)), 2u);
  // `x.rs` + `g`, `x.r` + `sg` and `x.rsg` + the empty name all join to the same text, `x.rsg`.
  // Equality therefore has to respect where the file ends and the name begins.
  EXPECT_EQ(g.internar("x.r", "sg"), 3u);
  EXPECT_EQ(g.internar("x.rsg", ""), 4u);
  EXPECT_EQ(g.internar("y.rs", "g"), 5u);
  EXPECT_EQ(g.claves(), (std::vector<ClaveSimbolo>{{"x.rs", "f"}, {"y.rs", "f"}, {"x.rs", "g"}, {"x.r", "sg"},
                                                   {"x.rsg", ""}, {"y.rs", "g"}}));
  const auto g_s = g.homonimos_de({"", "g"});
  ASSERT_TRUE(g_s);
  EXPECT_EQ(std::vector<std::size_t>(g_s->begin(), g_s->end()), (std::vector<std::size_t>{2, 5}));
}

TEST(GrafoSimbolos, CadenaCicloYHomonimos) {
  // `cono` is the transitive set of dependents of `consulta`, and `directos` only those one step
  // away. Neither contains the queried key itself.
  struct Caso {
    const char* que;
    std::vector<FormasPorArchivo> formas;
    std::vector<UsosPorArchivo> usos;
    ClaveSimbolo consulta;
    Claves cono;
    Claves directos;
  };
  // Several cases pass no forms, so keys also come from the using units. The two homonym cases
  // share one input: the mention of `f` in x.rs depends on both definitions, and asking for either
  // finds `A`. In the ordering case the ids are base 0, a 1, z 2, c 3, so output in id order would
  // give a, z, c; the expected c, z, a is key order. An unknown key gives empty results instead of
  // an error.
  const std::vector<Caso> casos = {
      {"cadena A usa B usa C",
       {formas("m.rs", {forma("A"), forma("B"), forma("C")})},
       {usos("m.rs", {{"A", {"B"}}, {"B", {"C"}}, {"C", {}}})},
       {"m.rs", "C"},
       {{"m.rs", "A"}, {"m.rs", "B"}},
       {{"m.rs", "B"}}},
      {"ciclo: la semilla no entra", {}, {usos("m.rs", {{"A", {"B"}}, {"B", {"A"}}})}, {"m.rs", "A"}, {{"m.rs", "B"}},
       {{"m.rs", "B"}}},
      {"se menciona a sí mismo", {}, {usos("m.rs", {{"A", {"A", "B"}}, {"B", {}}})}, {"m.rs", "A"}, {}, {}},
      {"homónimo en y", {formas("y.rs", {forma("f")}), formas("z.rs", {forma("f")})},
       {usos("x.rs", {{"A", {"f"}}})}, {"y.rs", "f"}, {{"x.rs", "A"}}, {{"x.rs", "A"}}},
      {"homónimo en z", {formas("y.rs", {forma("f")}), formas("z.rs", {forma("f")})},
       {usos("x.rs", {{"A", {"f"}}})}, {"z.rs", "f"}, {{"x.rs", "A"}}, {{"x.rs", "A"}}},
      {"el cono sale ordenado por clave",
       {formas("m.rs", {forma("base")})},
       {usos("z.rs", {{"a", {"base"}}}), usos("b.rs", {{"z", {"a"}}, {"c", {"base"}}})},
       {"m.rs", "base"},
       {{"b.rs", "c"}, {"b.rs", "z"}, {"z.rs", "a"}},
       {{"b.rs", "c"}, {"z.rs", "a"}}},
      {"clave desconocida", {}, {usos("m.rs", {{"A", {"B"}}, {"B", {}}})}, {"m.rs", "Q"}, {}, {}},
      {"sin dependientes", {formas("m.rs", {forma("S")})}, {}, {"m.rs", "S"}, {}, {}},
  };
  for (const auto& c : casos) {
    GrafoSimbolos g = GrafoSimbolos::construir(c.formas, c.usos);
    EXPECT_EQ(g.cono_de(c.consulta), c.cono) << c.que;
    EXPECT_EQ(g.directos_de(c.consulta), c.directos) << c.que;
  }
}

TEST(GrafoSimbolos, ConstruirEnTresPasadas) {
  const std::vector<FormasPorArchivo> fs = {formas("a.rs", {forma("f"), forma("T", TipoUnidad::Struct)}),
                                            formas("b.rs", {forma("f")})};
  // `g` mentions two kinds of name that must leave no edge: `nada`, which no form or unit defines,
  // and `g` itself.
  const std::vector<UsosPorArchivo> us = {usos("c.rs", {{"g", {"T", "f", "nada", "g"}}, {"h", {}}}),
                                          usos("a.rs", {{"f", {"h"}}})};
  GrafoSimbolos g = GrafoSimbolos::construir(fs, us);
  // Forms first, then using units, in input order.
  const Claves claves = {{"a.rs", "f"}, {"a.rs", "T"}, {"b.rs", "f"}, {"c.rs", "g"}, {"c.rs", "h"}};
  EXPECT_EQ(g.claves(), claves);
  EXPECT_EQ(g.grafo.deps.at(3), (std::vector<std::size_t>{0, 1, 2}));  // g -> a::f, T, b::f
  EXPECT_TRUE(g.grafo.deps.at(4).empty());                             // h: set, empty
  EXPECT_EQ(g.grafo.deps.at(0), (std::vector<std::size_t>{4}));        // a::f -> h
  // A symbol known only from its form has no entry at all, unlike `h`, whose unit was seen and has
  // an empty set.
  EXPECT_FALSE(g.grafo.deps.contains(2));                              // forms only: no deps of their own
  EXPECT_FALSE(g.grafo.nodes.contains(1));
  // Five keys and four edges: three from `g`, none from `h`, one from `a.rs::f`.
  EXPECT_EQ(g.conteo(), (std::pair<std::size_t, std::size_t>{5, 4}));
  ASSERT_TRUE(g.homonimos_de({"zz.rs", "f"}).has_value());
  // Begin and end come from separate calls, so the result has to be a view of storage the graph
  // keeps; a fresh copy per call would give iterators of different ranges.
  EXPECT_EQ(std::vector<std::size_t>(g.homonimos_de({"zz.rs", "f"})->begin(), g.homonimos_de({"zz.rs", "f"})->end()),
            (std::vector<std::size_t>{0, 2}));
  // The mention of `nada` did not create a key, and an unknown name gives nullopt, not an empty
  // range.
  EXPECT_FALSE(g.homonimos_de({"a.rs", "nada"}).has_value());
  // The cone of h reaches g through a::f.
  EXPECT_EQ(g.cono_de({"c.rs", "h"}), (Claves{{"a.rs", "f"}, {"c.rs", "g"}}));
}

TEST(GrafoSimbolos, DosUnidadesDelMismoNombreEnUnArchivoSuman) {
  // Two impl blocks of one file, each with its own `new`: one symbol that
  // depends on what either of them mentions.
  GrafoSimbolos g = GrafoSimbolos::construir(
      {formas("m.rs", {forma("a"), forma("b"), forma("new"), forma("new")})},
      {usos("m.rs", {{"new", {"a"}}, {"new", {"b"}}, {"usa", {"new"}}})});
  // If the second `new` unit replaced the first one's mentions, this cone would be empty.
  EXPECT_EQ(g.cono_de({"m.rs", "a"}), (Claves{{"m.rs", "new"}, {"m.rs", "usa"}}));
  EXPECT_EQ(g.cono_de({"m.rs", "b"}), (Claves{{"m.rs", "new"}, {"m.rs", "usa"}}));
  // The repeated `new` is interned once, giving four keys; the edges are new to a, new to b and
  // usa to new.
  EXPECT_EQ(g.conteo(), (std::pair<std::size_t, std::size_t>{4, 3}));
}

TEST(GrafoSimbolos, SetDepsReemplaza) {
  // `A` mentions `B` and `C` before their units appear and there are no forms, so mentions can be
  // resolved only once the units are interned.
  GrafoSimbolos g = GrafoSimbolos::construir({}, {usos("m.rs", {{"A", {"B", "C"}}, {"B", {}}, {"C", {}}})});
  const auto a = *g.id_de({"m.rs", "A"});
  // The new set replaces {B, C} outright. The reverse direction has to follow, since `directos_de`
  // for `B` must no longer find `A`.
  g.grafo.set_deps(a, std::set<dataflow::Id>{*g.id_de({"m.rs", "C"})});
  EXPECT_EQ(g.directos_de({"m.rs", "B"}), Claves{});
  EXPECT_EQ(g.directos_de({"m.rs", "C"}), (Claves{{"m.rs", "A"}}));
}

TEST(Semillas, FormasNuevasOCambiadas) {
  // Two impl blocks of one file, each with its own `new`, and a third method:
  // the forms of one key are paired in order.
  const FormaUnidad new_a = forma("new", TipoUnidad::Fn, "fn new() -> A");
  const FormaUnidad new_b = forma("new", TipoUnidad::Fn, "fn new() -> B");
  const FormaUnidad new_c = forma("new", TipoUnidad::Fn, "fn new() -> C");
  const FormaUnidad otro = forma("otro", TipoUnidad::Fn, "fn otro(&self)");
  const std::vector<FormasPorArchivo> dos_impls = {formas("m.rs", {new_a, otro, new_b})};
  struct Caso {
    const char* que;
    std::vector<FormasPorArchivo> antes;
    std::vector<FormasPorArchivo> despues;
    Claves semillas;
  };
  // Pairing counts positions within one key, not within the file. Dropping `otro` moves `new_b` up
  // in the list, but it is still the second `new`, so nothing is seeded. Going from signatures A,
  // B to B alone compares B with A and seeds the key; going to A alone matches, and the leftover
  // old form is ignored. A new form without a partner seeds even if its signature repeats an
  // earlier one. The file is part of the key, so a moved function counts as new in its
  // destination.
  const std::vector<Caso> casos = {
      {"añadida", {formas("a.rs", {forma("f")})}, {formas("a.rs", {forma("f"), forma("g")})}, {{"a.rs", "g"}}},
      {"firma cambiada", {formas("a.rs", {forma("f", TipoUnidad::Fn, "u32")})},
       {formas("a.rs", {forma("f", TipoUnidad::Fn, "u64")})}, {{"a.rs", "f"}}},
      {"tipo cambiado", {formas("a.rs", {forma("f", TipoUnidad::Fn, "type alias")})},
       {formas("a.rs", {forma("f", TipoUnidad::Type, "type alias")})}, {{"a.rs", "f"}}},
      {"quitada no", {formas("a.rs", {forma("f"), forma("g")})}, {formas("a.rs", {forma("f")})}, {}},
      {"igual no", {formas("a.rs", {forma("f", TipoUnidad::Fn, "x")})}, {formas("a.rs", {forma("f", TipoUnidad::Fn, "x")})},
       {}},
      {"dos antes, una después: la primera con la primera",
       {formas("a.rs", {forma("new", TipoUnidad::Fn, "-> A"), forma("new", TipoUnidad::Fn, "-> B")})},
       {formas("a.rs", {forma("new", TipoUnidad::Fn, "-> B")})}, {{"a.rs", "new"}}},
      {"dos antes, una después igual a la primera",
       {formas("a.rs", {forma("new", TipoUnidad::Fn, "-> A"), forma("new", TipoUnidad::Fn, "-> B")})},
       {formas("a.rs", {forma("new", TipoUnidad::Fn, "-> A")})}, {}},
      {"movida de archivo", {formas("a.rs", {forma("f")})}, {formas("b.rs", {forma("f")})}, {{"b.rs", "f"}}},
      {"ordenadas y sin repetir", {},
       {formas("b.rs", {forma("z"), forma("a"), forma("a")}), formas("a.rs", {forma("q")})},
       {{"a.rs", "q"}, {"b.rs", "a"}, {"b.rs", "z"}}},
      {"dos impls: quitar el tercer método no siembra", dos_impls, {formas("m.rs", {new_a, new_b})}, {}},
      {"dos impls sin cambios", dos_impls, dos_impls, {}},
      {"dos impls: otro retorno del segundo new", dos_impls, {formas("m.rs", {new_a, otro, new_c})},
       {{"m.rs", "new"}}},
      {"dos impls: otro retorno del primer new", dos_impls, {formas("m.rs", {new_c, otro, new_b})},
       {{"m.rs", "new"}}},
      {"dos impls: un tercer new", dos_impls, {formas("m.rs", {new_a, otro, new_b, new_a})}, {{"m.rs", "new"}}},
      {"un segundo new igual al primero", {formas("m.rs", {new_a})}, {formas("m.rs", {new_a, new_a})},
       {{"m.rs", "new"}}},
      {"dos impls: un new de menos no siembra", dos_impls, {formas("m.rs", {new_a, otro})}, {}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(semillas_de_formas_cambiadas(c.antes, c.despues), c.semillas) << c.que;
  }
  // Visibility, members and the wire flag alone make no seed.
  FormaUnidad antes = forma("S", TipoUnidad::Struct, "a:u8");
  // Starting from a copy keeps name, type and signature equal, so only the three fields set below
  // differ.
  FormaUnidad despues = antes;
  despues.visibilidad = "pub";
  despues.miembros = {"a"};
  despues.alambre = true;
  EXPECT_EQ(semillas_de_formas_cambiadas({formas("a.rs", {antes})}, {formas("a.rs", {despues})}), Claves{});
}
