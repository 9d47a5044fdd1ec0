#include "quonda_core/proto.hpp"

#include <gtest/gtest.h>

using namespace quonda_core;
using proto::Filtro;

TEST(Filtro, DejaPasar) {
  Evento e;
  e.clase = Clase::Correo;
  e.origen = "app/uno";
  struct Caso {
    const char* que;
    Filtro f;
    bool pasa;
  };
  const Caso casos[] = {
      {"vacio deja pasar todo", {}, true},
      {"clase incluida", {{Clase::Clip, Clase::Correo}, std::nullopt}, true},
      {"clase excluida", {{Clase::Clip}, std::nullopt}, false},
      {"prefijo", {{}, "app/"}, true},
      {"prefijo igual al origen", {{}, "app/uno"}, true},
      {"prefijo mas largo que el origen", {{}, "app/uno/dos"}, false},
      {"prefijo vacio", {{}, ""}, true},
      {"prefijo con otras mayusculas", {{}, "App"}, false},
      {"clase buena y prefijo malo", {{Clase::Correo}, "x"}, false},
      {"clase mala y prefijo bueno", {{Clase::Acceso}, "app"}, false},
  };
  for (const auto& c : casos) EXPECT_EQ(c.f.deja_pasar(e), c.pasa) << c.que;
}
