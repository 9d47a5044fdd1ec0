#include "signed_log/ed25519.hpp"

#include <gtest/gtest.h>

#include "apoyo/hex.hpp"

using namespace fork_proof::ed25519;
using pruebas::a_hex;
using pruebas::arr_hex;
using pruebas::de_hex;

namespace {

struct Vector {
  const char* nombre;
  const char* semilla;
  const char* publica;
  const char* mensaje;
  const char* firma;
};

// RFC 8032, section 7.1, tests 1 to 3.
const Vector VECTORES[] = {
    {"test 1, mensaje vacio",
     "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
     "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"test 2, un byte", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
     "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"test 3, dos bytes", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
     "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

const Vector& v1() { return VECTORES[0]; }

}  // namespace

TEST(Ed25519, VectoresRfc8032FirmanYVerifican) {
  for (const auto& v : VECTORES) {
    SCOPED_TRACE(v.nombre);
    Semilla semilla(arr_hex<32>(v.semilla));
    auto par = ParClaves::desde_semilla(semilla);
    EXPECT_EQ(a_hex(par.publica()), v.publica);
    auto mensaje = de_hex(v.mensaje);
    auto firma = par.firmar(mensaje);
    EXPECT_EQ(a_hex(firma), v.firma);
    EXPECT_TRUE(verificar(par.publica(), mensaje, firma));
    EXPECT_TRUE(verificar(de_hex(v.publica), mensaje, de_hex(v.firma)));
  }
}

TEST(Ed25519, FirmaDeterminista) {
  Semilla semilla(arr_hex<32>(v1().semilla));
  auto a = ParClaves::desde_semilla(semilla);
  auto b = ParClaves::desde_semilla(semilla);
  std::vector<uint8_t> m = {1, 2, 3};
  EXPECT_EQ(a.firmar(m), b.firmar(m));
}

TEST(Ed25519, BitCambiadoSeRechaza) {
  const auto& v = VECTORES[1];
  auto clave = de_hex(v.publica);
  auto mensaje = de_hex(v.mensaje);
  auto firma = de_hex(v.firma);
  for (size_t i : {size_t(0), size_t(31), size_t(32), size_t(63)}) {
    auto f = firma;
    f[i] ^= 0x01;
    EXPECT_FALSE(verificar(clave, mensaje, f)) << "bit de la firma en el byte " << i;
  }
  auto m = mensaje;
  m[0] ^= 0x80;
  EXPECT_FALSE(verificar(clave, m, firma)) << "bit del mensaje";
  auto c = clave;
  c[5] ^= 0x04;
  EXPECT_FALSE(verificar(c, mensaje, firma)) << "bit de la clave";
}

TEST(Ed25519, SMasLSeRechaza) {
  // S + L is congruent to S, so only the range check refuses it.
  const auto& v = VECTORES[0];
  auto firma = de_hex(v.firma);
  const auto L = de_hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  unsigned acarreo = 0;
  for (size_t i = 0; i < 32; ++i) {
    unsigned suma = unsigned(firma[32 + i]) + L[i] + acarreo;
    firma[32 + i] = uint8_t(suma);
    acarreo = suma >> 8;
  }
  ASSERT_EQ(acarreo, 0u);
  EXPECT_FALSE(verificar(de_hex(v.publica), {}, firma));
}

TEST(Ed25519, ClavesYFirmasQueNoDecodificanSonInvalidas) {
  const auto& v = VECTORES[1];
  auto mensaje = de_hex(v.mensaje);
  auto firma = de_hex(v.firma);
  struct Caso {
    const char* nombre;
    std::vector<uint8_t> clave;
  } casos[] = {
      {"clave toda cero", std::vector<uint8_t>(32, 0)},
      {"clave identidad",
       de_hex("0100000000000000000000000000000000000000000000000000000000000000")},
      // A point of order 8 on the curve.
      {"clave de orden pequeno",
       de_hex("c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a")},
      // y = p (not reduced): a non-canonical encoding.
      {"clave no canonica",
       de_hex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")},
      {"clave de 31 bytes", std::vector<uint8_t>(31, 7)},
      {"clave vacia", {}},
  };
  for (const auto& c : casos) {
    EXPECT_FALSE(verificar(c.clave, mensaje, firma)) << c.nombre;
    EXPECT_FALSE(clave_decodificable(c.clave)) << c.nombre;
  }
  EXPECT_TRUE(clave_decodificable(de_hex(v.publica)));
  EXPECT_FALSE(verificar(de_hex(v.publica), mensaje, std::vector<uint8_t>(63, 0)));
  EXPECT_FALSE(verificar(de_hex(v.publica), mensaje, std::vector<uint8_t>(64, 0)));
  // R the identity point, S zero: valid for every message under a small-order key.
  auto r_identidad = de_hex(
      "0100000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000");
  EXPECT_FALSE(verificar(de_hex(v.publica), mensaje, r_identidad));
}

TEST(Ed25519, SecretosSeBorranAlMoverYAlBorrar) {
  Semilla s(arr_hex<32>(v1().semilla));
  Semilla t(std::move(s));
  EXPECT_TRUE(s.es_cero());
  EXPECT_FALSE(t.es_cero());
  t.borrar();
  EXPECT_TRUE(t.es_cero());

  Semilla u(arr_hex<32>(v1().semilla));
  auto par = ParClaves::desde_semilla(u);
  auto otro = std::move(par);
  EXPECT_EQ(a_hex(otro.publica()), v1().publica);
  EXPECT_DEATH(par.firmar({}), "par de claves ya borrado");
}
