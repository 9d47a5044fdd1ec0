#pragma once
// Records and frames for the history-store tests.
//
//     auto t = pruebas::historial::tanda(3);                  // a valid record, label "commit ...3"
//     std::string m = pruebas::historial::marco("id", 0, t);  // its frame's exact bytes
#include <cstdint>
#include <string>
#include <vector>

#include <kerlo_core/tanda.hpp>

namespace pruebas::historial {

// A valid record whose fields depend on `n`, touching the given symbols.
kerlo_core::Tanda tanda(uint64_t n, std::vector<kerlo_core::SimboloTocado> simbolos = {});

// The frame bytes of Entrada{id, ordinal, tanda}: u32 LE length, then the entry.
std::string marco(const std::string& id, uint64_t ordinal, const kerlo_core::Tanda& t);

}  // namespace pruebas::historial
