#pragma once
// The findings panel's list and how it scrolls: the wheel over it moves the
// list (the title above it stays), never above its first line nor past the
// point where its last line sits at the list's bottom edge. The list's
// visible box and its full content are measured after every frame; the
// wheel reads the last frame's measures.
//
// A long list's lines are built, with their text, and laid out once for
// the lines and the list's width, then kept from frame to frame while only
// the scroll moves: every line stays in place and in the accessibility
// tree, and a frame paints only the lines that show.
//
//   auto y = desplazamiento_tras_rueda(0, 1, 700, 1000);   // 40: one notch down
//   std::optional<Msg> msg = rueda_del_panel(m.desplazamiento_panel, dy);
//   View<Msg> l = lista_del_panel(m, paleta_dark());       // below the title
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kerlo_app_tessuri/pantalla.hpp"
#include "kerlo_app_tessuri/visor.hpp"
#include "tessuri_compositor/view.hpp"

namespace kerlo_app_tessuri {

// The measure keys of the list's visible box and of its content.
inline constexpr uint64_t CLAVE_LISTA = 0x6b65726c6f4c0001;
inline constexpr uint64_t CLAVE_CONTENIDO = 0x6b65726c6f4c0002;
// Layout pixels one wheel line moves the list.
inline constexpr float PASO_RUEDA = 40;
// How far past its line's box a glyph may still show.
inline constexpr float MARGEN_LINEAS = PASO_RUEDA;
// A long list's lines in one clipping block: a frame steps over the lines
// of every block that misses the window.
inline constexpr size_t LINEAS_POR_BLOQUE = 16;
// The memo key of a long list's column of lines.
inline constexpr uint64_t CLAVE_LINEAS = 0x6b65726c6f4c0003;
// A list of at most this many lines is built whole: it barely outgrows the
// box, and measuring it apart would cost more than it spares.
inline constexpr size_t LINEAS_ENTERAS = 64;

// Where the list is after a wheel delta of dy lines (positive: towards its
// end) from `actual`, in whole pixels within [0, content − visible]; none
// when it does not move.
std::optional<float> desplazamiento_tras_rueda(float actual, float dy, float alto_lista, float alto_contenido);

// The message for a wheel delta over the list, from the last frame's
// measures; none before a frame measured it or when the list does not move.
std::optional<Msg> rueda_del_panel(float actual, float dy);

// The list's lines in order: the findings, which the title counts; then,
// when the engine could not read everything, the heading "agujeros · M" and
// one line per hole, muted (a verdict with holes never shows as a clean
// panel, yet its holes never pass for findings). No hole, no heading.
enum class ClaseDeLinea : uint8_t { Hallazgo, TituloAgujeros, Agujero };
struct LineaDelPanel {
  std::string texto;
  ClaseDeLinea clase = ClaseDeLinea::Hallazgo;
};
size_t cuantas_lineas(const GrafoVista& g);
LineaDelPanel linea_del_panel(const GrafoVista& g, size_t k);
// A line's text size and colour.
float tamano_de_linea(ClaseDeLinea c);
Color color_de_linea(ClaseDeLinea c, const Palette& p);

// The space below the title: it clips the lines, moved up by the scroll,
// and takes the wheel. Its content is made at its laid-out size; the
// builder reads the model by reference, as the canvas's does.
tessuri_compositor::View<Msg> lista_del_panel(const Model& m, const Palette& p);

// The panel's lines laid out in a column `ancho` wide, as the list lays
// them out: each line's height and the column's (unrounded), and a number
// that changes whenever the lines or the width do. Kept while both stay,
// on this thread; none when the column cannot be laid out.
struct ColumnaMedida {
  // Shared with the kept column's builder, which a frame's view carries.
  std::shared_ptr<const std::vector<float>> altos;
  float alto = 0;
  uint64_t generacion = 0;
};
const ColumnaMedida* medir_lineas(const GrafoVista& g, float ancho);

// On (the default), a long list's lines are kept from frame to frame; off,
// the same lines are built in every frame (for comparisons; this thread
// only).
void set_recorte_de_lineas(bool on);

}  // namespace kerlo_app_tessuri
