#pragma once
// How the findings panel's list scrolls: the wheel over it moves the list
// (the title above it stays), never above its first line nor past the
// point where its last line sits at the list's bottom edge. The list's
// visible box and its full content are measured after every frame; the
// wheel reads the last frame's measures.
//
//   auto y = desplazamiento_tras_rueda(0, 1, 700, 1000);   // 40: one notch down
//   std::optional<Msg> msg = rueda_del_panel(m.desplazamiento_panel, dy);
#include <cstdint>
#include <optional>

#include "kerlo_app_tessuri/visor.hpp"

namespace kerlo_app_tessuri {

// The measure keys of the list's visible box and of its content.
inline constexpr uint64_t CLAVE_LISTA = 0x6b65726c6f4c0001;
inline constexpr uint64_t CLAVE_CONTENIDO = 0x6b65726c6f4c0002;
// Layout pixels one wheel line moves the list.
inline constexpr float PASO_RUEDA = 40;

// Where the list is after a wheel delta of dy lines (positive: towards its
// end) from `actual`, in whole pixels within [0, content − visible]; none
// when it does not move.
std::optional<float> desplazamiento_tras_rueda(float actual, float dy, float alto_lista, float alto_contenido);

// The message for a wheel delta over the list, from the last frame's
// measures; none before a frame measured it or when the list does not move.
std::optional<Msg> rueda_del_panel(float actual, float dy);

}  // namespace kerlo_app_tessuri
