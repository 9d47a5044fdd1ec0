/*
 * Feeds a text measure into a hasher through one overload per field type. recorrer_medida supplies
 * the fields and says whether each affects size, and overload resolution picks the writer. The
 * order of writes is part of the result, so reordering them changes the hash.
 */
#include "render/medicion/hash_medida.hpp"

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace tessuri_compositor::render::medicion {

namespace {

using tessuri_hash::FixedHasher;

// One writer a field type; an optional writes whether it holds a value, then
// the value.
void escribir(FixedHasher& h, const std::string& s) {
  // The length goes first so that neighbouring strings cannot run together: "ab", "c" and "a",
  // "bc" hash different input.
  h.write_u64(s.size());
  h.write_bytes(s.data(), s.size());
}
void escribir(FixedHasher& h, float f) { h.write_f32(f); }
template <class T>
  requires std::is_integral_v<T>
void escribir(FixedHasher& h, T v) {
  h.write_u64(uint64_t(v));
}
void escribir(FixedHasher& h, const tessuri_text::RunBrush& b) {
  h.write_f32(b.r);
  h.write_f32(b.g);
  h.write_f32(b.b);
  h.write_f32(b.a);
}
// Declared ahead of the optional template, whose inner call finds only the overloads of this
// namespace that precede it.
void escribir(FixedHasher& h, const std::vector<tessuri_text::TextSpan>& spans);
template <class T>
void escribir(FixedHasher& h, const std::optional<T>& o) {
  // The flag keeps an empty optional distinct from one that holds zero.
  h.write_u64(o.has_value());
  if (o) escribir(h, *o);
}
void escribir(FixedHasher& h, const tessuri_text::TextSpan& s) {
  h.write_u64(s.start);
  h.write_u64(s.end);
  escribir(h, s.size);
  escribir(h, s.weight);
  escribir(h, s.italic);
  escribir(h, s.family);
  escribir(h, s.brush);
  escribir(h, s.underline);
  escribir(h, s.strikethrough);
}
void escribir(FixedHasher& h, const std::vector<tessuri_text::TextSpan>& spans) {
  h.write_u64(spans.size());
  for (const tessuri_text::TextSpan& s : spans) escribir(h, s);
}

}  // namespace

void escribir_medida(FixedHasher& h, const TextMeasure& m, bool con_decoraciones) {
  recorrer_medida(m, [&](const auto& campo, bool cambia_tamano) {
    if (cambia_tamano || con_decoraciones) escribir(h, campo);
  });
}

}  // namespace tessuri_compositor::render::medicion
