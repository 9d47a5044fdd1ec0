/*
 * Sorts the next frame into one of three outcomes, testing the length first, then the raw bytes,
 * then the decoded entry. Returning a default `Leido` means a torn tail.
 */
#include "marco.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "archivo.hpp"

namespace kerlo_store::marco {

Leido leer(std::span<const uint8_t> resto, uint64_t desde) {
  auto ceros = [](std::span<const uint8_t> b) { return std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0; }); };
  auto invalido = [&](std::string_view que) {
    Leido l;
    l.tipo = Tipo::Invalido;
    l.error = fmt::format("marco inválido en el byte {}: {}", desde, que);
    return l;
  };
  if (resto.size() < 4 || ceros(resto)) return {};
  const uint64_t n = archivo::u32_le(resto.data());
  // Tested before the fit below; otherwise an oversized length would pass for a torn tail.
  if (n > TOPE_ENTRADA) return invalido(fmt::format("dice {} bytes (tope {})", n, TOPE_ENTRADA));
  // The size check above keeps this subtraction from wrapping.
  if (n > resto.size() - 4) return {};
  const auto cuerpo = resto.subspan(4, static_cast<size_t>(n));
  // A zero length gets here only with nonzero bytes after it, so it is no torn tail.
  if (n == 0 || ceros(cuerpo)) {
    Leido l;
    l.tipo = Tipo::Invalido;
    l.error = fmt::format("marco de ceros en el byte {}", desde);
    return l;
  }
  format::compacto::Lector r(cuerpo);
  auto e = Entrada::decodificar(r);
  if (!e) return invalido("no decodifica");
  if (r.restantes() != 0) return invalido(fmt::format("sobran {} bytes tras la entrada", r.restantes()));
  if (e->id.empty()) return invalido("entrada sin id");
  if (auto v = e->tanda.validar(); !v) return invalido(v.error());
  Leido l;
  l.tipo = Tipo::Entrada;
  l.entrada = std::move(*e);
  l.largo = 4 + n;
  return l;
}

}  // namespace kerlo_store::marco
