// libFuzzer target: the history sync's reading of the repository script's
// JSON output on arbitrary text. Whatever the bytes: nothing crashes or
// throws; every record it accepts validates, carries the 40-digit sha of its
// label, and survives its compact form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "extraer/historial/json_del_rango.hpp"

namespace {

void exigir(bool cierto) {
  if (!cierto) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
  const std::string_view texto(reinterpret_cast<const char*>(datos), largo);
  auto r = kerlo_f0::extraer::historial::tandas_del_json(texto, "a..b");
  if (!r) return 0;
  for (const auto& [sha, t] : *r) {
    exigir(sha.size() == 40);
    exigir(t.validar().has_value());
    exigir(t.etiqueta.find(sha) != std::string_view::npos);
    auto vuelta = kerlo_core::Tanda::decodificar(t.canonizar());
    exigir(vuelta.has_value() && *vuelta == t);
  }
  return 0;
}
