// JSON reader of `Tanda`. The bytes road is a small reader of our own: the
// DOM of the JSON library keeps the last of two equal keys and forgets where a
// value stood, and both matter here (duplicate fields are refused, errors say
// where). The parsed-value road walks an nlohmann value by the same rules.
#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <format/compacto.hpp>
#include <texto/citar.hpp>
#include <texto/utf8.hpp>

#include "kerlo_core/tanda.hpp"

namespace kerlo_core {
namespace {

constexpr const char* CAMPOS_TANDA[7] = {"etiqueta", "autor", "ts", "mensaje",
                                         "simbolos_tocados", "delta_evidencia", "trailers"};
constexpr const char* CAMPOS_SIMBOLO[3] = {"archivo", "simbolo", "marca"};

// Nesting allowed inside skipped values before the reader gives up, so a
// hostile document cannot exhaust the stack.
constexpr int PROFUNDIDAD_MAXIMA = 128;

std::string tipo_invalido(std::string_view encontrado, std::string_view esperado) {
  return fmt::format("invalid type: {}, expected {}", encontrado, esperado);
}

std::string falta(std::string_view campo) { return fmt::format("missing field `{}`", campo); }

// ---- bytes road -------------------------------------------------------------

class LectorJson {
 public:
  explicit LectorJson(std::string_view s) : s_(s) {}

  std::expected<Tanda, std::string> leer_documento() {
    auto t = leer_tanda();
    if (!t) return std::unexpected(t.error());
    saltar_blancos();
    if (pos_ < s_.size()) return std::unexpected(error_visto("trailing characters"));
    return t;
  }

 private:
  using Fallo = std::unexpected<std::string>;

  // " at line {} column {}" for the first `consumidos` bytes: the line of the
  // last byte read and its column counting from 1 (0 at a line's start).
  std::string posicion(std::size_t consumidos) const {
    std::size_t linea = 1, columna = 0;
    for (std::size_t i = 0; i < consumidos && i < s_.size(); ++i) {
      if (s_[i] == '\n') {
        ++linea;
        columna = 0;
      } else {
        ++columna;
      }
    }
    return fmt::format(" at line {} column {}", linea, columna);
  }
  // Error placed after the bytes read so far.
  std::string error(std::string_view texto) const { return std::string(texto) + posicion(pos_); }
  // Error placed on the byte about to be read.
  std::string error_visto(std::string_view texto) const {
    return std::string(texto) + posicion(std::min(pos_ + 1, s_.size()));
  }

  void saltar_blancos() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }
  std::optional<char> mirar() {
    saltar_blancos();
    if (pos_ >= s_.size()) return std::nullopt;
    return s_[pos_];
  }

  // ---- scalars ----

  std::expected<void, std::string> literal(std::string_view resto) {
    for (char c : resto) {
      if (pos_ >= s_.size()) return Fallo(error("EOF while parsing a value"));
      if (s_[pos_] != c) {
        ++pos_;
        return Fallo(error("expected ident"));
      }
      ++pos_;
    }
    return {};
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::expected<uint32_t, std::string> cuatro_hex() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= s_.size()) return Fallo(error("EOF while parsing a string"));
      int h = hex(s_[pos_++]);
      if (h < 0) return Fallo(error("invalid escape"));
      v = v << 4 | static_cast<uint32_t>(h);
    }
    return v;
  }

  // A string; the opening quote is next.
  std::expected<std::string, std::string> cadena() {
    ++pos_;
    std::string r;
    std::size_t tramo = pos_;  // start of the raw run not yet copied
    auto volcar = [&](std::size_t hasta) -> bool {
      std::string_view crudo = s_.substr(tramo, hasta - tramo);
      if (!texto::utf8_valido(crudo)) return false;
      r.append(crudo);
      return true;
    };
    while (true) {
      if (pos_ >= s_.size()) return Fallo(error("EOF while parsing a string"));
      char c = s_[pos_];
      if (c == '"') {
        if (!volcar(pos_)) return Fallo(error("invalid unicode code point"));
        ++pos_;
        return r;
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        ++pos_;
        return Fallo(error("control character (\\u0000-\\u001F) found while parsing a string"));
      }
      if (c != '\\') {
        ++pos_;
        continue;
      }
      if (!volcar(pos_)) return Fallo(error("invalid unicode code point"));
      ++pos_;
      if (pos_ >= s_.size()) return Fallo(error("EOF while parsing a string"));
      char e = s_[pos_++];
      switch (e) {
        case '"': r.push_back('"'); break;
        case '\\': r.push_back('\\'); break;
        case '/': r.push_back('/'); break;
        case 'b': r.push_back('\b'); break;
        case 'f': r.push_back('\f'); break;
        case 'n': r.push_back('\n'); break;
        case 'r': r.push_back('\r'); break;
        case 't': r.push_back('\t'); break;
        case 'u': {
          auto u = cuatro_hex();
          if (!u) return Fallo(u.error());
          uint32_t cp = *u;
          if (cp >= 0xDC00 && cp <= 0xDFFF)
            return Fallo(error("lone leading surrogate in hex escape"));
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (pos_ + 1 >= s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u') {
              if (pos_ >= s_.size()) return Fallo(error("EOF while parsing a string"));
              return Fallo(error("unexpected end of hex escape"));
            }
            pos_ += 2;
            auto bajo = cuatro_hex();
            if (!bajo) return Fallo(bajo.error());
            if (*bajo < 0xDC00 || *bajo > 0xDFFF)
              return Fallo(error("lone leading surrogate in hex escape"));
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*bajo - 0xDC00);
          }
          texto::anadir_utf8(r, cp);
          break;
        }
        default:
          return Fallo(error("invalid escape"));
      }
      tramo = pos_;
    }
  }

  // A number token (the first byte is '-' or a digit): its text and whether
  // it is a plain integer.
  std::expected<std::pair<std::string_view, bool>, std::string> numero() {
    std::size_t inicio = pos_;
    bool entero = true;
    if (s_[pos_] == '-') ++pos_;
    auto digito = [&] { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; };
    if (pos_ >= s_.size()) return Fallo(error("EOF while parsing a value"));
    if (!digito()) {
      ++pos_;
      return Fallo(error("invalid number"));
    }
    if (s_[pos_] == '0') {
      ++pos_;
      if (digito()) {
        ++pos_;
        return Fallo(error("invalid number"));
      }
    } else {
      while (digito()) ++pos_;
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      entero = false;
      ++pos_;
      if (!digito()) {
        if (pos_ >= s_.size()) return Fallo(error("EOF while parsing a value"));
        ++pos_;
        return Fallo(error("invalid number"));
      }
      while (digito()) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      entero = false;
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digito()) {
        if (pos_ >= s_.size()) return Fallo(error("EOF while parsing a value"));
        ++pos_;
        return Fallo(error("invalid number"));
      }
      while (digito()) ++pos_;
    }
    return std::pair{s_.substr(inicio, pos_ - inicio), entero};
  }

  static std::optional<uint64_t> como_u64(std::string_view digitos) {
    if (digitos.empty() || digitos[0] == '-') return std::nullopt;
    uint64_t v = 0;
    for (char c : digitos) {
      uint64_t d = static_cast<uint64_t>(c - '0');
      if (v > (UINT64_MAX - d) / 10) return std::nullopt;
      v = v * 10 + d;
    }
    return v;
  }

  // Reads the value ahead to describe it in a type error; compound values are
  // described without being read.
  std::string tipo_equivocado(std::string_view esperado) {
    auto c = mirar();
    if (!c) return error("EOF while parsing a value");
    switch (*c) {
      case 'n': {
        ++pos_;
        if (auto r = literal("ull"); !r) return r.error();
        return error(tipo_invalido("null", esperado));
      }
      case 't': {
        ++pos_;
        if (auto r = literal("rue"); !r) return r.error();
        return error(tipo_invalido("boolean `true`", esperado));
      }
      case 'f': {
        ++pos_;
        if (auto r = literal("alse"); !r) return r.error();
        return error(tipo_invalido("boolean `false`", esperado));
      }
      case '"': {
        auto s = cadena();
        if (!s) return s.error();
        return error(tipo_invalido("string " + texto::citar(*s), esperado));
      }
      case '[': return error(tipo_invalido("sequence", esperado));
      case '{': return error(tipo_invalido("map", esperado));
      default: break;
    }
    if (*c == '-' || (*c >= '0' && *c <= '9')) {
      auto n = numero();
      if (!n) return n.error();
      auto [texto, entero] = *n;
      return error(tipo_invalido(
          fmt::format("{} `{}`", entero ? "integer" : "floating point", texto), esperado));
    }
    return error_visto("expected value");
  }

  // Any value, checked and dropped.
  std::expected<void, std::string> saltar_valor(int profundidad) {
    auto c = mirar();
    if (!c) return Fallo(error("EOF while parsing a value"));
    switch (*c) {
      case 'n': ++pos_; return literal("ull");
      case 't': ++pos_; return literal("rue");
      case 'f': ++pos_; return literal("alse");
      case '"': {
        auto s = cadena();
        if (!s) return Fallo(s.error());
        return {};
      }
      case '[':
      case '{': {
        if (profundidad >= PROFUNDIDAD_MAXIMA) return Fallo(error_visto("recursion limit exceeded"));
        bool objeto = *c == '{';
        const char* fin_texto = objeto ? "EOF while parsing an object" : "EOF while parsing a list";
        char cierre = objeto ? '}' : ']';
        ++pos_;
        auto d = mirar();
        if (!d) return Fallo(error(fin_texto));
        if (*d == cierre) {
          ++pos_;
          return {};
        }
        while (true) {
          if (objeto) {
            if (*d != '"') return Fallo(error_visto("key must be a string"));
            auto k = cadena();
            if (!k) return Fallo(k.error());
            if (auto r = dos_puntos(); !r) return r;
          }
          if (auto r = saltar_valor(profundidad + 1); !r) return r;
          auto e = mirar();
          if (!e) return Fallo(error(fin_texto));
          if (*e == cierre) {
            ++pos_;
            return {};
          }
          if (*e != ',') return Fallo(error_visto(objeto ? "expected `,` or `}`" : "expected `,` or `]`"));
          ++pos_;
          d = mirar();
          if (!d) return Fallo(error("EOF while parsing a value"));
          if (*d == cierre) return Fallo(error_visto("trailing comma"));
        }
      }
      default: break;
    }
    if (*c == '-' || (*c >= '0' && *c <= '9')) {
      auto n = numero();
      if (!n) return Fallo(n.error());
      return {};
    }
    return Fallo(error_visto("expected value"));
  }

  std::expected<void, std::string> dos_puntos() {
    auto c = mirar();
    if (!c) return Fallo(error("EOF while parsing an object"));
    if (*c != ':') return Fallo(error_visto("expected `:`"));
    ++pos_;
    return {};
  }

  // ---- field values ----

  std::expected<std::string, std::string> texto() {
    auto c = mirar();
    if (c && *c == '"') return cadena();
    return Fallo(tipo_equivocado("a string"));
  }

  std::expected<uint64_t, std::string> u64() {
    auto c = mirar();
    if (c && (*c == '-' || (*c >= '0' && *c <= '9'))) {
      auto n = numero();
      if (!n) return Fallo(n.error());
      if (n->second) {
        if (auto v = como_u64(n->first)) return *v;
      }
      return Fallo(error(tipo_invalido(
          fmt::format("{} `{}`", n->second ? "integer" : "floating point", n->first), "u64")));
    }
    return Fallo(tipo_equivocado("u64"));
  }

  // A JSON array; `elemento` reads one element.
  template <class T, class F>
  std::expected<std::vector<T>, std::string> lista(F&& elemento) {
    auto c = mirar();
    if (!c || *c != '[') return Fallo(tipo_equivocado("a sequence"));
    ++pos_;
    std::vector<T> r;
    while (true) {
      auto d = mirar();
      if (!d) return Fallo(error("EOF while parsing a list"));
      if (*d == ']') {
        ++pos_;
        return r;
      }
      if (!r.empty()) {
        if (*d != ',') return Fallo(error_visto("expected `,` or `]`"));
        ++pos_;
        auto e = mirar();
        if (!e) return Fallo(error("EOF while parsing a value"));
        if (*e == ']') return Fallo(error_visto("trailing comma"));
      }
      auto v = elemento();
      if (!v) return Fallo(v.error());
      r.push_back(std::move(*v));
    }
  }

  std::expected<std::vector<std::string>, std::string> lista_textos() {
    return lista<std::string>([&] { return texto(); });
  }

  // Before an element of an array form: nothing when the array ends here
  // (the caller reports the length), else the separator is consumed.
  std::expected<bool, std::string> hay_elemento(std::size_t indice) {
    auto d = mirar();
    if (!d) return Fallo(error("EOF while parsing a list"));
    if (*d == ']') return false;
    if (indice > 0) {
      if (*d != ',') return Fallo(error_visto("expected `,` or `]`"));
      ++pos_;
      auto e = mirar();
      if (!e) return Fallo(error("EOF while parsing a value"));
      if (*e == ']') return Fallo(error_visto("trailing comma"));
    }
    return true;
  }

  // After the last field of an array form.
  std::expected<void, std::string> cerrar_arreglo() {
    auto d = mirar();
    if (!d) return Fallo(error("EOF while parsing a list"));
    if (*d == ']') {
      ++pos_;
      return {};
    }
    if (*d == ',') {
      ++pos_;
      auto e = mirar();
      if (e && *e == ']') return Fallo(error_visto("trailing comma"));
      return Fallo(error_visto("trailing characters"));
    }
    return Fallo(error_visto("expected `,` or `]`"));
  }

  // The members of an object, key by key: `campo(indice)` reads the value of
  // field `indice`; unknown keys are skipped with their values.
  template <std::size_t N, class F>
  std::expected<void, std::string> miembros(const char* const (&nombres)[N], F&& campo) {
    ++pos_;  // '{'
    bool visto[N] = {};
    auto cerrar = [&]() -> std::expected<void, std::string> {
      // Missing fields are reported before the closing brace is taken.
      for (std::size_t i = 0; i < N; ++i)
        if (!visto[i]) return Fallo(error(falta(nombres[i])));
      ++pos_;
      return {};
    };
    auto d = mirar();
    if (!d) return Fallo(error("EOF while parsing an object"));
    if (*d == '}') return cerrar();
    while (true) {
      if (*d != '"') return Fallo(error_visto("key must be a string"));
      auto clave = cadena();
      if (!clave) return Fallo(clave.error());
      std::size_t indice = N;
      for (std::size_t i = 0; i < N; ++i)
        if (*clave == nombres[i]) indice = i;
      if (indice < N && visto[indice])
        return Fallo(error(fmt::format("duplicate field `{}`", nombres[indice])));
      if (auto r = dos_puntos(); !r) return r;
      if (indice == N) {
        if (auto r = saltar_valor(0); !r) return r;
      } else {
        visto[indice] = true;
        if (auto r = campo(indice); !r) return r;
      }
      auto e = mirar();
      if (!e) return Fallo(error("EOF while parsing an object"));
      if (*e == '}') return cerrar();
      if (*e != ',') return Fallo(error_visto("expected `,` or `}`"));
      ++pos_;
      d = mirar();
      if (!d) return Fallo(error("EOF while parsing a value"));
      if (*d == '}') return Fallo(error_visto("trailing comma"));
    }
  }

  // A struct as an object of named fields or as an array of exactly N values
  // in field order.
  template <std::size_t N, class F>
  std::expected<void, std::string> estructura(const char* const (&nombres)[N], std::string_view nombre,
                                              F&& campo) {
    auto c = mirar();
    if (c && *c == '{') return miembros(nombres, campo);
    if (c && *c == '[') {
      ++pos_;
      for (std::size_t i = 0; i < N; ++i) {
        auto hay = hay_elemento(i);
        if (!hay) return Fallo(hay.error());
        if (!*hay)
          return Fallo(error(fmt::format("invalid length {}, expected struct {} with {} elements", i, nombre, N)));
        if (auto r = campo(i); !r) return r;
      }
      return cerrar_arreglo();
    }
    return Fallo(tipo_equivocado(fmt::format("struct {}", nombre)));
  }

  std::expected<SimboloTocado, std::string> simbolo() {
    SimboloTocado s;
    std::string* campos[3] = {&s.archivo, &s.simbolo, &s.marca};
    auto r = estructura(CAMPOS_SIMBOLO, "SimboloTocado", [&](std::size_t i) -> std::expected<void, std::string> {
      auto t = texto();
      if (!t) return Fallo(t.error());
      *campos[i] = std::move(*t);
      return {};
    });
    if (!r) return Fallo(r.error());
    return s;
  }

  std::expected<void, std::string> campo_tanda(Tanda& t, std::size_t i) {
    switch (i) {
      case 0:
      case 1:
      case 3: {
        auto v = texto();
        if (!v) return Fallo(v.error());
        (i == 0 ? t.etiqueta : i == 1 ? t.autor : t.mensaje) = std::move(*v);
        return {};
      }
      case 2: {
        auto v = u64();
        if (!v) return Fallo(v.error());
        t.ts = *v;
        return {};
      }
      case 4: {
        auto v = lista<SimboloTocado>([&] { return simbolo(); });
        if (!v) return Fallo(v.error());
        t.simbolos_tocados = std::move(*v);
        return {};
      }
      default: {
        auto v = lista_textos();
        if (!v) return Fallo(v.error());
        (i == 5 ? t.delta_evidencia : t.trailers) = std::move(*v);
        return {};
      }
    }
  }

  std::expected<Tanda, std::string> leer_tanda() {
    Tanda t;
    auto r = estructura(CAMPOS_TANDA, "Tanda", [&](std::size_t i) { return campo_tanda(t, i); });
    if (!r) return Fallo(r.error());
    return t;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// ---- parsed-value road --------------------------------------------------------

using nlohmann::json;

std::string describir(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::string: return "string " + texto::citar(v.get_ref<const std::string&>());
    case json::value_t::number_integer: return fmt::format("integer `{}`", v.get<int64_t>());
    case json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<uint64_t>());
    case json::value_t::number_float: return fmt::format("floating point `{}`", v.get<double>());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    case json::value_t::binary: return "byte array";
    case json::value_t::discarded: return "discarded value";
  }
  return "value";
}

std::expected<std::string, std::string> valor_texto(const json& v) {
  if (!v.is_string()) return std::unexpected(tipo_invalido(describir(v), "a string"));
  return v.get<std::string>();
}

std::expected<uint64_t, std::string> valor_u64(const json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
  return std::unexpected(tipo_invalido(describir(v), "u64"));
}

template <class T, class F>
std::expected<std::vector<T>, std::string> valor_lista(const json& v, F&& elemento) {
  if (!v.is_array()) return std::unexpected(tipo_invalido(describir(v), "a sequence"));
  std::vector<T> r;
  r.reserve(std::min<std::size_t>(v.size(), 14563));
  for (const auto& e : v) {
    auto x = elemento(e);
    if (!x) return std::unexpected(x.error());
    r.push_back(std::move(*x));
  }
  return r;
}

// Fields of a record given as an object (in the value's own key order) or as
// an array of exactly N values.
template <std::size_t N, class F>
std::expected<void, std::string> valor_campos(const json& v, const char* const (&nombres)[N],
                                              std::string_view estructura, F&& campo) {
  if (v.is_object()) {
    bool visto[N] = {};
    for (auto it = v.begin(); it != v.end(); ++it) {
      for (std::size_t i = 0; i < N; ++i) {
        if (it.key() == nombres[i]) {
          visto[i] = true;
          if (auto r = campo(i, it.value()); !r) return r;
        }
      }
    }
    for (std::size_t i = 0; i < N; ++i)
      if (!visto[i]) return std::unexpected(falta(nombres[i]));
    return {};
  }
  if (v.is_array()) {
    for (std::size_t i = 0; i < N && i < v.size(); ++i)
      if (auto r = campo(i, v[i]); !r) return r;
    if (v.size() != N)
      return std::unexpected(fmt::format("invalid length {}, expected {} with {} elements", v.size(),
                                         estructura, N));
    return {};
  }
  return std::unexpected(tipo_invalido(describir(v), estructura));
}

std::expected<SimboloTocado, std::string> valor_simbolo(const json& v) {
  SimboloTocado s;
  std::string* campos[3] = {&s.archivo, &s.simbolo, &s.marca};
  auto r = valor_campos(v, CAMPOS_SIMBOLO, "struct SimboloTocado",
                        [&](std::size_t i, const json& x) -> std::expected<void, std::string> {
                          auto t = valor_texto(x);
                          if (!t) return std::unexpected(t.error());
                          *campos[i] = std::move(*t);
                          return {};
                        });
  if (!r) return std::unexpected(r.error());
  return s;
}

}  // namespace

std::expected<Tanda, std::string> Tanda::desde_json(std::string_view bytes) {
  return LectorJson(bytes).leer_documento();
}

std::expected<Tanda, std::string> Tanda::desde_valor_json(const nlohmann::json& valor) {
  Tanda t;
  auto r = valor_campos(
      valor, CAMPOS_TANDA, "struct Tanda",
      [&](std::size_t i, const json& x) -> std::expected<void, std::string> {
        switch (i) {
          case 0:
          case 1:
          case 3: {
            auto v = valor_texto(x);
            if (!v) return std::unexpected(v.error());
            (i == 0 ? t.etiqueta : i == 1 ? t.autor : t.mensaje) = std::move(*v);
            return {};
          }
          case 2: {
            auto v = valor_u64(x);
            if (!v) return std::unexpected(v.error());
            t.ts = *v;
            return {};
          }
          case 4: {
            auto v = valor_lista<SimboloTocado>(x, valor_simbolo);
            if (!v) return std::unexpected(v.error());
            t.simbolos_tocados = std::move(*v);
            return {};
          }
          default: {
            auto v = valor_lista<std::string>(x, valor_texto);
            if (!v) return std::unexpected(v.error());
            (i == 5 ? t.delta_evidencia : t.trailers) = std::move(*v);
            return {};
          }
        }
      });
  if (!r) return std::unexpected(r.error());
  return t;
}

}  // namespace kerlo_core
