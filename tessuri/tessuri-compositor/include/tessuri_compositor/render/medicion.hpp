#pragma once
// Two services of the compositor's painting: the text measure that layout
// asks of every leaf with text, and the layer probe that counts how deep
// the painting walk nests its layers (with the cap on open layers).
//
//   MedidaTexto medir{ts, montado.text_measures};
//   arbol.compute_with_measure_reciclando(montado.root, w, h, medir, {});
//
//   if (sonda_capas_activa()) ... reportar_capas(prof, imgs, nodos_img, n);
//
// The probe is on while TESSURI_DEBUG_CAPAS is set (other than "0"), or
// while the marker "/tmp/tessuri-capas" exists (checked at most once a
// second). Once a second it writes a line with the rows of that second to
// standard error and appends it to "/tmp/tessuri-capas.txt".
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/motor/arbol.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_compositor::render::medicion {

using montaje::TextMeasure;
using montaje::TextMeasures;

// (width, height) of a text laid out under the width the engine offers:
// no limit with `no_wrap`; a known width w limits at w + 1 (painting lays
// out at the node's width + 1, so a text measured to its width keeps its
// lines); else a definite v at v, min-content at 0, max-content none. The
// width is the layout's width when limited, its full width otherwise.
std::pair<float, float> measure_text_node(tessuri_text::Typesetter& ts, const TextMeasure& m,
                                          std::optional<float> known_width,
                                          tessuri_layout::motor::Disponible available_width);

// The one measure callback of every layout: the leaf's text measure, or
// (0, 0) for a leaf without one.
struct MedidaTexto {
  tessuri_text::Typesetter& ts;
  const TextMeasures& medidas;
  tessuri_layout::motor::Size<float> operator()(const tessuri_layout::motor::Peticion& p) const;
};

// Cap on open layers under which blend and opacity layers are still pushed.
inline constexpr size_t MAX_CAPAS_INICIAL = 4;
size_t max_capas();
// 0 is ignored.
void set_max_capas(size_t n);

// One row of the probe: the node count of the painted range is its key.
struct Forma {
  size_t nodes = 0;
  size_t calls = 0;
  size_t images_drawn = 0;
  size_t image_nodes = 0;
  size_t deepest = 0;
  bool operator==(const Forma&) const = default;
};

// "{nodes}n×{calls} img {drawn}/{image nodes} prof {deepest}" per row, most
// calls first (equal rows keep their order), joined by " | ", in
// "tessuri-capas · en 1s por árbol: {rows} · pico histórico {pico}".
std::string linea_capas(std::vector<Forma> filas, size_t pico);

// Whether the value of TESSURI_DEBUG_CAPAS switches the probe on: set, valid
// UTF-8 and not exactly "0" (the empty value counts as on).
bool interruptor_capas(const char* valor);

// The probe's state. The process has one (`sonda_capas_activa`,
// `reportar_capas`); tests make their own with a clock and paths of theirs.
class Sonda {
 public:
  using Reloj = std::function<std::chrono::steady_clock::time_point()>;
  struct Opciones {
    Reloj reloj = [] { return std::chrono::steady_clock::now(); };
    std::string marcador = "/tmp/tessuri-capas";
    std::string informe = "/tmp/tessuri-capas.txt";
    int fd_error = 2;
    // The environment switch; read once from TESSURI_DEBUG_CAPAS when absent.
    std::optional<bool> entorno;
  };
  Sonda() : Sonda(Opciones{}) {}
  explicit Sonda(Opciones o);

  // The environment switch, else whether the marker exists, looked up at
  // most once per whole second.
  bool activa();
  // Adds one walk to its row, keeps the historical peak, and once 1000 ms
  // have passed since the last report writes the line and empties the rows.
  void reportar(size_t deepest, size_t drawn, size_t with_image, size_t nodes);
  size_t pico() const;
  // Starts afresh with other options (the process's probe, under test).
  void reiniciar(Opciones o);

 private:
  void escribir(const std::string& linea);

  Opciones o_;
  std::mutex cent_;
  std::optional<std::pair<std::chrono::steady_clock::time_point, bool>> ultima_mirada_;
  std::mutex formas_mu_;
  std::vector<Forma> formas_;
  std::atomic<size_t> pico_{0};
  std::optional<std::chrono::steady_clock::time_point> t0_;
  uint64_t ultimo_ms_ = 0;
};

// The process's probe, which the two functions below use.
Sonda& sonda_proceso();
bool sonda_capas_activa();
void reportar_capas(size_t deepest, size_t drawn, size_t with_image, size_t nodes);

}  // namespace tessuri_compositor::render::medicion
