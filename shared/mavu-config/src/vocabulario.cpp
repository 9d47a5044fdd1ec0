#include "mavu_config/vocabulario.hpp"

#include <fmt/format.h>

#include <texto/espacio.hpp>

namespace mavu_config {
namespace {

int digito_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Tema {
  std::string_view nombre;
  std::string_view visible;
};

constexpr std::array<Tema, 7> TEMAS{{
    {"dark", "Dark"},
    {"light", "Light"},
    {"aurora", "Aurora"},
    {"sunset", "Sunset"},
    {"olvik", "Olvik"},
    {"nestral", "Nestral"},
    {"nestral-light", "Nestral Light"},
}};

}  // namespace

bool accent_is_gradient(std::string_view s) { return texto::recortar(s) == "gradient"; }

std::optional<Rgb> parse_hex_rgb(std::string_view s) {
  std::string_view t = texto::recortar(s);
  while (!t.empty() && t.front() == '#') t.remove_prefix(1);
  for (char c : t)
    if (digito_hex(c) < 0) return std::nullopt;
  if (t.size() == 6) {
    auto par = [&](size_t i) { return static_cast<uint8_t>(digito_hex(t[i]) * 16 + digito_hex(t[i + 1])); };
    return Rgb{par(0), par(2), par(4)};
  }
  if (t.size() == 3) {
    auto uno = [&](size_t i) { return static_cast<uint8_t>(digito_hex(t[i]) * 17); };
    return Rgb{uno(0), uno(1), uno(2)};
  }
  return std::nullopt;
}

std::optional<Rgb> accent_rgb(std::string_view s) {
  std::string_view t = texto::recortar(s);
  if (t == "default" || t == "gradient") return std::nullopt;
  for (const auto& a : ACENTOS_CON_NOMBRE)
    if (a.palabra == t) return parse_hex_rgb(a.color);
  return parse_hex_rgb(t);
}

std::optional<std::string> accent_hex(std::string_view s) {
  auto c = accent_rgb(s);
  if (!c) return std::nullopt;
  return fmt::format("#{:02X}{:02X}{:02X}", c->r, c->g, c->b);
}

std::optional<std::string> validate_accent(std::string_view s) {
  std::string_view t = texto::recortar(s);
  if (t == "default" || t == "gradient") return std::nullopt;
  for (const auto& a : ACENTOS_CON_NOMBRE)
    if (a.palabra == t) return std::nullopt;
  if (parse_hex_rgb(t)) return std::nullopt;
  return fmt::format("accent inválido: {} (usar {} o un hex #RRGGBB)", t,
                     "default|morvelta|belmisk|corvile|pelun|dastrem|gradient");
}

bool is_palette_slot(std::string_view s) {
  std::string_view t = texto::recortar(s);
  for (auto slot : PALETTE_SLOTS)
    if (slot == t) return true;
  return false;
}

std::optional<std::string> canonical_theme_name(std::string_view s) {
  std::string bajo(s);
  for (char& c : bajo)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& t : TEMAS)
    if (t.nombre == bajo) return std::string(t.visible);
  return std::nullopt;
}

std::string default_lang() { return "es-PE"; }
std::string default_accent() { return "gradient"; }
std::vector<std::string> default_accents() {
  std::vector<std::string> r;
  for (const auto& a : ACENTOS_CON_NOMBRE) r.emplace_back(a.color);
  return r;
}
std::map<std::string, bool> default_modules() {
  std::map<std::string, bool> r;
  for (auto m : MODULOS) r.emplace(std::string(m), true);
  return r;
}
std::string default_theme_variant() { return "nestral"; }

}  // namespace mavu_config
