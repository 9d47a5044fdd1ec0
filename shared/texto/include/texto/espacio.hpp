#pragma once
// White space. The Unicode forms (`es_espacio`, `recortar`, `colapsar`) read
// the text as UTF-8: an invalid byte is never white space, so a blank written
// as an overlong sequence stays. The byte forms say what they test in their
// names.
#include <string>
#include <string_view>

namespace texto {

// The Unicode White_Space property.
bool es_espacio(char32_t c);
// ' ', '\t', '\n', '\r', '\f' or '\v' (the C locale's isspace).
bool es_espacio_ascii(char c);
// ' ' or '\t'.
bool es_blanco_o_tab(char c);

// The text is empty or only Unicode White_Space.
bool es_blanco(std::string_view texto);

// Unicode White_Space removed from both ends / the start / the end.
std::string_view recortar(std::string_view texto);
std::string_view recortar_inicio(std::string_view texto);
std::string_view recortar_fin(std::string_view texto);
// `es_espacio_ascii` bytes removed from both ends.
std::string_view recortar_ascii(std::string_view texto);

// Each run of Unicode White_Space becomes one ' '; both ends trimmed.
std::string colapsar(std::string_view texto);

}  // namespace texto
