/*
 * Converts the input types to JSON values and back, returning a mismatch as text in
 * std::unexpected. The a_json overloads write, nesting for composite types; the desde_json
 * specialisations check the JSON type, read member by member and stop at the first failure,
 * passing its text up unchanged. An enum variant without data is a bare string and one with data
 * is an object of one member; etiqueta splits both forms for the readers. Enums without data share
 * unidad, which turns a name's position in its list into the enum value.
 */
#include "tessuri_entrada/json.hpp"

#include <fmt/format.h>
#include <span>
#include <vector>

namespace tessuri_entrada {

using nlohmann::json;

namespace {

// How a value that does not fit is named in an error.
std::string inesperado(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return fmt::format("boolean `{}`", j.get<bool>());
    case json::value_t::number_integer: return fmt::format("integer `{}`", j.get<int64_t>());
    // Kept apart from the signed case so that values above the int64_t maximum print as they are.
    case json::value_t::number_unsigned: return fmt::format("integer `{}`", j.get<uint64_t>());
    case json::value_t::number_float: return fmt::format("floating point `{}`", j.get<double>());
    case json::value_t::string: return fmt::format("string \"{}\"", j.get_ref<const std::string&>());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

// Returns a bare std::unexpected, which converts to the expected of whichever type the caller
// reads. An integer 1 where a flag belongs gives "invalid type: integer `1`, expected a boolean".
std::unexpected<std::string> tipo_invalido(const json& j, std::string_view esperado) {
  return std::unexpected(fmt::format("invalid type: {}, expected {}", inesperado(j), esperado));
}

// The word "expected" belongs to the returned phrase, because the empty list has none;
// variante_desconocida adds just the comma before it.
std::string lista_esperada(std::span<const std::string_view> nombres) {
  if (nombres.empty()) return "there are no variants";
  if (nombres.size() == 1) return fmt::format("expected `{}`", nombres[0]);
  if (nombres.size() == 2) return fmt::format("expected `{}` or `{}`", nombres[0], nombres[1]);
  std::string s = "expected one of ";
  for (std::size_t i = 0; i < nombres.size(); ++i) s += fmt::format("{}`{}`", i ? ", " : "", nombres[i]);
  return s;
}

std::unexpected<std::string> variante_desconocida(std::string_view nombre, std::span<const std::string_view> nombres) {
  return std::unexpected(fmt::format("unknown variant `{}`, {}", nombre, lista_esperada(nombres)));
}

// An enum's tag and content: a string is a unit variant with no content; an
// object of one member names the variant and holds its content.
struct Etiqueta {
  std::string nombre;
  const json* contenido = nullptr;  // null for a unit variant
};

// The result's contenido points into j, so j must outlive it. {"Named":"Tab"} gives the name
// "Named" and a pointer to "Tab"; a bare "Tab" gives a null pointer.
std::expected<Etiqueta, std::string> etiqueta(const json& j, std::string_view tipo) {
  if (j.is_string()) return Etiqueta{j.get<std::string>(), nullptr};
  if (j.is_object()) {
    // An empty object is refused like one of two members, since neither picks out a single
    // variant; begin() below needs the one member.
    if (j.size() != 1) return std::unexpected(std::string("invalid value: map, expected map with a single key"));
    return Etiqueta{j.begin().key(), &j.begin().value()};
  }
  return tipo_invalido(j, tipo);
}

// A unit-only enum: its name as a string.
template <typename E>
std::expected<E, std::string> unidad(const json& j, std::string_view tipo, std::span<const std::string_view> nombres) {
  auto t = etiqueta(j, tipo);
  if (!t) return std::unexpected(t.error());
  for (std::size_t i = 0; i < nombres.size(); ++i) {
    if (nombres[i] != t->nombre) continue;
    // The name is matched before the content is looked at, so an unknown name is reported first.
    // The test is on the pointer, so even {"Pressed":null} is refused.
    if (t->contenido != nullptr) return tipo_invalido(*t->contenido, "unit variant");
    // Holds only while nombres lists the variants in the enum's order, starting at 0.
    return static_cast<E>(i);
  }
  return variante_desconocida(t->nombre, nombres);
}

// For required members: absence is an error here, so optional ones are looked up with find by
// their reader. An error from the nested value does not name the field.
template <typename T>
std::expected<T, std::string> campo(const json& obj, const char* nombre) {
  auto it = obj.find(nombre);
  if (it == obj.end()) return std::unexpected(fmt::format("missing field `{}`", nombre));
  return desde_json<T>(*it);
}

std::expected<bool, std::string> booleano(const json& j) {
  // No conversion from numbers: 1 is an error, not true. The check also keeps get<bool> from
  // throwing.
  if (!j.is_boolean()) return tipo_invalido(j, "a boolean");
  return j.get<bool>();
}

std::expected<bool, std::string> campo_bool(const json& obj, const char* nombre) {
  auto it = obj.find(nombre);
  if (it == obj.end()) return std::unexpected(fmt::format("missing field `{}`", nombre));
  return booleano(*it);
}

std::expected<std::string, std::string> cadena(const json& j) {
  if (!j.is_string()) return tipo_invalido(j, "a string");
  return j.get<std::string>();
}

std::expected<float, std::string> campo_f32(const json& obj, const char* nombre) {
  auto it = obj.find(nombre);
  if (it == obj.end()) return std::unexpected(fmt::format("missing field `{}`", nombre));
  // Integers pass as well as fractions, so "dx":1 reads as 1.0; the value is narrowed to float.
  if (!it->is_number()) return tipo_invalido(*it, "f32");
  return it->get<float>();
}

// Used just for the error text, like VARIANTES_IME: their readers compare the names themselves, so
// the order here sets no value.
constexpr std::string_view VARIANTES_KEY[] = {"Character", "Named"};
// The order matters here and in VARIANTES_FUENTE and VARIANTES_SENTIDO: unidad casts the position
// to the enum, so "Released" at 1 must be KeyState's value 1.
constexpr std::string_view VARIANTES_ESTADO[] = {"Pressed", "Released"};
constexpr std::string_view VARIANTES_IME[] = {"Enabled", "Preedit", "Commit", "Disabled"};
constexpr std::string_view VARIANTES_FUENTE[] = {"Raton", "Touchpad"};
constexpr std::string_view VARIANTES_SENTIDO[] = {"Clasico", "Natural"};

// Built through texto, so the names accepted are those a_json writes, already in the order unidad
// needs.
std::vector<std::string_view> nombres_teclas() {
  std::vector<std::string_view> v;
  for (std::size_t i = 0; i < NAMED_KEYS; ++i) v.push_back(texto(static_cast<NamedKey>(i)));
  return v;
}

}  // namespace

json a_json(NamedKey v) { return std::string(texto(v)); }
json a_json(KeyState v) { return std::string(texto(v)); }
json a_json(FuenteRueda v) { return std::string(texto(v)); }
json a_json(SentidoRueda v) { return std::string(texto(v)); }

json a_json(const Key& v) {
  // A braced list of pairs that start with a string becomes an object in nlohmann::json, so this
  // is {"Character":"a"} and not an array.
  if (const auto* c = std::get_if<Key::Character>(&v.v)) return json{{"Character", c->texto}};
  return json{{"Named", a_json(std::get<Key::Named>(v.v).key)}};
}

json a_json(const Modifiers& v) {
  // nlohmann::json sorts object members by key, so the text comes out as alt, ctrl, meta, shift
  // whatever the order here.
  return json{{"shift", v.shift}, {"ctrl", v.ctrl}, {"alt", v.alt}, {"meta", v.meta}};
}

json a_json(const KeyEvent& v) {
  json j = json::object();
  j["key"] = a_json(v.key);
  // The member is written even without text, as null; the reader takes null and absence alike.
  // Both branches are json so that the conditional has one type.
  j["text"] = v.text ? json(*v.text) : json(nullptr);
  j["modifiers"] = a_json(v.modifiers);
  j["state"] = a_json(v.state);
  j["repeat"] = v.repeat;
  return j;
}

json a_json(const ImeEvent& v) {
  return std::visit(
      [](const auto& x) -> json {
        using T = std::decay_t<decltype(x)>;
        // The chain names three alternatives and leaves Preedit to the last branch, so a new
        // alternative must get its own test before it.
        if constexpr (std::is_same_v<T, ImeEvent::Enabled>) return "Enabled";
        else if constexpr (std::is_same_v<T, ImeEvent::Disabled>) return "Disabled";
        else if constexpr (std::is_same_v<T, ImeEvent::Commit>) return json{{"Commit", x.text}};
        else {
          // A cursor of 0 and 2 becomes [0,2], and none becomes null.
          json c = x.cursor ? json::array({x.cursor->first, x.cursor->second}) : json(nullptr);
          json p = json::object();
          p["text"] = x.text;
          p["cursor"] = c;
          return json{{"Preedit", p}};
        }
      },
      v.v);
}

json a_json(const WheelDelta& v) { return json{{"dx", v.dx}, {"dy", v.dy}, {"fuente", a_json(v.fuente)}}; }

json a_json(const PoliticaRueda& v) { return json{{"raton", a_json(v.raton)}, {"touchpad", a_json(v.touchpad)}}; }

template <>
std::expected<NamedKey, std::string> desde_json<NamedKey>(const json& j) {
  // Built once, on the first call; the views stay valid because they point at the string literals
  // of the name table.
  static const std::vector<std::string_view> nombres = nombres_teclas();
  return unidad<NamedKey>(j, "enum NamedKey", nombres);
}

template <>
std::expected<KeyState, std::string> desde_json<KeyState>(const json& j) {
  return unidad<KeyState>(j, "enum KeyState", VARIANTES_ESTADO);
}

template <>
std::expected<FuenteRueda, std::string> desde_json<FuenteRueda>(const json& j) {
  return unidad<FuenteRueda>(j, "enum FuenteRueda", VARIANTES_FUENTE);
}

template <>
std::expected<SentidoRueda, std::string> desde_json<SentidoRueda>(const json& j) {
  return unidad<SentidoRueda>(j, "enum SentidoRueda", VARIANTES_SENTIDO);
}

template <>
std::expected<Key, std::string> desde_json<Key>(const json& j) {
  auto t = etiqueta(j, "enum Key");
  if (!t) return std::unexpected(t.error());
  if (t->nombre == "Character") {
    // A bare "Character" passes etiqueta with a null pointer, so this must come before the content
    // is dereferenced.
    if (t->contenido == nullptr) return std::unexpected(std::string("invalid type: unit variant, expected newtype variant"));
    auto s = cadena(*t->contenido);
    if (!s) return std::unexpected(s.error());
    return Key::character(std::move(*s));
  }
  if (t->nombre == "Named") {
    if (t->contenido == nullptr) return std::unexpected(std::string("invalid type: unit variant, expected newtype variant"));
    auto k = desde_json<NamedKey>(*t->contenido);
    if (!k) return std::unexpected(k.error());
    return Key::named(*k);
  }
  return variante_desconocida(t->nombre, VARIANTES_KEY);
}

template <>
std::expected<Modifiers, std::string> desde_json<Modifiers>(const json& j) {
  if (!j.is_object()) return tipo_invalido(j, "struct Modifiers");
  Modifiers m;
  // Each name is paired with the address of its flag in m. The order decides which error is
  // reported: {"shift":true} stops at `ctrl`. Members with other names are never looked at.
  for (auto [nombre, destino] : {std::pair{"shift", &m.shift}, std::pair{"ctrl", &m.ctrl},
                                 std::pair{"alt", &m.alt}, std::pair{"meta", &m.meta}}) {
    auto b = campo_bool(j, nombre);
    if (!b) return std::unexpected(b.error());
    *destino = *b;
  }
  return m;
}

template <>
std::expected<KeyEvent, std::string> desde_json<KeyEvent>(const json& j) {
  if (!j.is_object()) return tipo_invalido(j, "struct KeyEvent");
  KeyEvent e;
  // Members are read in a fixed order, so {"modifiers":{}} reports the missing `key` and not the
  // empty modifiers.
  auto key = campo<Key>(j, "key");
  if (!key) return std::unexpected(key.error());
  e.key = std::move(*key);
  // Absent and null both leave text empty; another type than string is an error.
  if (auto it = j.find("text"); it != j.end() && !it->is_null()) {
    auto s = cadena(*it);
    if (!s) return std::unexpected(s.error());
    e.text = std::move(*s);
  }
  auto mods = campo<Modifiers>(j, "modifiers");
  if (!mods) return std::unexpected(mods.error());
  e.modifiers = *mods;
  auto estado = campo<KeyState>(j, "state");
  if (!estado) return std::unexpected(estado.error());
  e.state = *estado;
  auto rep = campo_bool(j, "repeat");
  if (!rep) return std::unexpected(rep.error());
  e.repeat = *rep;
  return e;
}

template <>
std::expected<ImeEvent, std::string> desde_json<ImeEvent>(const json& j) {
  auto t = etiqueta(j, "enum ImeEvent");
  if (!t) return std::unexpected(t.error());
  if (t->nombre == "Enabled" || t->nombre == "Disabled") {
    // As in unidad, content of whatever type is refused, null included.
    if (t->contenido != nullptr) return tipo_invalido(*t->contenido, "unit variant");
    return t->nombre == "Enabled" ? ImeEvent{ImeEvent::Enabled{}} : ImeEvent{ImeEvent::Disabled{}};
  }
  if (t->nombre == "Commit") {
    if (t->contenido == nullptr) return std::unexpected(std::string("invalid type: unit variant, expected newtype variant"));
    auto s = cadena(*t->contenido);
    if (!s) return std::unexpected(s.error());
    return ImeEvent{ImeEvent::Commit{std::move(*s)}};
  }
  if (t->nombre == "Preedit") {
    constexpr std::string_view esperado = "struct variant ImeEvent::Preedit";
    if (t->contenido == nullptr) return std::unexpected(fmt::format("invalid type: unit variant, expected {}", esperado));
    const json& c = *t->contenido;
    if (!c.is_object()) return tipo_invalido(c, esperado);
    ImeEvent::Preedit p;
    // Looked up by hand because campo reads through desde_json, while plain strings are read by
    // cadena.
    auto it = c.find("text");
    if (it == c.end()) return std::unexpected(std::string("missing field `text`"));
    auto s = cadena(*it);
    if (!s) return std::unexpected(s.error());
    p.text = std::move(*s);
    if (auto cur = c.find("cursor"); cur != c.end() && !cur->is_null()) {
      // The size is checked before the indexing, which has no bounds check on a const array.
      // Parsed non-negative integers are stored as unsigned, so [0,2] passes while [-1,2], [0] and
      // [0,2.5] share one error.
      if (!cur->is_array() || cur->size() != 2 || !(*cur)[0].is_number_unsigned() || !(*cur)[1].is_number_unsigned())
        return tipo_invalido(*cur, "a tuple of size 2");
      p.cursor = std::pair{(*cur)[0].get<uint64_t>(), (*cur)[1].get<uint64_t>()};
    }
    return ImeEvent{std::move(p)};
  }
  return variante_desconocida(t->nombre, VARIANTES_IME);
}

template <>
std::expected<WheelDelta, std::string> desde_json<WheelDelta>(const json& j) {
  if (!j.is_object()) return tipo_invalido(j, "struct WheelDelta");
  WheelDelta d;
  // dx, dy and fuente are read in this order, so {"dx":1,"dy":2} gets as far as the missing
  // `fuente`.
  auto dx = campo_f32(j, "dx");
  if (!dx) return std::unexpected(dx.error());
  auto dy = campo_f32(j, "dy");
  if (!dy) return std::unexpected(dy.error());
  auto f = campo<FuenteRueda>(j, "fuente");
  if (!f) return std::unexpected(f.error());
  d.dx = *dx;
  d.dy = *dy;
  d.fuente = *f;
  return d;
}

template <>
std::expected<PoliticaRueda, std::string> desde_json<PoliticaRueda>(const json& j) {
  if (!j.is_object()) return tipo_invalido(j, "struct PoliticaRueda");
  auto r = campo<SentidoRueda>(j, "raton");
  if (!r) return std::unexpected(r.error());
  auto t = campo<SentidoRueda>(j, "touchpad");
  if (!t) return std::unexpected(t.error());
  // Filled by position: raton must stay declared before touchpad.
  return PoliticaRueda{*r, *t};
}

}  // namespace tessuri_entrada
