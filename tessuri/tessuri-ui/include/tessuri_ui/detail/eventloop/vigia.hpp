#pragma once
// The slow-call watchdog: every call into the application on the UI thread
// goes through one of these wrappers, which time it and, past a threshold,
// write one line saying the UI thread was blocked and where. What the
// application returns is never touched.
//
//   auto modelo = vigia::aplicar_init<A>(handle);
//   modelo = vigia::aplicar_update<A>(std::move(modelo), std::move(msg), handle);  // site = this line
//
// Thresholds (read once): TESSURI_UI_SLOW_MS for init and update (100 ms),
// TESSURI_UI_SLOW_VIEW_MS for view and view_overlay (1000/60 ms); 0 or less
// turns the wrapper's measuring off (init is still timed). A per-thread table
// keeps the worst time per site, so a site that is always slow warns once
// and then only when it gets worse.
#include <chrono>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <time.h>
#include <unordered_map>
#include <utility>

#include "tessuri_ui/app.hpp"

namespace tessuri_ui::eventloop::vigia {

struct Peor {
  double peor_ms = 0;
  uint32_t veces = 0;  // calls at the site that reached the threshold
  bool operator==(const Peor&) const = default;
};

// Hashes labels with a seed drawn once per process.
struct HashSemillado {
  std::size_t operator()(std::string_view s) const;
};

struct Vigia {
  std::unordered_map<std::string, Peor, HashSemillado> sitios;

  // For view and view_overlay: the "CADA cuadro" line the first time a site
  // reaches the threshold, then "peor de" lines for new worsts only.
  std::optional<std::string> registrar_vista(std::string_view etiqueta, double ms, double umbral);
  // The same for update sites.
  std::optional<std::string> registrar(std::string_view etiqueta, double ms, double umbral);
};

// This thread's table and first-view flag.
Vigia& vigia_del_hilo();
bool& primer_view_del_hilo();

double umbral_ms();
double umbral_view_ms();
// The thresholds' reading: a 64-bit float, untrimmed; the default when
// unset, invalid UTF-8 or not a number.
double leer_umbral(const char* valor, double por_defecto);

// After the last "tessuri-ui/" of the path; the whole path without one.
std::string_view nombre_corto(std::string_view ruta);

void avisar_vista(std::string_view etiqueta, double ms, double umbral);
void avisar(std::string_view etiqueta, double ms, double umbral);
void avisar_vista_primera(std::string_view etiqueta, double ms);
void avisar_init(double ms);
// A timed view: nothing below the threshold; the first slow one of the
// thread only says the caches were cold; the others go to the table.
void reportar_view(double ms, double umbral);
// "file:line" of the site, shortened.
std::string etiqueta_de_sitio(const std::source_location& sitio);

using Reloj = std::chrono::steady_clock;
inline double ms_desde(Reloj::time_point inicio) {
  const auto d = Reloj::now() - inicio;
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d - s);
  return (static_cast<double>(s.count()) + static_cast<double>(ns.count()) / 1e9) * 1000.0;
}

// The coarse monotonic clock: a read of the kernel's last tick, several
// times cheaper than the precise clock, with the tick as its resolution.
inline std::chrono::nanoseconds instante_grueso() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}
inline double ms_de(std::chrono::nanoseconds d) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  return (static_cast<double>(s.count()) + static_cast<double>((d - s).count()) / 1e9) * 1000.0;
}
// Whether update is timed with the coarse clock: only when its tick is at
// most a tenth of the threshold, so the verdict at the threshold stays sound
// while a stream of messages does not pay two precise clock reads each.
bool update_con_reloj_grueso();

template <App A>
typename A::Model aplicar_init(Handle<typename A::Msg>& handle) {
  const auto inicio = Reloj::now();
  typename A::Model m = A::init(handle);
  const double ms = ms_desde(inicio);
  const double umbral = umbral_ms();
  if (umbral > 0 && ms >= umbral) avisar_init(ms);
  return m;
}

template <App A>
auto aplicar_view(const typename A::Model& modelo) {
  const double umbral = umbral_view_ms();
  if (!(umbral > 0)) return A::view(modelo);
  const auto inicio = Reloj::now();
  auto v = A::view(modelo);
  const double ms = ms_desde(inicio);
  reportar_view(ms, umbral);
  return v;
}

template <App A>
typename A::Model aplicar_update(typename A::Model modelo, typename A::Msg msg, Handle<typename A::Msg>& handle,
                                 const std::source_location sitio = std::source_location::current()) {
  const double umbral = umbral_ms();
  if (!(umbral > 0)) return A::update(std::move(modelo), std::move(msg), handle);
  if (update_con_reloj_grueso()) {
    const auto inicio = instante_grueso();
    typename A::Model m = A::update(std::move(modelo), std::move(msg), handle);
    const double ms = ms_de(instante_grueso() - inicio);
    if (ms >= umbral) avisar(etiqueta_de_sitio(sitio), ms, umbral);
    return m;
  }
  const auto inicio = Reloj::now();
  typename A::Model m = A::update(std::move(modelo), std::move(msg), handle);
  const double ms = ms_desde(inicio);
  if (ms >= umbral) avisar(etiqueta_de_sitio(sitio), ms, umbral);
  return m;
}

template <App A>
auto aplicar_view_overlay(const typename A::Model& modelo) {
  const double umbral = umbral_view_ms();
  if (!(umbral > 0)) return hooks::view_overlay<A>(modelo);
  const auto inicio = Reloj::now();
  auto v = hooks::view_overlay<A>(modelo);
  const double ms = ms_desde(inicio);
  if (ms >= umbral) avisar_vista("view_overlay()", ms, umbral);
  return v;
}

}  // namespace tessuri_ui::eventloop::vigia
