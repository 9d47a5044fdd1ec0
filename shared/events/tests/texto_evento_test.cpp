// Slugs, origins, text search and routine notices.
#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include "quonda_core/evento.hpp"

using namespace quonda_core;

namespace {

Evento evento(std::string origen, std::string resumen, std::string detalle, Payload p = {}) {
  Evento e;
  e.origen = std::move(origen);
  e.resumen = std::move(resumen);
  e.detalle = std::move(detalle);
  e.payload = std::move(p);
  return e;
}

}  // namespace

TEST(Clase, SlugsEIndices) {
  const std::string_view slugs[] = {"notificacion", "captura", "clip",      "checkpoint", "ventana",
                                    "disparo",      "tiempo",  "hueco",     "evaluacion", "resultado",
                                    "correo",       "unidad",  "energia",   "acceso",     "medida"};
  for (uint8_t i = 0; i < CLASES; ++i) {
    auto c = static_cast<Clase>(i);
    EXPECT_EQ(slug(c), slugs[i]);
    EXPECT_EQ(de_slug(slugs[i]), c);
    EXPECT_EQ(etiqueta(c), i + 1);
  }
}

TEST(Clase, DeSlugExacto) {
  struct Caso {
    std::string_view texto;
    std::optional<Clase> clase;
  };
  const Caso casos[] = {
      {"checkpoint", Clase::Checkpoint}, {"Checkpoint", std::nullopt}, {" checkpoint", std::nullopt},
      {"checkpoint ", std::nullopt},     {"", std::nullopt},           {"medida", Clase::Medida},
      {"MEDIDA", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(de_slug(c.texto), c.clase) << c.texto;
}

TEST(Origen, Tabla) {
  struct Caso {
    std::string_view origen;
    bool ajeno;
    std::optional<std::string_view> host;
    std::string_view limpio;
  };
  const Caso casos[] = {
      {"@casa/app", true, "casa", "app"},
      {"@casa/app/sub", true, "casa", "app/sub"},
      {"@/app", true, "", "app"},
      {"@casa", true, std::nullopt, "casa"},
      {"@", true, std::nullopt, ""},
      {"app", false, std::nullopt, "app"},
      {"app/@x", false, std::nullopt, "app/@x"},
      {"", false, std::nullopt, ""},
  };
  for (const auto& c : casos) {
    auto e = evento(std::string(c.origen), "", "");
    EXPECT_EQ(e.es_ajeno(), c.ajeno) << c.origen;
    EXPECT_EQ(es_ajeno(e), c.ajeno) << c.origen;
    EXPECT_EQ(host_ajeno(c.origen), c.host) << c.origen;
    EXPECT_EQ(e.host_ajeno(), c.host) << c.origen;
    EXPECT_EQ(origen_limpio(c.origen), c.limpio) << c.origen;
    EXPECT_EQ(e.origen_limpio(), c.limpio) << c.origen;
  }
}

TEST(Coincide, Tabla) {
  struct Caso {
    const char* que;
    Evento e;
    std::string_view consulta;
    bool coincide;
  };
  const Caso casos[] = {
      {"consulta vacia", evento("", "", ""), "", true},
      {"mayuscula en resumen, consulta copiada", evento("o", "Hola Mundo", "d"), "Mundo", false},
      {"mayuscula en resumen, consulta en minusculas", evento("o", "Hola Mundo", "d"), "mundo", true},
      {"en detalle", evento("o", "r", "ALGO"), "algo", true},
      {"en origen", evento("@Casa/app", "r", "d"), "casa", true},
      {"en ninguno", evento("o", "r", "d"), "x", false},
      {"Straße", evento("", "STRAßE", ""), "straße", true},
      {"Straße no se pliega a ss", evento("", "Straße", ""), "strasse", false},
      {"İ da dos puntos de codigo", evento("", "\xC4\xB0stanbul", ""), "i\xCC\x87stanbul", true},
      {"İ no da i sola", evento("", "\xC4\xB0stanbul", ""), "istanbul", false},
      {"Σ griega", evento("", "ΟΔΟΣ", ""), "οδοσ", false},
      {"Σ griega final", evento("", "ΟΔΟΣ", ""), "οδος", true},
      {"la consulta no se pliega", evento("", "abc", ""), "ABC", false},
      {"bytes no UTF-8 pasan tal cual", evento("", "\xFF" "ABC\xC3", ""), "\xFF" "abc\xC3", true},
  };
  for (const auto& c : casos) EXPECT_EQ(c.e.coincide(c.consulta), c.coincide) << c.que;
}

TEST(Coincide, NoDependeDelLocalePorDefecto) {
  // With Turkish as ICU's default locale (what a Turkish user's settings
  // give), "I" would lower to dotless "ı"; the root locale never does.
  UErrorCode estado = U_ZERO_ERROR;
  std::string antes = uloc_getDefault();
  uloc_setDefault("tr_TR", &estado);
  ASSERT_TRUE(U_SUCCESS(estado));
  auto e = evento("", "\xC3\x9C" "NIVERSITE ISTANBUL", "");
  EXPECT_TRUE(e.coincide("istanbul"));
  EXPECT_TRUE(e.coincide("\xC3\xBCniversite istanbul"));
  EXPECT_FALSE(e.coincide("\xC4\xB1stanbul"));
  uloc_setDefault(antes.c_str(), &estado);
}

TEST(Prescindible, SoloTextoConLaMarca) {
  struct Caso {
    const char* que;
    Payload p;
    bool prescindible;
  };
  const Caso casos[] = {
      {"texto con la marca dentro", {payload::Texto{"a;novedad=rutina;b"}}, true},
      {"texto exacto", {payload::Texto{"novedad=rutina"}}, true},
      {"mayusculas", {payload::Texto{"Novedad=Rutina"}}, false},
      {"texto sin la marca", {payload::Texto{"novedad=nueva"}}, false},
      {"archivo", {payload::Archivo{"novedad=rutina", "novedad=rutina"}}, false},
      {"estado", {payload::Estado{"novedad=rutina", "novedad=rutina"}}, false},
      {"vacio", {payload::Vacio{}}, false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(evento("o", "novedad=rutina", "novedad=rutina", c.p).prescindible(), c.prescindible)
        << c.que;
}
