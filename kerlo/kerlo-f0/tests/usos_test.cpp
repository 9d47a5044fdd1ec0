// Uses per function unit, names bound by patterns, and the parallel runner.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "extraer/sintaxis/corredor.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"

namespace {

using kerlo_f0::BlobAntesDespues;
namespace sx = kerlo_f0::extraer::sintaxis;
using Usos = std::set<std::string>;

// Returns the units of one text in the order the reader gives them. A text that does not parse
// records a failure and yields an empty list. The check is non-fatal because gtest's ASSERT macros
// cannot be used in a function that returns a value.
std::vector<sx::UsosUnidad> unidades(const std::string& texto) {
  auto r = sx::usos_de("src/lib.rs", texto);
  EXPECT_TRUE(r.has_value()) << texto;
  if (!r) return {};
  EXPECT_EQ(r->archivo, "src/lib.rs");
  return r->unidades;
}

TEST(Usos, EjemploDeLaFuncion) {
  auto us = unidades("fn a() { b(); x.c(); Foo::new(); let v: Vec<Bar> = vec![]; }");
  // Fatal, because the next lines index the first unit and would read past the end of an empty
  // list.
  ASSERT_EQ(us.size(), 1u);
  EXPECT_EQ(us[0].nombre, "a");
  // In order: c is a method name, Bar a generic argument, v a pattern.
  EXPECT_EQ(std::vector<std::string>(us[0].usos.begin(), us[0].usos.end()),
            (std::vector<std::string>{"Foo", "Vec", "b", "new", "vec", "x"}));
}

TEST(Usos, Casos) {
  struct Caso {
    const char* que;
    std::string texto;
    // A vector, so the order of the units is part of the expectation. Within a unit the uses form
    // a set, where order and repetition do not count.
    std::vector<sx::UsosUnidad> esperadas;
  };
  // Each row shows what is left out as much as what is recorded. In the row of items inside a
  // body, `m` of the inherent impl becomes a unit with `x`, and `f` keeps `Campo` and `L`. The
  // trait impl's method `t` gives no unit, and `Tr`, `y` and the `use a::b` path appear nowhere.
  const std::vector<Caso> casos = {
      {"inner function finishes first and is not counted for the outer one",
       "fn exterior() { fn interior() { ayuda() } interior() }",
       {{"interior", {"ayuda"}}, {"exterior", {"interior"}}}},
      {"Self, super and crate segments are skipped", "fn f() { Self::new(); super::g(); crate::m::h(); }",
       {{"f", {"g", "h", "m", "new"}}}},
      {"trait impl methods, test modules and trait default bodies yield nothing",
       "impl T for X { fn a() { p() } }\nmod tests { fn b() { q() } }\ntrait R { fn c() { r() } }\n", {}},
      {"attributes contribute nothing", "/// Doc x\n#[derive(Foo)]\n#[inline(always)]\nfn f() { #[allow(x)] let y = 1; }",
       {{"f", {}}}},
      {"inherent methods, signature types, turbofish of a path not walked",
       "impl<T> Caja<T> { pub fn m(&self, x: Entrada) -> Salida { HashMap::<K, V>::new() } }",
       {{"m", {"Entrada", "HashMap", "Salida", "new"}}}},
      {"method turbofish arguments are walked", "fn f() { it.collect::<Vec<Foo>>(); }", {{"f", {"Vec", "it"}}}},
      {"qualified paths: the self type is walked", "fn f() { <T as Rasgo>::g(); <U>::h(); }",
       {{"f", {"Rasgo", "T", "U", "g", "h"}}}},
      {"struct literals, shorthand fields and base", "fn f() { Punto { x: a, y, ..defecto() } }",
       {{"f", {"Punto", "a", "defecto", "y"}}}},
      {"patterns: paths recorded, bindings not",
       "fn f(Envuelto(w): Envuelto) { match o { Some(e) => e, Color::Rojo => 1, None => 0, A..=B => 2 } }",
       {{"f", {"A", "B", "Color", "Envuelto", "Rojo", "Some", "e", "o"}}}},
      {"closures, bounds, where clauses, primitive types, local reads",
       "fn f<T: Clone>(x: impl Fn(Foo) -> Bar) -> u32 where T: Debug { let g = |z: Zeta| z; 0 }",
       {{"f", {"Clone", "Debug", "Fn", "T", "Zeta", "u32", "z"}}}},
      {"macro invocation: its path only", "fn f() { println!(\"{}\", oculto); fmt::write!(w); }",
       {{"f", {"fmt", "println", "write"}}}},
      {"restricted visibility path", "pub(in crate::zona) fn f() {}", {{"f", {"zona"}}}},
      {"paths with no open unit are dropped",
       "struct S { a: Campo }\nconst C: Tipo = valor();\nimpl Tipo { const K: u8 = k(); fn m() { n() } }",
       {{"m", {"n"}}}},
      {"items inside a body count for the enclosing function",
       "fn f() { struct L { a: Campo } impl L { fn m() { x() } } impl Tr for L { fn t() { y() } } use a::b; }",
       {{"m", {"x"}}, {"f", {"Campo", "L"}}}},
      {"labels, fields and lifetimes are not uses", "fn f<'a>(s: &'a S) { 'fuera: loop { s.campo; break 'fuera; } }",
       {{"f", {"S", "s"}}}},
      {"type arguments of a type path are not walked", "fn f(x: Option<Box<dyn Rasgo>>) {}", {{"f", {"Option"}}}},
  };
  for (const auto& c : casos) EXPECT_EQ(unidades(c.texto), c.esperadas) << c.que;
}

// A syntax error gives no value at all, not a partial list, so a caller can tell a broken text
// from one without functions.
TEST(Usos, ErrorDelParser) { EXPECT_FALSE(sx::usos_de("a.rs", "fn f( {").has_value()); }

// The forms and uses read in one walk are those the two separate readings
// give, on the shapes where the walks could part: attributes before an item
// (and a comment between them), items the uses walk does not enter, nested
// functions, trait and inherent impls, and an identifier mentioned many times.
TEST(FormasYUsos, UnRecorridoIgualADos) {
  // The empty text is a case as well: all three readings must succeed on it, since the loop
  // demands a value from each.
  const std::vector<std::string> casos = {
      "#[derive(Serialize)]\n// nota\npub struct S { pub a: u8, b: Vec<T> }\nfn f() { g(); g(); h::g(); S { a: 1 } }",
      "#![allow(dead_code)]\n#[derive(Clone)]\nenum E { A(u8), B { x: i32 } }\n#[cfg(test)]\nmod t { fn p() { q() } }",
      "impl S { pub fn m(&self, x: &'a str) -> Option<u8> { fn dentro() { z() } self.n(x) } }\n"
      "impl Tr for S { fn m(&self) { w() } }",
      "pub trait Tr { fn a(&self); fn b() {} }\ntype A = u8;\nmacro_rules! m { () => {} }\n"
      "fn usa() { m!(); let (a, b) = (1, 2); a + b + a + b }",
      "",
  };
  for (const auto& t : casos) {
    auto ambos = sx::formas_y_usos_de("src/lib.rs", t);
    auto formas = sx::formas_de("src/lib.rs", t);
    auto usos = sx::usos_de("src/lib.rs", t);
    // Must come before the comparisons, which dereference all three results.
    ASSERT_TRUE(ambos && formas && usos) << t;
    EXPECT_EQ(ambos->formas, *formas) << t;
    EXPECT_EQ(ambos->usos, *usos) << t;
  }
  // A name mentioned three times is one use.
  auto r = sx::formas_y_usos_de("a.rs", "fn f() { g(); g(); h::g() }");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->usos.unidades.size(), 1u);
  // The call through `h::g` adds only `h`, as `g` is already in the set from the two plain calls.
  EXPECT_EQ(r->usos.unidades[0].usos, (Usos{"g", "h"}));
  ASSERT_EQ(r->formas.formas.size(), 1u);
  EXPECT_EQ(r->formas.formas[0].nombre, "f");
}

TEST(NombresLigados, Casos) {
  struct Caso {
    const char* que;
    std::string texto;
    // One set for the whole text, not one per function, so a name bound in two places shows up
    // once.
    Usos esperados;
  };
  // `None` is expected among the bound names because a bare identifier in a pattern looks the same
  // as a binding to a parser, whereas `Some(e)` gives only `e`. In a struct pattern the name after
  // the colon is the one bound: `z: w` gives `w`, not `z`.
  const std::vector<Caso> casos = {
      {"parameters, tuples, lets and match arms",
       "fn f(a: u32, (b, c): (u8, u8)) { let d = 1; match o { Some(e) => {}, None => {} } }",
       {"None", "a", "b", "c", "d", "e"}},
      {"closures, for loops, conditional lets, sub-patterns",
       "fn f() { let g = |x, y: u8| x; for i in v {} if let Some(j) = k {} while let Ok(m) = n {} "
       "let t @ Some(u) = w; }",
       {"g", "i", "j", "m", "t", "u", "x", "y"}},
      {"struct patterns, ref and mut", "fn f() { let Punto { x, ref mut y, z: w } = p; let mut q = 0; }",
       {"q", "w", "x", "y"}},
      {"everywhere: modules, trait impls, trait and foreign signatures",
       "mod m { fn a(p: u8) {} }\nimpl T for X { fn b(&self, q: u8) {} }\ntrait R { fn c(r: u8); }\n"
       "extern \"C\" { fn d(s: i32); }",
       {"p", "q", "r", "s"}},
      {"self is not a pattern; function pointer argument names are not bindings",
       "impl X { fn a(self, f: fn(n: u8) -> u8) {} }", {"f"}},
      {"macro bodies are not read", "fn f() { m!(let x = 1); }", {}},
  };
  for (const auto& c : casos) EXPECT_EQ(sx::nombres_ligados(c.texto), c.esperados) << c.que;
  // Unlike `usos_de`, a text that does not parse gives an empty set here, the same answer as a
  // text that binds nothing.
  EXPECT_EQ(sx::nombres_ligados("fn f( {"), Usos{});
}

// ---- runner ---------------------------------------------------------------

std::vector<BlobAntesDespues> generados(std::size_t n) {
  // Builds a fixed mixture in which files lack one side, lack both or fail to parse, each on its
  // own period. Among the first 50, file 26 has neither side, since 26 % 5 is 1 and 26 % 6 is 2.
  std::vector<BlobAntesDespues> out;
  for (std::size_t i = 0; i < n; ++i) {
    BlobAntesDespues b;
    b.ruta = fmt::format("src/m{:02}.rs", i);
    // Files 1, 6, 11 and so on get no text before. The shift makes the integer type cycle through
    // u8, u16, u32 and u64, so neighbouring files differ in more than their names.
    if (i % 5 != 1) b.antes = fmt::format("pub fn f{}(x: u{}) -> T{} {{ g{}(x) }}\nstruct S{} {{ a: u8 }}\n", i, 8 << (i % 4), i, i, i);
    // Has to follow the line above, because it overwrites its result. File 31 would have no text
    // before, as 31 % 5 is 1, but 31 % 7 is 3 and it ends up with the broken one. Of 50 files,
    // seven are broken: 3, 10, 17, 24, 31, 38 and 45.
    if (i % 7 == 3) b.antes = "fn roto( {";
    if (i % 6 != 2) b.despues = fmt::format("impl S{} {{ fn m{}(&self) {{ h{}() }} }}\nenum E{} {{ A, B }}\n", i, i, i, i);
    out.push_back(std::move(b));
  }
  return out;
}

TEST(Corredor, ArchivosDeUnoEnUno) {
  // The first file is held until every other one has been read: only
  // workers that take the files one at a time can get there, since an
  // equal-count chunk would keep files 1 and 2 behind file 0.
  constexpr std::size_t LEN = 7;
  // Guards `hechos` and `llamadas`, which all three workers write.
  std::mutex m;
  std::condition_variable cv;
  std::size_t hechos = 0;
  std::vector<std::pair<std::size_t, std::size_t>> llamadas;
  bool a_tiempo = false;
  // The callback receives a half-open range of file indices, `d` included and `h` not. With file 0
  // holding one of the three workers, the other two have to get through files 1 to 6.
  auto r = sx::repartir<sx::ResultadoFormas>(LEN, 3, [&](std::size_t d, std::size_t h) {
    std::unique_lock<std::mutex> l(m);
    llamadas.emplace_back(d, h);
    if (d == 0) {
      // Waiting releases the mutex, without which no other worker could enter the callback and
      // count itself. The time limit turns a wrong split into a failed expectation instead of a
      // test that hangs. The predicate also covers file 0 starting after the rest are done.
      a_tiempo = cv.wait_for(l, std::chrono::seconds(20), [&] { return hechos == LEN - 1; });
    } else {
      ++hechos;
      cv.notify_all();
    }
    sx::ResultadoFormas parte;
    // One per call, so the merged total equals the number of calls, seven.
    parte.cobertura.vistos = 1;
    parte.despues.push_back({fmt::format("m{}.rs", d), {}});
    return parte;
  });
  EXPECT_TRUE(a_tiempo);
  // Calls are recorded in the order the threads arrive, which varies from run to run, so they are
  // sorted before comparing.
  std::sort(llamadas.begin(), llamadas.end());
  std::vector<std::pair<std::size_t, std::size_t>> esperadas;
  for (std::size_t i = 0; i < LEN; ++i) esperadas.emplace_back(i, i + 1);
  // Equality with the pairs (0, 1) to (6, 7) shows that no file was skipped, repeated or joined
  // with another.
  EXPECT_EQ(llamadas, esperadas);
  EXPECT_EQ(r.cobertura.vistos, LEN);
  ASSERT_EQ(r.despues.size(), LEN);
  // Part 0 is the last to finish, so this order cannot come from appending parts as they are
  // completed.
  for (std::size_t i = 0; i < LEN; ++i) EXPECT_EQ(r.despues[i].archivo, fmt::format("m{}.rs", i));  // file order
  std::size_t n = sx::hilos_del_lector();
  EXPECT_GE(n, 1u);
  EXPECT_LE(n, 8u);
}

TEST(Corredor, ParaleloIgualASerie) {
  auto blobs = generados(50);
  // The reference results come from one call over the whole range, without the runner.
  auto serie_f = sx::corrida(blobs, 0, blobs.size());
  auto serie_u = sx::corrida_usos(blobs, 0, blobs.size());
  EXPECT_EQ(serie_f.cobertura.vistos, 50u);
  // Makes sure the generated files do contain parse failures. Without any, the comparisons below
  // would say nothing about how that counter is added up across workers.
  EXPECT_GT(serie_f.cobertura.fallidos, 0u);
  // The counts go from a single worker up to eight and include 3, 4, 7 and 8, which do not divide
  // 50 evenly.
  for (std::size_t n : {1u, 2u, 3u, 4u, 7u, 8u}) {
    auto f = sx::repartir<sx::ResultadoFormas>(blobs.size(), n,
                                               [&](std::size_t d, std::size_t h) { return sx::corrida(blobs, d, h); });
    auto u = sx::repartir<sx::ResultadoUsos>(blobs.size(), n, [&](std::size_t d, std::size_t h) {
      return sx::corrida_usos(blobs, d, h);
    });
    EXPECT_EQ(f, serie_f) << n;
    EXPECT_EQ(u, serie_u) << n;
  }
  EXPECT_EQ(sx::extraer_formas(blobs), serie_f);
  EXPECT_EQ(sx::extraer_usos(blobs), serie_u);
  // One parse per text serves both, with the same results and counters.
  auto ambos = sx::extraer_formas_y_usos(blobs);
  EXPECT_EQ(ambos.formas, serie_f);
  EXPECT_EQ(ambos.usos, serie_u);
}

TEST(Corredor, Contadores) {
  BlobAntesDespues ninguno{"a.rs", std::nullopt, std::nullopt};
  BlobAntesDespues roto_antes{"b.rs", "fn f( {", "fn f() {}"};
  // Spaces alone parse as an empty source, so size is the only thing that matters here. The text
  // before is exactly at the limit and the text after is one byte over it.
  BlobAntesDespues justo{"c.rs", std::string(sx::LIMITE_BYTES, ' '), std::string(sx::LIMITE_BYTES + 1, ' ')};
  std::vector<BlobAntesDespues> blobs = {ninguno, roto_antes, justo};
  auto r = sx::extraer_formas(blobs);
  // All three files count as seen, even the one with no text on either side. The broken text of
  // b.rs and the oversized one of c.rs account for one each in the other two counters.
  EXPECT_EQ(r.cobertura, (sx::Cobertura{3, 1, 1}));
  ASSERT_EQ(r.antes.size(), 1u);
  EXPECT_EQ(r.antes[0].archivo, "c.rs");  // exactly at the limit: read
  EXPECT_TRUE(r.antes[0].formas.empty());
  // A failure on one side does not discard the other: b.rs has a broken text before, and its text
  // after is still read.
  ASSERT_EQ(r.despues.size(), 1u);
  EXPECT_EQ(r.despues[0].archivo, "b.rs");
  auto u = sx::extraer_usos(blobs);
  EXPECT_EQ(u.cobertura, (sx::Cobertura{3, 1, 1}));
  EXPECT_EQ(u.antes.size(), 1u);
  EXPECT_EQ(u.despues.size(), 1u);
}

TEST(Corredor, ListaVaciaYUnArchivo) {
  EXPECT_EQ(sx::extraer_formas({}), sx::ResultadoFormas{});
  EXPECT_EQ(sx::extraer_usos({}), sx::ResultadoUsos{});
  std::vector<BlobAntesDespues> uno = {{"a.rs", std::nullopt, "fn f() { g() }"}};
  auto u = sx::extraer_usos(uno);
  // The absent text before adds nothing to the other counters; a file that exists on one side only
  // is not a failure.
  EXPECT_EQ(u.cobertura, (sx::Cobertura{1, 0, 0}));
  ASSERT_EQ(u.despues.size(), 1u);
  EXPECT_EQ(u.despues[0], (sx::UsosPorArchivo{"a.rs", {{"f", {"g"}}}}));
}

TEST(Corredor, HilosDeTrabajo) {
  // Which threads run the serial runs: none is started for an empty list or
  // a single worker; one file on several workers gets one worker thread.
  struct Caso {
    const char* que;
    std::size_t len, n;
    std::size_t llamadas;
    // Whether the callback is expected to run on the thread that called `repartir`.
    bool en_el_llamador;
  };
  // An empty list still makes one call, with an empty range. A single worker gets all ten files in
  // one call, while five files on four workers make five calls, one per file.
  const std::vector<Caso> casos = {
      {"empty list", 0, 8, 1, true},
      {"one processor", 10, 1, 1, true},
      {"one file, several processors", 1, 8, 1, false},
      {"five files on four workers", 5, 4, 5, false},
  };
  for (const auto& c : casos) {
    std::mutex m;
    std::vector<std::thread::id> hilos;
    auto r = sx::repartir<sx::ResultadoFormas>(c.len, c.n, [&](std::size_t d, std::size_t h) {
      // Several workers may append to `hilos` at once, so the push needs the lock.
      std::lock_guard<std::mutex> l(m);
      hilos.push_back(std::this_thread::get_id());
      sx::ResultadoFormas parte;
      // The range length adds up to the number of files however they are split, so the total
      // checks coverage in both the serial and the threaded rows.
      parte.cobertura.vistos = h - d;
      return parte;
    });
    EXPECT_EQ(r.cobertura.vistos, c.len) << c.que;
    ASSERT_EQ(hilos.size(), c.llamadas) << c.que;
    for (auto id : hilos) EXPECT_EQ(id == std::this_thread::get_id(), c.en_el_llamador) << c.que;
  }
}

TEST(CorredorMuerte, UnHiloQueFallaTerminaElProceso) {
  // Must be set before the death test. In this style gtest runs the test binary again for the
  // child process, which avoids forking a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An exception that escapes a `std::thread` ends the process through `std::terminate`, normally
  // with an abort signal. Expecting an exit code and a message therefore requires the runner to
  // catch the exception and exit by itself.
  EXPECT_EXIT(
      {
        sx::repartir<sx::ResultadoFormas>(10, 4, [](std::size_t d, std::size_t) -> sx::ResultadoFormas {
          // Files 0 to 2 succeed, so the failure arrives when part of the work may already be
          // done. More than one worker can throw, and the exit code must be the same.
          if (d >= 3) throw std::runtime_error("fallo interno");
          return {};
        });
      },
      testing::ExitedWithCode(101), "el hilo lector de rust no debe fallar");
}

}  // namespace
