// libFuzzer target: the batch log's reader and the append after it, over a
// log made of whole frames followed by arbitrary bytes. Whatever the bytes:
// opening never changes the file; an append that is refused leaves the file
// byte for byte as it was; one that succeeds leaves a log that rereads to
// every entry read before, then the new one.
//
// Input: the first byte is how many whole frames (0-3) come first; the rest
// is appended to them as they are.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kerlo_store/historial.hpp"

namespace {

using kerlo_store::Entrada;
using kerlo_store::Historial;

void exigir(bool cierto) {
  if (!cierto) std::abort();
}

kerlo_core::Tanda tanda(uint64_t n) {
  kerlo_core::Tanda t;
  t.etiqueta = "commit " + std::to_string(n);
  t.autor = "Ana <ana@example.com>";
  t.ts = 1700000000 + n;
  t.mensaje = "cambio " + std::to_string(n);
  t.simbolos_tocados = {{"a.rs", "f" + std::to_string(n), "modificado"}};
  return t;
}

std::string marco(const Entrada& e) {
  format::compacto::Escritor w;
  e.codificar(w);
  const auto& b = w.datos();
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(b.size() >> (8 * i)));
  out.append(b.begin(), b.end());
  return out;
}

std::string leer(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

const std::filesystem::path& ruta() {
  static const std::filesystem::path p = [] {
    // Memory-backed where there is one: every append flushes to the device.
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string plantilla = (base / "kerlo-fuzz-log-XXXXXX").string();
    exigir(::mkdtemp(plantilla.data()) != nullptr);
    return std::filesystem::path(plantilla) / "tandas.log";
  }();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
  if (largo == 0) return 0;
  const size_t enteros = datos[0] % 4;
  std::string archivo;
  for (size_t i = 0; i < enteros; ++i) archivo += marco(Entrada{"e" + std::to_string(i), i, tanda(i)});
  archivo.append(reinterpret_cast<const char*>(datos + 1), largo - 1);
  {
    std::ofstream f(ruta(), std::ios::binary | std::ios::trunc);
    f.write(archivo.data(), static_cast<std::streamsize>(archivo.size()));
  }

  auto h = Historial::abrir(ruta());
  exigir(leer(ruta()) == archivo);
  if (!h) return 0;
  exigir(h->entradas().size() >= enteros);
  const auto antes = h->entradas();

  auto r = h->agregar("nuevo", tanda(99));
  if (!r) {
    exigir(leer(ruta()) == archivo);
    exigir(h->entradas() == antes);
    return 0;
  }
  auto otra = Historial::abrir(ruta());
  exigir(otra.has_value());
  exigir(otra->entradas().size() == antes.size() + 1);
  for (size_t i = 0; i < antes.size(); ++i) exigir(otra->entradas()[i] == antes[i]);
  exigir(otra->entradas().back() == (Entrada{"nuevo", antes.size(), tanda(99)}));
  exigir(otra->entradas() == h->entradas());
  return 0;
}
