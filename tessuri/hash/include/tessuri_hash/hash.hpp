#pragma once
// Hashers of the UI stack (layout, text, raster, compositor).
//   - `FixedHasher`: XXH3-64 with a seed that is the same in every run, fed
//     unit by unit (one u64 each); units are buffered and hashed in blocks.
//     The scene fingerprints use it; values are stable within a build.
//   - `MapHash<K>`: an `std::unordered_map` hasher whose seed is drawn at
//     random for every map (every default-constructed hasher), for caches
//     keyed by values an outsider could choose.
#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace tessuri_hash {

inline constexpr uint64_t SEMILLA_FIJA = 0x7465'7373'7572'6921ull;

class FixedHasher {
 public:
  explicit FixedHasher(uint64_t semilla = SEMILLA_FIJA);
  ~FixedHasher();
  FixedHasher(const FixedHasher&) = delete;
  FixedHasher& operator=(const FixedHasher&) = delete;

  void write_u64(uint64_t v) {
    if (n_ == buf_.size()) vaciar();
    buf_[n_++] = v;
  }
  void write_f32(float f) { write_u64(std::bit_cast<uint32_t>(f)); }
  // Each element as one unit, widened with zeros: the same as writing them
  // one by one, in tight loops over the block.
  template <class T>
    requires std::is_unsigned_v<T>
  void write_each(const T* p, size_t n) {
    while (n > 0) {
      if (n_ == buf_.size()) vaciar();
      size_t k = std::min(n, buf_.size() - n_);
      uint64_t* d = buf_.data() + n_;
      for (size_t i = 0; i < k; ++i) d[i] = p[i];
      n_ += k;
      p += k;
      n -= k;
    }
  }
  void write_f64(double f) { write_u64(std::bit_cast<uint64_t>(f)); }
  // Bytes as they are (not unit by unit), for texts and keys.
  void write_bytes(const void* p, size_t n);
  uint64_t finish();

 private:
  void vaciar();

  std::array<uint64_t, 1024> buf_;
  size_t n_ = 0;
  uint64_t semilla_;
  void* estado_ = nullptr;  // XXH3 state, made when more than one block is fed
};

// A fresh random seed from the operating system (never 0 in practice).
uint64_t semilla_aleatoria();

// Hashes of `k` under `semilla`: integers and enums by value, texts by
// bytes, other types by their `hash_into(FixedHasher&) const`.
template <class K>
uint64_t hash_con(uint64_t semilla, const K& k) {
  FixedHasher h(semilla);
  if constexpr (std::is_integral_v<K> || std::is_enum_v<K>) {
    h.write_u64(uint64_t(k));
  } else if constexpr (std::is_convertible_v<const K&, std::string_view>) {
    std::string_view s = k;
    h.write_bytes(s.data(), s.size());
  } else {
    k.hash_into(h);
  }
  return h.finish();
}

template <class K>
struct MapHash {
  uint64_t semilla = semilla_aleatoria();
  size_t operator()(const K& k) const { return size_t(hash_con(semilla, k)); }
};

}  // namespace tessuri_hash
