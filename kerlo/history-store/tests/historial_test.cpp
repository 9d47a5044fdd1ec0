/*
 * Exercises the batch log through its files: appending, reopening, repairing and refusing.
 * Expected contents come from `marcos`, which frames entries without the history, so many tests
 * compare bytes on disk and not just what the history reports. The usual path is a `Historial`,
 * some appends, then a fresh `abrir` that must find the same entries. Later tests fork writers,
 * let them compete or kill them, and hold the file to the same rules: whole frames stay, the next
 * append cuts a torn tail, and foreign data is left as it was.
 */
#include "kerlo_store/historial.hpp"

#include <gtest/gtest.h>
#include <pruebas/dir_temporal.hpp>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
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
  // Ids and records follow the same scheme as `agregar_n`, so a new log filled by agregar_n(h, 0,
  // n) must equal marcos(n) byte for byte. marcos(0) is the empty string.
  std::string s;
  for (uint64_t i = 0; i < n; ++i) s += pruebas::historial::marco("e" + std::to_string(i), i, pruebas::historial::tanda(i));
  return s;
}

// Appends the half-open range [desde, hasta). To match `marcos`, `h` must already hold exactly
// `desde` entries, because ordinals come from the position in the log and not from the id. A
// failed ASSERT leaves only this helper, so the calling test goes on.
void agregar_n(Historial& h, uint64_t desde, uint64_t hasta) {
  for (uint64_t i = desde; i < hasta; ++i) {
    auto r = h.agregar("e" + std::to_string(i), pruebas::historial::tanda(i));
    ASSERT_TRUE(r.has_value()) << r.error();
  }
}

// Checks the file through a fresh `abrir` rather than through the writer's memory. The count is
// asserted before the loop, which would otherwise index past the end of a shorter list.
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
  // The constructor accepts a path whose directories do not exist yet; the append has to make both
  // before the file.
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
  // Both misses are near a real id, one a prefix and one with a trailing space, so the lookup has
  // to compare whole ids.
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
  // An empty message still takes one byte for its length. That byte is removed here, and the 4
  // bytes of the real length are subtracted below.
  const size_t sin_mensaje = w.datos().size() - 1;
  auto justa = base;
  justa.mensaje.assign(kerlo_store::TOPE_ENTRADA - sin_mensaje - 4, 'x');

  Historial h(ruta);
  ASSERT_TRUE(h.agregar("e0", justa).has_value());
  EXPECT_EQ(h.bytes_en_disco(), 4 + kerlo_store::TOPE_ENTRADA);
  const auto antes = leer_archivo(ruta);
  // The limit 67108864 is 0x04000000, which reads 00 00 00 04 with the low byte first. The
  // explicit count is needed because the literal starts with zero bytes.
  EXPECT_EQ(antes.substr(0, 4), std::string("\x00\x00\x00\x04", 4));

  // One more message byte leaves its length at 4 varint bytes, so the entry grows by exactly one,
  // to 67108865.
  auto grande = justa;
  grande.mensaje.push_back('x');
  auto r = h.agregar("e1", grande);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "kerlo-store: la tanda e1 pesa 67108865 bytes (tope 67108864)");
  EXPECT_EQ(h.entradas().size(), 1u);
  // EXPECT_TRUE on the comparison avoids printing two 64 MiB strings if they differ.
  EXPECT_TRUE(leer_archivo(ruta) == antes);

  // The limit is inclusive for reading as well: an entry of exactly that size opens again.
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
  // A regular file stands where a parent directory is needed. The error names the directory that
  // could not be made, not the log.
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
  // Cutting to the current length succeeds and changes nothing.
  ASSERT_TRUE(kerlo_store::truncar(ruta, 6).has_value());
  EXPECT_EQ(leer_archivo(ruta), "abcdef");
  ASSERT_TRUE(kerlo_store::truncar(ruta, 2).has_value());
  EXPECT_EQ(leer_archivo(ruta), "ab");
}

TEST(Historial, PorSimbolo) {
  DirTemporal t;
  Historial h(t.dir / "tandas.log");
  EXPECT_TRUE(h.por_simbolo().empty());
  // One symbol is touched twice here, the second time with an empty kind, and both touches must be
  // listed.
  ASSERT_TRUE(h.agregar("x", pruebas::historial::tanda(0, {{"b.rs", "f", "cambia"}, {"a.rs", "g", "nace"}, {"b.rs", "f", ""}}))
                  .has_value());
  ASSERT_TRUE(h.agregar("y", pruebas::historial::tanda(1, {{"a.rs", "g", "MUERE"}})).has_value());
  const auto m = h.por_simbolo();
  ASSERT_EQ(m.size(), 2u);
  auto it = m.begin();
  // Keys come out sorted, so a.rs::g leads although b.rs::f was touched first.
  EXPECT_EQ(it->first, "a.rs::g");
  ASSERT_EQ(it->second.size(), 2u);
  EXPECT_EQ(it->second[0]->id, "x");
  EXPECT_EQ(it->second[1]->id, "y");
  ++it;
  EXPECT_EQ(it->first, "b.rs::f");
  ASSERT_EQ(it->second.size(), 2u) << "touched twice, listed twice";
  // The elements are pointers, so this checks that both name the same stored entry and not two
  // equal copies.
  EXPECT_EQ(it->second[0], it->second[1]);
}

TEST(Historial, AbrirLeeLosMarcosEnOrden) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  auto vacio = Historial::abrir(ruta);
  ASSERT_TRUE(vacio.has_value());
  EXPECT_TRUE(vacio->entradas().empty());
  // Opening a missing log gives an empty history without creating the file.
  EXPECT_FALSE(fs::exists(ruta));

  Historial h(ruta);
  agregar_n(h, 0, 5);
  auto otra = Historial::abrir(ruta);
  ASSERT_TRUE(otra.has_value());
  EXPECT_EQ(otra->entradas(), h.entradas());
  EXPECT_TRUE(otra->contiene("e4"));
  // Appending through the reopened history shows that it took both its end offset and its next
  // ordinal from the file.
  agregar_n(*otra, 5, 7);
  esperar_ordinales(ruta, 7);
  EXPECT_EQ(leer_archivo(ruta), marcos(7));
}

// The bytes a crash can leave behind are read past and cut off.
TEST(Historial, ColasRotasSeReparan) {
  // The first two tails are pieces of the very frame that the append below writes, as if an
  // earlier attempt at it had been cut short.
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
    // The new frame must start where the third one ends. If the tail stayed in place, the file
    // could not equal marcos(4).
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
  // The last two cases come close to a torn tail. Nine bytes are a length over the limit plus
  // "resto"; five are a zero length plus "x", and since they are not all zeros `marco::leer` calls
  // them invalid.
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
    // The constructor reads nothing, so with `leidas` at 0 the history takes the log to end at
    // byte 0.
    auto h = c.leidas == 0 ? Historial(ruta) : *Historial::abrir(ruta);
    ASSERT_EQ(h.entradas().size(), c.leidas) << c.que;
    // Replaces the file behind the history's back, so the end it remembers no longer matches the
    // disk.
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
  // The history remembers a nonzero end, so a missing file must not pass for a first append:
  // recreating it would start a log without e0.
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

  // By default SIGXFSZ kills the process. Ignoring it makes the write fail with EFBIG, which the
  // append can report.
  auto previa = std::signal(SIGXFSZ, SIG_IGN);
  rlimit viejo{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &viejo), 0);
  rlimit tope = viejo;
  tope.rlim_cur = antes.size() + 10;  // the length bytes and a few of the entry
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tope), 0);
  auto r = h.agregar("e2", pruebas::historial::tanda(2));
  // The limit and the signal are restored before the result is checked, because a failed ASSERT
  // returns from the test and later tests would inherit them.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &viejo), 0);
  std::signal(SIGXFSZ, previa);

  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "kerlo-store: no pude escribir e2: File too large");
  EXPECT_EQ(leer_archivo(ruta), antes);
  EXPECT_EQ(h.entradas().size(), 2u);
  // The same history must stay usable after the failure: e2 goes in with ordinal 2, directly after
  // the old end.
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
      // _exit ends the child without running the exit handlers or flushing the stdio buffers it
      // copied from the parent.
      if (!h.agregar("e" + std::to_string(i), grande)) _exit(3);
    }
  }
  while (Historial::abrir(ruta).value_or(Historial(ruta)).entradas().size() < 3) usleep(1000);
  // The log holds at least three entries by now. The extra wait lets the child go on, so the kill
  // lands at an arbitrary point of its loop.
  usleep(20000);
  kill(pid, SIGKILL);
  int estado = 0;
  ASSERT_EQ(waitpid(pid, &estado, 0), pid);
  // Death by signal proves the child was still appending; a failed append would have ended it with
  // status 3.
  ASSERT_TRUE(WIFSIGNALED(estado));

  auto h = Historial::abrir(ruta);
  ASSERT_TRUE(h.has_value()) << h.error();
  // The count depends on timing, so only the floor of three is fixed, and later checks are
  // relative to `n`.
  const size_t n = h->entradas().size();
  ASSERT_GE(n, 3u);
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(h->entradas()[i].ordinal, i);
  auto r = h->agregar("final", pruebas::historial::tanda(1));
  ASSERT_TRUE(r.has_value()) << r.error();
  auto otra = Historial::abrir(ruta);
  ASSERT_TRUE(otra.has_value());
  ASSERT_EQ(otra->entradas().size(), n + 1);
  EXPECT_EQ(otra->entradas()[n], (Entrada{"final", n, pruebas::historial::tanda(1)}));
  // Equal sizes show that nothing of a torn tail is left behind the last frame.
  EXPECT_EQ(otra->bytes_en_disco(), fs::file_size(ruta));
}

TEST(Historial, RutaPorDefecto) {
  DirTemporal t;
  EXPECT_EQ(kerlo_store::ruta_por_defecto(t.dir), kerlo_store::rutas::historial(t.dir));
  // The temporary root has neither layout, so the path falls back to the root's own `.kerlo`.
  EXPECT_EQ(kerlo_store::ruta_por_defecto(t.dir), t.dir / ".kerlo/tandas.log");
}

TEST(Historial, ContieneConMuchasEntradas) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  {
    Historial h(ruta);
    agregar_n(h, 0, 300);
  }
  // The first 300 ids now come from the file and the next 10 from appends, so `contiene` has to
  // cover both sources.
  auto h = Historial::abrir(ruta);
  ASSERT_TRUE(h.has_value());
  agregar_n(*h, 300, 310);
  for (uint64_t i = 0; i < 310; ++i) EXPECT_TRUE(h->contiene("e" + std::to_string(i))) << i;
  for (uint64_t i = 310; i < 400; ++i) EXPECT_FALSE(h->contiene("e" + std::to_string(i))) << i;
  EXPECT_FALSE(h->contiene(""));
  // A copy must answer for itself, including ids appended after the log was opened.
  const Historial copia = *h;
  EXPECT_TRUE(copia.contiene("e309"));
}

namespace {

// A record of `bytes` message bytes, fixed by its id: a reader can check
// every entry it finds against the one its writer meant.
kerlo_core::Tanda tanda_de(const std::string& id, size_t bytes) {
  // The writer and the checking parent both compute this. A forked child runs the same program, so
  // std::hash agrees between them. The fill letter depends on the size: 10 bytes give ten times
  // 'k'.
  auto t = pruebas::historial::tanda(std::hash<std::string>{}(id) % 1000);
  t.mensaje.assign(bytes, static_cast<char>('a' + bytes % 26));
  return t;
}

// Entry sizes drawn from a seeded generator: the reader recomputes them.
size_t tamano(uint32_t semilla, int i) {
  // A new generator for each call makes the size depend on the arguments alone, not on call order.
  // Writers 'a' and 'b' with i below 300 use seeds 768143 to 768442 and 776062 to 776361, which do
  // not overlap.
  std::mt19937 g(semilla * 7919u + static_cast<uint32_t>(i));
  return std::uniform_int_distribution<size_t>(0, 12000)(g);
}

// Appends `id` with the history, reopening it whenever another process has
// appended since (the history refuses to write after frames it has not
// read). Returns false on any other failure.
bool agregar_reabriendo(Historial& h, const std::string& id, const kerlo_core::Tanda& t) {
  // The bound turns endless refusals into a test failure instead of a hang.
  for (int intento = 0; intento < 100000; ++intento) {
    auto r = h.agregar(id, t);
    if (r) return true;
    // The text is the one sign that tells a stale history from a real failure, so this phrase must
    // match the refusal message of `agregar`.
    if (r.error().find("no termina donde lo dejó esta historia") == std::string::npos) return false;
    auto otra = Historial::abrir(h.ruta());
    if (!otra) return false;
    // The reopened history knows the other writer's frames, so the retry gets the next free
    // ordinal.
    h = std::move(*otra);
  }
  return false;
}

}  // namespace

TEST(Historial, MarcosQueNoSonEntradasDanSuError) {
  const std::string tres = marcos(3);
  const std::string e3 = pruebas::historial::marco("e3", 3, pruebas::historial::tanda(3));
  // Keeps the length and blanks the body. The nonzero length is what separates this from a tail of
  // zeros, even in the last frame.
  auto ceros_de = [](const std::string& marco) { return marco.substr(0, 4) + std::string(marco.size() - 4, '\0'); };
  auto sin_autor = pruebas::historial::tanda(3);
  sin_autor.autor = "  ";
  std::string roto = e3;
  roto[4] = '\x7f';  // the id's length now runs past the frame
  const std::string vacio = pruebas::historial::marco("", 3, pruebas::historial::tanda(3));
  const std::string de_mas = [&] {
    // The length is rewritten to cover the added "x", so the entry decodes and one byte is left
    // over inside the frame.
    std::string m = e3 + "x";
    const auto n = static_cast<uint32_t>(m.size() - 4);
    for (int i = 0; i < 4; ++i) m[static_cast<size_t>(i)] = static_cast<char>(n >> (8 * i));
    return m;
  }();
  // Offset of the first frame after the three good ones, where most cases place the bad one.
  const std::string pos = std::to_string(tres.size());
  struct Caso {
    const char* que;
    std::string archivo;
    std::string error;
  };
  const Caso casos[] = {
      {"a zero-filled frame in the middle", tres + ceros_de(e3) + e3, "marco de ceros en el byte " + pos},
      {"a zero-filled last frame", tres + ceros_de(e3), "marco de ceros en el byte " + pos},
      {"zero length bytes in the middle", tres + std::string(4, '\0') + e3, "marco de ceros en el byte " + pos},
      {"a corrupt middle frame", tres + roto + e3, "marco inválido en el byte " + pos + ": no decodifica"},
      {"a corrupt last frame", tres + roto, "marco inválido en el byte " + pos + ": no decodifica"},
      {"an entry without id", tres + vacio + e3, "marco inválido en el byte " + pos + ": entrada sin id"},
      {"a record without author", tres + pruebas::historial::marco("e3", 3, sin_autor) + e3,
       "marco inválido en el byte " + pos + ": tanda sin autor (IF-10/R11)"},
      {"bytes after the entry", tres + de_mas, "marco inválido en el byte " + pos + ": sobran 1 bytes tras la entrada"},
      {"a length above the limit", tres + std::string("\xff\xff\xff\xff", 4) + "resto",
       "marco inválido en el byte " + pos + ": dice 4294967295 bytes (tope 67108864)"},
      {"the first frame", roto + tres, "marco inválido en el byte 0: no decodifica"},
  };
  for (const auto& c : casos) {
    DirTemporal t;
    const auto ruta = t.dir / "tandas.log";
    escribir_archivo(ruta, c.archivo);
    auto h = Historial::abrir(ruta);
    ASSERT_FALSE(h.has_value()) << c.que;
    EXPECT_EQ(h.error(), "kerlo-store: no pude leer " + ruta.string() + ": " + c.error) << c.que;
    // Opening must leave a rejected file exactly as it was.
    EXPECT_EQ(leer_archivo(ruta), c.archivo) << c.que;
  }
}

TEST(Historial, EnlaceEnLaRutaDelLogSeRechaza) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  const auto ajeno = t.dir / "ajeno";
  escribir_archivo(ajeno, marcos(2));
  fs::create_symlink(ajeno, ruta);
  // The expected text comes from strerror, so it follows the platform's wording for ELOOP.
  const std::string texto = std::string(": ") + std::strerror(ELOOP);
  auto a = Historial::abrir(ruta);
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error(), "kerlo-store: no pude leer " + ruta.string() + texto);
  Historial h(ruta);
  auto r = h.agregar("e0", pruebas::historial::tanda(0));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "kerlo-store: no pude abrir " + ruta.string() + texto);
  auto tr = kerlo_store::truncar(ruta, 0);
  ASSERT_FALSE(tr.has_value());
  EXPECT_EQ(tr.error(), "kerlo-store: no pude truncar " + ruta.string() + texto);
  // Neither the append nor the cut to 0 may reach through the link to the file it points at.
  EXPECT_EQ(leer_archivo(ajeno), marcos(2));
  EXPECT_TRUE(fs::is_symlink(ruta));
}

// Two processes append 300 entries each, of random sizes, to one log: every
// acknowledged entry reads back, each writer's in its own order, and every
// ordinal is the entry's place in the file.
TEST(Historial, DosProcesosAgreganAlMismoLog) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  constexpr int N = 300;
  std::vector<pid_t> hijos;
  for (char escritor : {'a', 'b'}) {
    // Both children are forked before either is waited for, so their appends can interleave.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each writer starts without reading the log. If the other has already written, the first
      // append is refused and `agregar_reabriendo` opens the file.
      Historial h(ruta);
      for (int i = 0; i < N; ++i) {
        const std::string id = std::string(1, escritor) + std::to_string(i);
        if (!agregar_reabriendo(h, id, tanda_de(id, tamano(static_cast<uint32_t>(escritor), i)))) _exit(3);
      }
      _exit(0);
    }
    hijos.push_back(pid);
  }
  for (pid_t pid : hijos) {
    int estado = 0;
    ASSERT_EQ(waitpid(pid, &estado, 0), pid);
    ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "a writer saw an append fail";
  }
  auto h = Historial::abrir(ruta);
  ASSERT_TRUE(h.has_value()) << h.error();
  ASSERT_EQ(h->entradas().size(), 2u * N);
  // Next expected number for each writer. With the order a0, b0, b1, a1 the counters go to 1,0,
  // then 1,1, then 1,2, then 2,2, so a lost, repeated or reordered entry shows at once.
  int siguiente[2] = {0, 0};
  for (size_t p = 0; p < h->entradas().size(); ++p) {
    const auto& e = h->entradas()[p];
    const int w = e.id[0] == 'a' ? 0 : 1;
    const std::string esperado = std::string(1, "ab"[w]) + std::to_string(siguiente[w]);
    ASSERT_EQ(e.id, esperado) << "at " << p;
    EXPECT_EQ(e.ordinal, p);
    EXPECT_EQ(e.tanda, tanda_de(e.id, tamano(static_cast<uint32_t>("ab"[w]), siguiente[w])));
    ++siguiente[w];
  }
  EXPECT_EQ(h->bytes_en_disco(), fs::file_size(ruta));
}

// A writer killed at a random moment, many times over: every entry it had
// acknowledged (told the parent through a pipe) reads back, and the next
// append repairs whatever tail the kill left.
TEST(Historial, MatarAlEscritorUnaYOtraVez) {
  DirTemporal t;
  const auto ruta = t.dir / "tandas.log";
  constexpr int RONDAS = 40;
  // Ids the log must start with, in order, carried from round to round.
  std::vector<std::string> confirmados;
  int colas_rotas = 0;
  // A fixed seed repeats the same delays, though where each kill lands still depends on
  // scheduling.
  std::mt19937 azar(51);
  for (int ronda = 0; ronda < RONDAS; ++ronda) {
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(tubo[0]);
      // The log ends on a whole frame here, because the previous round finished with a repairing
      // append.
      auto h = Historial::abrir(ruta);
      if (!h) _exit(3);
      for (int i = 0;; ++i) {
        const std::string id = "r" + std::to_string(ronda) + "-" + std::to_string(i);
        // Some entries large enough that the kill can land inside a write.
        const size_t bytes = i % 2 == 1 ? 24u << 20 : tamano(static_cast<uint32_t>(ronda), i);
        if (!h->agregar(id, tanda_de(id, bytes))) _exit(4);
        const std::string linea = id + "\n";
        // The id is sent only after `agregar` succeeds, so a line in the pipe stands for an entry
        // that must survive.
        if (write(tubo[1], linea.data(), linea.size()) != static_cast<ssize_t>(linea.size())) _exit(5);
      }
    }
    // The parent drops its copy of the write end; while it stayed open, the read loop below would
    // never see the end of the pipe.
    close(tubo[1]);
    usleep(std::uniform_int_distribution<useconds_t>(2000, 40000)(azar));
    kill(pid, SIGKILL);
    int estado = 0;
    ASSERT_EQ(waitpid(pid, &estado, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(estado)) << "round " << ronda;
    std::string leido;
    char buf[4096];
    // Reading can wait until the child is dead, since the pipe keeps what was written before the
    // kill.
    for (ssize_t n; (n = read(tubo[0], buf, sizeof buf)) > 0;) leido.append(buf, static_cast<size_t>(n));
    close(tubo[0]);
    for (size_t i = 0, j; (j = leido.find('\n', i)) != std::string::npos; i = j + 1) {
      confirmados.push_back(leido.substr(i, j - i));
    }

    auto h = Historial::abrir(ruta);
    ASSERT_TRUE(h.has_value()) << "round " << ronda << ": " << h.error();
    // Acknowledged entries are a prefix of what the file holds; at most the
    // one being acknowledged when the kill came is there unacknowledged.
    ASSERT_GE(h->entradas().size(), confirmados.size()) << "round " << ronda;
    ASSERT_LE(h->entradas().size(), confirmados.size() + 1) << "round " << ronda;
    for (size_t i = 0; i < confirmados.size(); ++i) ASSERT_EQ(h->entradas()[i].id, confirmados[i]) << i;
    // The list is rebuilt from the file, so an entry that survived without being acknowledged must
    // also be there in later rounds.
    confirmados.clear();
    for (const auto& e : h->entradas()) confirmados.push_back(e.id);
    // Encoding the entries again and adding up the sizes gives the end of the last whole frame;
    // bytes on disk past it are the torn tail.
    uint64_t fin = 0;
    for (const auto& e : h->entradas()) {
      fin += pruebas::historial::marco(e.id, e.ordinal, e.tanda).size();
    }
    // The kill may come before the first append made the file.
    const uint64_t en_disco = fs::exists(ruta) ? fs::file_size(ruta) : 0;
    if (en_disco != fin) ++colas_rotas;
    const std::string id = "reparo" + std::to_string(ronda);
    ASSERT_TRUE(h->agregar(id, tanda_de(id, 10)).has_value()) << "round " << ronda;
    // The size matches only if the tail was cut first. Ordinals start at 0, so the new entry's
    // ordinal is the number already held.
    EXPECT_EQ(fs::file_size(ruta), fin + pruebas::historial::marco(id, confirmados.size(), tanda_de(id, 10)).size());
    confirmados.push_back(id);
  }
  auto final = Historial::abrir(ruta);
  ASSERT_TRUE(final.has_value());
  ASSERT_EQ(final->entradas().size(), confirmados.size());
  for (size_t i = 0; i < confirmados.size(); ++i) {
    EXPECT_EQ(final->entradas()[i].ordinal, i);
    EXPECT_EQ(final->entradas()[i].id, confirmados[i]);
  }
  // Reported but not asserted, as the number of torn tails depends on timing.
  std::printf("%d of %d rounds left a torn tail\n", colas_rotas, RONDAS);
}
