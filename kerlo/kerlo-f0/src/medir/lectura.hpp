#pragma once
// What every lenient reader of the corpus files shares: the cut into lines,
// the cut into tab-separated columns and the strict unsigned numbers.
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace kerlo_f0::medir::lectura {

// Calls `f(linea)` for every line: cut at LF, a CR right before the LF
// dropped, the text after the last LF a line only when it is not empty.
template <class F>
void cada_linea(std::string_view texto, F&& f) {
  size_t ini = 0;
  while (ini < texto.size()) {
    size_t fin = texto.find('\n', ini);
    const bool con_lf = fin != std::string_view::npos;
    if (!con_lf) fin = texto.size();
    std::string_view linea = texto.substr(ini, fin - ini);
    if (con_lf && !linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    f(linea);
    ini = fin + 1;
  }
}

// Every column between single tabs; an empty column between two tabs counts.
inline void columnas(std::string_view linea, std::vector<std::string_view>& out) {
  out.clear();
  size_t ini = 0;
  for (;;) {
    const size_t t = linea.find('\t', ini);
    if (t == std::string_view::npos) {
      out.push_back(linea.substr(ini));
      return;
    }
    out.push_back(linea.substr(ini, t - ini));
    ini = t + 1;
  }
}

// An optional leading "+", then one or more ASCII digits, with a value that
// fits T. Anything else (empty, a lone sign, "-", blanks, overflow) is absent.
template <class T = uint64_t>
std::optional<T> numero(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  T v{};
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc{} || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace kerlo_f0::medir::lectura
