#pragma once
// Builders of signed logs for tests.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "signed_log/fork_proof.hpp"

namespace pruebas {

inline std::array<uint8_t, 32> semilla(uint8_t b) {
  std::array<uint8_t, 32> s{};
  s.fill(b);
  return s;
}

inline std::vector<uint8_t> carga(std::string_view s) { return {s.begin(), s.end()}; }

// A writer from seed `b` (all-zero root) that appended the payloads in order.
inline fork_proof::Escritor escritor_con(uint8_t b, const std::vector<std::string>& cargas) {
  auto e = fork_proof::Escritor::desde_semilla(semilla(b));
  for (const auto& c : cargas) e.anexar(carga(c));
  return e;
}

inline fork_proof::LogFirmado log_con(uint8_t b, const std::vector<std::string>& cargas) {
  return escritor_con(b, cargas).log();
}

}  // namespace pruebas
