// The typesetter loaded ahead by run and taken by the first resumed. Each
// case is a child process: one typesetter is loaded ahead per process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "apoyo/apoyo.hpp"
#include "tessuri_text/typesetter.hpp"
#include "eventloop/tipografo.hpp"

namespace {

using namespace tessuri_ui::eventloop;
using tessuri_hal::pruebas::en_hijo;
using tessuri_hal::pruebas::Hijo;

// The width of one text, which needs the font set loaded.
float ancho(tessuri_text::Typesetter& t) { return t.layout("Hola, mundo", 14, std::nullopt, 0, 1.2f, false,
                                                           std::nullopt, 400, false, false, 0, 0).width(); }

int salida(const Hijo& h) { return WIFEXITED(h.estado) ? WEXITSTATUS(h.estado) : -1; }

TEST(Tipografo, ElAdelantadoMideComoUnoNuevoYElSiguienteSeHaceDeNuevo) {
  const Hijo h = en_hijo([] {
    tessuri_text::Typesetter nuevo;
    const float esperado = ancho(nuevo);
    if (!(esperado > 0)) return 10;
    adelantar_tipografo();
    adelantar_tipografo();  // a second call while the first loads starts nothing
    tessuri_text::Typesetter primero = tomar_tipografo();
    if (ancho(primero) != esperado) return 11;
    // Nothing is loaded ahead any more: this one is built here.
    tessuri_text::Typesetter segundo = tomar_tipografo();
    if (ancho(segundo) != esperado) return 12;
    return 0;
  });
  EXPECT_EQ(salida(h), 0) << h.stderr_;
}

TEST(Tipografo, SinAdelantoSeHaceUnoNuevo) {
  const Hijo h = en_hijo([] {
    tessuri_text::Typesetter t = tomar_tipografo();
    return ancho(t) > 0 ? 0 : 10;
  });
  EXPECT_EQ(salida(h), 0) << h.stderr_;
}

// A process that never opens its window (no display, an early exit) ends
// with the typesetter still loading or never taken.
TEST(Tipografo, UnProcesoQueNoLoTomaTerminaBien) {
  const Hijo h = en_hijo([] {
    adelantar_tipografo();
    std::exit(0);
    return 1;
  });
  EXPECT_EQ(salida(h), 0) << h.stderr_;
}

}  // namespace
