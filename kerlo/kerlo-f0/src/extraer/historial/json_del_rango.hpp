#pragma once
// The reading half of `tandas_del_rango`: the script's standard output (as
// text) to (sha, record) pairs, with the same rules and error texts.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <kerlo_core/tanda.hpp>

namespace kerlo_f0::extraer::historial {

std::expected<std::vector<std::pair<std::string, kerlo_core::Tanda>>, std::string> tandas_del_json(
    std::string_view salida, std::string_view rango);

}  // namespace kerlo_f0::extraer::historial
