#include <algorithm>
#include <cstdint>
#include <vector>

#include "extraer/universo_interno.hpp"

namespace kerlo_f0::extraer::universo::interno {

namespace {

// Where the scan stands in the text.
enum class Estado : std::uint8_t {
  Clave,  // reading a key, or a table header at the start of a line
  Valor,  // waiting for a value to begin
  Tras,   // inside a scalar or after a value, up to the next separator
};

// An open array or inline table.
struct Nivel {
  bool en_linea = false;  // an inline table; otherwise an array
  std::size_t hondura = 0;
};

// One past the end of the string whose opening quote is at `i`; the end of
// its line when a one-line string does not close on it, the end of the text
// when a multi-line one never closes.
std::size_t tras_la_cadena(std::string_view s, std::size_t i) {
  const char comilla = s[i];
  const bool con_escapes = comilla == '"';
  const std::string_view triple = con_escapes ? std::string_view(R"(""")") : std::string_view("'''");
  if (s.substr(i, 3) == triple) {
    for (std::size_t k = i + 3; k < s.size(); ++k) {
      if (con_escapes && s[k] == '\\') {
        ++k;
        continue;
      }
      if (s.substr(k, 3) == triple) {
        k += 3;
        // Up to two more quotes still belong to the text.
        for (int n = 0; n < 2 && k < s.size() && s[k] == comilla; ++n) ++k;
        return k;
      }
    }
    return s.size();
  }
  for (std::size_t k = i + 1; k < s.size(); ++k) {
    if (s[k] == '\n') return k;
    if (con_escapes && s[k] == '\\' && k + 1 < s.size() && s[k + 1] != '\n') {
      ++k;
      continue;
    }
    if (s[k] == comilla) return k + 1;
  }
  return s.size();
}

}  // namespace

std::size_t hondura_toml(std::string_view s) {
  std::size_t maxima = 0;
  std::size_t cabecera = 0;  // depth of the table the last header opened
  std::size_t partes = 0;    // parts of the key read so far
  bool en_parte = false;     // inside one part of that key
  std::size_t hondura_valor = 0;
  Estado estado = Estado::Clave;
  // Open arrays and inline tables, on the heap: the scan itself must not
  // recurse.
  std::vector<Nivel> niveles;
  auto empezar_clave = [&] {
    estado = Estado::Clave;
    partes = 0;
    en_parte = false;
  };
  auto parte = [&] {
    if (!en_parte) ++partes;
    en_parte = true;
  };
  auto cerrar = [&](bool en_linea) {
    if (!niveles.empty() && niveles.back().en_linea == en_linea) niveles.pop_back();
    estado = Estado::Tras;
  };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '#') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '\n') {
      // Arrays go on over lines; a statement of the top level ends here.
      if (niveles.empty()) empezar_clave();
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    switch (estado) {
      case Estado::Clave:
        if (c == '[' && niveles.empty() && partes == 0) {
          // A table header: one level per part, and one more for the array
          // of an array of tables.
          const bool doble = i + 1 < s.size() && s[i + 1] == '[';
          i += doble ? 2 : 1;
          while (i < s.size() && s[i] != ']' && s[i] != '\n') {
            const char d = s[i];
            if (d == '"' || d == '\'') {
              parte();
              i = tras_la_cadena(s, i);
              continue;
            }
            if (d == '.')
              en_parte = false;
            else if (d != ' ' && d != '\t')
              parte();
            ++i;
          }
          cabecera = partes + (doble ? 1 : 0);
          maxima = std::max(maxima, cabecera);
          estado = Estado::Tras;
          continue;
        }
        if (c == '"' || c == '\'') {
          parte();
          i = tras_la_cadena(s, i);
          continue;
        }
        if (c == '.') {
          en_parte = false;
        } else if (c == '=') {
          hondura_valor = (niveles.empty() ? cabecera : niveles.back().hondura) + partes;
          estado = Estado::Valor;
        } else if (c == '}') {
          cerrar(true);
        } else {
          parte();
        }
        ++i;
        continue;
      case Estado::Valor:
        if (c == ']') {
          cerrar(false);
          ++i;
          continue;
        }
        if (c == ',') {
          ++i;
          continue;
        }
        maxima = std::max(maxima, hondura_valor);
        if (c == '[') {
          niveles.push_back({false, hondura_valor});
          hondura_valor += 1;
        } else if (c == '{') {
          niveles.push_back({true, hondura_valor});
          empezar_clave();
        } else if (c == '"' || c == '\'') {
          i = tras_la_cadena(s, i);
          estado = Estado::Tras;
          continue;
        } else {
          estado = Estado::Tras;
        }
        ++i;
        continue;
      case Estado::Tras:
        if (c == ',' && !niveles.empty()) {
          if (niveles.back().en_linea) {
            empezar_clave();
          } else {
            estado = Estado::Valor;
            hondura_valor = niveles.back().hondura + 1;
          }
        } else if (c == ']' || c == '}') {
          if (!niveles.empty()) cerrar(c == '}');
        }
        ++i;
        continue;
    }
  }
  return maxima;
}

}  // namespace kerlo_f0::extraer::universo::interno
