/*
 * Wraps the BLAKE3 C hasher: feed bytes through actualizar() in as many calls as needed, then take
 * the digest with finalizar(), or use hash() for a single buffer.
 */
#include "format/blake3.hpp"

namespace format::blake3 {

Hasher::Hasher() { blake3_hasher_init(&estado_); }

void Hasher::actualizar(std::span<const uint8_t> datos) {
  blake3_hasher_update(&estado_, datos.data(), datos.size());
}

// Finalizing leaves the state untouched, so more data can be added afterwards and a new digest
// taken.
Resumen Hasher::finalizar() const {
  Resumen r;
  blake3_hasher_finalize(&estado_, r.data(), r.size());
  return r;
}

void Hasher::reiniciar() { blake3_hasher_reset(&estado_); }

Resumen hash(std::span<const uint8_t> datos) {
  Hasher h;
  h.actualizar(datos);
  return h.finalizar();
}

Resumen hash(std::string_view datos) {
  return hash(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(datos.data()), datos.size()));
}

}  // namespace format::blake3
