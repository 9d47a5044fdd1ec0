#pragma once
// The fields of one line of a tab-separated register, as views into the line.
#include <string_view>
#include <vector>

namespace kerlo_f0::campana {

inline std::vector<std::string_view> campos_de(std::string_view linea) {
  std::vector<std::string_view> out;
  size_t ini = 0;
  for (;;) {
    const size_t t = linea.find('\t', ini);
    if (t == std::string_view::npos) {
      out.push_back(linea.substr(ini));
      return out;
    }
    out.push_back(linea.substr(ini, t - ini));
    ini = t + 1;
  }
}

}  // namespace kerlo_f0::campana
