#include "format/tipos.hpp"

#include <gtest/gtest.h>

#include <pruebas/bytes.hpp>

#include "format/cable.hpp"

using namespace format::tipos;

namespace {

using pruebas::ascii;
using pruebas::concat;
using pruebas::lleno32;
using pruebas::lleno64;
using pruebas::rep;

SelloEpoca sello_ejemplo() {
  return SelloEpoca{1, 0, lleno32(0xC1), 300, lleno32(0xE1), lleno32(0xD1), lleno64(0xF1)};
}

template <class T>
std::vector<uint8_t> bytes_de(const T& v) {
  format::compacto::Escritor w;
  v.codificar(w);
  return w.tomar();
}

}  // namespace

TEST(SelloEpoca, MensajeDe139Bytes) {
  SelloEpoca cero;
  auto m = cero.mensaje();
  EXPECT_EQ(m, concat({ascii("mavu::sello-epoca"), {0x01}, rep(121, 0)}));
  EXPECT_EQ(cero.hash(), format::cable::hash(m));

  SelloEpoca s{0x0102030405060708ULL, 2, lleno32(3), 4, lleno32(5), lleno32(6), lleno64(7)};
  EXPECT_EQ(s.mensaje(), concat({ascii("mavu::sello-epoca"), {0x01, 0x00},
                                 {8, 7, 6, 5, 4, 3, 2, 1}, {2, 0, 0, 0, 0, 0, 0, 0}, rep(32, 3),
                                 {4, 0, 0, 0, 0, 0, 0, 0}, rep(32, 5), rep(32, 6)}));
  EXPECT_EQ(s.mensaje().size(), SelloEpoca::LONGITUD_MENSAJE);
}

TEST(SelloEpoca, HashNoDependeDeLaFirma) {
  auto a = sello_ejemplo();
  auto b = a;
  b.firma = lleno64(0x00);
  EXPECT_EQ(a.mensaje(), b.mensaje());
  EXPECT_EQ(a.hash(), b.hash());
  b.total = 1;
  EXPECT_NE(a.hash(), b.hash());
}

TEST(SelloEpoca, CodificacionVarintsYBytesCrudos) {
  auto s = sello_ejemplo();
  auto b = bytes_de(s);
  EXPECT_EQ(b, concat({{0x01, 0x00}, rep(32, 0xC1), {0xAC, 0x02}, rep(32, 0xE1), rep(32, 0xD1),
                       rep(64, 0xF1)}));
  format::compacto::Lector l(b);
  EXPECT_EQ(SelloEpoca::decodificar(l).value(), s);
}

TEST(SuperBloque, VueltaCompletaConYSinSello) {
  SuperBloque sb{{'M', 'A', 'V', 'U', 0, 0, 0, 1}, 9, 1, 2, lleno32(0xA), std::nullopt, 3, 4,
                 sello_ejemplo()};
  auto b = sb.serializar().value();
  auto esperado = concat({ascii("MAVU"), {0, 0, 0, 1}, {9, 1, 2, 1}, rep(32, 0xA), {0, 3, 4, 1},
                          bytes_de(sello_ejemplo())});
  EXPECT_EQ(b, esperado);
  EXPECT_EQ(SuperBloque::deserializar(b).value(), sb);
  sb.sello.reset();
  sb.version = 0xFFFFFFFF;
  EXPECT_EQ(SuperBloque::deserializar(sb.serializar().value()).value(), sb);
  EXPECT_EQ(SuperBloque::deserializar(std::vector<uint8_t>(10, 0)).error(),
            "superbloque :: deserializacion fallida");
}

TEST(Manifiesto, BytesVueltaYVersion) {
  Manifiesto m;
  EntradaApp e;
  e.nombre = "ab";
  e.hash = lleno32(0x22);
  e.numero_a = 1;
  e.numero_f = 300;
  e.hash_opcional_a = lleno32(0x33);
  e.numero_g = 2;
  m.entradas.push_back(e);
  m.hash_opcional_c = lleno32(0x44);
  auto b = m.serializar().value();
  EXPECT_EQ(b, concat({{0x07, 0x01, 0x02, 'a', 'b'}, rep(32, 0x22), {1, 0, 0, 0, 0, 0xAC, 0x02},
                       {1}, rep(32, 0x33), {2, 0}, {0, 0, 1}, rep(32, 0x44)}));
  EXPECT_EQ(Manifiesto::deserializar(b).value(), m);

  Manifiesto v6 = m;
  v6.version = 6;
  auto b6 = v6.serializar().value();
  EXPECT_EQ(b6[0], 0x06) << "se escribe la version que tenga";
  EXPECT_EQ(Manifiesto::deserializar(b6).error(), "manifiesto :: version de format desconocida");
  b.resize(10);
  EXPECT_EQ(Manifiesto::deserializar(b).error(), "manifiesto :: deserializacion fallida");
}

TEST(ManifiestoFirmado, Exactamente128Bytes) {
  ManifiestoFirmado m{lleno32(1), lleno32(2), lleno64(3)};
  auto b = m.serializar().value();
  EXPECT_EQ(b, concat({rep(32, 1), rep(32, 2), rep(64, 3)}));
  EXPECT_EQ(ManifiestoFirmado::deserializar(std::vector<uint8_t>(b.begin(), b.end() - 1)).error(),
            "manifiesto_firmado :: deserializacion fallida");
  auto largo = b;
  largo.push_back(0x77);
  EXPECT_EQ(ManifiestoFirmado::deserializar(largo).value(), m);
}

TEST(Canal, LimiteDelNombreYOrdenDeComprobaciones) {
  format::firma::RaizFirmada r{300, lleno32(0x55), lleno64(0x66)};
  Canal c{1, std::string(64, 'n'), lleno32(0x12), {r}};
  auto b = c.serializar().value();
  EXPECT_EQ(b, concat({{0x01, 64}, rep(64, 'n'), rep(32, 0x12), {0x01, 0xAC, 0x02}, rep(32, 0x55),
                       rep(64, 0x66)}));
  EXPECT_EQ(Canal::deserializar(b).value(), c);

  Canal largo = c;
  largo.nombre = std::string(65, 'n');
  EXPECT_EQ(largo.serializar().error(), "canal :: nombre demasiado largo");

  // Bytes made elsewhere with a name over the limit.
  auto bytes_largos = concat({{0x01, 65}, rep(65, 'n'), rep(32, 0), {0x00}});
  EXPECT_EQ(Canal::deserializar(bytes_largos).error(), "canal :: nombre excede el techo");

  // Version 2 with a 100-byte name: the version is checked first.
  auto v2 = concat({{0x02, 100}, rep(100, 'n'), rep(32, 0), {0x00}});
  EXPECT_EQ(Canal::deserializar(v2).error(), "canal :: version de format desconocida");

  // The version is not checked when writing.
  Canal c3 = c;
  c3.version = 3;
  EXPECT_TRUE(c3.serializar().has_value());
  EXPECT_EQ(Canal::deserializar(concat({{0x01, 0x02, 0xC3, 0x28}, rep(32, 0), {0}})).error(),
            "canal :: deserializacion fallida");

  // The limit counts UTF-8 bytes, not characters: 33 two-byte letters are 66 bytes.
  Canal utf8 = c;
  utf8.nombre.clear();
  for (int i = 0; i < 33; ++i) utf8.nombre += "\xC3\xB1";
  EXPECT_EQ(utf8.serializar().error(), "canal :: nombre demasiado largo");
}

TEST(Configuracion, BytesYVersion) {
  auto b = concat({{0x01, 0x00}, rep(20, 0)});
  EXPECT_EQ(b.size(), 22u);
  auto c = Configuracion::deserializar(b).value();
  EXPECT_EQ(c.version, 1u);
  EXPECT_EQ(c.numero, 0);
  EXPECT_EQ(c.serializar().value(), b);

  auto v2 = b;
  v2[0] = 0x02;
  EXPECT_EQ(Configuracion::deserializar(v2).error(),
            "configuracion :: version de format desconocida");
  auto numero_malo = concat({{0x01, 0xFF, 0xFF, 0x04}, rep(20, 0)});
  EXPECT_EQ(Configuracion::deserializar(numero_malo).error(),
            "configuracion :: deserializacion fallida");

  Configuracion grande{0xFFFFFFFF, 0xFFFF, {}};
  grande.datos_fijos.fill(9);
  auto bg = grande.serializar().value();
  EXPECT_EQ(bg.size(), 28u);
  EXPECT_EQ(Configuracion::deserializar(bg).error(), "configuracion :: version de format desconocida");
}

TEST(Objeto, BytesYVuelta) {
  Objeto vacio;
  EXPECT_EQ(vacio.serializar().value(), (std::vector<uint8_t>{0x00, 0x00}));
  Objeto o{{0x61, 0x62, 0x63}, {lleno32(1), lleno32(2)}};
  auto b = o.serializar().value();
  EXPECT_EQ(b, concat({{3, 0x61, 0x62, 0x63, 2}, rep(32, 1), rep(32, 2)}));
  EXPECT_EQ(Objeto::deserializar(b).value(), o);
  b.pop_back();
  EXPECT_EQ(Objeto::deserializar(b).error(), "objeto :: deserializacion fallida");
}

TEST(ClasesServicio, NombresYBits) {
  struct Caso {
    uint32_t mascara;
    std::optional<std::string_view> nombre;
  } casos[] = {
      {0x100, "dns"}, {0x200, "tls-certs"}, {0x400, "random"}, {0x800, "tz"}, {0x1000, "syslog"},
      {0x80, std::nullopt}, {0x2000, std::nullopt}, {0x300, std::nullopt}, {0, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(nombre_de_clase_servicio(c.mascara), c.nombre) << c.mascara;
  EXPECT_EQ(clase_servicio_desde_nombre("tls-certs"), 0x200u);
  EXPECT_EQ(clase_servicio_desde_nombre("syslog"), 0x1000u);
  for (std::string_view n : {"DNS", "dns ", "", "tls"})
    EXPECT_EQ(clase_servicio_desde_nombre(n), std::nullopt) << n;
}
