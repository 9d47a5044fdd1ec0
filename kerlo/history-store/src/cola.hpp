#pragma once
// What lies past the point where a history left its log: the bytes a crash
// can leave (a torn frame, a zero-filled extension) can be cut off; anything
// else is someone else's data and must not be touched.
#include <cstdint>
#include <expected>
#include <string>

namespace kerlo_store::cola {

struct Veredicto {
  bool reparable = false;  // cut back to `fin` and go on
  std::string hallado;     // what was found, for the refusal text
};

// `fd` is open for reading; the file measures `largo` bytes and the history
// left it at `fin`. Error: the system's text when the tail cannot be read.
std::expected<Veredicto, std::string> juzgar(int fd, uint64_t fin, uint64_t largo);

}  // namespace kerlo_store::cola
