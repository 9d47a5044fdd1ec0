#include "kerlo_store/historial.hpp"

#include <gtest/gtest.h>
#include <pruebas/dir_temporal.hpp>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apoyo/tandas.hpp"
#include "kerlo_store/rutas.hpp"

using kerlo_core::SimboloTocado;
using kerlo_store::Entrada;
using kerlo_store::Historial;
using pruebas::DirTemporal;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
namespace fs = std::filesystem;

namespace {

// Frames of entries 0..n-1 with ids "e0", "e1", ...
std::string marcos(uint64_t n) {
  std::string s;
  for (uint64_t i = 0; i < n; ++i) s += pruebas::historial::marco("e" + std::to_string(i), i, pruebas::historial::tanda(i));
  return s;
}

void agregar_n(Historial& h, uint64_t desde, uint64_t hasta) {
  for (uint64_t i = desde; i < hasta; ++i) {
    auto r = h.agregar("e" + std::to_string(i), pruebas::historial::tanda(i));
    ASSERT_TRUE(r.has_value()) << r.error();
  }
}

void esperar_ordinales(const fs::path& ruta, uint64_t n) {
  auto h = Historial::abrir(ruta);
  ASSERT_TRUE(h.has_value()) << h.error();
  ASSERT_EQ(h->entradas().size(), n);
  for (uint64_t i = 0; i < n; ++i) {
    EXPECT_EQ(h->entradas()[i], (Entrada{"e" + std::to_string(i), i, pruebas::historial::tanda(i)})) << i;
  }
}

}  // namespace

TEST(Historial, PrimerAgregarCreaDirectoriosYArchivo) {
  DirTemporal t;
  const auto ruta = t.dir / "a/b/tandas.log";
  Historial h(ruta);
  ASSERT_TRUE(h.agregar("e0", pruebas::historial::tanda(0)).has_value());
  EXPECT_EQ(leer_archivo(ruta), marcos(1));
  ASSERT_EQ(h.entradas().size(), 1u);
  EXPECT_EQ(h.entradas()[0].ordinal, 0u);
}

TEST(Historial, DosMarcosSeguidos) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  Historial h(ruta);
  agregar_n(h, 0, 2);
  EXPECT_EQ(leer_archivo(ruta), marcos(2));
  EXPECT_EQ(h.entradas()[1].ordinal, 1u);
  EXPECT_EQ(h.bytes_en_disco(), marcos(2).size());
  EXPECT_TRUE(h.contiene("e1"));
  EXPECT_FALSE(h.contiene("e"));
  EXPECT_FALSE(h.contiene("e1 "));
  EXPECT_EQ(Historial(t.dir / "otro.log").bytes_en_disco(), 0u) << "no file: 0";
}

TEST(Historial, TopeDeLaEntrada) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  // A message sized so that the encoded entry is exactly the limit: the
  // message's length takes 4 varint bytes at this size.
  auto base = pruebas::historial::tanda(0);
  base.mensaje.clear();
  format::compacto::Escritor w;
  Entrada{"e0", 0, base}.codificar(w);
  const size_t sin_mensaje = w.datos().size() - 1;
  auto justa = base;
  justa.mensaje.assign(kerlo_store::TOPE_ENTRADA - sin_mensaje - 4, 'x');

  Historial h(ruta);
  ASSERT_TRUE(h.agregar("e0", justa).has_value());
  EXPECT_EQ(h.bytes_en_disco(), 4 + kerlo_store::TOPE_ENTRADA);
  const auto antes = leer_archivo(ruta);
  EXPECT_EQ(antes.substr(0, 4), std::string("\x00\x00\x00\x04", 4));

  auto grande = justa;
  grande.mensaje.push_back('x');
  auto r = h.agregar("e1", grande);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "kerlo-store: la tanda e1 pesa 67108865 bytes (tope 67108864)");
  EXPECT_EQ(h.entradas().size(), 1u);
  EXPECT_TRUE(leer_archivo(ruta) == antes);

  auto otra = Historial::abrir(ruta);
  ASSERT_TRUE(otra.has_value());
  ASSERT_EQ(otra->entradas().size(), 1u);
  EXPECT_EQ(otra->entradas()[0].tanda.mensaje.size(), justa.mensaje.size());
}

TEST(Historial, DirectorioEnLaRutaDelLog) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  fs::create_directories(ruta);
  Historial h(ruta);
  auto r = h.agregar("e0", pruebas::historial::tanda(0));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "kerlo-store: no pude abrir " + ruta.string() + ": Is a directory");
  EXPECT_TRUE(h.entradas().empty());
  EXPECT_TRUE(fs::is_empty(ruta));
  auto a = Historial::abrir(ruta);
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error(), "kerlo-store: no pude leer " + ruta.string() + ": Is a directory");
}

TEST(Historial, DirectorioQueNoSePuedeCrear) {
  DirTemporal t;
  escribir_archivo(t.dir / "archivo", "x");
  Historial h(t.dir / "archivo/sub/tandas.log");
  auto r = h.agregar("e0", pruebas::historial::tanda(0));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "kerlo-store: no pude crear " + (t.dir / "archivo/sub").string() + ": Not a directory");
}

TEST(Historial, Truncar) {
  DirTemporal t;
  const auto ruta = t.dir / "f";
  auto r = kerlo_store::truncar(ruta, 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "kerlo-store: no pude truncar " + ruta.string() + ": No such file or directory");
  EXPECT_FALSE(fs::exists(ruta)) << "never created";
  escribir_archivo(ruta, "abcdef");
  ASSERT_TRUE(kerlo_store::truncar(ruta, 6).has_value());
  EXPECT_EQ(leer_archivo(ruta), "abcdef");
  ASSERT_TRUE(kerlo_store::truncar(ruta, 2).has_value());
  EXPECT_EQ(leer_archivo(ruta), "ab");
}

TEST(Historial, PorSimbolo) {
  DirTemporal t;
  Historial h(t.dir / "tandas.log");
  EXPECT_TRUE(h.por_simbolo().empty());
  ASSERT_TRUE(h.agregar("x", pruebas::historial::tanda(0, {{"b.rs", "f", "cambia"}, {"a.rs", "g", "nace"}, {"b.rs", "f", ""}}))
                  .has_value());
  ASSERT_TRUE(h.agregar("y", pruebas::historial::tanda(1, {{"a.rs", "g", "MUERE"}})).has_value());
  const auto m = h.por_simbolo();
  ASSERT_EQ(m.size(), 2u);
  auto it = m.begin();
  EXPECT_EQ(it->first, "a.rs::g");
  ASSERT_EQ(it->second.size(), 2u);
  EXPECT_EQ(it->second[0]->id, "x");
  EXPECT_EQ(it->second[1]->id, "y");
  ++it;
  EXPECT_EQ(it->first, "b.rs::f");
  ASSERT_EQ(it->second.size(), 2u) << "touched twice, listed twice";
  EXPECT_EQ(it->second[0], it->second[1]);
}

TEST(Historial, AbrirLeeLosMarcosEnOrden) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  auto vacio = Historial::abrir(ruta);
  ASSERT_TRUE(vacio.has_value());
  EXPECT_TRUE(vacio->entradas().empty());
  EXPECT_FALSE(fs::exists(ruta));

  Historial h(ruta);
  agregar_n(h, 0, 5);
  auto otra = Historial::abrir(ruta);
  ASSERT_TRUE(otra.has_value());
  EXPECT_EQ(otra->entradas(), h.entradas());
  EXPECT_TRUE(otra->contiene("e4"));
  agregar_n(*otra, 5, 7);
  esperar_ordinales(ruta, 7);
  EXPECT_EQ(leer_archivo(ruta), marcos(7));
}

// The bytes a crash can leave behind are read past and cut off.
TEST(Historial, ColasRotasSeReparan) {
  const std::string tercer = pruebas::historial::marco("e3", 3, pruebas::historial::tanda(3));
  struct Caso {
    const char* que;
    std::string cola;
  };
  const Caso casos[] = {
      {"three length bytes", tercer.substr(0, 3)},
      {"a length and half an entry", tercer.substr(0, 4 + (tercer.size() - 4) / 2)},
      {"4 KiB of zeros", std::string(4096, '\0')},
      {"one zero byte", std::string(1, '\0')},
  };
  for (const auto& c : casos) {
    DirTemporal t;
    const auto ruta = t.dir / "tandas.log";
    escribir_archivo(ruta, marcos(3) + c.cola);
    auto h = Historial::abrir(ruta);
    ASSERT_TRUE(h.has_value()) << c.que;
    EXPECT_EQ(h->entradas().size(), 3u) << c.que;
    auto r = h->agregar("e3", pruebas::historial::tanda(3));
    ASSERT_TRUE(r.has_value()) << c.que << ": " << r.error();
    EXPECT_EQ(leer_archivo(ruta), marcos(4)) << c.que;
    esperar_ordinales(ruta, 4);
  }
}

// Data this history did not leave there is never written over or cut.
TEST(Historial, FinAjenoSeRechaza) {
  struct Caso {
    const char* que;
    uint64_t leidas;        // whole frames when the history was opened
    std::string archivo;    // the file when it appends
    std::string hallado;    // with {fin} and {largo} filled in below
  };
  const std::string tres = marcos(3);
  const std::string cuatro = marcos(4);
  const std::string basura = std::string("\xff\xff\xff\xff", 4) + "resto";
  const Caso casos[] = {
      {"another writer appended a whole frame", 3, cuatro,
       std::to_string(cuatro.size() - tres.size()) + " bytes desde el byte " + std::to_string(tres.size()) +
           " con un marco entero que esta historia no leyó"},
      {"a history not opened from a non-empty log", 0, tres,
       std::to_string(tres.size()) + " bytes desde el byte 0 con un marco entero que esta historia no leyó"},
      {"a shorter file", 3, marcos(2),
       "mide " + std::to_string(marcos(2).size()) + " bytes y esta historia lo dejó en " +
           std::to_string(tres.size())},
      {"a length above the limit", 3, tres + basura,
       "9 bytes desde el byte " + std::to_string(tres.size()) + " que no son un marco"},
      {"a zero length before other bytes", 3, tres + std::string(4, '\0') + "x",
       "5 bytes desde el byte " + std::to_string(tres.size()) + " que no son un marco"},
  };
  for (const auto& c : casos) {
    DirTemporal t;
    const auto ruta = t.dir / "tandas.log";
    escribir_archivo(ruta, marcos(c.leidas));
    auto h = c.leidas == 0 ? Historial(ruta) : *Historial::abrir(ruta);
    ASSERT_EQ(h.entradas().size(), c.leidas) << c.que;
    escribir_archivo(ruta, c.archivo);
    auto r = h.agregar("nuevo", pruebas::historial::tanda(9));
    ASSERT_FALSE(r.has_value()) << c.que;
    EXPECT_EQ(r.error(), "kerlo-store: " + ruta.string() + " no termina donde lo dejó esta historia: " + c.hallado)
        << c.que;
    EXPECT_EQ(leer_archivo(ruta), c.archivo) << c.que;
    EXPECT_EQ(h.entradas().size(), c.leidas) << c.que;
  }
}

TEST(Historial, LogQueDesaparecioSeRechaza) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  Historial h(ruta);
  agregar_n(h, 0, 1);
  fs::remove(ruta);
  auto r = h.agregar("e1", pruebas::historial::tanda(1));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "kerlo-store: " + ruta.string() + " no termina donde lo dejó esta historia: no existe y " +
                           "esta historia lo dejó en " + std::to_string(marcos(1).size()));
  EXPECT_FALSE(fs::exists(ruta));
}

// A file-size limit makes the kernel accept part of the frame and then
// refuse the rest: a real torn write, which the append must take back.
TEST(Historial, EscrituraFallidaDejaElLargoAnterior) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  Historial h(ruta);
  agregar_n(h, 0, 2);
  const auto antes = leer_archivo(ruta);

  auto previa = std::signal(SIGXFSZ, SIG_IGN);
  rlimit viejo{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &viejo), 0);
  rlimit tope = viejo;
  tope.rlim_cur = antes.size() + 10;  // the length bytes and a few of the entry
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tope), 0);
  auto r = h.agregar("e2", pruebas::historial::tanda(2));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &viejo), 0);
  std::signal(SIGXFSZ, previa);

  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "kerlo-store: no pude escribir e2: File too large");
  EXPECT_EQ(leer_archivo(ruta), antes);
  EXPECT_EQ(h.entradas().size(), 2u);
  agregar_n(h, 2, 3);
  esperar_ordinales(ruta, 3);
}

TEST(Historial, HijoMatadoAMitadDeAgregar) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Large entries make a kill between or inside the writes likely.
    Historial h(ruta);
    auto grande = pruebas::historial::tanda(0);
    grande.mensaje.assign(256 * 1024, 'm');
    for (uint64_t i = 0;; ++i) {
      if (!h.agregar("e" + std::to_string(i), grande)) _exit(3);
    }
  }
  while (Historial::abrir(ruta).value_or(Historial(ruta)).entradas().size() < 3) usleep(1000);
  usleep(20000);
  kill(pid, SIGKILL);
  int estado = 0;
  ASSERT_EQ(waitpid(pid, &estado, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(estado));

  auto h = Historial::abrir(ruta);
  ASSERT_TRUE(h.has_value()) << h.error();
  const size_t n = h->entradas().size();
  ASSERT_GE(n, 3u);
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(h->entradas()[i].ordinal, i);
  auto r = h->agregar("final", pruebas::historial::tanda(1));
  ASSERT_TRUE(r.has_value()) << r.error();
  auto otra = Historial::abrir(ruta);
  ASSERT_TRUE(otra.has_value());
  ASSERT_EQ(otra->entradas().size(), n + 1);
  EXPECT_EQ(otra->entradas()[n], (Entrada{"final", n, pruebas::historial::tanda(1)}));
  EXPECT_EQ(otra->bytes_en_disco(), fs::file_size(ruta));
}

TEST(Historial, RutaPorDefecto) {
  DirTemporal t;
  EXPECT_EQ(kerlo_store::ruta_por_defecto(t.dir), kerlo_store::rutas::historial(t.dir));
  EXPECT_EQ(kerlo_store::ruta_por_defecto(t.dir), t.dir / ".kerlo/tandas.log");
}

TEST(Historial, ContieneConMuchasEntradas) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  {
    Historial h(ruta);
    agregar_n(h, 0, 300);
  }
  auto h = Historial::abrir(ruta);
  ASSERT_TRUE(h.has_value());
  agregar_n(*h, 300, 310);
  for (uint64_t i = 0; i < 310; ++i) EXPECT_TRUE(h->contiene("e" + std::to_string(i))) << i;
  for (uint64_t i = 310; i < 400; ++i) EXPECT_FALSE(h->contiene("e" + std::to_string(i))) << i;
  EXPECT_FALSE(h->contiene(""));
  const Historial copia = *h;
  EXPECT_TRUE(copia.contiene("e309"));
}
