// Starting and ending takes, stakes and the clock file operations.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "apoyo/apoyo.hpp"
#include "mavu_config/reloj.hpp"

using namespace mavu_config;
using namespace mavu_config::reloj;
namespace fs = std::filesystem;

namespace {

Estaca estaca(uint32_t n, std::optional<uint32_t> desde = std::nullopt, std::string archivo = "") {
  Estaca e;
  e.n = n;
  e.hora = n * 10.0;
  e.gradiente = n * 100.0;
  e.desde = desde;
  e.archivo = std::move(archivo);
  return e;
}

TEST(HoraFalsa, FormatosEnUtc) {
  pruebas::mavu::EntornoTemporal tz("TZ", "UTC");
  struct Caso {
    const char* texto;
    std::optional<double> segundos;
  };
  const Caso casos[] = {
      {"2024-03-05 07:08:09", 1709622489.0},
      {" 2024-03-05 07:08:09\n", 1709622489.0},
      {"2024-03-05 07:08", 1709622480.0},
      {"2024-03-05", 1709596800.0},
      {"\t2024-03-05 ", 1709596800.0},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"05/03/2024", std::nullopt},
      {"2024-03-05T07:08", std::nullopt},
      {"2024-02-30", std::nullopt},
      {"2024-03-05 24:00", std::nullopt},
      {"2024-03-05 07:08:09x", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(leer_hora_falsa(c.texto), c.segundos);
  }
}

TEST(HoraFalsa, CambiosDeHoraEnMadrid) {
  pruebas::mavu::EntornoTemporal tz("TZ", "Europe/Madrid");
  EXPECT_EQ(leer_hora_falsa("2024-03-31 02:30"), std::nullopt);           // clocks set forward
  EXPECT_EQ(leer_hora_falsa("2024-10-27 02:30"), 1729989000.0);           // the earlier of two
  EXPECT_EQ(leer_hora_falsa("2024-01-01 10:00"), 1704099600.0);
}

TEST(Edicion, Cierre) {
  RelojDeGrabacion r;
  r.grabando = true;
  r.real_inicio = 100;
  r.hora_inicio = 500;
  r.gradiente_inicio = 10;
  r.velocidad = 2;
  r.hora_pedida = "x";
  RelojDeGrabacion esperado = r;
  esperado.grabando = false;
  esperado.hora_fin = 530;
  esperado.gradiente_fin = 70;
  EXPECT_EQ(cierre(r, 130), esperado);
  EXPECT_EQ(cierre(esperado, 999), esperado);  // not recording: unchanged
}

TEST(Edicion, Arranque) {
  pruebas::mavu::EntornoTemporal tz("TZ", "UTC");
  MavuConfig c;
  c.recording_gradient_speed = 5000;
  c.recording_gradient_span = 240;

  // From the zero record, no requested time.
  RelojDeGrabacion a = arranque(RelojDeGrabacion{}, c, 250);
  EXPECT_TRUE(a.grabando);
  EXPECT_EQ(a.real_inicio, 250);
  EXPECT_EQ(a.hora_inicio, 250);
  EXPECT_EQ(a.gradiente_inicio, 250);
  EXPECT_EQ(a.velocidad, 10.0);
  EXPECT_EQ(a.arco, 240u);
  ASSERT_EQ(a.estacas.size(), 1u);
  EXPECT_EQ(a.estacas[0], (Estaca{0, 250, 250, std::nullopt, 250, ""}));
  EXPECT_EQ(a.toma_desde, std::optional<uint32_t>(0));
  EXPECT_EQ(a.desde, std::nullopt);

  // The same requested time twice continues; another one starts anew.
  c.recording_fake_time = " 2024-01-01 10:00 ";
  RelojDeGrabacion p = arranque(RelojDeGrabacion{}, c, 1000);
  EXPECT_EQ(p.hora_inicio, 1704103200.0);
  EXPECT_EQ(p.hora_pedida, "2024-01-01 10:00");
  ASSERT_EQ(p.estacas.size(), 1u);
  RelojDeGrabacion q = arranque(cierre(p, 1010), c, 2000);
  EXPECT_EQ(q.hora_inicio, 1704103210.0);
  EXPECT_EQ(q.gradiente_inicio, p.gradiente_inicio + 100.0);
  EXPECT_EQ(q.estacas.size(), 1u);
  c.recording_fake_time = "2024-01-02";
  RelojDeGrabacion s = arranque(cierre(q, 2010), c, 3000);
  EXPECT_EQ(s.hora_inicio, 1704153600.0);
  ASSERT_EQ(s.estacas.size(), 2u);
  EXPECT_EQ(s.estacas[1].n, 1u);
  EXPECT_EQ(s.toma_desde, std::optional<uint32_t>(1));

  // Resuming from a chosen stake, no requested time.
  c.recording_fake_time = "";
  RelojDeGrabacion base;
  base.estacas = {estaca(0), estaca(4)};
  base.desde = 4;
  base.hora_fin = 77;
  RelojDeGrabacion d = arranque(base, c, 5000);
  EXPECT_EQ(d.hora_inicio, 5000);
  EXPECT_EQ(d.gradiente_inicio, 400);
  EXPECT_EQ(d.toma_desde, std::optional<uint32_t>(4));
  EXPECT_EQ(d.desde, std::nullopt);
  EXPECT_EQ(d.estacas.size(), 2u);
  EXPECT_EQ(d.hora_fin, 77);
  // With a requested time the stake's own time is used.
  c.recording_fake_time = "2024-01-01";
  EXPECT_EQ(arranque(base, c, 5000).hora_inicio, 40);
}

TEST(Edicion, Clavar) {
  RelojDeGrabacion r;
  r.estacas = {estaca(0), estaca(4)};
  r.grabando = true;
  r.real_inicio = 10;
  r.hora_inicio = 100;
  r.velocidad = 1;
  r.toma_desde = 0;
  r.desde = 0;
  RelojDeGrabacion c = clavar(r, 20, "toma.mp4");
  EXPECT_FALSE(c.grabando);
  ASSERT_EQ(c.estacas.size(), 3u);
  EXPECT_EQ(c.estacas[2], (Estaca{5, 110, 10, 0, 20, "toma.mp4"}));
  EXPECT_EQ(c.toma_desde, std::optional<uint32_t>(5));
  EXPECT_EQ(c.desde, std::nullopt);
}

TEST(Edicion, QuitarEstacas) {
  RelojDeGrabacion r;
  r.estacas = {estaca(0, std::nullopt, "a"), estaca(1, 0, "b"), estaca(2, 1, ""), estaca(3, 2, "d")};
  r.toma_desde = 3;
  r.grabando = true;

  struct Caso {
    const char* nombre;
    std::vector<uint32_t> ns;
    std::vector<std::string> archivos;
    std::vector<uint32_t> quedan;
    std::optional<uint32_t> partida;
  };
  const Caso casos[] = {
      {"todas", {0, 1, 2, 3}, {"a", "b", "d"}, {}, std::nullopt},
      {"la de partida va al ancestro más cercano", {3, 2}, {"d"}, {0, 1}, 1},
      {"sin ancestro superviviente", {3, 2, 1, 0, 9}, {"a", "b", "d"}, {}, std::nullopt},
      {"otra que no es la de partida", {1}, {"b"}, {0, 2, 3}, 3},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    SinEstacas s = quitar_estacas(r, c.ns);
    EXPECT_EQ(s.archivos, c.archivos);
    std::vector<uint32_t> quedan;
    for (const auto& e : s.reloj.estacas) quedan.push_back(e.n);
    EXPECT_EQ(quedan, c.quedan);
    if (c.quedan.empty()) {
      EXPECT_EQ(s.reloj, RelojDeGrabacion{});
    } else {
      EXPECT_EQ(s.reloj.toma_desde, c.partida);
      EXPECT_TRUE(s.reloj.grabando);
    }
  }
  // A cycle of links clears the starting point.
  RelojDeGrabacion ciclo;
  ciclo.estacas = {estaca(0, 1), estaca(1, 0), estaca(5)};
  ciclo.toma_desde = 0;
  SinEstacas s = quitar_estacas(ciclo, {0, 1});
  EXPECT_EQ(s.reloj.desde, std::nullopt);
  EXPECT_EQ(s.reloj.toma_desde, std::nullopt);
  // A link to a number with no stake still survives.
  RelojDeGrabacion colgado;
  colgado.estacas = {estaca(1, 8), estaca(5)};
  colgado.toma_desde = 1;
  EXPECT_EQ(quitar_estacas(colgado, {1}).reloj.desde, std::optional<uint32_t>(8));
}

class ArchivoDelReloj : public ::testing::Test {
 protected:
  pruebas::mavu::DirTemporal dir_;
  pruebas::mavu::EntornoTemporal home_{"HOME", dir_.ruta().string()};
  pruebas::mavu::EntornoTemporal xdg_{"XDG_STATE_HOME", (dir_.ruta() / "estado").string()};
  fs::path ruta_ = dir_.ruta() / "estado" / "mavu" / "reloj-de-grabacion.json";
};

TEST_F(ArchivoDelReloj, OperacionesConCasa) {
  const fs::path casa = dir_.ruta() / "casa";
  MavuConfig c;
  empezar_grabacion_en(casa, std::nullopt, c);
  auto r = reloj_de_grabacion_en(casa);
  EXPECT_TRUE(r.grabando);
  EXPECT_EQ(r.estacas.size(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(ruta_del_reloj(casa)->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  clavar_estaca_en(casa, Dueno{}, "t1.mp4");
  r = reloj_de_grabacion_en(casa);
  EXPECT_FALSE(r.grabando);
  ASSERT_EQ(r.estacas.size(), 2u);
  EXPECT_EQ(r.estacas[1].archivo, "t1.mp4");
  empezar_grabacion_en(casa, std::nullopt, c);
  terminar_grabacion_en(casa, std::nullopt);
  EXPECT_FALSE(reloj_de_grabacion_en(casa).grabando);
  EXPECT_EQ(pruebas::mavu::temporales(casa / ".local/state/mavu"), std::vector<std::string>{});
}

TEST_F(ArchivoDelReloj, GuardarSinDirectorioPosibleNoFalla) {
  pruebas::mavu::escribir(dir_.ruta() / "archivo", "x");
  const fs::path casa = dir_.ruta() / "archivo";
  guardar(RelojDeGrabacion{}, casa, std::nullopt);
  EXPECT_EQ(pruebas::mavu::leer(casa), "x");
  EXPECT_FALSE(fs::exists(casa / ".local"));
}

TEST_F(ArchivoDelReloj, ElegirYBorrar) {
  RelojDeGrabacion r;
  r.estacas = {estaca(0, std::nullopt, "a.mp4"), estaca(1, 0, "../fuera.mp4"), estaca(2, 1, "/etc/passwd"),
               estaca(3, 2, "sub/y.mp4"), estaca(4, 3, ".."), estaca(5, 4, "b.mp4")};
  guardar(r, std::nullopt, std::nullopt);
  elegir_estaca(3);
  EXPECT_EQ(reloj_de_grabacion_en(std::nullopt).desde, std::optional<uint32_t>(3));
  elegir_estaca(42);
  EXPECT_EQ(reloj_de_grabacion_en(std::nullopt).desde, std::nullopt);
  elegir_estaca(1);
  elegir_estaca(std::nullopt);
  EXPECT_EQ(reloj_de_grabacion_en(std::nullopt).desde, std::nullopt);

  EXPECT_EQ(borrar_tomas({0, 1, 2, 3, 4}), (std::vector<std::string>{"a.mp4"}));
  auto queda = reloj_de_grabacion_en(std::nullopt);
  ASSERT_EQ(queda.estacas.size(), 1u);
  EXPECT_EQ(queda.estacas[0].n, 5u);
  borrar_estacas();
  EXPECT_EQ(pruebas::mavu::leer(ruta_), escribir_reloj(RelojDeGrabacion{}));
}

TEST_F(ArchivoDelReloj, ArchivoIlegibleSeApartaComoBak) {
  pruebas::mavu::escribir(ruta_, "{\"estacas\": [{\"n\": 1}]}");
  elegir_estaca(1);
  EXPECT_EQ(pruebas::mavu::leer(fs::path(ruta_.string() + ".bak")), "{\"estacas\": [{\"n\": 1}]}");
  EXPECT_EQ(pruebas::mavu::leer(ruta_), escribir_reloj(RelojDeGrabacion{}));
}

TEST_F(ArchivoDelReloj, UnSegundoArchivoIlegibleNoPisaElPrimerBak) {
  pruebas::mavu::escribir(ruta_, "{");
  elegir_estaca(1);
  pruebas::mavu::escribir(ruta_, "[");
  elegir_estaca(1);
  EXPECT_EQ(pruebas::mavu::leer(fs::path(ruta_.string() + ".bak")), "{");
  EXPECT_EQ(pruebas::mavu::leer(fs::path(ruta_.string() + ".bak.1")), "[");
  EXPECT_EQ(pruebas::mavu::leer(ruta_), escribir_reloj(RelojDeGrabacion{}));
}

TEST_F(ArchivoDelReloj, TemporalViejoNoSeReutiliza) {
  const fs::path tmp = dir_.ruta() / "estado" / "mavu" / "reloj-de-grabacion.json.tmp";
  pruebas::mavu::escribir(tmp, "viejo");
  ::chmod(tmp.c_str(), 0644);
  guardar(RelojDeGrabacion{}, std::nullopt, std::nullopt);
  EXPECT_FALSE(fs::exists(tmp));
  struct stat st {};
  ASSERT_EQ(::stat(ruta_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(pruebas::mavu::leer(ruta_), escribir_reloj(RelojDeGrabacion{}));

  // A sibling left as a link is removed, never written through.
  pruebas::mavu::escribir(dir_.ruta() / "objetivo", "ajeno");
  fs::create_symlink(dir_.ruta() / "objetivo", tmp);
  RelojDeGrabacion r;
  r.arco = 9;
  guardar(r, std::nullopt, std::nullopt);
  EXPECT_EQ(pruebas::mavu::leer(dir_.ruta() / "objetivo"), "ajeno");
  EXPECT_EQ(reloj_de_grabacion_en(std::nullopt).arco, 9u);
  EXPECT_FALSE(fs::is_symlink(ruta_));
}

}  // namespace
