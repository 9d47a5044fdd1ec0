#pragma once
// Environment switches are on only for values that are valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessuri_compositor::render {

// Strict UTF-8 check, one code point per turn; the empty string passes.
inline bool utf8_valido(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = uint8_t(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    // Rejects a stray continuation byte as lead, and a sequence cut off by the end.
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? c : c & (0x7f >> n);
    for (size_t k = 1; k < n; ++k) {
      auto d = uint8_t(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3f);
    }
    static constexpr uint32_t MINIMO[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past U+10FFFF: C0 80 decodes to 0, below the
    // two-byte minimum 0x80.
    if (cp < MINIMO[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += n;
  }
  return true;
}

}  // namespace tessuri_compositor::render
