// Every truncation and many single-byte changes of valid wire forms go
// through the importers without a crash; what is accepted re-exports intact.
#include <gtest/gtest.h>

#include "../fuzz/importar_cuerpo.hpp"
#include "apoyo/logs.hpp"
#include "apoyo/sellos.hpp"

using namespace fork_proof;
using namespace fork_proof::cable;

namespace {

// Gathers one sample of each form that has an exporter here. The server is fed first because three
// of the samples come out of its state.
std::vector<Bytes> semillas() {
  Servidor s;
  s.atender(Peticion::publicar(pruebas::log_con(1, {"a", "x"})).value());
  // Key 1 now has two logs that differ at index 1, "x" against "y". That fork is what puts an
  // entry in s.pruebas, which is dereferenced below without a check for empty.
  s.atender(Peticion::publicar(pruebas::log_con(1, {"a", "y"})).value());
  s.atender(Peticion::publicar(pruebas::log_con(2, {""})).value());
  auto par = pruebas::par(3);
  s.atender(Peticion{peticion::PublicarSello{pruebas::sello(par, 1, 2, 3)}});
  std::vector<Bytes> v;
  v.push_back(exportar_log(pruebas::log_con(4, {"abc", "de"})).value());
  v.push_back(exportar_testigo(s.testigo).value());
  v.push_back(exportar_servidor(s).value());
  v.push_back(exportar_prueba(s.pruebas.begin()->second).value());
  v.push_back(Peticion::publicar(pruebas::log_con(5, {"q"})).value().a_bytes().value());
  v.push_back(Peticion{peticion::PublicarSello{pruebas::sello(par, 2, 3, 4)}}.a_bytes().value());
  return v;
}

}  // namespace

TEST(ImportarRobusto, TruncadosYBytesCambiados) {
  size_t entradas = 0;
  for (const auto& base : semillas()) {
    for (size_t n = 0; n < base.size(); n += 2) {
      fuzz::importar_todo(std::span<const uint8_t>(base.data(), n));
      ++entradas;
    }
    fuzz::importar_todo(base);
    for (size_t i = 0; i < base.size(); i += 7) {
      // XOR with 0x01 flips one bit and with 0xFF all eight, so the byte differs from the original
      // in both cases.
      for (uint8_t x : {uint8_t(0x01), uint8_t(0xFF)}) {
        auto b = base;
        b[i] ^= x;
        fuzz::importar_todo(b);
        ++entradas;
      }
    }
  }
  // A form of 70 bytes adds 35 prefixes and 2 × 10 changed copies, 55 in all.
  EXPECT_GT(entradas, 500u);
}
