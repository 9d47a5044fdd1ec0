#include "tessuri_text/emoji.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

#include "tessuri_text/estilo.hpp"
#include "texto/utf8.hpp"

namespace tessuri_text {

namespace emoji {

bool presentacion_emoji(char32_t c) {
  // Lower bound without branches: 81 → 41 → 21 → 11 → 6 → 3 → 2 → 1.
  const RangoCodigo* base = TABLA_PRESENTACION.data();
  size_t n = TABLA_PRESENTACION.size();
  while (n > 1) {
    size_t mitad = n / 2;
    base = base[mitad].primero <= uint32_t(c) ? base + mitad : base;
    n -= mitad;
  }
  return (base->primero <= uint32_t(c)) & (uint32_t(c) <= base->ultimo);
}

}  // namespace emoji

namespace {

constexpr char32_t VS15 = 0xFE0E;  // text presentation
constexpr char32_t VS16 = 0xFE0F;  // emoji presentation

enum class Presentacion : uint8_t { Ninguna, Defecto, Texto, Color };

struct Cierre {
  void operator()(UBreakIterator* b) const { ubrk_close(b); }
};

// One character break iterator per thread: opening one costs far more than
// a pass over a label.
UBreakIterator* iterador_grafemas() {
  thread_local std::unique_ptr<UBreakIterator, Cierre> it = [] {
    UErrorCode e = U_ZERO_ERROR;
    return std::unique_ptr<UBreakIterator, Cierre>(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &e));
  }();
  return it.get();
}

Presentacion presentacion(std::string_view t, size_t a, size_t b, bool& con_ep) {
  con_ep = false;
  auto [primero, _] = texto::decodificar(t, a);
  // Below U+00A9 only '#', '*' and the digits are emoji characters.
  bool bajo = primero < 0xA9 && primero != '#' && primero != '*' && !(primero >= '0' && primero <= '9');
  if (bajo || !u_hasBinaryProperty(UChar32(primero), UCHAR_EMOJI)) return Presentacion::Ninguna;
  Presentacion p = Presentacion::Defecto;
  for (size_t i = a; i < b;) {
    auto [c, n] = texto::decodificar(t, i);
    if (emoji::presentacion_emoji(c)) con_ep = true;
    if (p == Presentacion::Defecto && c == VS15) p = Presentacion::Texto;
    if (p == Presentacion::Defecto && c == VS16) p = Presentacion::Color;
    i += n;
  }
  return p;
}

bool en_limite(std::string_view t, size_t i) {
  return i == t.size() || (i < t.size() && (uint8_t(t[i]) & 0xC0) != 0x80);
}

}  // namespace

std::vector<RangoEmoji> rangos_emoji(std::string_view t) {
  std::vector<RangoEmoji> rangos;
  // Only U+FE0F or an Emoji_Presentation character can make a cluster an
  // emoji; a text with neither needs no cluster pass. Everything below
  // U+00A9 is neither, so the scan looks at lead bytes only.
  bool posible = false;
  for (size_t i = 0; i < t.size() && !posible;) {
    if (uint8_t(t[i]) < 0xC2) {
      ++i;
      continue;
    }
    auto [c, n] = texto::decodificar(t, i);
    posible = c == VS16 || emoji::presentacion_emoji(c);
    i += n;
  }
  if (!posible) return rangos;

  UErrorCode e = U_ZERO_ERROR;
  UText ut = UTEXT_INITIALIZER;
  utext_openUTF8(&ut, t.data(), int64_t(t.size()), &e);
  UBreakIterator* it = iterador_grafemas();
  ubrk_setUText(it, &ut, &e);
  if (U_FAILURE(e)) {
    utext_close(&ut);
    return rangos;
  }
  int32_t a = ubrk_first(it);
  for (int32_t b = ubrk_next(it); b != UBRK_DONE; a = b, b = ubrk_next(it)) {
    size_t ia = size_t(a), ib = size_t(b);
    bool con_ep = false;
    Presentacion p = presentacion(t, ia, ib, con_ep);
    bool es = p == Presentacion::Color ||
              (p == Presentacion::Defecto && ia <= ib && en_limite(t, ia) && en_limite(t, ib) && con_ep);
    if (!es) continue;
    if (!rangos.empty() && rangos.back().end == ia) {
      rangos.back().end = ib;
    } else {
      rangos.push_back({ia, ib});
    }
  }
  utext_close(&ut);
  return rangos;
}

void empujar_familia_emoji(StyleBuilder& builder, std::string_view texto) {
  for (RangoEmoji r : rangos_emoji(texto)) {
    EstiloParcial p;
    p.family = FontStack::de(Generica::Emoji);
    builder.push(r.start, r.end, std::move(p));
  }
}

}  // namespace tessuri_text
