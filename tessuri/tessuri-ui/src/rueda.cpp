/*
 * Decides the wheel direction of mouse and touchpad for the process. The seeding first asks
 * whether the desktop session already handles it; if not, it loads the configuration, converts it
 * to a policy and applies it, then starts a watcher whose callback repeats the conversion for
 * later changes.
 */
#include "rueda.hpp"

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <texto/espacio.hpp>
#include <texto/utf8.hpp>

#include "tessuri_entrada/rueda.hpp"

namespace tessuri_ui::rueda {

namespace {

bool igual_ascii_sin_caja(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto baja = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (baja(a[i]) != baja(b[i])) return false;
  }
  return true;
}

void fijar(const tessuri_entrada::PoliticaRueda& p) {
  tessuri_entrada::fijar_politica_rueda(p.raton == tessuri_entrada::SentidoRueda::Natural,
                                        p.touchpad == tessuri_entrada::SentidoRueda::Natural);
}

}  // namespace

bool la_sesion_ya_aplica_la_rueda() {
  const char* v = std::getenv("XDG_CURRENT_DESKTOP");
  if (v == nullptr || !texto::utf8_valido(std::string_view(v))) return false;
  std::string_view resto(v);
  // Takes one name per turn: "x: FENLOC " gives "x", then "FENLOC", which matches; a piece with no
  // colon after it is the last.
  while (true) {
    const auto corte = resto.find(':');
    const std::string_view pieza = texto::recortar(resto.substr(0, corte));
    if (igual_ascii_sin_caja(pieza, "fenloc")) return true;
    if (corte == std::string_view::npos) return false;
    resto.remove_prefix(corte + 1);
  }
}

tessuri_entrada::PoliticaRueda de_config(const mavu_config::MavuConfig& config) {
  auto sentido = [](bool natural) {
    return natural ? tessuri_entrada::SentidoRueda::Natural : tessuri_entrada::SentidoRueda::Clasico;
  };
  return {sentido(config.entrada.raton_natural()), sentido(config.entrada.touchpad_natural())};
}

void sembrar_politica_rueda() {
  static std::once_flag UNA_VEZ;
  std::call_once(UNA_VEZ, [] {
    if (la_sesion_ya_aplica_la_rueda()) {
      // Both directions stay classic, so the session's own inversion is not applied a second time.
      tessuri_entrada::fijar_politica_rueda(false, false);
      return;
    }
    fijar(de_config(mavu_config::MavuConfig::load()));
    auto w = mavu_config::ConfigWatcher::spawn([](mavu_config::MavuConfig c) { fijar(de_config(c)); });
    if (!w) return;  // the seeded values stay
    // Moved to the heap so that it outlives this call; WATCHER keeps the pointer, and a slot
    // already taken means deleting it.
    auto* nuevo = new mavu_config::ConfigWatcher(std::move(*w));
    mavu_config::ConfigWatcher* nada = nullptr;
    if (!WATCHER.compare_exchange_strong(nada, nuevo)) delete nuevo;
  });
}

}  // namespace tessuri_ui::rueda
