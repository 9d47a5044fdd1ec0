#pragma once
// Small text helpers over UTF-8 shared by the git client and the registers:
// Unicode white space (the White_Space property), trimming, words, lines.
#include <string_view>
#include <vector>

#include <texto/espacio.hpp>

namespace kerlo_f0::texto_unicode {

// Both ends / the end / the start without Unicode white space; whether the
// text is empty or only white space.
using ::texto::es_blanco;
using ::texto::recortar;
using ::texto::recortar_fin;
using ::texto::recortar_inicio;
// Pieces separated by runs of white space (none empty).
std::vector<std::string_view> palabras(std::string_view s);
// Split at "\n", one "\r" before each "\n" removed; a final "\n" starts no
// further line.
std::vector<std::string_view> lineas(std::string_view s);

}  // namespace kerlo_f0::texto_unicode
