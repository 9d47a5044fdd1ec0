/*
 * Checks that the extraction result TandaExt behaves as a plain value: equality notices a change
 * in the data or in the coverage, and a copy shares nothing that can be altered through it. The
 * tests start from one filled object or from an empty one and edit copies of it. Two of its
 * containers are also checked for byte order.
 */
#include "kerlo_f0/extraer/tanda_ext.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace kerlo_f0;
using kerlo_f0::detectar::DiffLineas;
using kerlo_f0::detectar::TandaDatos;
using kerlo_f0::extraer::TandaExt;

namespace {

// The fields that the equality test clears must start with content here; otherwise clearing them
// would change nothing and the comparison could not fail. The empty list under a.rs in
// formas_despues is enough, because the key itself counts.
TandaExt lleno() {
  TandaExt e;
  e.datos.evento = {"abc", "p0", "Ana <ana@x>", "mensaje", {"a.rs", "b.py"}, 1700000000};
  e.datos.extensiones_fuente = {"rs", "py"};
  e.datos.declaraciones.archivos_vistos = {"c.py"};
  e.datos.declaraciones.declaran["f"] = {"p0:c.py:1:def f():"};
  e.datos.declaraciones.declaran_o_ligan["f"] = {"p0:c.py:1:def f():", "p0:c.py:2:f = 1"};
  // The entries are given with z before a on purpose: the order test below needs input that is not
  // already sorted.
  e.datos.agujeros = {{"z.py", 2}, {"a.py", 1}};
  e.datos.claves_aditivas = {"b.py::g", "a.py::f"};
  e.datos.marcas_alambre = {"json."};
  e.datos.marcas_alambre_con_clave = {"json."};
  e.datos.imports_por_archivo["c.py"] = {"b"};
  e.datos.importado_como["b.py"] = {"b"};
  e.datos.formas_antes = {{"a.rs", {FormaUnidad{"f", "()", "pub", std::nullopt, {}, false, TipoUnidad::Fn}}}};
  e.datos.formas_despues = {{"a.rs", {}}};
  e.datos.callers_por_nombre["f"] = {"p0:c.rs:3:f()"};
  e.datos.diff_por_archivo["a.rs"] = DiffLineas{{"+x"}, {"-y"}, {"x"}, {"t1"}, {}};
  e.datos.ultimo_autor_por_archivo["a.rs"] = "Bea <bea@x>";
  e.datos.supresiones.agregar("abc", Detector::DT1, "a.rs::t1", Alcance::Always);
  e.datos.crate_por_archivo = {{"a.rs", "."}};
  e.datos.consumidores_por_crate = {{".", {"."}}};
  e.datos.miembros_workspace = {"crates/*"};
  e.datos.renombres = {{"a.rs", "viejo.rs"}};
  e.datos.borrados = {"d.rs"};
  e.datos.ligaduras_por_archivo["c.rs"] = {"f"};
  e.cobertura = {3, 1, 0};
  return e;
}

}  // namespace

TEST(TandaExt, CadaCampoCuentaEnLaIgualdad) {
  // The verdict compares extraction results whole: a field left out of the
  // comparison would hide a change of the detector input or of the coverage.
  struct Caso {
    const char* que;
    std::function<void(TandaExt&)> cambiar;
  };
  const std::vector<Caso> casos = {
      {"evento", [](TandaExt& e) { e.datos.evento.ts = 1; }},
      {"formas", [](TandaExt& e) { e.datos.formas_despues.clear(); }},
      {"callers", [](TandaExt& e) { e.datos.callers_por_nombre.clear(); }},
      {"diff", [](TandaExt& e) { e.datos.diff_por_archivo.clear(); }},
      {"supresiones", [](TandaExt& e) { e.datos.supresiones = Supresiones{}; }},
      {"crates", [](TandaExt& e) { e.datos.crate_por_archivo.clear(); }},
      {"borrados", [](TandaExt& e) { e.datos.borrados.clear(); }},
      {"cobertura", [](TandaExt& e) { e.cobertura.vistos = 0; }},
  };
  // Each case edits a new copy of this constant object, so a difference comes from that one edit
  // and not from earlier ones.
  const TandaExt original = lleno();
  for (const auto& c : casos) {
    TandaExt e = original;
    c.cambiar(e);
    EXPECT_NE(e, original) << c.que;
  }
}

TEST(TandaExt, LasCopiasSonIndependientes) {
  TandaExt e = lleno();
  const TandaExt original = e;
  // Independence is checked both ways: first the copy is edited and e must stay whole, then e is
  // edited and d must stay as it was.
  TandaDatos d = e.datos;
  d.supresiones = Supresiones{};
  d.callers_por_nombre.clear();
  d.agujeros.clear();
  EXPECT_EQ(e, original);
  // By now d differs from the original, so its present state is saved for the second comparison.
  const TandaDatos copia = d;
  e.datos.borrados.clear();
  e.datos.diff_por_archivo.clear();
  EXPECT_EQ(d, copia);
}

TEST(TandaExt, MapasOrdenadosPorBytes) {
  // Taking the first element is enough, because the inputs put z.py and b.py::g first.
  const TandaDatos d = lleno().datos;
  EXPECT_EQ(d.agujeros.begin()->first, "a.py");
  EXPECT_EQ(*d.claves_aditivas.begin(), "a.py::f");
}

TEST(TandaExt, VacioTieneSoloLoQueSeLeDa) {
  TandaExt e;
  e.datos.extensiones_fuente = {"rs"};
  // This suppression goes in without any batch data to match it, and the fields not set here must
  // still be empty afterwards.
  e.datos.supresiones.agregar("x", Detector::DT2a, "a.rs::f", Alcance::Tanda);
  const TandaDatos& d = e.datos;
  EXPECT_TRUE(d.evento.archivos.empty());
  EXPECT_TRUE(d.formas_antes.empty());
  EXPECT_TRUE(d.callers_por_nombre.empty());
  EXPECT_EQ(d.extensiones_fuente, std::vector<std::string>{"rs"});
  EXPECT_EQ(e.cobertura, extraer::sintaxis::Cobertura{});
}
