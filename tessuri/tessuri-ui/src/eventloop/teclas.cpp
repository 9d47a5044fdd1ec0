/*
 * Translates window key input into the toolkit's own keys and events, decides which presses the
 * software repeat takes over, and formats a debug line per key. The variant e.logical drives all
 * three: translation and repetition probe it with get_if, and the debug text walks its
 * alternatives in turn. Nothing here keeps state except the probe switch, which holds its first
 * answer for the life of the process. depurar_tecla writes without testing that switch, so its
 * caller has to.
 */
#include "eventloop/teclas.hpp"

#include <cstdlib>
#include <fmt/format.h>
#include <string_view>
#include <texto/utf8.hpp>

#include "tessuri_hal/aviso.hpp"

#include "eventloop/timing.hpp"

namespace tessuri_ui::eventloop::helpers {

using tessuri_entrada::Key;
using tessuri_entrada::NamedKey;

namespace {

struct Nombre {
  std::string_view w3c;
  NamedKey key;
};

// Searched from the top with an exact, case-sensitive comparison; a name without a row ends up as
// NamedKey::Other in tecla_de_ventana.
constexpr Nombre TABLA[] = {
    {"Enter", NamedKey::Enter},         {"Escape", NamedKey::Escape},       {"Backspace", NamedKey::Backspace},
    {"Tab", NamedKey::Tab},             {"Space", NamedKey::Space},         {"Delete", NamedKey::Delete},
    {"Insert", NamedKey::Insert},       {"Home", NamedKey::Home},           {"End", NamedKey::End},
    {"PageUp", NamedKey::PageUp},       {"PageDown", NamedKey::PageDown},   {"ArrowUp", NamedKey::ArrowUp},
    {"ArrowDown", NamedKey::ArrowDown}, {"ArrowLeft", NamedKey::ArrowLeft}, {"ArrowRight", NamedKey::ArrowRight},
    {"Shift", NamedKey::Shift},         {"Control", NamedKey::Control},     {"Alt", NamedKey::Alt},
    {"Meta", NamedKey::Meta},           {"CapsLock", NamedKey::CapsLock},   {"F1", NamedKey::F1},
    {"F2", NamedKey::F2},               {"F3", NamedKey::F3},               {"F4", NamedKey::F4},
    {"F5", NamedKey::F5},               {"F6", NamedKey::F6},               {"F7", NamedKey::F7},
    {"F8", NamedKey::F8},               {"F9", NamedKey::F9},               {"F10", NamedKey::F10},
    {"F11", NamedKey::F11},             {"F12", NamedKey::F12},
};

// Folds ASCII only and ignores the locale, so the bytes of a multi-byte UTF-8 character pass
// through unchanged.
char baja(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Rust-like debug quoting: the text between double quotes with quotes,
// backslashes and control characters escaped.
std::string entre_comillas(std::string_view s, char comilla = '"') {
  std::string r(1, comilla);
  // The bytes are read as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be
  // negative, pass the c < 0x20 test and be escaped instead of copied.
  for (unsigned char c : s) {
    if (c == static_cast<unsigned char>(comilla) || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c == '\n') {
      r += "\\n";
    } else if (c == '\r') {
      r += "\\r";
    } else if (c == '\t') {
      r += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      r += fmt::format("\\u{{{:x}}}", c);
    } else {
      r += static_cast<char>(c);
    }
  }
  r += comilla;
  return r;
}

std::string debug_logica(const ev::TeclaLogica& t) {
  if (const auto* n = std::get_if<ev::TeclaLogica::Named>(&t.v)) return fmt::format("Named({})", n->nombre);
  if (const auto* c = std::get_if<ev::TeclaLogica::Character>(&t.v))
    return fmt::format("Character({})", entre_comillas(c->texto));
  if (const auto* u = std::get_if<ev::TeclaLogica::Unidentified>(&t.v))
    return fmt::format("Unidentified({})", u->codigo);
  // std::get throws on a mismatch, so this line relies on the three alternatives above having been
  // ruled out.
  const auto& d = std::get<ev::TeclaLogica::Dead>(t.v);
  if (!d.caracter) return "Dead(None)";
  std::string c;
  texto::anadir_utf8(c, *d.caracter);
  return fmt::format("Dead(Some({}))", entre_comillas(c, '\''));
}

bool es_de_repeticion_libre(const ev::TeclaLogica& t) {
  const auto* n = std::get_if<ev::TeclaLogica::Named>(&t.v);
  if (n == nullptr) return false;
  for (std::string_view k : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Backspace", "Delete"})
    if (n->nombre == k) return true;
  return false;
}

}  // namespace

Key tecla_de_ventana(const ev::KeyboardInput& e) {
  if (const auto* c = std::get_if<ev::TeclaLogica::Character>(&e.logical.v)) return Key::character(c->texto);
  if (const auto* n = std::get_if<ev::TeclaLogica::Named>(&e.logical.v))
    for (const Nombre& f : TABLA)
      if (f.w3c == n->nombre) return Key::named(f.key);
  return Key::named(NamedKey::Other);
}

// Compares one byte, not a whole character: "C" matches 'c', and so does any longer text starting
// with c.
bool key_is_char(const Key& k, char letra) {
  const auto* c = std::get_if<Key::Character>(&k.v);
  if (c == nullptr || c->texto.empty()) return false;
  return baja(c->texto[0]) == baja(letra);
}

bool repite_en_software(const ev::KeyboardInput& e, const tessuri_entrada::Modifiers& mods) {
  // Tested before the modifiers, so that Ctrl+ArrowLeft keeps repeating while Ctrl+C stops at the
  // next line. Shift is not tested there, because shifted letters still type text.
  if (es_de_repeticion_libre(e.logical)) return true;
  if (mods.ctrl || mods.alt || mods.meta) return false;
  return e.text && !e.text->empty();
}

std::string linea_de_tecla(const ev::KeyboardInput& e, const tessuri_entrada::Modifiers& mods, uint64_t t_ms) {
  const std::string texto = e.text ? fmt::format("Some({})", entre_comillas(*e.text)) : std::string("None");
  return fmt::format(
      "tessuri-key: t={} state={} repeat={} logical={} text={} text_all_mods=None mods=Modifiers {{ shift: {}, "
      "ctrl: {}, alt: {}, meta: {} }}",
      t_ms, e.pressed ? "Pressed" : "Released", e.repeat, debug_logica(e.logical), texto, mods.shift, mods.ctrl,
      mods.alt, mods.meta);
}

tessuri_entrada::KeyEvent evento_de_tecla(const ev::KeyboardInput& e, const tessuri_entrada::Modifiers& mods) {
  return {tecla_de_ventana(e), e.text, mods,
          e.pressed ? tessuri_entrada::KeyState::Pressed : tessuri_entrada::KeyState::Released, e.repeat};
}

void depurar_tecla(const ev::KeyboardInput& e, const tessuri_entrada::Modifiers& mods) {
  tessuri_hal::aviso::escribir("{}", linea_de_tecla(e, mods, epoch_ms()));
}

bool sonda_teclas_de(const char* valor) {
  if (valor == nullptr) return false;
  const std::string_view v(valor);
  return texto::utf8_valido(v) && v != "0";
}

bool sonda_teclas_activa() {
  // The environment is read during the first call only; changing the variable later in the process
  // has no effect.
  static const bool activa = sonda_teclas_de(std::getenv("TESSURI_DEBUG_KEY"));
  return activa;
}

}  // namespace tessuri_ui::eventloop::helpers
