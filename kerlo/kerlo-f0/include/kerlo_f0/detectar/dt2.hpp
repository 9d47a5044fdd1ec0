#pragma once
// DT-2: public units that a batch removes (DT-2a) or reshapes (DT-2b) while
// code outside the batch still uses them at the parent revision.
#include <vector>

#include "kerlo_f0/detectar/tanda_datos.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::detectar::dt2 {

// DT-2a findings followed by DT-2b findings, each part sorted by unit key.
std::vector<Hallazgo> detectar(const TandaDatos& datos);
std::vector<Hallazgo> hallazgos_dt2a(const TandaDatos& datos);
std::vector<Hallazgo> hallazgos_dt2b(const TandaDatos& datos);

}  // namespace kerlo_f0::detectar::dt2
