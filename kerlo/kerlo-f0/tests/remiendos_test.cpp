#include "extraer/sintaxis/remiendos.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sx = kerlo_f0::extraer::sintaxis;

TEST(Remiendos, CadaRemiendoConservaLosDesplazamientos) {
  struct Caso {
    std::string entrada;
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
  };
  for (const auto& c : casos) {
    auto r = sx::remendar(c.entrada);
    EXPECT_EQ(r, c.salida) << c.entrada;
    if (r) {
      EXPECT_EQ(r->size(), c.entrada.size());
    }
  }
}
