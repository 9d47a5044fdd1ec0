#include "tessuri_hash/hash.hpp"

#include <sys/random.h>
#include <xxhash.h>

#include <chrono>

namespace tessuri_hash {

FixedHasher::FixedHasher(uint64_t semilla) : semilla_(semilla) {}

FixedHasher::~FixedHasher() {
  if (estado_) XXH3_freeState(static_cast<XXH3_state_t*>(estado_));
}

void FixedHasher::vaciar() {
  if (!estado_) {
    estado_ = XXH3_createState();
    XXH3_64bits_reset_withSeed(static_cast<XXH3_state_t*>(estado_), semilla_);
  }
  XXH3_64bits_update(static_cast<XXH3_state_t*>(estado_), buf_.data(), n_ * sizeof(uint64_t));
  n_ = 0;
}

void FixedHasher::write_bytes(const void* p, size_t n) {
  // Whole units, then the tail widened with zeros, then the length so that
  // "a" + "" and "" + "a" differ.
  const auto* b = static_cast<const uint8_t*>(p);
  for (; n >= 8; n -= 8, b += 8) {
    uint64_t v;
    std::memcpy(&v, b, 8);
    write_u64(v);
  }
  uint64_t cola = 0;
  std::memcpy(&cola, b, n);
  write_u64(cola);
  write_u64(n);
}

uint64_t FixedHasher::finish() {
  // A feed that fits one block is hashed in one call, without the state.
  if (!estado_) return XXH3_64bits_withSeed(buf_.data(), n_ * sizeof(uint64_t), semilla_);
  vaciar();
  return XXH3_64bits_digest(static_cast<XXH3_state_t*>(estado_));
}

uint64_t semilla_aleatoria() {
  uint64_t s = 0;
  if (getrandom(&s, sizeof s, 0) != ssize_t(sizeof s)) {
    // Without the system's generator, the clock and an address still differ
    // from run to run.
    s = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<uintptr_t>(&s);
  }
  return s;
}

}  // namespace tessuri_hash
