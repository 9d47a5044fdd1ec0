#pragma once
// Mention counting of the impact cones: which texts contain which names.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerlo_f0::extraer::veredicto::interno {

// For each name, the positions of the texts that contain it as a substring
// (an empty name is in every text), ascending. Chooses one of the two below.
std::vector<std::vector<uint32_t>> textos_que_mencionan(std::span<const std::string_view> nombres,
                                                        std::span<const std::string> textos);
// The same over `partes` contiguous runs of texts searched at once (the one
// above picks the count from the bytes); the result does not depend on it.
std::vector<std::vector<uint32_t>> textos_que_mencionan(std::span<const std::string_view> nombres,
                                                        std::span<const std::string> textos, std::size_t partes);

// One substring search per name and text.
std::vector<std::vector<uint32_t>> menciones_directas(std::span<const std::string_view> nombres,
                                                      std::span<const std::string> textos);

// One pass per text over an automaton of all names at once.
std::vector<std::vector<uint32_t>> menciones_multipatron(std::span<const std::string_view> nombres,
                                                         std::span<const std::string> textos);

}  // namespace kerlo_f0::extraer::veredicto::interno
