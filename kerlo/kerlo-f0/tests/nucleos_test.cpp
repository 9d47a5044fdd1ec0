// The engine's threads follow the CPU mask the process was given (taskset),
// not the machine's core count.
#include <gtest/gtest.h>
#include <pruebas/mascara.hpp>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "aparte.hpp"
#include "cuadrilla.hpp"
#include "extraer/sintaxis/corredor.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"

using namespace kerlo_f0;
namespace sx = kerlo_f0::extraer::sintaxis;

namespace {

struct Visto {
  std::size_t maquina = 0, lectura = 0, lector = 0, obreros = 0;
  std::size_t formas = 0;
};

// On a thread kept to `cpus`: the engine's thread counts, then a read of
// many Rust texts and the workers the process has started by its end.
Visto con_mascara(const std::vector<int>& cpus) {
  Visto v;
  pruebas::en_hilo_con_cpus(cpus, [&] {
    v.maquina = hilos_de_la_maquina();
    v.lectura = hilos_de_lectura();
    v.lector = sx::hilos_del_lector();
    std::vector<BlobAntesDespues> pares;
    for (int i = 0; i < 64; ++i)
      pares.push_back({fmt::format("src/m{}.rs", i), std::nullopt, fmt::format("pub fn f{}() -> u32 {{ {} }}\n", i, i)});
    v.formas = sx::extraer_formas(pares).despues.size();
    v.obreros = Cuadrilla::del_proceso().hilos();
  });
  return v;
}

}  // namespace

TEST(Nucleos, LosHilosDelMotorSiguenLaMascara) {
  const std::vector<int> todas = pruebas::cpus_de_la_mascara();
  ASSERT_FALSE(todas.empty());
  // One CPU: every read runs on the caller's thread, no worker is started.
  const Visto uno = con_mascara({todas[0]});
  EXPECT_EQ(uno.maquina, 1u);
  EXPECT_EQ(uno.lectura, 1u);
  EXPECT_EQ(uno.lector, 1u);
  EXPECT_EQ(uno.formas, 64u);
  EXPECT_EQ(uno.obreros, 0u);
  if (todas.size() < 2) GTEST_SKIP() << "una sola CPU en la máscara";
  const Visto dos = con_mascara({todas[0], todas[1]});
  EXPECT_EQ(dos.maquina, 2u);
  EXPECT_EQ(dos.lectura, 2u);
  EXPECT_EQ(dos.lector, 2u);
  EXPECT_EQ(dos.formas, 64u);
  EXPECT_LE(dos.obreros, 2u);
  // The whole mask: the machine's count has no cap, the reader keeps to 8.
  const Visto todo = con_mascara(todas);
  EXPECT_EQ(todo.maquina, todas.size());
  EXPECT_EQ(todo.lectura, std::min<std::size_t>(8, todas.size()));
}
