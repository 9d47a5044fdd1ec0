#pragma once
// The viewer's screen, rebuilt from the model on every full frame: the top
// bar (the verdict's header and suggestion, or the error bar), the node
// graph canvas, and the findings panel on the right.
//
//   View<Msg> v = pantalla(modelo);    // what KerloVisor::view returns
#include <array>
#include <optional>
#include <span>
#include <utility>

#include "kerlo_app_tessuri/grafo.hpp"
#include "kerlo_app_tessuri/visor.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_widget_nodegraph/tipos.hpp"

namespace kerlo_app_tessuri {

using tessuri_compositor::Color;

// The screen palette "Dark", slots in this order.
struct Palette {
  Color bg_app = Color::from_rgba8(0x0e, 0x10, 0x16);
  Color bg_panel = Color::from_rgba8(0x16, 0x1a, 0x24);
  Color bg_panel_alt = Color::from_rgba8(0x12, 0x16, 0x1e);
  Color bg_input = Color::from_rgba8(0x10, 0x14, 0x1c);
  Color bg_input_focus = Color::from_rgba8(0x14, 0x1a, 0x26);
  Color bg_button = Color::from_rgba8(0x24, 0x2a, 0x38);
  Color bg_button_hover = Color::from_rgba8(0x36, 0x40, 0x56);
  Color bg_selected = Color::from_rgba8(0x3a, 0x4e, 0x80);
  Color bg_row_hover = Color::from_rgba8(0x24, 0x2c, 0x3c);
  Color fg_text = Color::from_rgba8(0xd6, 0xde, 0xe8);
  Color fg_muted = Color::from_rgba8(0x8c, 0x98, 0xaa);
  Color fg_placeholder = Color::from_rgba8(0x5f, 0x69, 0x7a);
  Color fg_destructive = Color::from_rgba8(0xdc, 0x6e, 0x6e);
  Color border = Color::from_rgba8(0x2e, 0x36, 0x46);
  Color border_focus = Color::from_rgba8(0x6e, 0x8c, 0xdc);
  Color accent = Color::from_rgba8(0x6e, 0x8c, 0xdc);
  bool operator==(const Palette&) const = default;
};

inline constexpr std::string_view NOMBRE_PALETA = "Dark";
Palette paleta_dark();
// The canvas's ten colours taken from the screen's.
tessuri_widget_nodegraph::NodegraphPalette paleta_widget(const Palette& p);

// Header tint by detector byte (DT-1, DT-2a, DT-2b, DT-2c, DT-3).
inline const std::array<Color, 5> TINTES = {
    Color::from_rgba8(0x4c, 0x80, 0xc8), Color::from_rgba8(0xc8, 0x92, 0x40), Color::from_rgba8(0xc8, 0x92, 0x40),
    Color::from_rgba8(0x92, 0x64, 0xc8), Color::from_rgba8(0xc4, 0x54, 0x4c)};
inline const Color TITULO_TINTADO = Color::from_rgba8(0x18, 0x18, 0x20);
inline const Color ARISTA_INDIRECTA = Color::from_rgba8(0x76, 0x76, 0x84);
inline const Color FONDO_ERROR = Color::from_rgba8(0x78, 0x28, 0x28);
inline const Color TINTA_ERROR = Color::from_rgba8(0xff, 0xff, 0xff);

// Text sizes, layout pixels.
inline constexpr float TAMANO_ENCABEZADO = 11;
inline constexpr float TAMANO_SUGERENCIA = 13;
inline constexpr float TAMANO_ERROR = 12;
inline constexpr float TAMANO_TITULO_PANEL = 12;
inline constexpr float TAMANO_HALLAZGO = 10;

// The first node with that id (ids are positions, so this is found at
// once); none when there is none.
const NodoVista* nodo_por_id(const GrafoVista& g, uint32_t id);

// The node's first override in the model, else its computed position.
std::pair<float, float> posicion_efectiva(const Model& m, const NodoVista& n);

// The detector of the most severe mark, by (tone is Aviso, detector byte);
// among equals the last. None without marks.
std::optional<Detector> tint_de_nodo(std::span<const std::pair<Detector, Tono>> marcas);

// A text for one line on screen: each white-space control (tab, line
// breaks, form feed, NEL, line and paragraph separators) becomes one
// blank, which the fonts draw; every other byte is kept.
std::string texto_de_una_linea(std::string_view t);

// What the error bar shows for an error.
std::string texto_de_error(std::string_view error);

tessuri_compositor::View<Msg> pantalla(const Model& m);

}  // namespace kerlo_app_tessuri
