#pragma once
// The findings of the verdict of HEAD in a test repository, one text each,
// "detector unit [implicated files]", in the verdict's order; an error of
// the verdict as one text "error: …".
//
//   EXPECT_EQ(pruebas::hallazgos_de_head(repo),
//             std::vector<std::string>{"DT-2a lib/a.dart::quitada [bin/main.dart]"});
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

namespace pruebas {

inline std::vector<std::string> hallazgos_de_head(const RepoTemporal& repo) {
  kerlo_f0::extraer::git::GitCliente git{repo.raiz_texto()};
  auto r = kerlo_f0::extraer::veredicto::veredicto_de_tanda(git, "HEAD");
  if (!r) return {"error: " + r.error()};
  std::vector<std::string> out;
  for (const auto& h : r->first.hallazgos)
    out.push_back(fmt::format("{} {} [{}]", kerlo_f0::texto(h.detector), h.unidad, fmt::join(h.implicados, ",")));
  return out;
}

}  // namespace pruebas
