/*
 * Decides whether the bytes between `fin` and `largo` may be cut off. The zero scan runs first,
 * then the four length bytes are compared with the bytes left. An I/O failure is returned as an
 * error, apart from the verdict, so an unreadable tail is never taken for a reparable one.
 */
#include "cola.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "archivo.hpp"
#include "kerlo_store/historial.hpp"

namespace kerlo_store::cola {

namespace {

std::expected<bool, std::string> solo_ceros(int fd, uint64_t desde, uint64_t hasta) {
  std::vector<uint8_t> buf(64 * 1024);
  for (uint64_t pos = desde; pos < hasta;) {
    const auto pedir = static_cast<size_t>(std::min<uint64_t>(buf.size(), hasta - pos));
    auto n = archivo::leer_en(fd, pos, std::span(buf.data(), pedir));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;  // shrank under us: what was there was all zeros
    if (std::any_of(buf.begin(), buf.begin() + static_cast<long>(*n), [](uint8_t b) { return b != 0; })) {
      return false;
    }
    pos += *n;
  }
  return true;
}

}  // namespace

std::expected<Veredicto, std::string> juzgar(int fd, uint64_t fin, uint64_t largo) {
  if (largo < fin) {
    return Veredicto{false, fmt::format("mide {} bytes y esta historia lo dejó en {}", largo, fin)};
  }
  const uint64_t resto = largo - fin;
  auto ceros = solo_ceros(fd, fin, largo);
  if (!ceros) return std::unexpected(ceros.error());
  // Must come before the header check: a zero-filled tail reads as length 0, which is refused
  // below. An empty tail also ends here.
  if (*ceros) return Veredicto{true, ""};
  if (resto < 4) return Veredicto{true, ""};  // the length bytes alone, not all of them
  std::array<uint8_t, 4> cab{};
  auto n = archivo::leer_en(fd, fin, cab);
  if (!n) return std::unexpected(n.error());
  if (*n < 4) return Veredicto{true, ""};
  const uint64_t largo_entrada = archivo::u32_le(cab.data());
  if (largo_entrada == 0 || largo_entrada > TOPE_ENTRADA) {
    return Veredicto{false, fmt::format("{} bytes desde el byte {} que no son un marco", resto, fin)};
  }
  // With a length of 100, a tail of 50 bytes is torn because 104 > 50; from 104 bytes on, the
  // frame is whole and gets refused.
  if (4 + largo_entrada > resto) return Veredicto{true, ""};  // a length and part of its entry
  return Veredicto{false, fmt::format("{} bytes desde el byte {} con un marco entero que esta "
                                      "historia no leyó",
                                      resto, fin)};
}

}  // namespace kerlo_store::cola
