// Keys unique within a frame: which sightings count, and when the notice
// about a repeated key is written (once while the repetition lasts).
#include "tessuri_compositor/render/claves.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessuri_compositor::render::claves {
namespace {

TEST(ClavesUnicas, LaPrimeraValeYLaRepeticionSeAvisaUnaVezMientrasDura) {
  struct Cuadro {
    const char* que;
    std::vector<uint64_t> claves;
    std::vector<bool> primeras;
    std::string aviso;
  };
  const std::string siete =
      "tessuri-compositor: clave de prueba 7 repetida en el cuadro; vale la primera, las demás se ignoran\n";
  const std::string ocho =
      "tessuri-compositor: clave de prueba 8 repetida en el cuadro; vale la primera, las demás se ignoran\n";
  // The rows are consecutive frames of one run, so their order matters. The lone 7 in the fourth
  // ends its repetition, which makes the fifth warn again. In the last, 7 was already announced
  // and 8 gets one notice for its two repeats.
  Cuadro cuadros[] = {
      {"sin repetir", {7, 8}, {true, true}, ""},
      {"7 dos veces", {7, 7}, {true, false}, siete},
      {"7 tres veces: ya avisada", {7, 7, 7}, {true, false, false}, ""},
      {"7 sola", {7}, {true}, ""},
      {"7 repetida otra vez", {7, 7}, {true, false}, siete},
      {"7 sigue, 8 empieza", {7, 8, 8, 7, 8}, {true, true, false, false, false}, ocho},
  };
  // Built once, outside the loop, because it must remember between frames which keys were
  // announced. Both texts end up in the notice.
  ClavesUnicas c("prueba", "las demás se ignoran");
  for (const Cuadro& q : cuadros) {
    ::testing::internal::CaptureStderr();
    // Sightings go between empezar and terminar, and the capture spans both calls, so the notice
    // counts whichever of them writes it.
    c.empezar();
    std::vector<bool> primeras;
    for (uint64_t k : q.claves) primeras.push_back(c.primera(k));
    c.terminar();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), q.aviso) << q.que;
    EXPECT_EQ(primeras, q.primeras) << q.que;
  }
}

}  // namespace
}  // namespace tessuri_compositor::render::claves
