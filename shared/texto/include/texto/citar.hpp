#pragma once
// How a text is shown inside an error message.
#include <string>
#include <string_view>

namespace texto {

// The text between double quotes. '"' and '\\' get a backslash; "\n", "\r",
// "\t" and "\0" are written so; every other control character (U+0001..U+001F,
// DEL U+007F and the C1 controls U+0080..U+009F) is written "\u{hex}" in lower
// case ("\u{1b}", "\u{7f}", "\u{85}"). Other bytes, even invalid ones, are
// copied as they are.
std::string citar(std::string_view texto);

}  // namespace texto
