/*
 * Reading rests on largo_de_secuencia: the sign of its result tells valid from invalid, and its
 * magnitude is at least 1, so a loop that moves by it always ends. decodificar turns the invalid
 * case into U+FFFD, while utf8_valido and con_reemplazo look at the sign, because a U+FFFD really
 * present in the text is no error. anadir_utf8 goes the other way, from scalar value to bytes.
 */
#include <texto/utf8.hpp>

namespace texto {

namespace {

// The length of the valid sequence at `pos` (its value in `valor`), or the
// length of the maximal invalid subpart there (at least 1) as a negative
// number. The second byte's range rules out overlong forms, surrogates and
// values past U+10FFFF, so a sequence that passes is a scalar value.
int largo_de_secuencia(std::string_view t, std::size_t pos, char32_t& valor) {
  const auto b0 = static_cast<unsigned char>(t[pos]);
  if (b0 < 0x80) {
    valor = b0;
    return 1;
  }
  int largo;
  char32_t cp;
  unsigned char min2 = 0x80, max2 = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    largo = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    largo = 3;
    cp = b0 & 0x0F;
    // After E0, a second byte below A0 would give a value under U+0800, which fits in two bytes;
    // after ED, one above 9F would give a surrogate.
    if (b0 == 0xE0) min2 = 0xA0;
    if (b0 == 0xED) max2 = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    largo = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) min2 = 0x90;
    if (b0 == 0xF4) max2 = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 to FF start no sequence, so the byte is invalid by itself.
    return -1;
  }
  for (int i = 1; i < largo; ++i) {
    if (pos + i >= t.size()) return -i;
    const auto b = static_cast<unsigned char>(t[pos + i]);
    const unsigned char lo = i == 1 ? min2 : 0x80;
    const unsigned char hi = i == 1 ? max2 : 0xBF;
    // The byte that breaks the sequence is not counted, so it gets read again as a possible start:
    // E2 82 'z' gives -2 and 'z' survives.
    if (b < lo || b > hi) return -i;
    // Each continuation adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  valor = cp;
  return largo;
}

std::string_view como_texto(std::span<const uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace

bool utf8_valido(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size()) {
    if (static_cast<unsigned char>(t[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    const int n = largo_de_secuencia(t, i, c);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

bool utf8_valido(std::span<const uint8_t> bytes) { return utf8_valido(como_texto(bytes)); }

std::pair<char32_t, std::size_t> decodificar(std::string_view texto, std::size_t pos) {
  char32_t c = 0;
  const int n = largo_de_secuencia(texto, pos, c);
  if (n < 0) return {U'\uFFFD', static_cast<std::size_t>(-n)};
  return {c, static_cast<std::size_t>(n)};
}

std::optional<char32_t> ultimo_caracter(std::string_view t) {
  if (t.empty()) return std::nullopt;
  std::size_t i = t.size() - 1;
  // A sequence is at most four bytes: step back over at most three continuations.
  while (i > 0 && t.size() - i < 4 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
  auto [c, n] = decodificar(t, i);
  // Catches stray continuations after a whole sequence: in C3 A9 80 the sequence at C3 has length
  // 2, one byte short of the end.
  if (i + n != t.size()) return U'\uFFFD';
  return c;
}

std::string_view primeros_caracteres(std::string_view t, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < t.size(); ++k) i += decodificar(t, i).second;
  return t.substr(0, i);
}

std::string con_reemplazo(std::string_view crudo) {
  std::string salida;
  // Only a starting size: a replacement takes three bytes and may stand for a single one, so the
  // result can outgrow it.
  salida.reserve(crudo.size());
  std::size_t i = 0;
  while (i < crudo.size()) {
    char32_t c;
    const int n = largo_de_secuencia(crudo, i, c);
    if (n > 0) {
      salida.append(crudo.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      salida += REEMPLAZO;
      i += static_cast<std::size_t>(-n);
    }
  }
  return salida;
}

std::string con_reemplazo(std::span<const uint8_t> bytes) { return con_reemplazo(como_texto(bytes)); }

void anadir_utf8(std::string& r, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    r += REEMPLAZO;
  } else if (cp < 0x80) {
    r.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    r.push_back(static_cast<char>(0xC0 | cp >> 6));
    r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    r.push_back(static_cast<char>(0xE0 | cp >> 12));
    r.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // The shift binds tighter than the |. U+1F600 becomes F0 9F 98 80.
    r.push_back(static_cast<char>(0xF0 | cp >> 18));
    r.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace texto
