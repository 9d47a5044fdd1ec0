#pragma once
// BLAKE3, unkeyed, 32-byte output: one-shot and incremental. Any input length
// (full chunk and tree mode). The reference C implementation does the work,
// with the SIMD code the CPU offers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <blake3.h>

namespace format::blake3 {

inline constexpr std::size_t LONGITUD_RESUMEN = 32;
using Resumen = std::array<uint8_t, LONGITUD_RESUMEN>;

// Incremental hasher: feed bytes in any pieces, then `finalizar`; the result
// equals the one-shot digest of the concatenation. `finalizar` does not change
// the state, so more bytes may follow.
class Hasher {
 public:
  Hasher();
  void actualizar(std::span<const uint8_t> datos);
  void actualizar(std::string_view datos) {
    actualizar(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(datos.data()), datos.size()));
  }
  Resumen finalizar() const;
  // Back to the state of a fresh hasher.
  void reiniciar();

 private:
  blake3_hasher estado_;
};

Resumen hash(std::span<const uint8_t> datos);
Resumen hash(std::string_view datos);

}  // namespace format::blake3
