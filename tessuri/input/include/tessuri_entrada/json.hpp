#pragma once
// JSON forms of the input vocabulary, by field and variant name: a struct
// is an object of its fields, a unit variant its name as a string, a
// variant with data an object of one member named after it.
//
//   a_json(Key::named(NamedKey::Enter))        -> {"Named":"Enter"}
//   desde_json<Modifiers>(nlohmann::json(1))   -> "invalid type: integer `1`, expected struct Modifiers"
//
// Error texts name what was found and what was expected ("enum Key",
// "struct Modifiers", "struct variant ImeEvent::Preedit", "variant
// identifier", ...); an unknown name gives "unknown variant `X`, expected
// one of `A`, `B`" and a missing field "missing field `x`". Fields the type
// does not have are ignored; an absent optional field is none.
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tessuri_entrada/entrada.hpp"

namespace tessuri_entrada {

nlohmann::json a_json(const Key& v);
nlohmann::json a_json(NamedKey v);
nlohmann::json a_json(KeyState v);
nlohmann::json a_json(const Modifiers& v);
nlohmann::json a_json(const KeyEvent& v);
nlohmann::json a_json(const ImeEvent& v);
nlohmann::json a_json(const WheelDelta& v);
nlohmann::json a_json(FuenteRueda v);
nlohmann::json a_json(SentidoRueda v);
nlohmann::json a_json(const PoliticaRueda& v);

template <typename T>
std::expected<T, std::string> desde_json(const nlohmann::json& j);

template <> std::expected<Key, std::string> desde_json<Key>(const nlohmann::json& j);
template <> std::expected<NamedKey, std::string> desde_json<NamedKey>(const nlohmann::json& j);
template <> std::expected<KeyState, std::string> desde_json<KeyState>(const nlohmann::json& j);
template <> std::expected<Modifiers, std::string> desde_json<Modifiers>(const nlohmann::json& j);
template <> std::expected<KeyEvent, std::string> desde_json<KeyEvent>(const nlohmann::json& j);
template <> std::expected<ImeEvent, std::string> desde_json<ImeEvent>(const nlohmann::json& j);
template <> std::expected<WheelDelta, std::string> desde_json<WheelDelta>(const nlohmann::json& j);
template <> std::expected<FuenteRueda, std::string> desde_json<FuenteRueda>(const nlohmann::json& j);
template <> std::expected<SentidoRueda, std::string> desde_json<SentidoRueda>(const nlohmann::json& j);
template <> std::expected<PoliticaRueda, std::string> desde_json<PoliticaRueda>(const nlohmann::json& j);

// From JSON text; a syntax error gives the parser's text.
template <typename T>
std::expected<T, std::string> desde_texto(std::string_view texto) {
  nlohmann::json j = nlohmann::json::parse(texto, nullptr, false);
  if (j.is_discarded()) return std::unexpected(std::string("JSON mal formado"));
  return desde_json<T>(j);
}

}  // namespace tessuri_entrada
