#include "kerlo_f0/proceso.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace kerlo_f0::proceso;
using namespace std::chrono_literals;

namespace {

std::string texto(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// True when pid is no longer a child of ours (it was reaped).
bool recogido(pid_t pid) {
  int st = 0;
  return ::waitpid(pid, &st, WNOHANG) < 0 && errno == ECHILD;
}

}  // namespace

TEST(Ejecutar, CapturaSalidaYEstado) {
  auto r = ejecutar({"sh", "-c", "printf 'uno\\ndos'; printf 'mal' >&2; exit 3"});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(texto(r->salida), "uno\ndos");
  EXPECT_EQ(texto(r->errores), "mal");
  EXPECT_EQ(r->estado, (Estado{false, 3}));
  EXPECT_FALSE(r->estado.exito());
  EXPECT_EQ(r->estado.descripcion(), "código 3");
}

TEST(Ejecutar, MuertePorSenal) {
  auto r = ejecutar({"sh", "-c", "kill -9 $$"});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->estado, (Estado{true, 9}));
  EXPECT_EQ(r->estado.descripcion(), "señal 9");
}

TEST(Ejecutar, EntradaVaciaSinEntrada) {
  // cat would wait forever on an inherited terminal; /dev/null ends it.
  auto r = ejecutar({"cat"});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->estado.exito());
  EXPECT_EQ(texto(r->salida), "");
}

TEST(Ejecutar, EntradaGrandeYSalidaGrandeALaVez) {
  // 2 MB in while 2 MB come back on stdout and 2 MB on stderr: only a
  // concurrent drain gets through this without deadlock.
  std::string entrada(2 << 20, 'x');
  for (size_t i = 0; i < entrada.size(); i += 1000) entrada[i] = '\n';
  Opciones o;
  o.entrada = entrada;
  auto r = ejecutar({"sh", "-c", "tee /dev/stderr"}, o);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->estado.exito());
  EXPECT_EQ(texto(r->salida), entrada);
  EXPECT_EQ(texto(r->errores), entrada);
}

TEST(Ejecutar, StderrLlenoNoBloquea) {
  auto r = ejecutar({"sh", "-c", "head -c 3000000 /dev/zero >&2; echo fin"});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->errores.size(), 3000000u);
  EXPECT_EQ(texto(r->salida), "fin\n");
}

TEST(Ejecutar, HijoQueNoLeeSuEntrada) {
  Opciones o;
  o.entrada = std::string(1 << 20, 'a');
  auto r = ejecutar({"true"}, o);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->estado.exito());
}

TEST(Ejecutar, NietoQueRetieneLasTuberias) {
  // The child exits at once; what it left behind keeps stdout open. Its
  // output and status are still returned, well before the limit.
  Opciones o;
  o.limite = std::chrono::minutes(1);
  auto r = ejecutar({"sh", "-c", "echo hola; sleep 3 & exit 4"}, o);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(texto(r->salida), "hola\n");
  EXPECT_EQ(r->estado, (Estado{false, 4}));
}

TEST(Ejecutar, ElHijoNoHeredaDescriptoresAbiertosSinCierreAlExec) {
  int tubo[2];
  ASSERT_EQ(::pipe2(tubo, 0), 0);
  // dash: a redirection to a descriptor that is not open fails the command.
  auto r = ejecutar({"sh", "-c", "true >&" + std::to_string(tubo[1])});
  ::close(tubo[0]);
  ::close(tubo[1]);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_FALSE(r->estado.exito()) << "the child could write to the parent's descriptor " << tubo[1];
}

TEST(Ejecutar, ProgramaInexistente) {
  auto r = ejecutar({"kerlo-programa-que-no-existe"});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "No such file or directory");
}

TEST(Ejecutar, LimiteNombraElComandoYRecogeAlHijo) {
  Opciones o;
  o.limite = 200ms;
  auto r = ejecutar({"sleep", "30"}, o);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "[\"sleep\", \"30\"] no terminó en 200 ms: detenido");
}

TEST(Hijo, IdaYVuelta) {
  auto h = Hijo::lanzar({"cat"});
  ASSERT_TRUE(h.has_value()) << h.error();
  ASSERT_TRUE(h->escribir("hola\nmundo").has_value());
  ASSERT_TRUE(h->escribir("!\n").has_value());
  ASSERT_TRUE(h->vaciar().has_value());
  EXPECT_EQ(h->leer_linea().value(), "hola\n");
  EXPECT_EQ(h->leer_exacto(5).value(), "mundo");
  EXPECT_EQ(h->leer_linea().value(), "!\n");
  auto e = h->esperar();
  ASSERT_TRUE(e.has_value()) << e.error();
  EXPECT_TRUE(e->exito());
  EXPECT_TRUE(h->terminado());
}

TEST(Hijo, NoRetieneLaTuberiaDeOtroLectorDelProceso) {
  // A pipe some library opened without close-on-exec, its writer done: its
  // reader must see the end at once, not when a long-lived child of ours
  // that inherited the write end exits.
  int tubo[2];
  ASSERT_EQ(::pipe2(tubo, 0), 0);
  auto h = Hijo::lanzar({"cat"});
  ASSERT_TRUE(h.has_value()) << h.error();
  ::close(tubo[1]);
  pollfd p{tubo[0], POLLIN, 0};
  const int listo = ::poll(&p, 1, 2000);
  char c = 0;
  const ssize_t n = listo == 1 ? ::read(tubo[0], &c, 1) : -1;
  ::close(tubo[0]);
  EXPECT_EQ(listo, 1) << "the reader waited on the child";
  EXPECT_EQ(n, 0);
}

TEST(Hijo, FinDeSalidaYLecturaExactaCorta) {
  auto h = Hijo::lanzar({"printf", "abc"});
  ASSERT_TRUE(h.has_value()) << h.error();
  EXPECT_EQ(h->leer_linea().value(), "abc");  // no "\n" before the end
  EXPECT_EQ(h->leer_linea().value(), "");
  auto r = h->leer_exacto(1);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "la salida terminó antes de tiempo");
}

TEST(Hijo, EscribirAUnHijoMuertoDaEpipe) {
  auto h = Hijo::lanzar({"true"});
  ASSERT_TRUE(h.has_value()) << h.error();
  EXPECT_EQ(h->leer_linea().value(), "");  // its output ended: it is gone
  auto w = h->escribir(std::string(100000, 'z'));
  if (w) w = h->vaciar();
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error(), "Broken pipe");
  auto e = h->esperar();
  ASSERT_TRUE(e.has_value()) << e.error();
  EXPECT_TRUE(e->exito());
}

TEST(Hijo, LecturaConLimiteYMatar) {
  OpcionesHijo o;
  o.limite = 100ms;
  auto h = Hijo::lanzar({"sleep", "30"}, o);
  ASSERT_TRUE(h.has_value()) << h.error();
  const pid_t pid = h->pid();
  auto r = h->leer_linea();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "[\"sleep\", \"30\"]: sin respuesta en 100 ms (lectura)");
  h->matar();
  EXPECT_TRUE(h->terminado());
  EXPECT_TRUE(recogido(pid));
}

TEST(Hijo, EsperaConLimiteMataYRecoge) {
  OpcionesHijo o;
  o.limite = 100ms;
  // Ignores the end of its input.
  auto h = Hijo::lanzar({"sleep", "30"}, o);
  ASSERT_TRUE(h.has_value()) << h.error();
  const pid_t pid = h->pid();
  auto e = h->esperar();
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error(), "[\"sleep\", \"30\"]: sin respuesta en 100 ms (espera)");
  EXPECT_TRUE(recogido(pid));
}

TEST(Hijo, DestructorRecogeSiempre) {
  struct Caso { const char* que; std::vector<std::string> argv; };
  const Caso casos[] = {
      {"ends at the end of its input", {"cat"}},
      {"ignores its input: killed after the grace", {"sleep", "30"}},
  };
  for (const auto& c : casos) {
    pid_t pid = -1;
    {
      OpcionesHijo o;
      o.gracia_al_cerrar = 100ms;
      auto h = Hijo::lanzar(c.argv, o);
      ASSERT_TRUE(h.has_value()) << h.error();
      pid = h->pid();
      Hijo movido = std::move(*h);  // moving hands the child over whole
      EXPECT_EQ(movido.pid(), pid);
    }
    EXPECT_TRUE(recogido(pid)) << c.que;
  }
}

TEST(Hijo, StderrDescartado) {
  OpcionesHijo o;
  o.stderr_ = Stderr::Descartado;
  auto h = Hijo::lanzar({"sh", "-c", "echo ruido >&2; echo ok"}, o);
  ASSERT_TRUE(h.has_value()) << h.error();
  EXPECT_EQ(h->leer_linea().value(), "ok\n");
  EXPECT_TRUE(h->esperar().value().exito());
}

// More than a pipe holds, written before the first answer while nothing
// reads it: the child goes on, and all of it is there once it is reaped.
TEST(Hijo, StderrGuardado) {
  OpcionesHijo o;
  o.stderr_ = Stderr::Guardado;
  auto h = Hijo::lanzar({"sh", "-c", "head -c 1000000 /dev/zero | tr '\\0' x >&2; echo ok"}, o);
  ASSERT_TRUE(h.has_value()) << h.error();
  EXPECT_EQ(h->leer_linea().value(), "ok\n");
  EXPECT_TRUE(h->esperar().value().exito());
  const std::vector<uint8_t> errores = h->errores();
  EXPECT_EQ(errores.size(), 1000000u);
  EXPECT_TRUE(std::ranges::all_of(errores, [](uint8_t c) { return c == 'x'; }));
}

TEST(Hijo, ProgramaInexistente) {
  auto h = Hijo::lanzar({"kerlo-programa-que-no-existe"});
  ASSERT_FALSE(h.has_value());
  EXPECT_EQ(h.error(), "No such file or directory");
}

TEST(Texto, ListaDeArgumentos) {
  const std::vector<std::string> args = {"rev-parse", "my x", "é"};
  EXPECT_EQ(lista_argumentos(args), "[\"rev-parse\", \"my x\", \"é\"]");
  EXPECT_EQ(lista_argumentos(std::vector<std::string>{}), "[]");
}
