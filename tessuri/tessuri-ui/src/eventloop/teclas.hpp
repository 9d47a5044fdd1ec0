#pragma once
// Keys of the window system as the runtime reads them: their translation
// into the input vocabulary, the letter test of the shortcuts, which
// presses the software repeat takes over, and the key probe line.
//
//   tessuri_entrada::Key k = tecla_de_ventana(e);          // Other for unnamed keys
//   if (mods.ctrl && key_is_char(k, 'c')) ...              // Ctrl+C and Ctrl+Shift+C
//   if (sonda_teclas_activa()) depurar_tecla(e, mods);     // "tessuri-key: t=..."
#include <chrono>
#include <string>

#include "tessuri_entrada/entrada.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"

namespace tessuri_ui::eventloop {

// The key repeat when the platform does not repeat keys itself.
inline constexpr auto PRIMERA_REPETICION = std::chrono::milliseconds(600);
inline constexpr auto REPETICION = std::chrono::milliseconds(40);

}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop::helpers {

// A character key keeps its text; a named key goes through the W3C table;
// every other key (AltGraph, Super, NumLock, unidentified, dead) is Other.
tessuri_entrada::Key tecla_de_ventana(const ev::KeyboardInput& e);
// The key event the application's key hook gets for a window's key input.
tessuri_entrada::KeyEvent evento_de_tecla(const ev::KeyboardInput& e, const tessuri_entrada::Modifiers& mods);

// The key's first character, ASCII letters folded to lower case, is the
// letter folded the same way. False for named keys and empty text.
bool key_is_char(const tessuri_entrada::Key& k, char letra);

// Whether a press (not a platform repeat) is repeated in software: the
// arrows, Backspace and Delete with any modifiers; any other key only when
// it types text and none of Ctrl, Alt and Meta is held.
bool repite_en_software(const ev::KeyboardInput& e, const tessuri_entrada::Modifiers& mods);

// "tessuri-key: t={} state={} repeat={} logical={} text={} text_all_mods={} mods={}"
std::string linea_de_tecla(const ev::KeyboardInput& e, const tessuri_entrada::Modifiers& mods, uint64_t t_ms);
// Writes that line through the warning writer, at the wall clock's
// milliseconds since the epoch (0 before it).
void depurar_tecla(const ev::KeyboardInput& e, const tessuri_entrada::Modifiers& mods);

// TESSURI_DEBUG_KEY set to valid Unicode other than exactly "0" (the empty
// value is on); read once per process.
bool sonda_teclas_activa();
// The rule itself, for a value read from the environment (none: unset).
bool sonda_teclas_de(const char* valor);

}  // namespace tessuri_ui::eventloop::helpers
