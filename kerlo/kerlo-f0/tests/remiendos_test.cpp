/*
 * Runs Rust fragments through sx::remendar and compares the result, byte for byte, with the text
 * expected of it. The function rewrites syntax in place without changing the length of the text,
 * so an offset measured in the patched text can be used on the source it came from. When a
 * fragment holds nothing to patch, no text comes back at all. The rules live in one table of input
 * and output pairs: rows that show a rewrite stand beside rows where the same tokens, in another
 * position, have to survive. No state passes from one row to the next.
 */
#include "extraer/sintaxis/remiendos.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sx = kerlo_f0::extraer::sintaxis;

// Length is kept by writing over bytes, not by removing them. Dropped text turns into blanks: in
// `unsafe extern {}` the six letters of `unsafe` become six spaces and `extern` still begins at
// byte 7. A word that has to remain a name gives up its last character to `_`, so `try!` becomes
// `tr_!` and `u8!` becomes `u_!`. A numeric field name gets one `x` per digit, which turns `12: b`
// into `xx: b`.
TEST(Remiendos, CadaRemiendoConservaLosDesplazamientos) {
  struct Caso {
    // Rust text, at times only a fragment: one row ends inside an unclosed `u8 { a`, and others
    // hold delimiters that do not match. Length is counted in UTF-8 bytes, not in visible
    // characters. U+200E and U+2028 take three bytes each, so outside strings and comments each is
    // replaced by three spaces; a single space would shift everything after it by two.
    std::string entrada;
    // The whole text after patching, or nullopt when the input needs no change. The two are not
    // interchangeable: a row whose input has to stay as it is expects nullopt, and a copy equal to
    // the input would fail it.
    std::optional<std::string> salida;
  };
  const std::vector<Caso> casos = {
      {"unsafe extern \"C\" { safe fn f(); }", "       extern \"C\" {      fn f(); }"},
      {"unsafe extern {}", "       extern {}"},
      {"unsafe /* c */ extern\n\"system\" {}", "       /* c */ extern\n\"system\" {}"},
      {"extern { pub unsafe static X: u8; }", "extern { pub        static X: u8; }"},
      {"pub unsafe extern \"C\" fn f() {}", std::nullopt},
      {"unsafe fn f() {} unsafe impl X for Y {}", std::nullopt},
      {"let s = \"unsafe extern {\"; // unsafe extern {\n", std::nullopt},
      {"let r = r#\"safe fn\"#; let c = '\"'; let l: &'a safe = x;", std::nullopt},
      {"let v = try!(f()); try::g(); try { 1 }", "let v = tr_!(f()); tr_::g(); try { 1 }"},
      {"f(&raw); &raw const x; &raw mut y;", "f(&ra_); &raw const x; &raw mut y;"},
      {"m!(~ a); let x = ~b;", "m!(- a); let x = ~b;"},
      {"macro_rules! m { ([$] ~) => { $crate::x!($($t)*) } }", "macro_rules! m { ([#] -) => { $crate::x!($($t)*) } }"},
      {"extern { pub type Ajeno; pub(crate) type Otro; } pub type A = u8;",
       "extern {     type Ajeno;            type Otro; } pub type A = u8;"},
      {"struct S<T> where T: Fn(u8);", "struct S<T>" + std::string(16, ' ') + ";"},
      {"struct S<T> where T: X { a: T }", std::nullopt},
      {"|e| ..=e; match x { ..=5 => 0, a..=b => 1 }", "|e| .. e; match x { .. 5 => 0, a..=b => 1 }"},
      {"fn f() -> R<> { g::<>() }", "fn f() -> R   { g    () }"},
      {"fn f() where (): X, T: Y {}", "fn f() where u8: X, T: Y {}"},
      {"pub auto trait T {} default impl A {}", "pub      trait T {}         impl A {}"},
      {"match t { S { #[cfg(a)] x: y, .. } => {} }", "match t { S {" + std::string(11, ' ') + "x: y, .. } => {} }"},
      {"#[derive(Serialize)] struct S;", std::nullopt},
      {"pub(crate) trait A<T> = B<T> + C where T: D; trait E = F;",
       "           /*ait A<T> = B<T> + C where T: */ /*ait E = */"},
      {"trait T: A {} trait U<X = u8> where X: B {}", std::nullopt},
      {"f(str!(\"x\"), u8![1]); bool! { a }", "f(st_!(\"x\"), u_![1]); boo_! { a }"},
      {"let x: u8 = y as u8; let s: &str = \"str!(a)\"; m!(str!(a)); x != !y", std::nullopt},
      {"g((A, #[cfg(x)] B)); fn f() { |#[a] y| y; }", "g((A,           B)); fn f() { |     y| y; }"},
      {"#[derive(Serialize)] struct S; fn f() { let x = #[a] ; m!(#[b] c); }", std::nullopt},
      {"match e { E::V { 0: a, 12: b } => {} }", "match e { E::V { x: a, xx: b } => {} }"},
      {"struct S { 0: u8 } enum E { V { 1: u8 } } S { 0: a }", "struct S { 0: u8 } enum E { V { 1: u8 } } S { x: a }"},
      {"fn f(x: &(dyn 'a + T), y: &dyn T) {}", "fn f(x: &(dyn _a + T), y: &dyn T) {}"},
      {"macro_rules ! m {} macro_rules! n {} macro_rules /* c */ ! o {}", " macro_rules! m {} macro_rules! n {} macro_rules /* c */ ! o {}"},
      {"impl<C> D<C> where C: , {} fn f<A>() where A: Copy, Vec<A>: {}",
       "impl<C> D<C> where      {} fn f<A>() where A: Copy,         {}"},
      {"let a\u200E= 1;\u2028", "let a   = 1;   "},
      {"let b = M::<[M::<W>; 4]>::u(); fn f(x: V::<u8>) -> R::<E> { g::<u8>(); S::<u8> { a }; h(f::<u8>, 1) }",
       "let b = M::<[M  <W>; 4]>::u(); fn f(x: V  <u8>) -> R  <E> { g::<u8>(); S::<u8> { a }; h(f::<u8>, 1) }"},
      {"let v = x.collect::<Vec::<u8>>(); let w: Vec::<Vec::<u8>> = y;",
       "let v = x.collect::<Vec  <u8>>(); let w: Vec  <Vec  <u8>> = y;"},
      // A function named with its turbofish as a struct literal's field value is no type.
      {"fn f() { let t = T { poll: poll::<T, S>, id: of::<T> as usize }; }", std::nullopt},
      {"let s = \"\u200E\"; // \u2028", std::nullopt},
      {"fn f<T:, 'a: >() -> impl Tr + { x as Vec::<u8> }", "fn f<T , 'a  >() -> impl Tr   { x as Vec  <u8> }"},
      {"type A<T> = Vec::<T>; impl Tr::<u8> for V::<u8> where T: I::<u8> + {} fn g(h: &dyn Fn(W::<u8>)) {}",
       "type A<T> = Vec  <T>; impl Tr  <u8> for V  <u8> where T: I  <u8>   {} fn g(h: &dyn Fn(W  <u8>)) {}"},
      {"let S::<u8> { a } = s; g::<-1, 2>(); let y = a < -1; S::<u8> { a: 1 }; x = 1 + 2;",
       "let S       { a } = s; g::<_1, 2>(); let y = a < -1; S::<u8> { a: 1 }; x = 1 + 2;"},
      {"fn f<T>() where fn(T): Tr, T: Copy {} type F = for<> fn();",
       "fn f<T>() where            T: Copy {} type F =       fn();"},
      // After an operand, a `+` is no bound's: the parser rejects `1 +;`.
      {"let x = 1 +; g(a +, b); let v: u8 = <S>::C;", std::nullopt},
      // A trailing comma in a closure's parameters; none after the opening `|` or another comma.
      {"let c = |x: u8, y: u8,| x + y; f(a, |b, | |c,| b, || 1); |,| 1; |x,,| x; match e { | A => 1, | B => 2 }",
       "let c = |x: u8, y: u8 | x + y; f(a, |b  | |c | b, || 1); |,| 1; |x,,| x; match e { | A => 1, | B => 2 }"},
      {"match c { char @ 'a' => 1, ref u8 @ 1..=5 => 2 } let x: u8 = 1;",
       "match c { cha_ @ 'a' => 1, ref u_ @ 1..=5 => 2 } let x: u8 = 1;"},
      // A struct named like a primitive type where a literal or a pattern begins.
      {"let x = [u128 { hi: 0, lo: 0 }; 4]; let u8 { hi } = x; f(&mut str { a }, !bool { b }); S { a: char { c } };",
       "let x = [u12_ { hi: 0, lo: 0 }; 4]; let u_ { hi } = x; f(&mut st_ { a }, !boo_ { b }); S { a: cha_ { c } };"},
      {"match x { u8 { hi } | i8 { hi } => 1, _ => 0 } fn f(u8 { hi }: u8) {}",
       "match x { u_ { hi } | i_ { hi } => 1, _ => 0 } fn f(u_ { hi }: u8) {}"},
      // Not where a type stands.
      {"fn f() -> u8 { 0 } impl u8 {} fn g() { match x as u8 { _ => 0 }; if a == b as u8 {} }",
       std::nullopt},
      {"fn f() -> &mut u8 { x } fn g() -> &'a str {} impl T for &u8 {} impl S { fn h<T>() where T: Tr, A: u8 {} }",
       std::nullopt},
      {"fn f() -> *const u8 { p } let c = |x| -> u8 { x }; fn g<T: Tr<A = u8>>() {} if u8 {} let s = u8 { a",
       std::nullopt},
      // The rest of a destructuring assignment; not that of a pattern the grammar reads.
      {"S { a, .. } = s; (T { b, .. }, c) = t; let S { b, .. } = t; match u { U { .. } => {} } V { .., };",
       "S { a,    } = s; (T { b,    }, c) = t; let S { b, .. } = t; match u { U { .. } => {} } V { .., };"},
      // `Fn::(` where a bound stands, not in an expression.
      {"fn f(b: Box<dyn Fn::(i32) -> ()>) where F: a::FnOnce::(u8) {} fn g<F: Fn::(u8) + FnMut::(u8)>() { Fn::(1); x < Fn::(1); }",
       "fn f(b: Box<dyn Fn  (i32) -> ()>) where F: a::FnOnce  (u8) {} fn g<F: Fn  (u8) + FnMut  (u8)>() { Fn::(1); x < Fn::(1); }"},
      {"#[a] pub macro m($i:item) {} macro n { () => {} } macro o; mod p { pub(crate) macro q() { (] } }",
       "                                                  macro o; mod p { pub(crate) macro q() { (] } }"},
      // Only where an item begins.
      {"fn f() { if a <= macro M { g() } } fn g() { let x = [macro m() {}]; }", std::nullopt},
      // An attribute whose delimiters do not nest is left as it is.
      {"g((1, #[cfg(x))] 2)); fn f(#[cfg(all(x, y)))] a: u8) {}",
       std::nullopt},
      {"g((1, #[cfg(x)] 2)); g((1, #[a(] 2));",
       "g((1,           2)); g((1, #[a(] 2));"},
      // Nor one after an operand, a `.`, a path's `::` or in a type.
      {"g((1, x.#[a] y, v[0] #[b] w, a::#[c] b, f(r: #[d] u8)));", std::nullopt},
      {"g(#[a,] 1, #[..b] 2, #[c@] 3, #[] 4, #[d = ] 5, #[e(f) g] 6);", std::nullopt},
      // Nor one followed by what cannot begin an expression; a path's `::` can.
      {"g(#[a] = 1, #[b] ..c, #[d] ? e, #[f] : u8, #[g] ::h::i());", "g(#[a] = 1, #[b] ..c, #[d] ? e, #[f] : u8,      ::h::i());"},
      {"g(#[::a::b] 1, #[c = \"x\"] 2, #[unsafe(d)] 3, #[e::f{g}] 4);", "g(          1,            2,              3,            4);"},
      {"fn f() { let x = 1 + #[a] 2; match y { _ => #[b] 3 } return #[c] 4; }",
       "fn f() { let x = 1 +      2; match y { _ =>      3 } return      4; }"},
      // Const-trait syntax: the `const` of a trait, of an impl's header and a bound's marker.
      {"impl const Default for X {} impl<T> const Residual<T> for Option<T> {} unsafe impl const Send for Y {} impl const S {} impl const !Sync for Z {}",
       "impl       Default for X {} impl<T>       Residual<T> for Option<T> {} unsafe impl       Send for Y {} impl       S {} impl       !Sync for Z {}"},
      {"pub const trait Not {} #[a] const unsafe trait U {} const auto trait A {} fn f() { const trait T {} } pub const trait B = C;",
       "pub       trait Not {} #[a]       unsafe trait U {}            trait A {} fn f() {       trait T {} }           /*ait B = */"},
      {"fn a<T: [const] Fn(), U: ~const Clone + const Copy>() where T: [const] Fn() {} trait D: [const] E { type A: [const] Clone; type B<'a>: ~const F; }",
       "fn a<T:         Fn(), U:        Clone +       Copy>() where T:         Fn() {} trait D:         E { type A:         Clone; type B<'a>:        F; }"},
      {"fn f(x: &dyn [const] Fn(), y: impl for<'a> ~const Fn(&'a u8)) -> impl const Fn() + [const] Send {}",
       "fn f(x: &dyn         Fn(), y: impl for<'a>        Fn(&'a u8)) -> impl       Fn() +         Send {}"},
      {"const impl<T> Tr<T> for X {} #[a] const impl S {} const impl !Tr for W {} fn g<F: ~const Fn::(u8)>() {}",
       "      impl<T> Tr<T> for X {} #[a]       impl S {}       impl !Tr for W {} fn g<F:        Fn  (u8)>() {}"},
      {"fn h<T: ([const] Fn()) + Send>(x: &dyn ([const] Fn())) {}", "fn h<T: (        Fn()) + Send>(x: &dyn (        Fn())) {}"},
      // Not before a path, not where a bound begins or an item does, not in a macro's tokens.
      {"impl const for X {} impl const ! for X {} const impl for X {} fn f(x: [const] u8) { let g: const Fn() = h; let y = const trait T {}; }",
       std::nullopt},
      {"fn f(x: ([const] Fn())) { g(([const] Fn())); g([const] Fn()); }", std::nullopt},
      {"fn f<T: [const] [const] Fn(), U: const const Fn(), V: ~const ~const Fn(), W: [const] 'a + [const] ?Sized, X: ~ Fn(), Y: [const]>() {}",
       std::nullopt},
      {"unsafe const trait U {} auto const trait A {} impl [const] Tr for X {} impl ~const Tr for X {} fn f<T: [const Fn()]>() {}",
       std::nullopt},
      {"m! { impl const A for B {} } macro_rules! n { () => { fn f<T: [const] Fn()>() {} } }", std::nullopt},
      // An empty bound list only in angle brackets.
      {"fn f(w: u8, a: ,) {} fn g<T: , U>() {} fn h(x: impl I<Item: >) {} g(x <a: , b)",
       "fn f(w: u8, a: ,) {} fn g<T  , U>() {} fn h(x: impl I<Item  >) {} g(x <a: , b)"},
  };
  // Every row is run even after one has failed, because the checks below are EXPECT and not
  // ASSERT. One run therefore shows all the rows that a change to the rules has disturbed.
  for (const auto& c : casos) {
    // The row's input is passed alone, so nothing that an earlier fragment declared can influence
    // how this one is read.
    auto r = sx::remendar(c.entrada);
    // Comparing the optionals covers three failures at once: a patch where none was due, a missing
    // patch, and a patch with the wrong text. The input is printed on failure because the rows
    // have no name of their own.
    EXPECT_EQ(r, c.salida) << c.entrada;
    // A row left unpatched has no string to measure, and reading through an empty optional would
    // be undefined behaviour.
    if (r) {
      // This also guards the table itself. If a row's expected text were typed with one blank too
      // few and the function returned just that, the comparison above would pass and only this one
      // would fail. Equal size alone would not show that the tokens stayed in place; the
      // comparison of the full text does that.
      EXPECT_EQ(r->size(), c.entrada.size());
    }
  }
}
