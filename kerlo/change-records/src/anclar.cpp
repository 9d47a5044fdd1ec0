#include "kerlo_core/anclar.hpp"

#include <limits>
#include <optional>
#include <ranges>
#include <utility>
#include <variant>

namespace kerlo_core {

namespace {

std::optional<quonda_checkpoint::Hash32> raiz_previa(const fork_proof::LogFirmado& log) {
  auto registros = quonda_checkpoint::leer_hilo(log);
  if (!registros) return std::nullopt;
  for (const auto& r : std::views::reverse(*registros)) {
    const auto* c = std::get_if<quonda_checkpoint::Checkpoint>(&r.valor);
    if (c && c->espacio == "kerlo" && c->tipo == "tanda") return c->raiz;
  }
  return std::nullopt;
}

uint64_t microsegundos(uint64_t ts) {
  constexpr uint64_t MAXIMO = std::numeric_limits<uint64_t>::max();
  return ts > MAXIMO / 1'000'000 ? MAXIMO : ts * 1'000'000;
}

}  // namespace

std::array<uint8_t, 32> anclar_tanda(fork_proof::Escritor& escritor, const Tanda& tanda,
                                     quonda_checkpoint::Autor autor) {
  const auto raiz = tanda.raiz();
  quonda_checkpoint::Checkpoint c;
  c.espacio = "kerlo";
  c.tipo = "tanda";
  c.resumen = tanda.linea_humana();
  c.raiz = raiz;
  c.previo = raiz_previa(escritor.log());
  c.tiempo = microsegundos(tanda.ts);
  c.autor = std::move(autor);
  quonda_checkpoint::registrar(escritor, quonda_checkpoint::Registro{std::move(c)});
  return raiz;
}

}  // namespace kerlo_core
