#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "kerlo_f0/detectar/dt2c.hpp"

namespace kerlo_f0::detectar::dt2c {

std::vector<Flip> flips(const std::vector<medir::FilaDt2c>& filas) {
  struct Fases {
    std::optional<uint64_t> pre, post;
  };
  std::map<std::string_view, Fases> por_sha;
  for (const auto& f : filas) {
    auto& g = por_sha[f.sha];
    if (f.fase == "pre" && !g.pre) g.pre = f.rotas;
    if (f.fase == "post" && !g.post) g.post = f.rotas;
  }
  std::vector<Flip> out;
  for (const auto& [sha, g] : por_sha)
    if (g.pre && g.post && *g.post > *g.pre) out.push_back(Flip{std::string(sha), *g.pre, *g.post});
  std::stable_sort(out.begin(), out.end(), [](const Flip& a, const Flip& b) {
    return std::tie(a.sha, a.antes, a.despues) < std::tie(b.sha, b.antes, b.despues);
  });
  return out;
}

}  // namespace kerlo_f0::detectar::dt2c
