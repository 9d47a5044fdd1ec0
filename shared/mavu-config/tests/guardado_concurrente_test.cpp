// Two processes loading, changing and saving one configuration directory at
// once. Each save takes the file's lock; this program can make flock a no-op
// (in a child, before its rounds) to show what the lock prevents.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/apoyo.hpp"
#include "mavu_config/config.hpp"

namespace {

bool sin_cerrojo = false;

}  // namespace

extern "C" int flock(int fd, int operacion) {
  if (sin_cerrojo) return 0;
  using Fn = int (*)(int, int);
  static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "flock"));
  return real(fd, operacion);
}

namespace {

using namespace mavu_config;
namespace fs = std::filesystem;

constexpr int RONDAS = 200;

// The state a writer saves at its round, in "theme_variant".
std::string estado(char escritor, int ronda) { return std::string(1, escritor) + std::to_string(ronda); }

// What a writer saw of its own saves, sent to the parent whole.
struct Informe {
  int fallidos = 0;       // saves that returned an error
  int mentiras = 0;       // a success not on disk, or a failure that is
  int ultima_buena = -1;  // the last round whose save succeeded
};

// What the user layer holds now, or "" when it does not read as a record.
std::string en_disco() {
  auto capa = MavuConfig::load_layer(Capa::Usuario);
  return capa ? capa->theme_variant : std::string();
}

// The other writer of the pair.
char otro(char escritor) { return escritor == 'a' ? 'b' : 'a'; }

// Right after a save of `mio` returns, the file holds either `mio` or a
// state of the other writer: never an earlier state of this one, never a
// torn file, never no file. After a failed save, `mio` is not there.
bool fiel(const std::string& mio, bool guardado, char escritor) {
  const std::string visto = en_disco();
  if (visto.empty()) return false;
  if (!guardado) return visto != mio;
  return visto == mio || visto.front() == otro(escritor);
}

Informe rondas(char escritor) {
  Informe informe;
  for (int i = 0; i < RONDAS; ++i) {
    MavuConfig c = MavuConfig::load();
    c.theme_variant = estado(escritor, i);
    const bool guardado = c.save().has_value();
    if (guardado) {
      informe.ultima_buena = i;
    } else {
      ++informe.fallidos;
    }
    if (!fiel(c.theme_variant, guardado, escritor)) ++informe.mentiras;
  }
  return informe;
}

struct Hijo {
  pid_t pid = -1;
  int lectura = -1;  // the pipe its report comes through
};

Hijo lanzar(char escritor, bool quitar_cerrojo) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    sin_cerrojo = quitar_cerrojo;
    const Informe informe = rondas(escritor);
    const bool enviado = ::write(fds[1], &informe, sizeof informe) == static_cast<ssize_t>(sizeof informe);
    ::_exit(enviado ? 0 : 1);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return {};
  }
  return {pid, fds[0]};
}

// The child's report, waiting at most until `plazo`; a child that is late is
// killed and gives none.
std::optional<Informe> esperar(const Hijo& hijo, std::chrono::steady_clock::time_point plazo) {
  std::optional<Informe> r;
  pollfd p{hijo.lectura, POLLIN, 0};
  const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(plazo - std::chrono::steady_clock::now());
  if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(resta.count(), 0))) == 1) {
    Informe informe;
    if (::read(hijo.lectura, &informe, sizeof informe) == static_cast<ssize_t>(sizeof informe)) r = informe;
  }
  ::close(hijo.lectura);
  if (!r) ::kill(hijo.pid, SIGKILL);
  int estado_hijo = 0;
  ::waitpid(hijo.pid, &estado_hijo, 0);
  return r;
}

struct Resultado {
  Informe a, b;
  std::string final;
};

class GuardadoConcurrente : public pruebas::mavu::ConConfigTemporal {
 protected:

  // Both writers start from a saved layer, so that no file at all is never
  // a writer's state.
  std::optional<Resultado> dos_escritores(bool quitar_cerrojo) {
    MavuConfig primero;
    primero.theme_variant = "primero";
    if (!primero.save()) return std::nullopt;
    const auto plazo = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    const Hijo a = lanzar('a', quitar_cerrojo);
    const Hijo b = lanzar('b', quitar_cerrojo);
    if (a.pid < 0 || b.pid < 0) return std::nullopt;
    auto ia = esperar(a, plazo);
    auto ib = esperar(b, plazo);
    if (!ia || !ib) return std::nullopt;
    return Resultado{*ia, *ib, en_disco()};
  }
};

TEST_F(GuardadoConcurrente, DosProcesosGuardanSinPerderNiMentir) {
  auto r = dos_escritores(false);
  ASSERT_TRUE(r) << "a writer did not report in time";
  EXPECT_EQ(r->a.fallidos, 0);
  EXPECT_EQ(r->b.fallidos, 0);
  EXPECT_EQ(r->a.mentiras, 0);
  EXPECT_EQ(r->b.mentiras, 0);
  EXPECT_TRUE(r->final == estado('a', r->a.ultima_buena) || r->final == estado('b', r->b.ultima_buena))
      << r->final;
  EXPECT_EQ(pruebas::mavu::temporales(mavu_), std::vector<std::string>{});
}

// Without the lock, one writer clears the other's temporary as stale while
// it is being written, and that save fails.
TEST_F(GuardadoConcurrente, SinCerrojoSePierdenGuardados) {
  auto r = dos_escritores(true);
  ASSERT_TRUE(r) << "a writer did not report in time";
  EXPECT_GT(r->a.fallidos + r->b.fallidos, 0);
}

}  // namespace
