#pragma once
// Pieces of the grant signing messages shared by the agent and unit grants
// (not installed): little-endian fixed widths, 4-byte text lengths.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <panico/panico.hpp>

#include "registro.hpp"

namespace format::detalle {

inline void poner_le32(std::vector<uint8_t>& m, uint32_t v) {
  for (int i = 0; i < 4; ++i) m.push_back(uint8_t(v >> (8 * i)));
}

// A text of 4 GiB or more cannot be described by its 4-byte length; cutting
// the length would let two grants share one message, so it ends the process.
inline void poner_texto_le32(std::vector<uint8_t>& m, std::string_view s) {
  if (s.size() > UINT32_MAX) panico::panic("mensaje de concesion: texto de 2^32 bytes o más");
  poner_le32(m, static_cast<uint32_t>(s.size()));
  poner(m, s);
}

inline void poner_hasta(std::vector<uint8_t>& m, std::optional<uint64_t> hasta) {
  m.push_back(hasta ? 1 : 0);
  if (hasta) poner_le64(m, *hasta);
}

}  // namespace format::detalle
