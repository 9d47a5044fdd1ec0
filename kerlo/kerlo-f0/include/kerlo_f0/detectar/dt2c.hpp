#pragma once
// DT-2c, the slow compile check, as far as the measurement goes: its checks
// are run by the command-line tool; here its rows become flips, the batches
// that turned a green tree red.
#include <cstdint>
#include <string>
#include <vector>

#include "kerlo_f0/medir/salida.hpp"  // FilaDt2c

namespace kerlo_f0::detectar::dt2c {

struct Flip {
  std::string sha;
  uint64_t antes = 0;    // broken files of the "pre" check
  uint64_t despues = 0;  // broken files of the "post" check
  bool operator==(const Flip&) const = default;
};

// Per sha (exact text): the first "pre" and the first "post" row; a flip
// when both exist and "post" broke more. The kind plays no part. Ascending
// by sha, then by the two counts.
std::vector<Flip> flips(const std::vector<medir::FilaDt2c>& filas);

}  // namespace kerlo_f0::detectar::dt2c
