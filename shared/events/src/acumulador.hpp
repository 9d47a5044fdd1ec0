#pragma once
// Gathers an id input in a stack buffer and hands it to the hasher in few
// large pieces (not installed). An event's id input is a few hundred bytes
// made of many small fields; fed one by one, the hasher's per-call cost
// rivals the hashing itself.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "format/blake3.hpp"

namespace quonda_core::detalle {

class Acumulador {
 public:
  explicit Acumulador(format::blake3::Hasher& h) : h_(h) {}
  Acumulador(const Acumulador&) = delete;
  Acumulador& operator=(const Acumulador&) = delete;

  void poner(std::span<const uint8_t> b) {
    if (b.size() > buf_.size() - n_) {
      vaciar();
      if (b.size() > buf_.size()) {
        h_.actualizar(b);
        return;
      }
    }
    std::memcpy(buf_.data() + n_, b.data(), b.size());
    n_ += b.size();
  }
  void poner(std::string_view s) {
    poner(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  }
  void byte(uint8_t b) {
    if (n_ == buf_.size()) vaciar();
    buf_[n_++] = b;
  }
  void be64(uint64_t v) {
    if (buf_.size() - n_ < sizeof v) vaciar();
    if constexpr (std::endian::native == std::endian::little) v = std::byteswap(v);
    std::memcpy(buf_.data() + n_, &v, sizeof v);
    n_ += sizeof v;
  }
  // Hands over what is gathered; must run before the hasher is finalised.
  void vaciar() {
    if (n_ == 0) return;
    h_.actualizar(std::span<const uint8_t>(buf_.data(), n_));
    n_ = 0;
  }

 private:
  format::blake3::Hasher& h_;
  std::array<uint8_t, 512> buf_;
  size_t n_ = 0;
};

}  // namespace quonda_core::detalle
