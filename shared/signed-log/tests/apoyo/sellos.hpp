#pragma once
// Signed epoch seals for tests.
#include "apoyo/logs.hpp"
#include "format/cable.hpp"
#include "format/tipos.hpp"
#include "signed_log/ed25519.hpp"

namespace pruebas {

inline fork_proof::ed25519::ParClaves par(uint8_t b) {
  return fork_proof::ed25519::ParClaves::desde_semilla(fork_proof::ed25519::Semilla(semilla(b)));
}

// A seal with the given counters, signed by `p`, its key filled in.
inline format::tipos::SelloEpoca sello(const fork_proof::ed25519::ParClaves& p, uint64_t epoca,
                                       uint64_t total, uint64_t longitud, uint8_t cabeza = 0xCC,
                                       fork_proof::Hash32 eslabon = {}) {
  format::tipos::SelloEpoca s;
  s.epoca = epoca;
  s.total = total;
  s.cabeza.fill(cabeza);
  s.longitud = longitud;
  s.eslabon = eslabon;
  s.clave = p.publica();
  s.firma = p.firmar(s.mensaje());
  return s;
}

inline format::tipos::SelloEpoca refirmar(format::tipos::SelloEpoca s,
                                          const fork_proof::ed25519::ParClaves& p) {
  s.clave = p.publica();
  s.firma = p.firmar(s.mensaje());
  return s;
}

}  // namespace pruebas
