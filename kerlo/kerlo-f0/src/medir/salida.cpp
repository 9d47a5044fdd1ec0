#include "kerlo_f0/medir/salida.hpp"

#include <algorithm>
#include <cstring>


#include "kerlo_f0/medir/campo_tsv.hpp"
#include "medir/lectura.hpp"

namespace kerlo_f0::medir {

namespace {

namespace lec = lectura;

uint64_t sumar(uint64_t a, uint64_t b) {
  // A total that wrapped would report fewer files than one of its lines.
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

std::vector<std::string> lista_escapada(std::string_view campo) {
  std::vector<std::string> out;
  size_t ini = 0;
  while (ini <= campo.size()) {
    size_t fin = campo.find(';', ini);
    if (fin == std::string_view::npos) fin = campo.size();
    if (fin > ini) out.push_back(desanitizar(campo.substr(ini, fin - ini)));
    ini = fin + 1;
  }
  return out;
}

// The field unescaped over its own bytes (the text only shrinks), for the
// rows that keep views into the table's text.
std::string_view desanitizar_en_sitio(char* campo, size_t n) {
  char* fin = campo + n;
  char* barra = static_cast<char*>(std::memchr(campo, '\\', n));
  if (!barra) return {campo, n};
  char* out = barra;
  for (char* i = barra; i < fin; ++i) {
    if (*i != '\\' || i + 1 == fin) {
      *out++ = *i;
      continue;
    }
    switch (const char sig = *++i) {
      case '\\': *out++ = '\\'; break;
      case 't': *out++ = '\t'; break;
      case 'n': *out++ = '\n'; break;
      case 'r': *out++ = '\r'; break;
      default:
        *out++ = '\\';
        *out++ = sig;
    }
  }
  return {campo, static_cast<size_t>(out - campo)};
}

// Views of the table's text: a column's bytes may be rewritten in place.
char* escribible(std::string& texto, std::string_view columna) {
  return texto.data() + (columna.data() - texto.data());
}

std::vector<std::string_view> lista_en_sitio(std::string& texto, std::string_view campo) {
  std::vector<std::string_view> out;
  size_t ini = 0;
  while (ini < campo.size()) {
    size_t fin = campo.find(';', ini);
    if (fin == std::string_view::npos) fin = campo.size();
    if (fin > ini) out.push_back(desanitizar_en_sitio(escribible(texto, campo.substr(ini)), fin - ini));
    ini = fin + 1;
  }
  return out;
}

void linea_c(const std::vector<std::string_view>& c, SalidaF0& s) {
  if (c.size() < 3) return;
  const auto a = lec::numero(c[0]), b = lec::numero(c[1]), f = lec::numero(c[2]);
  if (!a || !b || !f) return;
  s.procesados = sumar(s.procesados, *a);
  s.grandes = sumar(s.grandes, *b);
  s.fallidos = sumar(s.fallidos, *f);
}

void linea_d(const std::vector<std::string_view>& c, SalidaF0& s) {
  if (c.size() < 3) return;
  const auto d = parse_detector(c[1]);
  const auto ms = lec::numero(c[2]);
  if (!d || !ms) return;
  s.detectores.push_back(FilaD{c[0], *ms, *d});
}

void linea_h(const std::vector<std::string_view>& c, std::string& texto, SalidaF0& s) {
  if (c.size() < 7) return;
  const auto d = parse_detector(c[1]);
  const auto t = parse_tono(c[2]);
  const auto n = lec::numero(c[6]);
  if (!d || !t || !n) return;
  s.hallazgos.push_back(FilaH{c[0], c[3], desanitizar_en_sitio(escribible(texto, c[4]), c[4].size()),
                              lista_en_sitio(texto, c[5]), *n, *t, *d});
}

void linea_t(const std::vector<std::string_view>& c, SalidaF0& s) {
  if (c.size() < 4) return;
  const auto costo = lec::numero(c[1]), segundo = lec::numero(c[2]);
  if (!costo || !segundo) return;
  s.tandas.push_back(FilaT{c[0], *costo, *segundo, c[3] == "1"});
}

// Room for the rows of each kind, so that the lists of a large table are
// not moved while they grow. Counts every line whose first byte names a
// kind: an upper bound of the rows.
void reservar(std::string_view texto, SalidaF0& s) {
  size_t t = 0, d = 0, h = 0;
  lec::cada_linea(texto, [&](std::string_view linea) {
    if (linea.empty()) return;
    switch (linea.front()) {
      case 'T': ++t; break;
      case 'D': ++d; break;
      case 'H': ++h; break;
    }
  });
  s.tandas.reserve(t);
  s.detectores.reserve(d);
  s.hallazgos.reserve(h);
}

}  // namespace

SalidaF0 leer_salida(std::string propio) {
  SalidaF0 s;
  auto texto_compartido = std::make_shared<std::string>(std::move(propio));
  std::string& texto = *texto_compartido;
  reservar(texto, s);
  std::vector<std::string_view> c;
  lec::cada_linea(texto, [&](std::string_view linea) {
    if (linea.empty() || linea.front() == '#') return;
    // The kind is one character: a line opening with a multi-byte one is of
    // no known kind.
    const char tipo = linea.front();
    if (static_cast<unsigned char>(tipo) >= 0x80) return;
    if (tipo != 'C' && tipo != 'D' && tipo != 'H' && tipo != 'T') return;
    std::string_view resto = linea.substr(1);
    if (!resto.empty() && resto.front() == '\t') resto.remove_prefix(1);
    lec::columnas(resto, c);
    switch (tipo) {
      case 'C': linea_c(c, s); break;
      case 'D': linea_d(c, s); break;
      case 'H': linea_h(c, texto, s); break;
      case 'T': linea_t(c, s); break;
    }
  });
  s.texto = std::move(texto_compartido);
  return s;
}

std::vector<FilaDt2c> leer_dt2c(std::string_view texto) {
  std::vector<FilaDt2c> out;
  std::vector<std::string_view> c;
  lec::cada_linea(texto, [&](std::string_view linea) {
    if (linea.empty() || linea.front() == '#') return;
    lec::columnas(linea, c);
    if (c.size() < 6) return;
    const auto rotas = lec::numero(c[3]);
    const auto bandera = lec::numero<uint8_t>(c[4]);
    if (!rotas || !bandera) return;
    out.push_back(FilaDt2c{std::string(c[0]), std::string(c[1]), std::string(c[2]), *rotas,
                           *bandera == 1, lista_escapada(c[5])});
  });
  return out;
}

}  // namespace kerlo_f0::medir
