// Every fixture in tests/data/ holds a tree of CSS declarations and the
// boxes Chromium gave it (tools/fijar_cromo.py records them); the engine
// must lay each tree out to the same boxes, within 1/32 px before rounding.
// A fixture marked "a_mano" holds boxes worked out by hand from the CSS
// specifications where no Chromium was at hand; recording it drops the mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apoyo/arbol_prueba.hpp"
#include "apoyo/css.hpp"

namespace tessuri_layout::prueba {
namespace {

using nlohmann::json;

struct Fixture {
  std::string nombre;
  json datos;
};
// GoogleTest finds this by argument lookup and prints the fixture's name as the parameter instead
// of its whole JSON tree.
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.nombre; }

std::vector<Fixture> fixtures() {
  std::vector<Fixture> v;
  for (const auto& f : std::filesystem::directory_iterator(KERLO_TEST_DATA)) {
    if (f.path().extension() != ".json") continue;
    std::ifstream in(f.path());
    // `json::parse` throws on malformed text, so a broken fixture is not silently skipped.
    v.push_back({f.path().stem().string(), json::parse(in)});
  }
  // Directory iteration has no specified order; sorting keeps the order of the tests stable.
  std::sort(v.begin(), v.end(), [](const Fixture& a, const Fixture& b) { return a.nombre < b.nombre; });
  return v;
}

// The expected x, y, width and height of one node, with its declarations as text for the failure
// message.
struct Esperado {
  std::array<float, 4> caja;
  std::string css;
};

// The engine's tree for a fixture node, and its Chromium boxes in preorder.
Desc describir(const json& n, std::vector<Esperado>& cajas, std::string& error) {
  Estilo s;
  const json css_nodo = n.value("css", json::object());
  // `css_nodo` is a named copy because `items()` refers to the object it iterates. Keys come in
  // sorted order, not file order, so "margin" is applied before "margin-left" and the single side
  // wins.
  for (const auto& [k, v] : css_nodo.items()) {
    auto r = css::aplicar_css(s, k, v.get<std::string>());
    // Keeps the first error and walks on; the test checks it once the tree is described.
    if (!r && error.empty()) error = r.error();
  }
  const json& c = n.at("caja");
  // Pushed before the children are visited, so index i here is the same node as index i in
  // `ArbolPrueba`, which also numbers in preorder.
  cajas.push_back({{c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()},
                   css_nodo.dump()});
  // A node with "cajas" is a measured leaf, and any "hijos" it has are not read.
  if (n.contains("cajas")) {
    const json& m = n["cajas"];
    return hoja(s, Cajas{m.at("k").get<int>(), m.at("a").get<float>(), m.at("h").get<float>()});
  }
  std::vector<Desc> hijos;
  const json lista = n.value("hijos", json::array());
  for (const json& h : lista) hijos.push_back(describir(h, cajas, error));
  return nodo(s, std::move(hijos));
}

class Cromo : public ::testing::TestWithParam<Fixture> {};

TEST_P(Cromo, CadaCajaCoincideConChromium) {
  const json& d = GetParam().datos;
  SCOPED_TRACE(d.value("descripcion", ""));
  const char* fuente = d.value("a_mano", false) ? "a mano" : "chromium";
  std::vector<Esperado> cajas;
  std::string error;
  Desc arbol = describir(d.at("arbol"), cajas, error);
  // A declaration that could not be applied stops the test here, before a layout of an incomplete
  // style is compared.
  ASSERT_EQ(error, "");
  ArbolPrueba t(arbol);
  t.calcular(d.at("viewport")[0].get<float>(), d.at("viewport")[1].get<float>());
  // The loop indexes both lists with one counter, so their lengths must agree first.
  ASSERT_EQ(t.len(), cajas.size());
  for (size_t i = 0; i < t.len(); ++i) {
    Layout l = t.sin_redondear(i);
    std::array<float, 4> motor{l.location.x, l.location.y, l.size.width, l.size.height};
    bool igual = true;
    // Positions are relative to the parent on both sides of the comparison. A difference of 0.03
    // passes and 0.04 fails, as the tolerance is 0.03125; a NaN from the engine fails too, since
    // its comparison is false.
    for (int k = 0; k < 4; ++k) igual &= std::abs(motor[size_t(k)] - cajas[i].caja[size_t(k)]) <= 1.0f / 32;
    auto texto = [](const std::array<float, 4>& c) {
      return "[" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
             ", " + std::to_string(c[3]) + "]";
    };
    // EXPECT rather than ASSERT lets the loop go on, so one run lists all the boxes that differ.
    EXPECT_TRUE(igual) << "nodo " << i << " en preorden " << cajas[i].css << ": motor " << texto(motor)
                       << ", " << fuente << " " << texto(cajas[i].caja);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Cromo, ::testing::ValuesIn(fixtures()),
                         [](const auto& i) {
                           // GoogleTest allows only letters, digits and underscores here, and
                           // names must be unique: files "a-b" and "a_b" would both become "a_b"
                           // and clash.
                           std::string n = i.param.nombre;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// The parameterised suite runs whatever files it finds, so a deleted fixture would just vanish
// from it. This list makes such a loss fail by name; a fixture for a new feature should be added
// here, though extra files are accepted.
TEST(CromoLista, HayUnFixturePorCadaRasgo) {
  std::vector<std::string> nombres;
  for (const Fixture& f : fixtures()) nombres.push_back(f.nombre);
  for (const char* rasgo : {"flex_encoge_contra_min_max", "flex_minimo_automatico_hoja",
                            "flex_wrap_align_content", "flex_margenes_auto", "flex_absolutos_insets",
                            "flex_porcentajes_en_crecido", "display_none", "grid_fr_minmax_auto",
                            "grid_spans", "grid_autocolocacion", "flex_columna_wrap_alto_auto",
                            "grid_absolutos_en_su_area", "grid_resto_bajo_un_pixel"})
    EXPECT_NE(std::find(nombres.begin(), nombres.end(), rasgo), nombres.end()) << rasgo;
}

}  // namespace
}  // namespace tessuri_layout::prueba
