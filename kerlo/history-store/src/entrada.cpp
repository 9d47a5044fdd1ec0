/*
 * Writes and reads an entry as id, ordinal and record, in that order, so both functions must
 * change together. Decoding stops at the first failing field and leaves any bytes after the entry
 * unread.
 */
#include "kerlo_store/historial.hpp"

namespace kerlo_store {

void Entrada::codificar(format::compacto::Escritor& w) const {
  w.texto(id);
  w.u64(ordinal);
  tanda.codificar(w);
}

std::expected<Entrada, format::compacto::Error> Entrada::decodificar(format::compacto::Lector& r) {
  Entrada e;
  auto id = r.texto();
  if (!id) return std::unexpected(id.error());
  e.id = std::move(*id);
  auto ordinal = r.u64();
  if (!ordinal) return std::unexpected(ordinal.error());
  e.ordinal = *ordinal;
  auto tanda = kerlo_core::Tanda::decodificar(r);
  if (!tanda) return std::unexpected(tanda.error());
  e.tanda = std::move(*tanda);
  return e;
}

}  // namespace kerlo_store
