// Valid Rust that the grammar cannot read on its own: each shape, wherever
// it stands, gives the forms of the same file with the shape rewritten; text
// that is not Rust is still rejected; and a function removed from a file that
// uses such a shape, while another file still calls it, is found.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

namespace {

using kerlo_f0::FormaUnidad;
namespace sx = kerlo_f0::extraer::sintaxis;

// A shape as written and rewritten into Rust the grammar reads.
struct Forma {
  // Printed to name the case when it fails. It plays no part in the reading, so cases in different
  // lists may share a label.
  const char* que;
  // A shape for an expression spot carries no terminator, because the template supplies what
  // follows. One for a statement spot brings its own semicolon or block.
  std::string escrita;
  // Names may differ from the written side, as stx! does from str!, because the two are compared
  // by their forms and not by their text. A part that gives no form can be left out here
  // altogether. The last test uses this field differently: there it holds attributes to put before
  // a parameter.
  std::string reescrita;
};

// Where a shape stands: "@" is replaced by it. Units before and after the
// spot, so that a shape read wrongly shows in the forms around it.
struct Lugar {
  const char* que;
  // Must contain an '@'. en() does not check for it, and replace would throw std::out_of_range on
  // the npos that a failed search gives.
  std::string plantilla;
};

// Ordinary units before the spot. Together with those in DESPUES they give at least five forms,
// which is where the minimum sizes checked by the tests come from.
const std::string ANTES = "pub struct Par(u8, String);\n\npub fn antes(a: &str) -> usize {\n    a.len()\n}\n\n";
// Units after the spot. If reading a shape swallowed a brace or stopped early, these would go
// missing or change, even when the unit that holds the shape came out right.
const std::string DESPUES =
    "\npub enum Evento {\n    Alta,\n    Baja(u32),\n}\n\n"
    "impl Par {\n    pub fn nuevo(n: u8) -> Par {\n        Par(n, String::new())\n    }\n}\n\n"
    "pub fn despues(x: &Par) -> u8 {\n    x.0\n}\n";

// Puts the shape into its place, and the place between the fixed units. With the place "@\n" the
// shape lands at the top level, after antes and before Evento.
std::string en(const Lugar& l, const std::string& forma) {
  std::string s = l.plantilla;
  // The search runs over the template before the shape goes in, so an '@' that belongs to the
  // shape, as in `char @ ('(' | ')')`, is left alone. Just the first '@' is replaced.
  s.replace(s.find('@'), 1, forma);
  return ANTES + s + DESPUES;
}

// Reads the text under one fixed path, so the forms of two texts cannot differ by where they come
// from. A text that cannot be read marks the test as failed and gives an empty list, and the
// caller goes on with its next case.
std::vector<FormaUnidad> formas(const std::string& texto) {
  auto r = sx::formas_de("src/lib.rs", texto);
  EXPECT_TRUE(r.has_value()) << texto;
  return r ? r->formas : std::vector<FormaUnidad>{};
}

// Shapes that stand where an expression does.
const std::vector<Forma> EXPRESIONES = {
    {"macro str con paréntesis", "str!(\"x\")", "stx!(\"x\")"},
    {"macro str con corchetes de instantánea", "str![[r#\"hola \"{}\"\"#]]", "stx![[r#\"hola \"{}\"\"#]]"},
    {"macro u8", "u8!(1)", "ux!(1)"},
    {"macro bool con llaves", "bool! { a b }", "boolx! { a b }"},
    {"macro char, usize y f64", "(char!['a'], usize!(2), f64! { 1.0 })", "(ch!['a'], us!(2), fl! { 1.0 })"},
    {"atributo en un elemento de tupla", "app.add_plugins((A, #[cfg(feature = \"x\")] B::default()))",
     "app.add_plugins((A, B::default()))"},
    {"atributo en una expresión", "#[allow(unused_parens)] (h())", "(h())"},
    {"atributos en un parámetro de clausura", "|#[a] #[b] y: u8| y", "|y: u8| y"},
    {"atributos en un patrón de parámetro de clausura", "|x, S { #[a] a, #[b] b }: S, #[c] (c, d): (u8, u8)| a",
     "|x, S { a, b }: S, (c, d): (u8, u8)| a"},
    {"campos de tupla por índice en un patrón", "if let E::V { 0: a, 1: b, .. } = e { a + b } else { 0 }",
     "if let E::V { x: a, y: b, .. } = e { a + b } else { 0 }"},
    {"dyn con una vida primero", "&1 as &(dyn 'static + Send)", "&1 as &(dyn Send + 'static)"},
    {"turbofish dentro de un tipo", "M::<[M::<W>; 4]>::u()", "M::<[M<W>; 4]>::u()"},
    {"turbofish tras as", "x as Vec::<u8>", "x as Vec<u8>"},
    {"turbofish en una ruta calificada", "<Vec::<u8>>::new()", "<Vec<u8>>::new()"},
    {"argumentos de const negativos", "g::<-1, 2>() + h::<2, -3>()", "g::<{ -1 }, 2>() + h::<2, { -3 }>()"},
    {"patrón de struct con turbofish", "if let S::<u8> { a } = s { a } else { 0 }", "if let S { a } = s { a } else { 0 }"},
    {"patrón de struct con turbofish en una clausura", "|S::<u8> { a }: S<u8>| a", "|S { a }: S<u8>| a"},
    {"coma final en los parámetros de una clausura", "|x: u8, y: u8,| x + y", "|x: u8, y: u8| x + y"},
    {"coma final en clausuras prestadas", "h(&|x: u8,| x, &mut |y,| y)", "h(&|x: u8| x, &mut |y| y)"},
    {"coma final en una clausura que devuelve otra", "move |S { a, b }: S, | |c, | a + b + c",
     "move |S { a, b }: S| |c| a + b + c"},
    {"ligaduras con nombre de tipo primitivo", "match c { char @ ('(' | ')') => 1, ref u8 @ 1..=5 => 2, _ => 0 }",
     "match c { ch @ ('(' | ')') => 1, ref ux @ 1..=5 => 2, _ => 0 }"},
    {"asignación desestructurante con resto", "S { a, .. } = s", "S { a } = s"},
    {"structs con nombre de tipo primitivo", "([u128 { hi: 0, lo: 0 }; 4], &mut str { a: 1 }, S { b: bool { c } })",
     "([u12x { hi: 0, lo: 0 }; 4], &mut stx { a: 1 }, S { b: boolx { c } })"},
    {"patrones de struct con nombre de tipo primitivo", "match x { u8 { hi } | char { hi, .. } => hi, _ => 0 }",
     "match x { ux { hi } | ch { hi, .. } => hi, _ => 0 }"},
    {"ruta Fn entre paréntesis con ::", "Box::new(f) as Box<dyn Fn::(i32) -> ()>", "Box::new(f) as Box<dyn Fn(i32) -> ()>"},
};

// Shapes that stand where a statement or an item does.
const std::vector<Forma> SENTENCIAS = {
    {"macro str como sentencia", "str! { a b }", "stx! { a b }"},
    {"macro_rules con un blanco", "macro_rules ! m { () => {} }", "macro_rules! m { () => {} }"},
    {"macro_rules con blancos y salto", "macro_rules  \n! m { () => {} }", "macro_rules! m { () => {} }"},
    {"atributo en una sentencia let", "#[allow(unused)] #[rustfmt::skip] let _z = #[cfg(x)] g();",
     "let _z = g();"},
    {"tipo dyn con una vida primero", "let _d: &(dyn 'db + Rasgo) = d;", "let _d: &(dyn Rasgo + 'db) = d;"},
    {"campos por índice en let", "let E::V { 0: a, .. } = e;", "let E::V { x: a, .. } = e;"},
    {"turbofish en el tipo de un let", "let _w: Vec::<Vec::<u8>> = y.collect::<Vec::<_>>();",
     "let _w: Vec<Vec<u8>> = y.collect::<Vec<_>>();"},
    {"turbofish de una función en un literal", "let _t = T { poll: poll::<T, S>, f: str!(1) };",
     "let _t = T { poll: poll::<T, S>, f: stx!(1) };"},
    {"blancos de Unicode", "let a\u200E=\u2028h();\u200F", "let a   =   h();   "},
    {"alias de tipo con turbofish", "type A<T> = Vec::<T>;", "type A<T> = Vec<T>;"},
    {"patrones de struct con turbofish",
     "let S::<u8> { a, .. } = s; for S::<u8> { b } in v {} match s { S::<u8> { c } if c > 0 => {} _ => {} }",
     "let S { a, .. } = s; for S { b } in v {} match s { S { c } if c > 0 => {} _ => {} }"},
    {"cota vacía y más final en una función anidada", "fn h<'a:, T: Copy +>(x: &'a T) -> impl Fn() + { || () }",
     "fn h<'a, T: Copy>(x: &'a T) -> impl Fn() { || () }"},
    {"clausura con coma final", "let c = |x: u8, y: u8,| x + y;", "let c = |x: u8, y: u8| x + y;"},
    {"ligaduras con nombre de tipo primitivo en un let", "let str @ _ = s; if let bool @ true = b {}",
     "let st @ _ = s; if let bo @ true = b {}"},
    {"asignaciones desestructurantes con resto", "S { a, .. } = s; (T { b, .. }, c) = t; U { .. } = u;",
     "S { a } = s; (T { b }, c) = t; U {} = u;"},
    {"rutas Fn entre paréntesis con ::", "let f: Box<dyn Fn::(i32) -> ()> = g; let h: &dyn for<'a> FnMut::(&'a u8) = k;",
     "let f: Box<dyn Fn(i32) -> ()> = g; let h: &dyn for<'a> FnMut(&'a u8) = k;"},
    {"macro 2.0 en un bloque", "macro m($e:expr) { $e }", "macro_rules! m { ($e:expr) => { $e } }"},
    {"structs con nombre de tipo primitivo en un let", "let u8 { hi } = x; let _v = [u128 { hi: 0, lo: 0 }; 4];",
     "let ux { hi } = x; let _v = [u12x { hi: 0, lo: 0 }; 4];"},
    {"rasgo, impl y cotas const en un bloque",
     "const trait T { fn t(&self); } impl const T for u8 { fn t(&self) {} } fn g<X: [const] T>(x: &X) { x.t() }",
     "trait T { fn t(&self); } impl T for u8 { fn t(&self) {} } fn g<X: T>(x: &X) { x.t() }"},
};

// Each place puts other tokens around the spot: a comma and a closing parenthesis, a semicolon,
// or, in the return place, nothing but the closing brace of the function. A shape that is
// recognised by its neighbours has to be recognised in all of these, in free functions, methods
// and nested functions alike.
const std::vector<Lugar> LUGARES_DE_EXPRESION = {
    {"expresión en una función", "pub fn f(x: u8) -> u8 {\n    let _v = g(1, @);\n    x\n}\n"},
    {"sentencia en una función", "pub fn f(x: u8) -> u8 {\n    @;\n    x\n}\n"},
    {"retorno de una función", "fn f(e: E) -> u8 {\n    @\n}\n"},
    {"método de un impl", "impl S {\n    pub fn m(&self) -> u8 {\n        let _v = @;\n        1\n    }\n\n    fn n() {}\n}\n"},
    {"función de un impl de rasgo", "impl T for S {\n    fn m(&self) {\n        let _v = @;\n    }\n}\n"},
    {"función dentro de una función", "pub fn f() {\n    fn dentro() {\n        g(@);\n    }\n}\n"},
};

// No semicolon follows the spot, because the shapes bring their own ending. The nested place
// checks that a statement is also recognised two blocks deep, with just closing braces after it.
const std::vector<Lugar> LUGARES_DE_SENTENCIA = {
    {"en una función", "pub fn f(x: u8) -> u8 {\n    @\n    x\n}\n"},
    {"en un método de un impl", "impl S {\n    pub fn m(&self) {\n        @\n    }\n}\n"},
    {"en un bloque anidado", "pub fn f() {\n    if c {\n        loop {\n            @\n        }\n    }\n}\n"},
};

}  // namespace

// Runs each shape through each place of its kind. The rewritten text is the yardstick: no expected
// forms are spelled out, so a new shape needs just its two spellings in the list.
TEST(LectorRustValido, CadaFormaDaLasFormasDelArchivoReescrito) {
  // The trailing underscore keeps the parameter from hiding the function formas, which the body
  // calls. An ASSERT that fails in here leaves the lambda, not the test, so the second call below
  // still runs.
  auto probar = [](const std::vector<Forma>& formas_, const std::vector<Lugar>& lugares) {
    for (const auto& f : formas_) {
      for (const auto& l : lugares) {
        const std::string escrito = en(l, f.escrita), reescrito = en(l, f.reescrita);
        auto esperadas = formas(reescrito);
        // Guards the comparison that follows: if the rewritten text gave few forms or none, two
        // equally poor lists would pass as equal.
        ASSERT_GE(esperadas.size(), 5u) << reescrito;
        // Both sides must match although macro names and bindings inside the bodies differ, so
        // this comparison says nothing about names used in a body. The test on uses and bindings
        // covers those.
        EXPECT_EQ(formas(escrito), esperadas) << f.que << ", " << l.que << ":\n" << escrito;
      }
    }
  };
  // The pairing matters: a statement shape in an expression place would stand inside a call's
  // arguments, and an expression shape in a statement place would lack its semicolon.
  probar(EXPRESIONES, LUGARES_DE_EXPRESION);
  probar(SENTENCIAS, LUGARES_DE_SENTENCIA);
}

// Covers shapes that are items themselves. Several of them, such as the const trait alias and the
// built-in derive macro, have no counterpart on the rewritten side, which states that they add no
// form and leave their neighbours untouched.
TEST(LectorRustValido, FormasComoItems) {
  // Macro invocations and definitions at the top level give no unit.
  const std::vector<Forma> items = {
      {"macro str con llaves", "str! { a }", "stx! { a }"},
      {"macro u8 con paréntesis", "u8!(1);", "ux!(1);"},
      {"macro bool con corchetes", "bool![x];", "boolx![x];"},
      {"macro_rules con un blanco", "macro_rules ! m { ($e:expr) => { $e } }", "macro_rules! m { ($e:expr) => { $e } }"},
      {"macro_rules que define str", "macro_rules ! str { ($e:expr) => { $e } }", "macro_rules! str { ($e:expr) => { $e } }"},
      {"atributo dentro de un módulo en línea", "mod m {\n    fn f() { let v = (1, #[cfg(x)] 2); }\n}",
       "mod m {\n    fn f() { let v = (1, 2); }\n}"},
      {"macro 2.0", "pub macro Name($item:item) {}", "macro_rules! Name { ($item:item) => {} }"},
      {"macro 2.0 de varias reglas", "pub(crate) macro m { ($a:expr) => { $a }, () => {} }",
       "macro_rules! m { ($a:expr) => { $a }; () => {} }"},
      {"macro 2.0 con atributo al final de un módulo",
       "pub mod core {\n    #[rustc_builtin_macro]\n    pub macro derive($item:item) {\n        /* compiler built-in */\n    }\n}",
       "pub mod core {\n}"},
      {"impl const de un rasgo", "impl const Default for X {\n    fn default() -> Self { X }\n}",
       "impl Default for X {\n    fn default() -> Self { X }\n}"},
      {"impl const con genéricos", "impl<T> const Residual<T> for Option<T> {\n    type TryType = Option<T>;\n}",
       "impl<T> Residual<T> for Option<T> {\n    type TryType = Option<T>;\n}"},
      {"impl const inherente", "impl const S {\n    pub fn m(&self) -> u8 { 1 }\n}\nunsafe impl<T> const Send for W<T> {}",
       "impl S {\n    pub fn m(&self) -> u8 { 1 }\n}\nunsafe impl<T> Send for W<T> {}"},
      {"const impl", "const impl<T> W<T> {\n    pub fn k(&self) {}\n}\n#[a]\nconst impl Tr for u8 {}",
       "impl<T> W<T> {\n    pub fn k(&self) {}\n}\n#[a]\nimpl Tr for u8 {}"},
      {"impl const negativo", "impl const !Sync for X {}\nconst impl<T> !Send for W<T> {}",
       "impl !Sync for X {}\nimpl<T> !Send for W<T> {}"},
      {"rasgo const", "pub const trait Not {\n    fn not(self) -> Self;\n}", "pub trait Not {\n    fn not(self) -> Self;\n}"},
      {"rasgos const inseguro y auto, y un alias const",
       "pub const unsafe trait U {\n    fn u();\n}\n#[a]\npub(crate) const auto trait A {}\npub const trait B = C;",
       "pub unsafe trait U {\n    fn u();\n}\n#[a]\npub(crate) trait A {}\n"},
      {"cotas const de un rasgo y de sus tipos asociados",
       "pub const trait Residual<O>: [const] Sized + ~const Clone {\n    type TryType: [const] Try<Output = O, Residual = Self>;\n"
       "    type G<'a>: const Clone where Self: 'a;\n    fn r(self);\n}",
       "pub trait Residual<O>: Sized + Clone {\n    type TryType: Try<Output = O, Residual = Self>;\n"
       "    type G<'a>: Clone where Self: 'a;\n    fn r(self);\n}"},
  };
  for (const auto& f : items) {
    // The place is the bare spot, so the item stands at the top level of the file, between the
    // fixed units.
    const Lugar arriba{"arriba", "@\n"};
    EXPECT_EQ(formas(en(arriba, f.escrita)), formas(en(arriba, f.reescrita))) << f.que;
  }
}

// Here the shapes stand in signatures, whose types are printed into the form. A shape read wrongly
// would thus show as a changed signature and not just as a missing unit.
TEST(LectorRustValido, FormasEnLaFirma) {
  // Attributes and where clauses are part of no form: the file without them
  // gives the same forms. A type is printed as written.
  std::vector<Forma> firmas = {
      {"atributos en un parámetro", "pub fn t(#[files(\"a\")] #[exclude(\"b\")] p: PathBuf) -> u8 { 1 }",
       "pub fn t(p: PathBuf) -> u8 { 1 }"},
      {"atributos en predicados de un where", "impl S {\n    pub fn w<T>(&self) where #[cfg(a)] T: Copy, #[cfg(b)] T: Send {}\n}",
       "impl S {\n    pub fn w<T>(&self) where T: Copy, T: Send {}\n}"},
      {"atributos en un parámetro de método",
       "impl S {\n    pub fn m(&self, #[a] #[b] p: u8, #[c] q: &str) {}\n}",
       "impl S {\n    pub fn m(&self, p: u8, q: &str) {}\n}"},
      {"atributos en campos de una tupla", "pub struct T(#[a] #[b] u8, #[c] String);",
       "pub struct T(u8, String);"},
      {"cota vacía en un where", "impl<S, C> D<S, C>\nwhere\n    C: ,\n{\n    pub fn f(&self) -> C { g() }\n}",
       "impl<S, C> D<S, C>\nwhere\n{\n    pub fn f(&self) -> C { g() }\n}"},
      {"turbofish en tipos de la firma", "pub fn v(x: V::<u8>, y: &[M::<W>]) -> R::<E, u8> { g() }",
       "pub fn v(x: V<u8>, y: &[M<W>]) -> R<E, u8> { g() }"},
      {"cota vacía tras otra", "pub fn w<A, B>(a: A) where A: Copy, Vec<B>: , {}",
       "pub fn w<A, B>(a: A) where A: Copy, {}"},
      {"cota vacía de un arreglo", "pub fn n<const N: usize>() -> u8 where [(); N + 1]: { g() }",
       "pub fn n<const N: usize>() -> u8 where { g() }"},
      {"cota vacía en genéricos",
       "pub fn g<'a:, T:, U: >(x: &'a T, y: U) -> u8 { h() }\nimpl<T: > S<T> {\n    pub fn m(&self) {}\n}\npub struct P<T:>(T);",
       "pub fn g<'a, T, U>(x: &'a T, y: U) -> u8 { h() }\nimpl<T> S<T> {\n    pub fn m(&self) {}\n}\npub struct P<T>(T);"},
      {"más final en cotas", "pub fn m<T: Copy + >(x: Box<dyn Tr + Send +>) -> impl Tr + { g() }",
       "pub fn m<T: Copy>(x: Box<dyn Tr + Send>) -> impl Tr { g() }"},
      {"turbofish en un impl, un where y un Fn",
       "impl<T> Tr::<T> for Vec::<T> where T: Into::<u8> {\n    fn f(&self, g: &dyn Fn(Vec::<u8>) -> Vec::<u8>) {}\n}\n"
       "impl<T> S::<T> {\n    pub fn n(&self) {}\n}",
       "impl<T> Tr<T> for Vec<T> where T: Into<u8> {\n    fn f(&self, g: &dyn Fn(Vec<u8>) -> Vec<u8>) {}\n}\n"
       "impl<T> S<T> {\n    pub fn n(&self) {}\n}"},
      {"turbofish en un alias y en un argumento asociado",
       "pub type A<T> = Vec::<T>;\npub fn i(x: impl Iterator<Item = Vec::<u8>>) {}",
       "pub type A<T> = Vec<T>;\npub fn i(x: impl Iterator<Item = Vec<u8>>) {}"},
      {"predicados de where ilegibles", "pub fn p<T>(x: T) where fn(T): Tr, dyn Tr: Otro, T: Copy {}",
       "pub fn p<T>(x: T) where T: Copy {}"},
      {"binder vacío", "pub fn b(x: for<> fn()) {}", "pub fn b(x: fn()) {}"},
      {"patrón de struct con turbofish en un parámetro", "pub fn q(S::<u8> { a }: S<u8>) {}",
       "pub fn q(S { a }: S<u8>) {}"},
      {"patrón de struct con nombre de tipo primitivo en un parámetro", "pub fn q(u8 { hi }: u8) -> u8 { hi }",
       "pub fn q(ux { hi }: u8) -> u8 { hi }"},
      {"rutas Fn entre paréntesis con ::",
       "pub fn c<F: Fn::(u8) + Send>(f: &dyn Fn::(u8) -> u8, g: impl FnMut::(u8)) where F: std::ops::FnOnce::(u8) {}",
       "pub fn c<F: Fn(u8) + Send>(f: &dyn Fn(u8) -> u8, g: impl FnMut(u8)) where F: std::ops::FnOnce(u8) {}"},
      {"cotas const",
       "pub fn a<T: [const] Fn(), U: ~const Clone + const Copy, V: ([const] Clone)>(t: T, u: U) where T: [const] Fn() {}\n"
       "pub fn b(f: &dyn [const] Fn(), g: impl for<'a> ~const Fn(&'a u8)) -> impl const Fn() + [const] Send { g() }",
       "pub fn a<T: Fn(), U: Clone + Copy, V: (Clone)>(t: T, u: U) where T: Fn() {}\n"
       "pub fn b(f: &dyn Fn(), g: impl for<'a> Fn(&'a u8)) -> impl Fn() + Send { g() }"},
  };
  // Turbofishes nested deep, each beside another: every one closes where its
  // own arguments do.
  Forma anidados{"turbofish anidados", "pub fn t(x: ", "pub fn t(x: "};
  // Each round opens one V and leaves it open, while the A and W beside it close at once. Two
  // rounds give `V::<A::<u8>, [W::<u8>; 2], V::<A::<u8>, [W::<u8>; 2], `, with two brackets still
  // to close.
  for (int k = 0; k < 300; ++k) {
    anidados.escrita += "V::<A::<u8>, [W::<u8>; 2], ";
    anidados.reescrita += "V<A<u8>, [W<u8>; 2], ";
  }
  // Closes the 300 brackets left open by the loop, one for each round; the two numbers must change
  // together. The long run of '>' also checks that it is taken as single closing brackets and not
  // as shift operators.
  anidados.escrita += "u8" + std::string(300, '>') + ") -> B::<C::<u8>> { g() }";
  anidados.reescrita += "u8" + std::string(300, '>') + ") -> B<C<u8>> { g() }";
  // The reason why firmas is not const: this case is built in code and then joins the written
  // ones.
  firmas.push_back(anidados);
  for (const auto& f : firmas) {
    const Lugar arriba{"arriba", "@\n"};
    auto esperadas = formas(en(arriba, f.reescrita));
    // Five forms come from the fixed units and at least one from the case, so a signature that
    // vanished from the rewritten side cannot pass unnoticed.
    ASSERT_GE(esperadas.size(), 6u) << f.que;
    EXPECT_EQ(formas(en(arriba, f.escrita)), esperadas) << f.que;
  }
  struct Caso {
    // A whole file with a single function. The fixed units are not added, so the function's form
    // is the only one.
    std::string texto;
    // The printed signature: the types of the parameters, without their names, then the return
    // type after `->`.
    std::string firma;
  };
  // These cases pin the printed text itself, which a comparison of two readings would not do. A
  // lifetime such as 'db stays in front, where it was written, although the first list treats `dyn
  // Send + 'static` as its equal inside a body. The `::` of `Fn::(` and the const markers
  // disappear, while a macro in type position keeps the name it was written with.
  const std::vector<Caso> casos = {
      {"pub fn d(x: &(dyn 'db + Rasgo)) {}", "& (dyn 'db + Rasgo)"},
      {"pub fn d(x: Box<dyn 'static + Send>, y: &(dyn '_ + Fn())) {}", "Box < dyn 'static + Send >, & (dyn + Fn ())"},
      {"pub fn d() -> u8!() { 1 }", "-> u8 ! ()"},
      {"pub fn d(x: str![a]) {}", "str ! [a]"},
      {"pub fn d(x: Box<dyn Fn::(i32) -> ()>) {}", "Box < dyn Fn (i32) -> () >"},
      // A negative const argument prints as written, like any other argument.
      {"pub fn d(x: S<-1, 2>) -> T<3, -4> {}", "S < -1 , 2 > -> T < 3 , -4 >"},
      // A const marker carries nothing into a type's text.
      {"pub fn d(f: &dyn [const] Fn(), g: impl ~const Fn() + const Send) {}", "& dyn Fn (), impl Fn () + Send"},
  };
  for (const auto& c : casos) {
    auto fs = formas(c.texto);
    // Checked before fs[0] is used, since a text that could not be read gives an empty list.
    ASSERT_EQ(fs.size(), 1u) << c.texto;
    EXPECT_EQ(fs[0].firma, c.firma) << c.texto;
  }
}

// Forms do not show which names a body uses or binds, so this test compares those two results for
// a function that mixes several shapes.
TEST(LectorRustValido, LosUsosYLasLigadurasSonLosDelTextoEscrito) {
  // A mended spot reads as written: the macro's name, never its stand-in.
  const std::string escrito =
      "fn f<T: [const] Clone + ~const Copy>(e: E, #[a] #[b] p: u8) -> u8 {\n    let s = str![[r#\"x\"#]];\n"
      "    let t = (A, #[cfg(x)] B::nuevo(), &1 as &(dyn 'static + Send));\n"
      "    let u8 { hi } = [u128 { hi: 0 }; 2];\n"
      "    if let E::V { 0: a, .. } = e { a } else { u8!(p) }\n}\n";
  // The same function with stx, ux and u12x where the written one has str, u8 and u128 as macro or
  // struct names. These three are the differences that the expected result has to undo.
  const std::string reescrito =
      "fn f<T: Clone + Copy>(e: E, p: u8) -> u8 {\n    let s = stx![[r#\"x\"#]];\n"
      "    let t = (A, B::nuevo(), &1 as &(dyn Send + 'static));\n"
      "    let ux { hi } = [u12x { hi: 0 }; 2];\n"
      "    if let E::V { x: a, .. } = e { a } else { ux!(p) }\n}\n";
  // Both texts are read under the same path, so the units can be compared whole further down.
  auto u = sx::usos_de("a.rs", escrito);
  auto esperados = sx::usos_de("a.rs", reescrito);
  ASSERT_TRUE(u.has_value());
  ASSERT_TRUE(esperados.has_value());
  ASSERT_EQ(esperados->unidades.size(), 1u);
  // A reference, not a copy: the changes made to the uses here must reach the comparison of units
  // below.
  auto& usos = esperados->unidades[0].usos;
  ASSERT_EQ(usos.erase("stx") + usos.erase("ux") + usos.erase("u12x"), 3u);
  // Puts in the names as written. u8 is also the type of p and may be there already, in which case
  // inserting it again changes nothing.
  usos.insert({"str", "u8", "u128"});
  // Compares the whole units and not just their uses, so any other difference between the two
  // readings fails as well.
  EXPECT_EQ(u->unidades, esperados->unidades);
  EXPECT_EQ(sx::nombres_ligados(escrito), sx::nombres_ligados(reescrito));
  // Spelled out so that two equally wrong results cannot pass. e and p are parameters, s and t
  // come from let, and hi and a from patterns. In `E::V { 0: a, .. }` the index names a field and
  // binds nothing; the same goes for x in the rewritten text.
  EXPECT_EQ(sx::nombres_ligados(escrito), (std::set<std::string>{"a", "e", "hi", "p", "s", "t"}));
}

// The counterpart of the tests above. Accepting more shapes must not make the reader lenient, so
// text that is merely close to one of them still has to give an error.
TEST(LectorRustValido, LoQueNoEsRustSigueRechazado) {
  // Many of these differ from an accepted shape by a token or by their place. `#[a]` may stand
  // before a tuple element but not before a closing parenthesis, as in `g(1, #[a])`. A comma may
  // end a closure's parameters, yet `|,|` and `|x,,|` are refused. `[const]` may precede a trait
  // in a bound, but not another `[const]`, a lifetime or a plain type. When a new shape is
  // accepted, its near misses belong in this list.
  const std::vector<std::string> textos = {
      "esto no es rust",
      "fn f( {",
      "fn f() { let x = #[a] ; }",
      "fn f(#[a]) {}",
      "fn f() { g(1, #[a]) }",
      "fn f() { str!; }",
      "fn f() { let x = str! + 1; }",
      "struct S { 0: u8 }",
      "enum E { V { 1: u8 } }",
      "union U { 0: u8 }",
      "fn f() { let E::V { 0 a } = e; }",
      "fn f<T>() where T: : {}",
      "fn f() { let a\u200E= ; }",
      "fn f() { let x = 1 +; }",
      "fn f() { g(a +, b); }",
      "fn f<T: +>() {}",
      "fn f<T: Copy + + Send>() {}",
      "fn f() { let _ = x as Vec::<u8> {}; }",
      "fn f() { if let S::<u8> { a } == s {} }",
      "fn f() where , {}",
      // An attribute whose brackets close but whose parentheses do not.
      "fn f() { f(#[cfg(x))] 2) }",
      "fn f(#[cfg(all(x, y)))] a: u8) {}",
      "impl S {\n    #[cfg(feature = \"x\"))]\n    fn m() {}\n}",
      "fn f() { g((1, #[a(] 2)) }",
      // An attribute after an operand, a `.`, a path's `::` or in a type.
      "fn f() { x.#[a] g() }",
      "fn f() { utils::#[a] g(d); }",
      "fn f() { let v = g::<F>#[a] (); }",
      "fn f() { let v = x#[a] (1); }",
      "fn f(r: #[a] *mut u8) {}",
      "fn f() { 'a: #[a] loop {} }",
      "fn f() { let x: #[a] u8 = 1; }",
      "fn f() { let c = |x: #[a] u8, y| x; }",
      "fn f() { let c = |S { a }#[a] : S| a; }",
      "fn f() { let c = |x, #[a] | x; }",
      "fn f() { let c = |(#[a] c, d): (u8, u8)| c; }",
      "fn f() { let c = |(c, #[a] d): (u8, u8)| c; }",
      "fn f() { let c = |x: (u8, #[a] u8)| x; }",
      "fn f() { loop #[a] {} }",
      "impl S {\n    fn m(&self) -> #[a] u8 { 1 }\n}",
      // An attribute followed by what cannot begin what it applies to.
      "fn f() { S { a, .. } #[a] = s; }",
      "fn f() { let x = #[a] ?; }",
      "fn f() { g(#[a] .x, #[b] : u8, #[c] + 1) }",
      "fn f() { let w = (1, #[a] ..); }",
      // An attribute that holds no meta.
      "impl S {\n    #[cfg(feature = \"x\"),]\n    fn m() {}\n}",
      "fn f() { g(#[..inline] 1) }",
      "fn f() { g(#[test@ ] 1, #[] 2, #[a = ] 3, #[a(b) c] 4) }",
      // An empty bound list is a generic parameter's only.
      "fn f(w: u8, a: ,) {}",
      "fn f() { g(x, a: , b) }",
      "fn f() { let c = |,| 1; }",
      "fn f() { let c = |x,,| 1; }",
      "fn f() { let x: u8 @ 1 = 2; }",
      "fn f() { S { a, .., } = s; }",
      "fn f() { S { .., a } = s; }",
      // `Fn::(` takes types: only where a type stands is it one.
      "fn f() { Fn::(1); }",
      "fn f() { let x = a < Fn::(1); }",
      "fn f() { S { f: Fn::(1) }; }",
      "macro m;",
      "macro m() ;",
      "macro m() { (] }",
      "pub macro m() {} }",
      "fn f() { if a <= macro M { g() } }",
      "fn f() { let x = [macro m() {}]; }",
      "mod m { pub(crate) )macro n {} }",
      "mod m { #[a a] pub macro m() {} }",
      "mod m { #[(a] macro m() {} }",
      "mod m { pub(crate) )trait A = B; }",
      "fn f() -> u8 { hi: 0 }",
      "impl S {\n    fn m() -> u8 { hi: 0, lo: 1 }\n}",
      "fn f() { let x = u8 { 0 }; }",
      "fn f() { let x = u8 { a b }; }",
      "fn f() { let u8 { hi: } = x; }",
      "fn f() { let x = [u8 { hi: 0 } 4]; }",
      // A const marker where none stands: before no path, doubled, after a
      // binder's place, in an expression or a parameter's type.
      "impl const for X {}",
      "impl [const] Tr for X {}",
      "impl ~const Tr for X {}",
      "const impl for X {}",
      "pub unsafe const trait X {}",
      "pub auto const trait X {}",
      "fn f() { let x = const trait T {}; }",
      "fn f(x: [const] u8) {}",
      "fn f<T: [const]>() {}",
      "fn f<T: const>() {}",
      "fn f<T: [const] [const] Fn()>() {}",
      "fn f<T: const const Fn()>() {}",
      "fn f<T: ~const ~const Fn()>() {}",
      "fn f<T: [const] 'a>() {}",
      "fn f<T: [const] ?Sized>() {}",
      "fn f<T>() where T: [const] for<'a> Fn(&'a u8) {}",
      "fn f<T: ~Fn()>() {}",
      "fn f<T: [mut] Fn()>() {}",
      "fn f<T: [const Fn()]>() {}",
      "fn f<T: async [const] Fn()>() {}",
      "fn f() { let x = [const] + 1; }",
      "impl const ! for X {}",
      "fn f(x: ([const] Fn())) {}",
      "fn f() { g(([const] Fn())); }",
  };
  for (const auto& t : textos) {
    // Just the failure is required; the error's wording is not compared.
    auto r = sx::formas_de("a.rs", t);
    // EXPECT and not ASSERT, so one run reports all the texts that were wrongly accepted.
    EXPECT_FALSE(r.has_value()) << t;
  }
}

// Follows the shapes through to a verdict. The file that loses helper holds the shape in both
// commits, so the finding comes out right only if both versions of it are read properly.
TEST(LectorRustValido, QuitarUnaFuncionDeUnArchivoConFormasRarasDaDt2a) {
  namespace ex = kerlo_f0::extraer;
  // The fields serve another purpose here: escrita is put into the body of otra, and reescrita in
  // front of its parameter. An empty string leaves that spot as it is.
  const std::vector<Forma> formas_ = {
      {"macro str", "    let s = str![[r#\"hola\"#]];\n", ""},
      {"atributo en una tupla", "    let t = (1, #[cfg(feature = \"x\")] 2);\n", ""},
      {"atributos en un parámetro", "", "#[a] #[b] "},
      {"campos por índice", "    if let Some(E::V { 0: a, .. }) = None::<E> { let _ = a; }\n", ""},
      {"turbofish en un alias y en un patrón", "    type A = Vec::<u8>;\n    let S::<u8> { a } = s;\n", ""},
      {"coma final en una clausura", "    let c = |x: u8, y: u8,| x + y;\n    let _ = c(1, 2);\n", ""},
      {"ligadura con nombre primitivo", "    if let char @ 'a' = 'a' { let _ = char; }\n", ""},
      {"asignación desestructurante con resto", "    let a;\n    S { a, .. } = s();\n", ""},
      {"ruta Fn entre paréntesis con ::", "    let f: Box<dyn Fn::(i32) -> ()> = Box::new(|_| ());\n", ""},
      {"macro 2.0", "    macro m($e:expr) { $e }\n", ""},
      {"struct con nombre primitivo", "    let u8 { hi } = u8 { hi: p };\n    let _ = [u128 { hi }; 2];\n", ""},
      {"rasgo e impl const",
       "    const trait N {\n        fn n(&self) -> u8;\n    }\n    impl const N for u8 {\n        fn n(&self) -> u8 { 1 }\n    }\n"
       "    impl<T> const Default for W<T> {\n        fn default() -> Self { W(None) }\n    }\n",
       ""},
      {"cotas const",
       "    fn g<T: [const] Fn(), U: ~const Clone + const Copy>(_f: &dyn [const] Fn()) where T: [const] Fn() {}\n"
       "    trait A {\n        type B: [const] Clone;\n    }\n",
       ""},
  };
  // A new repository for each shape, so no commit or file of one case can affect the next.
  for (const auto& f : formas_) {
    pruebas::RepoTemporal repo;
    repo.escribir("Cargo.toml", "[package]\nname = \"t\"\nversion = \"0.1.0\"\n");
    // Doubled braces are literal ones for fmt. For the case with attributes on a parameter this
    // gives `pub fn otra(#[a] #[b] p: u8) -> u8 {`, then the line with p and the closing brace.
    const std::string resto = fmt::format("pub fn otra({}p: u8) -> u8 {{\n{}    p\n}}\n", f.reescrita, f.escrita);
    // helper stands before the odd function, and the remaining text is kept apart so that the
    // second commit can write it again unchanged.
    repo.escribir("src/lib.rs", "pub fn helper() -> u8 {\n    1\n}\n\n" + resto);
    // The path starts with t, the package name given in Cargo.toml, because main.rs reaches the
    // library as an outside crate. This file is never rewritten, so the call outlives the
    // function.
    repo.escribir("src/main.rs", "fn main() {\n    t::helper();\n}\n");
    repo.commit("helper y otra");
    // Exactly the same otra as before: the removal of helper is the commit's only change.
    repo.escribir("src/lib.rs", resto);
    repo.commit("quita helper");
    ex::git::GitCliente git{repo.raiz_texto()};
    // HEAD is the commit that removes helper, so the verdict is about that change.
    auto r = ex::veredicto::veredicto_de_tanda(git, "HEAD");
    // An error here ends the test at once, since the result is dereferenced below.
    ASSERT_TRUE(r) << r.error();
    std::vector<std::string> hallazgos;
    // Flattens each finding to its detector, its unit and the files involved, so that one
    // comparison covers all three.
    for (const auto& h : r->first.hallazgos)
      hallazgos.push_back(
          fmt::format("{} {} [{}]", kerlo_f0::texto(h.detector), h.unidad, fmt::join(h.implicados, ",")));
    // The list must hold this one finding and no other: a report about otra, whose text did not
    // change, would fail the case just as a missing one would.
    EXPECT_EQ(hallazgos, std::vector<std::string>{"DT-2a src/lib.rs::helper [src/main.rs]"}) << f.que;
  }
}
