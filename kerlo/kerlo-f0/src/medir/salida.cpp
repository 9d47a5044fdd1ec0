#include "kerlo_f0/medir/salida.hpp"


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
  s.detectores.push_back(FilaD{std::string(c[0]), *ms, *d});
}

void linea_h(const std::vector<std::string_view>& c, SalidaF0& s) {
  if (c.size() < 7) return;
  const auto d = parse_detector(c[1]);
  const auto t = parse_tono(c[2]);
  const auto n = lec::numero(c[6]);
  if (!d || !t || !n) return;
  s.hallazgos.push_back(FilaH{std::string(c[0]), std::string(c[3]), desanitizar(c[4]),
                              lista_escapada(c[5]), *n, *t, *d});
}

void linea_t(const std::vector<std::string_view>& c, SalidaF0& s) {
  if (c.size() < 4) return;
  const auto costo = lec::numero(c[1]), segundo = lec::numero(c[2]);
  if (!costo || !segundo) return;
  s.tandas.push_back(FilaT{std::string(c[0]), *costo, *segundo, c[3] == "1"});
}

}  // namespace

SalidaF0 leer_salida(std::string_view texto) {
  SalidaF0 s;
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
      case 'H': linea_h(c, s); break;
      case 'T': linea_t(c, s); break;
    }
  });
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
