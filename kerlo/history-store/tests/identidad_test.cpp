/*
 * Checks how symbol moves are inferred from recorded batches. Each case writes its batches to a
 * real log, derives an `Identidad` from it, and asks about one key: its latest key, its family of
 * linked keys and the entries that touched them. The last test skips the log and fills the links
 * by hand to reach a loop.
 */
#include "kerlo_store/identidad.hpp"

#include <gtest/gtest.h>
#include <pruebas/dir_temporal.hpp>

#include "apoyo/tandas.hpp"

using kerlo_core::SimboloTocado;
using kerlo_store::Historial;
using kerlo_store::Identidad;
using Lote = std::vector<SimboloTocado>;

namespace {

// Batch number n gets the id "t" plus n, which is what the expected biographies list. EXPECT is
// used because a fatal ASSERT cannot be used in a function that returns a value.
Historial historial_de(const pruebas::DirTemporal& t, const std::vector<Lote>& lotes) {
  Historial h(t.dir / "tandas.log");
  uint64_t n = 0;
  for (const auto& l : lotes) {
    auto r = h.agregar("t" + std::to_string(n), pruebas::historial::tanda(n, l));
    EXPECT_TRUE(r.has_value());
    ++n;
  }
  return h;
}

}  // namespace

TEST(Identidad, CasosDeBorde) {
  struct Caso {
    const char* que;
    std::vector<Lote> lotes;
    uint64_t movimientos;
    std::string clave;                  // asked about
    std::string raiz;                   // its latest key
    std::set<std::string> familia;
    std::vector<std::string> biografia;  // ids of the entries
  };
  // A move needs one death and one birth of the same name in one batch, in different files and
  // with the exact words "MUERE" and "nace"; their order does not matter. Moving back from b to a
  // adds no link, so the count stays 1 and b remains the latest key, yet the biography still holds
  // both batches.
  const Caso casos[] = {
      {"one move a -> b",
       {{{"a.rs", "f", "MUERE"}, {"b.rs", "f", "nace"}}},
       1, "a.rs::f", "b.rs::f", {"a.rs::f", "b.rs::f"}, {"t0"}},
      {"the family seen from the new key",
       {{{"a.rs", "f", "MUERE"}, {"b.rs", "f", "nace"}}},
       1, "b.rs::f", "b.rs::f", {"a.rs::f", "b.rs::f"}, {"t0"}},
      {"a chain a -> b -> c",
       {{{"a.rs", "f", "MUERE"}, {"b.rs", "f", "nace"}}, {{"c.rs", "f", "nace"}, {"b.rs", "f", "MUERE"}}},
       2, "a.rs::f", "c.rs::f", {"a.rs::f", "b.rs::f", "c.rs::f"}, {"t0", "t1"}},
      {"the chain from its middle",
       {{{"a.rs", "f", "MUERE"}, {"b.rs", "f", "nace"}}, {{"b.rs", "f", "MUERE"}, {"c.rs", "f", "nace"}}},
       2, "b.rs::f", "c.rs::f", {"a.rs::f", "b.rs::f", "c.rs::f"}, {"t0", "t1"}},
      {"moving back records nothing",
       {{{"a.rs", "f", "MUERE"}, {"b.rs", "f", "nace"}}, {{"b.rs", "f", "MUERE"}, {"a.rs", "f", "nace"}}},
       1, "a.rs::f", "b.rs::f", {"a.rs::f", "b.rs::f"}, {"t0", "t1"}},
      {"born in two files",
       {{{"a.rs", "f", "MUERE"}, {"b.rs", "f", "nace"}, {"c.rs", "f", "nace"}}},
       0, "a.rs::f", "a.rs::f", {"a.rs::f"}, {"t0"}},
      {"dies and is born in the same file",
       {{{"a.rs", "f", "MUERE"}, {"a.rs", "f", "nace"}}},
       0, "a.rs::f", "a.rs::f", {"a.rs::f"}, {"t0"}},
      {"a birth recorded twice for one file",
       {{{"a.rs", "f", "MUERE"}, {"b.rs", "f", "nace"}, {"b.rs", "f", "nace"}}},
       0, "a.rs::f", "a.rs::f", {"a.rs::f"}, {"t0"}},
      {"dies in two files",
       {{{"a.rs", "f", "MUERE"}, {"c.rs", "f", "MUERE"}, {"b.rs", "f", "nace"}}},
       0, "b.rs::f", "b.rs::f", {"b.rs::f"}, {"t0"}},
      {"\"Nace\" is not a birth",
       {{{"a.rs", "f", "MUERE"}, {"b.rs", "f", "Nace"}}},
       0, "a.rs::f", "a.rs::f", {"a.rs::f"}, {"t0"}},
      {"\"muere\" is not a death",
       {{{"a.rs", "f", "muere"}, {"b.rs", "f", "nace"}}},
       0, "a.rs::f", "a.rs::f", {"a.rs::f"}, {"t0"}},
      {"a change of name is another symbol",
       {{{"a.rs", "f", "MUERE"}, {"b.rs", "g", "nace"}}},
       0, "a.rs::f", "a.rs::f", {"a.rs::f"}, {"t0"}},
      {"only dies",
       {{{"a.rs", "f", "MUERE"}}},
       0, "a.rs::f", "a.rs::f", {"a.rs::f"}, {"t0"}},
      {"a key that never moved: only its own batches",
       {{{"a.rs", "f", "cambia"}}, {{"a.rs", "g", "cambia"}}, {{"b.rs", "f", "cambia"}, {"a.rs", "f", "x"}}},
       0, "a.rs::f", "a.rs::f", {"a.rs::f"}, {"t0", "t2"}},
      {"two names moved in one batch, each linked",
       {{{"a.rs", "g", "MUERE"}, {"a.rs", "f", "MUERE"}, {"b.rs", "g", "nace"}, {"b.rs", "f", "nace"}}},
       2, "a.rs::g", "b.rs::g", {"a.rs::g", "b.rs::g"}, {"t0"}},
      {"an empty history", {}, 0, "a.rs::f", "a.rs::f", {"a.rs::f"}, {}},
  };
  for (const auto& c : casos) {
    pruebas::DirTemporal t;
    const auto h = historial_de(t, c.lotes);
    const auto id = Identidad::de(h);
    EXPECT_EQ(id.movimientos, c.movimientos) << c.que;
    // One link is stored per counted move.
    EXPECT_EQ(id.movidos.size(), c.movimientos) << c.que;
    EXPECT_EQ(id.raiz(c.clave), c.raiz) << c.que;
    EXPECT_EQ(id.familia(c.clave), c.familia) << c.que;
    std::vector<std::string> bio;
    // The ids are compared in sequence, so the order of the entries matters as well as the set.
    for (const auto* e : kerlo_store::identidad::biografia(h, id, c.clave)) bio.push_back(e->id);
    EXPECT_EQ(bio, c.biografia) << c.que;
  }
}

TEST(Identidad, RaizTerminaConUnLazoHechoAMano) {
  Identidad id;
  // `Identidad::de` refuses the link that would close a loop, as the case of moving back shows, so
  // loops are set by hand. `raiz` must still return; for the pair either key will do.
  id.movidos = {{"a::f", "b::f"}, {"b::f", "a::f"}, {"c::f", "c::f"}};
  const auto r = id.raiz("a::f");
  EXPECT_TRUE(r == "a::f" || r == "b::f");
  EXPECT_EQ(id.raiz("c::f"), "c::f");
}
