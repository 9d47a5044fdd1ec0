/*
 * Checks the stderr line writer from outside: the writing cases run in a forked child, and the
 * parent judges them by exit status and, where the text matters, by the bytes that came through
 * the child's fd 2. The fork keeps a lasting mute, a replaced fd 2 or a changed signal action out
 * of the other tests. A child returns 0 or a code of its own for each failed check, so the printed
 * status tells which step broke. The error code table runs in the parent, as it only calls two
 * predicates.
 */
#include "tessuri_hal/aviso.hpp"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "apoyo/apoyo.hpp"

namespace {

using tessuri_hal::pruebas::en_hijo;
namespace aviso = tessuri_hal::aviso;

// WEXITSTATUS means something only after a normal exit, so a child killed by a signal such as
// SIGPIPE matches no code.
bool salio_con(int estado, int codigo) { return WIFEXITED(estado) && WEXITSTATUS(estado) == codigo; }

// Counts how often it is formatted.
struct Contado {};
// Raised in the child's own copy after the fork, which starts at 0.
int formateos = 0;

}  // namespace

template <>
struct fmt::formatter<Contado> : fmt::formatter<std::string_view> {
  auto format(const Contado&, format_context& ctx) const {
    ++formateos;
    return fmt::formatter<std::string_view>::format("contado", ctx);
  }
};

TEST(Aviso, UnaTuberiaSinLectorEnmudeceSinMatarAlProceso) {
  auto h = en_hijo([] {
    // The default action kills the process; an inherited SIG_IGN would let the test pass without
    // proving anything.
    signal(SIGPIPE, SIG_DFL);
    int p[2];
    if (pipe(p) != 0) return 10;
    // The pipe was made after the fork, so this was its only read end and the next write must fail
    // with EPIPE.
    close(p[0]);
    dup2(p[1], STDERR_FILENO);
    aviso::escribir("tessuri-hal: primera {}", 1);
    if (!aviso::enmudecido()) return 11;
    // The SIGPIPE it raised was consumed, none is left blocked or pending.
    sigset_t pend, mask;
    sigpending(&pend);
    // With a null new set the first argument is ignored and the current mask is just read.
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    if (sigismember(&pend, SIGPIPE) || sigismember(&mask, SIGPIPE)) return 12;
    struct sigaction sa {};
    sigaction(SIGPIPE, nullptr, &sa);
    if (sa.sa_handler != SIG_DFL) return 13;
    // Muted: the argument is not even formatted.
    aviso::escribir("tessuri-hal: {}", Contado{});
    return formateos == 0 ? 0 : 14;
  });
  EXPECT_TRUE(salio_con(h.estado, 0)) << "estado " << h.estado;
}

TEST(Aviso, ConStderrCerradoSigueActivoYLaLineaSiguienteLlega) {
  auto h = en_hijo([] {
    // Keeps the parent's pipe reachable, so fd 2 can be put back after the write that meets a
    // closed descriptor.
    const int copia = dup(STDERR_FILENO);
    close(STDERR_FILENO);
    aviso::escribir("tessuri-hal: se pierde");
    if (aviso::enmudecido()) return 20;
    dup2(copia, STDERR_FILENO);
    aviso::escribir("tessuri-hal: llega {}", "esta");
    return aviso::enmudecido() ? 21 : 0;
  });
  EXPECT_TRUE(salio_con(h.estado, 0)) << "estado " << h.estado;
  EXPECT_EQ(h.stderr_, "tessuri-hal: llega esta\n");
}

TEST(Aviso, LineasExactas) {
  struct Caso {
    const char* que;
    std::function<void()> escribe;
    std::string esperado;
  };
  std::vector<Caso> casos = {
      {"mensaje vacío", [] { aviso::escribir(""); }, "\n"},
      {"saltos propios intactos", [] { aviso::escribir("a\nb\n"); }, "a\nb\n\n"},
      {"argumentos", [] { aviso::escribir("tessuri-hal: {} y {}", 7, "x"); }, "tessuri-hal: 7 y x\n"},
      {"línea larga entera", [] { aviso::escribir("{}", std::string(70000, 'z')); }, std::string(70000, 'z') + "\n"},
  };
  // Around the end of the stack buffer: the line with its "\n" just fits,
  // ends at its last byte, or needs the heap by one byte or more.
  constexpr size_t PILA = aviso::detalle::LINEA_EN_PILA;
  for (size_t largo : {PILA - 2, PILA - 1, PILA, PILA + 1, 2 * PILA}) {
    // Pads with spaces on the left, so "fin" is the last thing in the line and a cut end would
    // show.
    const std::string texto = fmt::format("{:>{}}", "fin", largo);
    casos.push_back({"borde de la pila", [texto] { aviso::escribir("{}", texto); }, texto + "\n"});
    // Dropping two characters and adding x and y keeps the length at largo, now with literal text
    // around the argument.
    casos.push_back({"borde de la pila, con plantilla", [texto] { aviso::escribir("x{}y", texto.substr(2)); },
                     "x" + texto.substr(2) + "y\n"});
  }
  for (const auto& c : casos) {
    auto h = en_hijo([&] {
      c.escribe();
      return 0;
    });
    EXPECT_TRUE(salio_con(h.estado, 0)) << c.que;
    EXPECT_EQ(h.stderr_, c.esperado) << c.que;
  }
}

TEST(Aviso, DosHilosDanSoloLineasEnteras) {
  constexpr int N = 2000;
  auto h = en_hijo([] {
    auto escribe = [](char letra) {
      const std::string relleno(90, letra);
      for (int i = 0; i < N; ++i) aviso::escribir("hilo {} {:04} {}", letra, i, relleno);
    };
    std::thread a(escribe, 'a'), b(escribe, 'b');
    a.join();
    b.join();
    return 0;
  });
  ASSERT_TRUE(salio_con(h.estado, 0));
  std::set<std::string> esperadas;
  for (char letra : {'a', 'b'})
    for (int i = 0; i < N; ++i) esperadas.insert(fmt::format("hilo {} {:04} {}", letra, i, std::string(90, letra)));
  std::set<std::string> vistas;
  size_t ini = 0, lineas = 0;
  while (ini < h.stderr_.size()) {
    const size_t fin = h.stderr_.find('\n', ini);
    ASSERT_NE(fin, std::string::npos);
    vistas.insert(h.stderr_.substr(ini, fin - ini));
    ini = fin + 1;
    ++lineas;
  }
  // The count finds repeated lines, which the set would hide; the set finds torn or mixed ones.
  EXPECT_EQ(lineas, 2u * N);
  EXPECT_EQ(vistas, esperadas);
}

TEST(Aviso, ClasificacionDeLosCodigosDeError) {
  struct Caso {
    bool windows;
    unsigned long codigo;
    bool rota;
  };
  const Caso casos[] = {
      {false, EPIPE, true}, {false, EBADF, false}, {false, EIO, false}, {false, ENOSPC, false},
      {true, 109, true},    {true, 232, true},     {true, 5, false},    {true, 6, false},
  };
  for (const auto& c : casos) {
    const bool r = c.windows ? aviso::detalle::tuberia_rota_windows(c.codigo)
                             : aviso::detalle::tuberia_rota_posix(static_cast<int>(c.codigo));
    EXPECT_EQ(r, c.rota) << (c.windows ? "windows " : "posix ") << c.codigo;
  }
}

TEST(Aviso, UnErrorInyectadoQueNoEsTuberiaRotaNoEnmudece) {
  auto h = en_hijo([] {
    aviso::detalle::tras_escribir(EBADF);
    aviso::detalle::tras_escribir(EIO);
    if (aviso::enmudecido()) return 30;
    // EPIPE comes last because the mute stays on once set.
    aviso::detalle::tras_escribir(EPIPE);
    if (!aviso::enmudecido()) return 31;
    aviso::escribir("tessuri-hal: no sale");
    return 0;
  });
  EXPECT_TRUE(salio_con(h.estado, 0)) << "estado " << h.estado;
  EXPECT_EQ(h.stderr_, "");
}
