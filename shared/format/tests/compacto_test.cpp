#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "format/compacto.hpp"

namespace {

using namespace format::compacto;
using B = std::vector<uint8_t>;

TEST(Compacto, VarintsMasCortos) {
  struct Caso {
    uint64_t valor;
    B bytes;
  } casos[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {16384, {0x80, 0x80, 0x01}},
      {0xFFFFFFFFFFFFFFFFull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const auto& c : casos) {
    Escritor w;
    w.u64(c.valor);
    EXPECT_EQ(w.datos(), c.bytes) << c.valor;
    EXPECT_EQ(decodificar<uint64_t>(c.bytes), c.valor) << c.valor;
  }
  EXPECT_EQ(codificar<uint16_t>(0xFFFF), (B{0xFF, 0xFF, 0x03}));
  EXPECT_EQ(codificar<uint32_t>(0xFFFFFFFFu), (B{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
}

TEST(Compacto, LimitesDeCadaAnchura) {
  struct Caso {
    const char* que;
    int anchura;
    B bytes;
    std::optional<uint64_t> valor;  // nothing: bad varint
  } casos[] = {
      {"16 bits maximo", 16, {0xFF, 0xFF, 0x03}, 0xFFFF},
      {"16 bits tercer byte 04", 16, {0xFF, 0xFF, 0x04}, std::nullopt},
      {"16 bits tercer byte con bit 7", 16, {0x80, 0x80, 0x80, 0x00}, std::nullopt},
      {"32 bits maximo", 32, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu},
      {"32 bits quinto byte 10", 32, {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, std::nullopt},
      {"64 bits maximo", 64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
       0xFFFFFFFFFFFFFFFFull},
      {"64 bits decimo byte 02", 64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},
       std::nullopt},
      {"64 bits decimo byte con bit 7", 64,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81}, std::nullopt},
      {"16 bits largo no minimo", 16, {0x80, 0x80, 0x00}, 0},
      {"32 bits largo no minimo", 32, {0x80, 0x80, 0x00}, 0},
      {"64 bits largo no minimo", 64, {0x80, 0x80, 0x00}, 0},
      {"32 bits largo no minimo de 5", 32, {0x81, 0x80, 0x80, 0x80, 0x00}, 1},
  };
  for (const auto& c : casos) {
    Lector r(c.bytes);
    std::expected<uint64_t, Error> v;
    if (c.anchura == 16) {
      auto x = r.u16();
      v = x ? std::expected<uint64_t, Error>(*x) : std::unexpected(x.error());
    } else if (c.anchura == 32) {
      auto x = r.u32();
      v = x ? std::expected<uint64_t, Error>(*x) : std::unexpected(x.error());
    } else {
      v = r.u64();
    }
    if (c.valor) {
      EXPECT_EQ(v, *c.valor) << c.que;
    } else {
      ASSERT_FALSE(v) << c.que;
      EXPECT_EQ(v.error(), Error::VarintMalo) << c.que;
    }
  }
  // Decode then encode is not the identity on overlong input.
  EXPECT_EQ(codificar(*decodificar<uint32_t>(B{0x80, 0x80, 0x00})), B{0x00});
}

TEST(Compacto, VarintCortado) {
  for (B bytes : {B{}, B{0x80}, B{0xFF, 0xFF}}) {
    auto v = decodificar<uint64_t>(bytes);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), Error::FinInesperado);
  }
}

TEST(Compacto, Zigzag) {
  struct Caso {
    int32_t valor;
    B bytes;
  } casos[] = {
      {0, {0x00}},
      {-1, {0x01}},
      {1, {0x02}},
      {-2, {0x03}},
      {2, {0x04}},
      {2147483647, {0xFE, 0xFF, 0xFF, 0xFF, 0x0F}},
      {std::numeric_limits<int32_t>::min(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(codificar(c.valor), c.bytes) << c.valor;
    EXPECT_EQ(decodificar<int32_t>(c.bytes), c.valor) << c.valor;
  }
}

TEST(Compacto, FlotanteDe32Bits) {
  EXPECT_EQ(codificar(1.0f), (B{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(codificar(-0.0f), (B{0x00, 0x00, 0x00, 0x80}));
  B nan_con_carga = {0x01, 0x00, 0xC0, 0x7F};
  auto v = decodificar<float>(nan_con_carga);
  ASSERT_TRUE(v);
  EXPECT_TRUE(std::isnan(*v));
  EXPECT_EQ(codificar(*v), nan_con_carga);
  EXPECT_EQ(decodificar<float>(B{0, 0, 0x80}).error(), Error::FinInesperado);
}

TEST(Compacto, EnterosDeUnByteBoolYOpcion) {
  for (int i = 0; i < 256; ++i) {
    auto b = static_cast<uint8_t>(i);
    EXPECT_EQ(decodificar<uint8_t>(B{b}), b);
  }
  EXPECT_EQ(codificar(true), B{1});
  EXPECT_EQ(codificar(false), B{0});
  EXPECT_EQ(decodificar<bool>(B{2}).error(), Error::BoolMalo);
  EXPECT_EQ(codificar(std::optional<uint32_t>{}), B{0});
  EXPECT_EQ(codificar(std::optional<uint32_t>{300}), (B{1, 0xAC, 0x02}));
  EXPECT_EQ(decodificar<std::optional<uint32_t>>(B{1, 0xAC, 0x02}).value(), std::optional<uint32_t>{300});
  EXPECT_EQ(decodificar<std::optional<uint32_t>>(B{2, 0}).error(), Error::OpcionMala);
}

TEST(Compacto, TextosBytesYSecuencias) {
  EXPECT_EQ(codificar(std::string()), B{0});
  EXPECT_EQ(codificar(std::vector<std::string>{}), B{0});
  EXPECT_EQ(codificar(std::string("hé")), (B{3, 'h', 0xC3, 0xA9}));
  EXPECT_EQ(decodificar<std::string>(B{3, 'h', 0xC3, 0xA9, 0xEE}), std::string("hé"));
  EXPECT_EQ(decodificar<std::string>(B{0x02, 0xC3, 0x28}).error(), Error::Utf8Malo);
  EXPECT_EQ(decodificar<std::string>(B{0x03, 'a'}).error(), Error::FinInesperado);
  std::vector<uint16_t> s = {1, 300};
  EXPECT_EQ(codificar(s), (B{2, 1, 0xAC, 0x02}));
  EXPECT_EQ(decodificar<std::vector<uint16_t>>(B{2, 1, 0xAC, 0x02}), s);
  std::array<uint8_t, 8> fijo = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(codificar(fijo), B(fijo.begin(), fijo.end()));
  EXPECT_EQ((decodificar<std::array<uint8_t, 8>>(B(fijo.begin(), fijo.end()))), fijo);
  EXPECT_EQ((decodificar<std::array<uint8_t, 8>>(B{1, 2, 3}).error()), Error::FinInesperado);
  EXPECT_EQ(codificar(B{9, 8}), (B{2, 9, 8}));
  EXPECT_EQ(decodificar<B>(B{2, 9, 8, 7}), (B{9, 8}));
}

TEST(Compacto, CuentaFalsificadaNoReserva) {
  // A count of 10^9 followed by three bytes.
  Escritor w;
  w.longitud(1000000000);
  w.fijo(B{1, 2, 3});
  B bytes = w.tomar();
  Lector r(bytes);
  auto v = r.secuencia<uint64_t>([&](Lector& l) { return l.u64(); });
  ASSERT_FALSE(v);
  EXPECT_EQ(texto(v.error()), "Hit the end of buffer, expected more data");
  EXPECT_EQ(Lector(bytes).reserva(1000000000, 8), 0u);
  EXPECT_EQ(Lector(bytes).reserva(1000000, 8), 0u);
  // Counts the bytes could hold reserve at most 1 MiB of elements.
  B grande(3 * 1024 * 1024, 0);
  Lector g(grande);
  EXPECT_EQ(g.reserva(2 * 1024 * 1024, 1), 1024u * 1024u);
  EXPECT_EQ(g.reserva(2 * 1024 * 1024, 16), 65536u);
  EXPECT_EQ(g.reserva(10, 16), 10u);
  EXPECT_EQ(decodificar<B>(bytes).error(), Error::FinInesperado);
  EXPECT_EQ(decodificar<std::string>(bytes).error(), Error::FinInesperado);
}

TEST(Compacto, Variantes) {
  B b{0x02};
  Lector r(b);
  EXPECT_EQ(r.variante(3), 2u);
  Lector r2(b);
  EXPECT_EQ(r2.variante(2).error(), Error::ErrorDeserializar);
  B enorme{0xFF, 0xFF, 0xFF, 0xFF, 0x1F};
  Lector r3(enorme);
  EXPECT_EQ(r3.variante(2).error(), Error::VarintMalo);
}

TEST(Compacto, TextosDeError) {
  struct Caso {
    Error e;
    const char* texto;
  } casos[] = {
      {Error::BufferLleno, "The serialize buffer is full"},
      {Error::LongitudSecuenciaDesconocida, "The length of a sequence must be known"},
      {Error::FinInesperado, "Hit the end of buffer, expected more data"},
      {Error::BoolMalo, "Found a bool that wasn't 0 or 1"},
      {Error::CaracterMalo, "Found an invalid unicode char"},
      {Error::Utf8Malo, "Tried to parse invalid utf-8"},
      {Error::OpcionMala, "Found an Option discriminant that wasn't 0 or 1"},
      {Error::CodificacionMala, "The original data was not well encoded"},
      {Error::ChecksumMalo, "Bad CRC while deserializing"},
  };
  for (const auto& c : casos) EXPECT_EQ(texto(c.e), c.texto);
  for (int i = 0; i <= static_cast<int>(Error::ErrorColeccionTexto); ++i)
    EXPECT_FALSE(texto(static_cast<Error>(i)).empty());
  EXPECT_EQ(serializacion_fallida("objeto"), "objeto :: serializacion fallida");
  EXPECT_EQ(deserializacion_fallida("objeto"), "objeto :: deserializacion fallida");
  EXPECT_EQ(version_desconocida("canal"), "canal :: version de format desconocida");
}

// A small record read by its declared field list.
struct Muestra {
  std::string nombre;
  std::optional<uint64_t> n;
  std::vector<std::string> etiquetas;
  bool operator==(const Muestra&) const = default;
  void codificar(Escritor& w) const {
    escribir(w, nombre);
    escribir(w, n);
    escribir(w, etiquetas);
  }
  static std::expected<Muestra, Error> decodificar(Lector& r) {
    Muestra m;
    auto a = leer<std::string>(r);
    if (!a) return std::unexpected(a.error());
    m.nombre = *a;
    auto b = leer<std::optional<uint64_t>>(r);
    if (!b) return std::unexpected(b.error());
    m.n = *b;
    auto c = leer<std::vector<std::string>>(r);
    if (!c) return std::unexpected(c.error());
    m.etiquetas = *c;
    return m;
  }
};

TEST(Compacto, RegistroYBytesSobrantes) {
  Muestra m{"x", 5, {"a", ""}};
  B bytes = format::compacto::codificar(m);
  EXPECT_EQ(bytes, (B{1, 'x', 1, 5, 2, 1, 'a', 0}));
  B con_cola = bytes;
  con_cola.push_back(0xEE);
  EXPECT_EQ(format::compacto::decodificar<Muestra>(con_cola), m);
  EXPECT_EQ(format::compacto::decodificar<std::vector<Muestra>>(
                format::compacto::codificar(std::vector<Muestra>{m, m})),
            (std::vector<Muestra>{m, m}));
}

TEST(Compacto, EntradaCortadaYAlAzarNuncaRompe) {
  Muestra m{"nombre largo", 1234567, {"uno", "dos", "tres"}};
  B bytes = format::compacto::codificar(std::vector<Muestra>{m, m, m});
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    auto v = format::compacto::decodificar<std::vector<Muestra>>(std::span(bytes).first(n));
    EXPECT_FALSE(v) << n;
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    B basura(rng() % 64);
    for (auto& b : basura) b = static_cast<uint8_t>(rng());
    (void)format::compacto::decodificar<std::vector<Muestra>>(basura);
    (void)format::compacto::decodificar<std::vector<std::vector<uint64_t>>>(basura);
  }
}

}  // namespace
