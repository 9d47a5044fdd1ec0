// Text search over an event's texts, lowercased by the full Unicode mapping
// of ICU's root locale so the result never depends on the user's locale
// ("İ" becomes "i" followed by a combining dot above).
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cstdint>

#include "quonda_core/evento.hpp"

namespace quonda_core {

namespace {

constexpr const char* LOCALE_RAIZ = "";

bool es_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char minuscula_ascii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool contiene_en_minusculas(std::string_view texto, std::string_view consulta) {
  // ASCII text lowercases byte by byte to the same result as the full
  // mapping, so it is searched in place.
  if (es_ascii(texto)) {
    auto it = std::search(texto.begin(), texto.end(), consulta.begin(), consulta.end(),
                          [](char t, char q) { return minuscula_ascii(t) == q; });
    return it != texto.end();
  }
  // ICU measures text in 32-bit lengths; a text beyond that is searched as
  // it is rather than cut.
  if (texto.size() > size_t(INT32_MAX)) return texto.find(consulta) != std::string_view::npos;
  std::string minusculas;
  icu::StringByteSink<std::string> sumidero(&minusculas);
  UErrorCode estado = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower(LOCALE_RAIZ, 0, icu::StringPiece(texto.data(), int32_t(texto.size())),
                            sumidero, nullptr, estado);
  // Text ICU cannot map is searched as it is.
  if (U_FAILURE(estado)) return texto.find(consulta) != std::string_view::npos;
  return minusculas.find(consulta) != std::string::npos;
}

}  // namespace

bool Evento::coincide(std::string_view consulta) const {
  if (consulta.empty()) return true;
  return contiene_en_minusculas(resumen, consulta) || contiene_en_minusculas(detalle, consulta) ||
         contiene_en_minusculas(origen, consulta);
}

}  // namespace quonda_core
