/*
 * Reports UI-thread work that takes too long, without repeating itself on each slow frame. A
 * measured time goes through avisar or avisar_vista to the calling thread's Vigia, which keeps a
 * count and the worst time per label and returns a message only for the first slow run and for
 * each new worst. The functions that return text are separate from those that write it. Thresholds
 * come from the environment once per process, whereas the table and the first-view flag are per
 * thread and need no lock.
 */
#include "tessuri_ui/detail/eventloop/vigia.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fmt/format.h>
#include <random>
#include <texto/utf8.hpp>
#include <xxhash.h>

#include "tessuri_hal/aviso.hpp"

namespace tessuri_ui::eventloop::vigia {

namespace {

uint64_t semilla() {
  // Drawn once and then kept, because a label must hash to the same value on each lookup; it also
  // makes hashes differ between runs.
  static const uint64_t s = [] {
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ rd();
  }();
  return s;
}

// The floor of 1e-9 avoids a division by zero; 20 ms gives a ceiling of 50 fps.
double techo_fps(double ms) { return 1000.0 / std::max(ms, 1e-9); }

}  // namespace

std::size_t HashSemillado::operator()(std::string_view s) const {
  return static_cast<std::size_t>(XXH3_64bits_withSeed(s.data(), s.size(), semilla()));
}

std::optional<std::string> Vigia::registrar_vista(std::string_view etiqueta, double ms, double umbral) {
  // Written as a negation so that a NaN threshold also turns reporting off, like zero or a
  // negative one.
  if (!(umbral > 0) || ms < umbral) return std::nullopt;
  auto it = sitios.find(std::string(etiqueta));
  if (it == sitios.end()) it = sitios.emplace(std::string(etiqueta), Peor{}).first;
  Peor& p = it->second;
  const bool primera = p.veces == 0;
  ++p.veces;
  const double techo = techo_fps(ms);
  if (primera) {
    p.peor_ms = ms;
    return fmt::format(
        "tessuri: {} tardó {:.1f} ms y corre en CADA cuadro — si la ventana repinta en continuo, eso es un techo de "
        "{:.0f} fps; el trabajo pesado se precomputa en `update` o va a un worker (ver COMPUTO-FUERA-DEL-HILO-UI.md)",
        etiqueta, ms, techo);
  }
  // With a threshold of 100, times of 120, 110 and 150 ms give the first notice, silence, and then
  // "peor de 3": runs under the threshold are not counted, but slow ones that stay silent are.
  if (!(ms > p.peor_ms)) return std::nullopt;
  p.peor_ms = ms;
  return fmt::format("tessuri: {} tardó {:.1f} ms (techo {:.0f} fps) — peor de {} cuadros", etiqueta, ms, techo,
                     p.veces);
}

std::optional<std::string> Vigia::registrar(std::string_view etiqueta, double ms, double umbral) {
  if (!(umbral > 0) || ms < umbral) return std::nullopt;
  auto it = sitios.find(std::string(etiqueta));
  if (it == sitios.end()) it = sitios.emplace(std::string(etiqueta), Peor{}).first;
  // A new entry has veces at 0, which is how the first slow run of a site is recognised before the
  // count goes up.
  Peor& p = it->second;
  const bool primera = p.veces == 0;
  ++p.veces;
  if (primera) {
    p.peor_ms = ms;
    return fmt::format(
        "tessuri: update bloqueó el hilo de UI {:.0f} ms ({}) — el trabajo pesado va a un worker (ver "
        "COMPUTO-FUERA-DEL-HILO-UI.md)",
        ms, etiqueta);
  }
  if (!(ms > p.peor_ms)) return std::nullopt;
  p.peor_ms = ms;
  return fmt::format("tessuri: update bloqueó el hilo de UI {:.0f} ms ({}) — peor de {} veces en este sitio", ms,
                     etiqueta, p.veces);
}

Vigia& vigia_del_hilo() {
  thread_local Vigia VIGIA;
  return VIGIA;
}

bool& primer_view_del_hilo() {
  thread_local bool PRIMER_VIEW = true;
  return PRIMER_VIEW;
}

// The whole value has to be a number: "+50" gives 50, while "50ms", "+-5" and an empty value give
// the default.
double leer_umbral(const char* valor, double por_defecto) {
  if (valor == nullptr) return por_defecto;
  std::string_view v(valor);
  if (v.empty() || !texto::utf8_valido(v)) return por_defecto;
  // A leading "+" is part of a number; from_chars alone refuses it.
  std::string_view cuerpo = v;
  if (cuerpo.front() == '+') {
    cuerpo.remove_prefix(1);
    if (cuerpo.empty() || cuerpo.front() == '-' || cuerpo.front() == '+') return por_defecto;
  }
  double r = 0;
  const auto [fin, ec] = std::from_chars(cuerpo.data(), cuerpo.data() + cuerpo.size(), r);
  // fin is where parsing stopped; anything left after the number rejects the value.
  if (ec != std::errc() || fin != cuerpo.data() + cuerpo.size()) return por_defecto;
  return r;
}

double umbral_ms() {
  static const double UMBRAL = leer_umbral(std::getenv("TESSURI_UI_SLOW_MS"), 100.0);
  return UMBRAL;
}

double umbral_view_ms() {
  static const double UMBRAL = leer_umbral(std::getenv("TESSURI_UI_SLOW_VIEW_MS"), 16.666666666666668);
  return UMBRAL;
}

bool update_con_reloj_grueso() {
  static const bool GRUESO = [] {
    timespec r{};
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &r) != 0) return false;
    const double tick_ms = ms_de(std::chrono::seconds(r.tv_sec) + std::chrono::nanoseconds(r.tv_nsec));
    // The coarse clock is accepted only when its tick is at most a tenth of the threshold: with a
    // threshold of 100 ms, a 4 ms tick passes (100 >= 40) and a 20 ms tick does not.
    return tick_ms > 0 && umbral_ms() >= 10 * tick_ms;
  }();
  return GRUESO;
}

std::string_view nombre_corto(std::string_view ruta) {
  constexpr std::string_view MARCA = "tessuri-ui/";
  // Cuts after the last occurrence, so "/a/tessuri-ui/src/b.cpp" becomes "src/b.cpp"; a path
  // without the marker stays whole. The result is a view into ruta and lives no longer than it.
  const auto pos = ruta.rfind(MARCA);
  if (pos == std::string_view::npos) return ruta;
  return ruta.substr(pos + MARCA.size());
}

std::string etiqueta_de_sitio(const std::source_location& sitio) {
  return fmt::format("{}:{}", nombre_corto(sitio.file_name()), sitio.line());
}

void avisar_vista(std::string_view etiqueta, double ms, double umbral) {
  std::optional<std::string> m = vigia_del_hilo().registrar_vista(etiqueta, ms, umbral);
  if (m) tessuri_hal::aviso::escribir("{}", *m);
}

void avisar(std::string_view etiqueta, double ms, double umbral) {
  std::optional<std::string> m = vigia_del_hilo().registrar(etiqueta, ms, umbral);
  if (m) tessuri_hal::aviso::escribir("{}", *m);
}

void avisar_vista_primera(std::string_view etiqueta, double ms) {
  tessuri_hal::aviso::escribir(
      "tessuri: el primer {} tardó {:.1f} ms — incluye cachés frías (fuentes), así que todavía no dice nada sobre el "
      "régimen. Si se repite, se avisa de nuevo",
      etiqueta, ms);
}

void reportar_view(double ms, double umbral) {
  if (!(ms >= umbral)) return;
  // A reference to the thread's flag, so clearing it below lasts. The first slow view is announced
  // apart and stays out of the table, which leaves the next slow one to count as the first there.
  bool& primero = primer_view_del_hilo();
  if (primero) {
    primero = false;
    avisar_vista_primera("view()", ms);
  } else {
    avisar_vista("view()", ms, umbral);
  }
}

void avisar_init(double ms) {
  tessuri_hal::aviso::escribir(
      "tessuri: init tardó {:.0f} ms antes del primer cuadro — corre DENTRO de la reanudación, con la ventana ya "
      "creada, así que eso es la ventana congelada (ver COMPUTO-FUERA-DEL-HILO-UI.md)",
      ms);
}

}  // namespace tessuri_ui::eventloop::vigia
