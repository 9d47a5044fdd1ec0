/*
 * Gives the four embedded fonts as byte spans over static data, each bounded by a start and an end
 * symbol with C linkage.
 */
#include "embebidas.hpp"

extern "C" {
#define TESSURI_FUENTE(n) \
  extern const uint8_t tessuri_text_fuente_##n##_inicio[]; \
  extern const uint8_t tessuri_text_fuente_##n##_fin[];
TESSURI_FUENTE(inter)
TESSURI_FUENTE(dejavu)
TESSURI_FUENTE(mono)
TESSURI_FUENTE(mono_bold)
#undef TESSURI_FUENTE
}

namespace tessuri_text::embebidas {

// The size is the distance between both symbols, so the end symbol must stand one past the last
// byte.
#define TESSURI_SPAN(n) \
  std::span<const uint8_t>(tessuri_text_fuente_##n##_inicio, \
                           size_t(tessuri_text_fuente_##n##_fin - tessuri_text_fuente_##n##_inicio))

std::span<const uint8_t> inter() { return TESSURI_SPAN(inter); }
std::span<const uint8_t> dejavu_sans() { return TESSURI_SPAN(dejavu); }
std::span<const uint8_t> liberation_mono() { return TESSURI_SPAN(mono); }
std::span<const uint8_t> liberation_mono_bold() { return TESSURI_SPAN(mono_bold); }

}  // namespace tessuri_text::embebidas
