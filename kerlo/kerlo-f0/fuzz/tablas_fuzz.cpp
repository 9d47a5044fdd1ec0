// libFuzzer target: the readers of the two run tables ("f0_salida.tsv",
// "f0_dt2c.tsv") on arbitrary text. Whatever the bytes: nothing crashes, a
// second reading gives the same rows, and every text of a `leer_salida` row
// lies inside the table's text that the result keeps.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kerlo_f0/medir/salida.hpp"

namespace {

void exigir(bool cierto) {
  if (!cierto) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
  const std::string texto(reinterpret_cast<const char*>(datos), largo);
  auto s = kerlo_f0::medir::leer_salida(texto);
  exigir(s == kerlo_f0::medir::leer_salida(texto));
  exigir(s.texto != nullptr);
  const char* ini = s.texto->data();
  const char* fin = ini + s.texto->size();
  auto dentro = [&](std::string_view v) { exigir(v.empty() || (v.data() >= ini && v.data() + v.size() <= fin)); };
  for (const auto& f : s.tandas) dentro(f.sha);
  for (const auto& f : s.detectores) dentro(f.sha);
  for (const auto& f : s.hallazgos) {
    dentro(f.sha);
    dentro(f.unidad);
    dentro(f.evidencia);
    for (auto i : f.implicados) {
      exigir(!i.empty());
      dentro(i);
    }
  }
  const auto d = kerlo_f0::medir::leer_dt2c(texto);
  exigir(d == kerlo_f0::medir::leer_dt2c(texto));
  return 0;
}
