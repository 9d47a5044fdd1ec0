#pragma once
// Strict UTF-8: validation, decoding one scalar value at a time, replacement of
// invalid sequences. Overlong forms, surrogates and values past U+10FFFF are
// invalid everywhere; an invalid sequence is always taken as its maximal
// subpart, so every reader agrees where one ends.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace texto {

// The replacement character U+FFFD, encoded.
inline constexpr std::string_view REEMPLAZO = "\xEF\xBF\xBD";

// Whether the bytes are well-formed UTF-8.
bool utf8_valido(std::string_view bytes);
bool utf8_valido(std::span<const uint8_t> bytes);

// The scalar value at `pos` (which must be below the size) and its length in
// bytes; U+FFFD and the length of the maximal invalid subpart (at least 1)
// where the bytes there are not valid UTF-8.
std::pair<char32_t, std::size_t> decodificar(std::string_view texto, std::size_t pos);

// The last scalar value, when the text is not empty; U+FFFD when the text
// does not end in a whole valid sequence.
std::optional<char32_t> ultimo_caracter(std::string_view texto);

// The first `n` scalar values (an invalid subpart counts as one).
std::string_view primeros_caracteres(std::string_view texto, std::size_t n);

// The bytes as text, each maximal invalid subpart replaced by U+FFFD.
std::string con_reemplazo(std::string_view bytes);
std::string con_reemplazo(std::span<const uint8_t> bytes);

// Appends the UTF-8 form of a scalar value; a surrogate or a value past
// U+10FFFF is appended as U+FFFD.
void anadir_utf8(std::string& destino, char32_t escalar);

}  // namespace texto
