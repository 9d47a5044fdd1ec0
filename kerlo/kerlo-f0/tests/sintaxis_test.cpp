// The reader over tree-sitter-rust: reading policy, token text, collapse, and
// deep nesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "extraer/sintaxis/lector.hpp"
#include "extraer/sintaxis/remiendos.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"

// The tree-sitter API header covers only the runtime, so the grammar's entry point is declared
// here. The full parse below needs it to set up a parser of its own, apart from the reader under
// test.
extern "C" const TSLanguage* tree_sitter_rust();

namespace {

namespace sx = kerlo_f0::extraer::sintaxis;

// Removals feed one another. In "Foo < '_ >" dropping the lifetime leaves an empty pair, which
// goes as well; in "A < < > > B < >" removing the inner pair makes the outer one empty, and the
// result is "A B".
TEST(Sintaxis, Collapse) {
  struct Caso {
    const char* que;
    std::string entrada, salida;
  };
  const std::vector<Caso> casos = {
      {"blanks collapse to one", "  a \t b\n\nc  ", "a b c"},
      {"'_ dropped with the comma after it", "Foo < '_ , T >", "Foo < T >"},
      {"'_ dropped alone, then the empty <> goes", "Foo < '_ >", "Foo"},
      {"roots before ::", "std :: a core :: b alloc :: c", "«raíz» :: a «raíz» :: b «raíz» :: c"},
      {"no root after ::", ":: std :: fmt", ":: std :: fmt"},
      {"no root without a following ::", "std core alloc", "std core alloc"},
      {"whole words only", "x:std :: fmt '_x mystd ::", "x:std :: fmt '_x mystd ::"},
      {"empty <> pairs cascade", "A < < > > B < >", "A B"},
      {"unicode white space splits", "a\xC2\xA0" "b\xE2\x80\x83" "c\xE3\x80\x80" "d", "a b c d"},
      {"empty", "", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(sx::collapse(c.entrada), c.salida) << c.que;
}

// Wraps the type in an alias item so that it parses as a file, then takes the type field of the
// first named node and returns only its tokens. On failure it returns marker text, so the caller's
// comparison fails too and no empty result is dereferenced.
std::string tokens_del_tipo(const std::string& tipo) {
  std::string texto = "type T = " + tipo + ";";
  auto a = sx::lector_del_hilo().leer(texto);
  EXPECT_TRUE(a.has_value()) << texto;
  if (!a) return "<error>";
  TSNode item = ts_node_named_child(a->raiz(), 0);
  auto t = sx::campo(item, sx::campos().type);
  EXPECT_TRUE(t.has_value());
  return t ? sx::tokens(*a, *t) : "<sin tipo>";
}

// Tokens are joined by one blank, except after an opening or before a closing parenthesis or
// square bracket. The >> that closes nested generics comes out as two tokens, literals keep their
// inner blanks, and comments leave nothing.
TEST(Sintaxis, TextoDeTokens) {
  struct Caso {
    std::string tipo, texto;
  };
  const std::vector<Caso> casos = {
      {"std::io::Result<String>", "std :: io :: Result < String >"},
      {"&'a mut [u8]", "& 'a mut [u8]"},
      {"(u8, (), [char; 3])", "(u8 , () , [char ; 3])"},
      {"Vec<Vec<u8>>", "Vec < Vec < u8 > >"},
      {"fn(u8) -> !", "fn (u8) -> !"},
      {"Foo<{ N }>", "Foo < { N } >"},
      {"Foo<{}>", "Foo < { } >"},
      {"Foo<\"a b\", 'x', r#\"q\"#>", "Foo < \"a b\" , 'x' , r#\"q\"# >"},
      {"r#Tipo /* nota */ // fin\n", "r#Tipo"},
      {"dyn for<'a> Fn(&'a str) + Send + 'static", "dyn for < 'a > Fn (& 'a str) + Send + 'static"},
      {"<T as Iterator>::Item", "< T as Iterator > :: Item"},
      {"m!(a, [b])", "m ! (a , [b])"},
  };
  for (const auto& c : casos) EXPECT_EQ(tokens_del_tipo(c.tipo), c.texto) << c.tipo;
}

// One error anywhere rejects the whole text. "#![no_std]" begins like an interpreter line but has
// to be read as an attribute. A missing token has its own case because tree-sitter can repair it
// by inserting an empty node instead of marking an error node.
TEST(Sintaxis, PoliticaDeLectura) {
  struct Caso {
    const char* que;
    std::string texto;
    bool valido;
  };
  const std::vector<Caso> casos = {
      {"empty file", "", true},
      {"only comments", "// nada\n/* tampoco */", true},
      {"byte-order mark", "\xEF\xBB\xBF" "fn f() {}", true},
      {"interpreter line", "#!/usr/bin/env run-cargo-script\nfn f() {}", true},
      {"interpreter line without newline", "#!/bin/sh", true},
      {"inner attribute", "#![no_std]\nfn f() {}", true},
      {"syntax error", "fn f() { let = 1; }", false},
      {"missing token", "fn f() { g( }", false},
      {"unclosed item", "struct S {", false},
      {"unsafe extern block", "unsafe extern \"C\" { pub safe fn f(); }", true},
  };
  for (const auto& c : casos) {
    auto a = sx::lector_del_hilo().leer(c.texto);
    EXPECT_EQ(a.has_value(), c.valido) << c.que;
    if (!a) {
      EXPECT_EQ(a.error(), "sintaxis: no es un archivo rust válido") << c.que;
    }
  }
}

TEST(Sintaxis, LoRemendadoSeLeeComoSeEscribio) {
  // Valid Rust the grammar cannot read on its own: read through a mended
  // copy, with every text taken from the file as written.
  std::string texto =
      "pub fn f(raw: &Raw) -> Result<u8, E> { let v = try!(g(raw)); Ok(v) }\n"
      "extern \"C\" { pub type Ajeno; }\n"
      "#[cfg(test)] struct Marca<T> where T: Copy;\n"
      "fn h() { match p { P { #[cfg(a)] campo: c, .. } => c, _ => 0 }; let r = ..=c; }\n"
      "pub trait Alias<T> = Iterator<Item = T> + Send;\n";
  auto f = sx::formas_de("a.rs", texto);
  ASSERT_TRUE(f.has_value());
  // The foreign type and the trait alias must be readable but give no shape. Marca counts here in
  // spite of its cfg(test) attribute.
  ASSERT_EQ(f->formas.size(), 3u);
  EXPECT_EQ(f->formas[0].firma, "& Raw -> Result < u8 , E >");
  EXPECT_EQ(f->formas[1].nombre, "Marca");
  EXPECT_EQ(f->formas[2].nombre, "h");
  auto u = sx::usos_de("a.rs", texto);
  ASSERT_TRUE(u.has_value());
  // Only f and h give units here, so the indexes differ from those of the shapes: h is 2 above and
  // 1 here.
  ASSERT_EQ(u->unidades.size(), 2u);
  // The name try must come out as written in the file, although the grammar reads that spot
  // through the mended copy.
  EXPECT_EQ(u->unidades[0].usos, (std::set<std::string>{"Ok", "Raw", "Result", "try", "v"}));
  EXPECT_EQ(u->unidades[1].usos, (std::set<std::string>{"P", "c", "p"}));
  // In the pattern "campo: c" the bound name is c; campo only names the field and must stay out.
  EXPECT_EQ(sx::nombres_ligados(texto), (std::set<std::string>{"c", "r", "raw", "v"}));
}

// The verdict of a full, error-recovering parse, mended copy included: what
// the reader must still decide although it stops at the first error.
bool valido_tras_parse_completo(std::string_view texto) {
  // A parser of its own keeps this verdict independent of the thread's reader and of any state a
  // stopped parse leaves there.
  TSParser* p = ts_parser_new();
  ts_parser_set_language(p, tree_sitter_rust());
  // The root's error flag covers the whole tree, missing tokens included. It has to be read before
  // the tree is deleted, because nodes point into the tree. A null tree counts as an error.
  auto sin_error = [p](std::string_view t) {
    TSTree* a = ts_parser_parse_string(p, nullptr, t.data(), static_cast<uint32_t>(t.size()));
    bool ok = a != nullptr && !ts_node_has_error(ts_tree_root_node(a));
    if (a != nullptr) ts_tree_delete(a);
    return ok;
  };
  // The prefix is cut once, so the mended copy is made from the same text that the first attempt
  // parsed.
  std::string_view f = sx::sin_prefijo(texto);
  bool ok = sin_error(f);
  // Mending is tried only after the plain text has failed. If there is nothing to mend, the first
  // verdict stands.
  if (!ok) {
    if (auto m = sx::remendar(f)) ok = sin_error(*m);
  }
  ts_parser_delete(p);
  return ok;
}

TEST(Sintaxis, ElParseSeDetieneEnElPrimerErrorSinCambiarElVeredicto) {
  std::string python;
  // The text is wrong from its first line and runs on past 20000 bytes, which leaves the reader a
  // long stretch to skip once it stops.
  while (python.size() < 20000) {
    python += "def send_file(path, mimetype=None, *, as_attachment=False):\n"
              "    \"\"\"Send the contents of a file.\"\"\"\n"
              "    if path is None:\n        raise ValueError(f'no {path!r}')\n"
              "    return {k: v for k, v in zip(a, b) if k not in (1, 2)}\n\n";
  }
  std::string valido;
  for (int i = 0; i < 400; ++i) valido += "pub fn g" + std::to_string(i) + "(x: u8) -> u8 { let a = x; a }\n";
  // An early spot that only the mended copy reads, then a long valid tail.
  std::string remendado = "pub fn f(raw: &Raw) -> u8 { try!(h(raw)) }\n" + valido;
  // The only error comes after 400 good functions, so a reader that accepted the text before
  // reaching its end would fail here.
  std::string roto_al_final = valido + "fn z( {";
  struct Caso {
    const char* que;
    std::string texto;
    bool valido;
    std::size_t formas;
  };
  // The order matters, because the cases share one reader on this thread. A tree-sitter parser
  // that was stopped midway resumes the old parse unless it is reset, so valid text placed right
  // after a rejected one shows whether the reader starts afresh.
  const std::vector<Caso> casos = {
      {"python text", python, false, 0},
      {"valid rust after a halted parse", valido, true, 400},
      {"mended copy after a halted first parse", remendado, true, 401},
      {"error at the very end", roto_al_final, false, 0},
      {"python again", python, false, 0},
      {"short broken text", "fn f() { let = 1; }", false, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    // The reference is checked against the table first, so a wrong expectation can be told apart
    // from a wrong reader.
    EXPECT_EQ(valido_tras_parse_completo(c.texto), c.valido);
    auto a = sx::lector_del_hilo().leer(c.texto);
    ASSERT_EQ(a.has_value(), c.valido);
    if (!a) {
      EXPECT_EQ(a.error(), "sintaxis: no es un archivo rust válido");
      continue;
    }
    auto f = sx::formas_de("a.rs", c.texto);
    ASSERT_TRUE(f.has_value());
    ASSERT_EQ(f->formas.size(), c.formas);
    // g399 is the last function in both valid texts, so finding it at the back shows that the tail
    // was read. The mended text has 401 shapes: f and the 400 generated ones.
    EXPECT_EQ(f->formas.back().nombre, "g399");
  }
}

// Valid Rust of many shapes, and broken copies of it: the early stop must
// accept and reject exactly what a full parse does, even watching for the
// stop from the first step.
std::vector<std::pair<std::string, std::string>> textos_de_prueba() {
  // Each pair is a label and a text, with no expected verdict: some damaged copies may still be
  // valid Rust, so the caller asks the full parse.
  std::vector<std::pair<std::string, std::string>> t;
  const char* piezas[] = {
      "pub fn f<T: Clone + 'static>(x: &mut [T], n: usize) -> Option<Vec<T>> where T: Send { None }\n",
      "impl<'a, T> Iterator for Iter<'a, T> { type Item = &'a T; fn next(&mut self) -> Option<Self::Item> { self.0.next() } }\n",
      "#[derive(Debug, Clone)]\npub enum E { A, B(u8, String), C { x: i32, y: Box<E> } }\n",
      "macro_rules! m { ($($x:expr),* $(,)?) => { vec![$($x),*] }; }\n",
      "pub(crate) struct S<const N: usize> { a: [u8; N], b: fn(u8) -> u8 }\n",
      "fn g() { let v: Vec<_> = (0..10).map(|x| x * 2).filter(|&x| x > 3).collect(); if let Some(y) = v.first() { println!(\"{y}\"); } }\n",
      "mod m { use super::*; #[test] fn t() { assert_eq!(1 + 1, 2); } }\n",
      "pub trait Tr: Sized { const K: u32 = 3; fn h(self) -> impl Fn() -> u8 { move || 1 } }\n",
      "async fn a() -> Result<(), Box<dyn std::error::Error>> { let r = b().await?; match r { 0 => Ok(()), n if n > 1 => Err(\"x\".into()), _ => unreachable!() } }\n",
      "static mut C: &str = r#\"raw \"text\"\"#; const D: char = '\\u{1F600}';\n",
      "/// doc\n//! inner\n/* block /* nested */ */ type Alias<T> = std::collections::HashMap<String, T>;\n",
      "unsafe impl Send for S<3> {} extern \"C\" { fn c_fn(x: i32) -> i32; }\n",
      "pub fn f(raw: &Raw) -> u8 { try!(h(raw)) }\n",
  };
  const char* roturas[] = {"fn z( {", "def f(x):\n    return x\n", "let = 1;", "}", "pub struct", "impl X for {",
                           "\"no end", "fn f() { if }", "@@", "import os\n"};
  // The pieces are joined in order, and the text with everything joined later serves as the long
  // valid start for errors placed at the very end.
  std::string todo;
  for (const char* p : piezas) {
    todo += p;
    t.push_back({"piece", p});
  }
  t.push_back({"all pieces", todo});
  int n = 0;
  for (const char* p : piezas) {
    std::string base = p;
    // 13 pieces, 10 breakages and 3 positions give 390 texts. The numbered labels identify the
    // combination when one fails.
    for (const char* r : roturas) {
      ++n;
      t.push_back({"broken at the start " + std::to_string(n), std::string(r) + "\n" + base});
      t.push_back({"broken in the middle " + std::to_string(n), base.substr(0, base.size() / 2) + r + base.substr(base.size() / 2)});
      t.push_back({"broken at the end " + std::to_string(n), todo + r});
    }
    // Cuts fall at bytes 1, 8, 15 and so on, so a text may end inside a word, a literal or a
    // comment.
    for (std::size_t corte = 1; corte < base.size(); corte += 7)
      t.push_back({"cut " + std::to_string(corte) + " of " + base.substr(0, 20), base.substr(0, corte)});
  }
  std::string python;
  for (int i = 0; i < 200; ++i)
    python += "class K" + std::to_string(i) + "(Base):\n    \"\"\"Doc.\"\"\"\n    def m(self, *a, **k):\n        return [x for x in a if x]\n";
  t.push_back({"python", python});
  // Crate sources as Debian installs them, when the machine has them.
  std::error_code ec;
  std::vector<std::filesystem::path> rutas;
  // With the error_code form a missing directory just leaves the loop unentered, and an error
  // while advancing ends the walk. The crate sources are therefore optional.
  for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/cargo/registry", ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".rs" && it->file_size() <= 32 * 1024)
      rutas.push_back(it->path());
  }
  // Directory order is unspecified, so the paths are sorted before the cut to 400; otherwise two
  // runs on the same machine could test different files.
  std::sort(rutas.begin(), rutas.end());
  if (rutas.size() > 400) rutas.resize(400);
  for (const auto& r : rutas) {
    std::ifstream in(r, std::ios::binary);
    std::string contenido((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    t.push_back({r.string(), contenido});
    // The line goes in at a third of the bytes, which may lie inside a comment or a string and do
    // no harm there.
    t.push_back({r.string() + " with a python line", contenido.substr(0, contenido.size() / 3) + "\nimport os\n" + contenido.substr(contenido.size() / 3)});
  }
  return t;
}

TEST(Sintaxis, LaParadaTempranaRechazaLoMismoQueElParseCompleto) {
  std::size_t validos = 0, rechazados = 0;
  for (const auto& [que, texto] : textos_de_prueba()) {
    // The reference is computed once per text, and both watching modes must then agree with it.
    // Since the same reader serves them all, each read also follows whatever the previous one left
    // behind.
    bool completo = valido_tras_parse_completo(texto);
    for (auto v : {sx::Lector::Vigilancia::DesdeElPrincipio, sx::Lector::Vigilancia::AlRalentizarse}) {
      auto a = sx::lector_del_hilo().leer(texto, v);
      ASSERT_EQ(a.has_value(), completo) << que << (v == sx::Lector::Vigilancia::DesdeElPrincipio ? " (watched from the start)" : "");
    }
    // The conditional picks one of the two counters itself, not a copy, so the increment reaches
    // it.
    ++(completo ? validos : rechazados);
  }
  // Agreement would mean little if nearly all texts fell on one side. These floors keep both
  // verdicts represented, and the built-in texts must reach them alone when no crate sources are
  // installed.
  EXPECT_GT(validos, 60u);
  EXPECT_GT(rechazados, 300u);
}

// At 100000 levels, a walk over the tree that made one nested call per level would be likely to
// exhaust the stack. Blocks, parentheses and generic types are tried separately because they give
// different kinds of nodes.
TEST(Sintaxis, AnidamientoProfundoNoRompe) {
  constexpr int N = 100000;
  struct Caso {
    const char* que;
    std::string texto;
  };
  std::string bloques = "fn f() { " + std::string(N, '{') + "x" + std::string(N, '}') + " }";
  std::string parentesis = "fn g() -> u8 { " + std::string(N, '(') + "y" + std::string(N, ')') + " }";
  std::string tipos = "fn h(a: ";
  for (int i = 0; i < N; ++i) tipos += "V<";
  tipos += "u8";
  tipos += std::string(N, '>');
  tipos += ") {}";
  for (const auto& c : std::vector<Caso>{{"blocks", bloques}, {"parentheses", parentesis}, {"generic types", tipos}}) {
    auto f = sx::formas_de("p.rs", c.texto);
    ASSERT_TRUE(f.has_value()) << c.que;
    ASSERT_EQ(f->formas.size(), 1u) << c.que;
    auto u = sx::usos_de("p.rs", c.texto);
    ASSERT_TRUE(u.has_value()) << c.que;
    ASSERT_EQ(u->unidades.size(), 1u) << c.que;
    // The result is ignored: returning from this depth is all that is asked.
    sx::nombres_ligados(c.texto);
  }
  auto f = sx::formas_de("p.rs", tipos);
  ASSERT_TRUE(f.has_value());
  // Each level adds four characters on the way in and two on the way out, so the length is 100000
  // * 6 + 2 = 600002. The parameter's name is not part of the signature.
  EXPECT_EQ(f->formas[0].firma.size(), static_cast<std::size_t>(N) * 6 + 2);  // "V < " ... "u8" ... " >"
  auto u = sx::usos_de("p.rs", bloques);
  ASSERT_TRUE(u.has_value());
  // The name sits at the innermost level, so finding it shows that the walk got to the bottom and
  // did not give up at some depth limit.
  EXPECT_EQ(u->unidades[0].usos, std::set<std::string>{"x"});
}

}  // namespace
