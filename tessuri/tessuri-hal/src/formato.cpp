/*
 * Picks a texture format and a present mode from the lists a surface offers, each steered by an
 * environment variable. For the format, the requested colour class is read once, then tried along
 * with the narrower classes after it, and the result is reported only if a class was requested.
 * The present mode is chosen independently, and a request that cannot be met falls back without a
 * message.
 */
#include "tessuri_hal/formato.hpp"

#include <algorithm>
#include <vector>

#include "tessuri_hal/aviso.hpp"
#include "tessuri_hal/entorno.hpp"

namespace tessuri_hal {

using gpu::TextureFormat;

namespace {

// Array order is preference order, so Bgra8Unorm wins when both 8-bit formats are offered. The
// arrays are static because the returned span only points at them.
std::span<const TextureFormat> candidatos(ColorTarget c) {
  static constexpr TextureFormat SRGB8[] = {TextureFormat::Bgra8Unorm, TextureFormat::Rgba8Unorm};
  static constexpr TextureFormat RGB10[] = {TextureFormat::Rgb10a2Unorm};
  static constexpr TextureFormat FLOAT16[] = {TextureFormat::Rgba16Float};
  switch (c) {
    case ColorTarget::Srgb8: return SRGB8;
    case ColorTarget::Rgb10: return RGB10;
    case ColorTarget::Float16: return FLOAT16;
  }
  return {};
}

std::span<const ColorTarget> cadena(ColorTarget c) {
  static constexpr ColorTarget DESDE_F16[] = {ColorTarget::Float16, ColorTarget::Rgb10, ColorTarget::Srgb8};
  // The chain is a tail of the array, so a request can fall to a narrower class but never rise:
  // Rgb10 starts at 1 and gives Rgb10, Srgb8, while Srgb8 gives only itself.
  const size_t inicio = c == ColorTarget::Float16 ? 0 : (c == ColorTarget::Rgb10 ? 1 : 2);
  return std::span(DESDE_F16).subspan(inicio);
}

std::string lista(std::span<const TextureFormat> fs) {
  std::string s = "[";
  for (size_t i = 0; i < fs.size(); ++i) {
    if (i > 0) s += ", ";
    s += gpu::texto(fs[i]);
  }
  return s + "]";
}

}  // namespace

std::string_view texto(ColorTarget c) {
  switch (c) {
    case ColorTarget::Srgb8: return "srgb8";
    case ColorTarget::Rgb10: return "rgb10";
    case ColorTarget::Float16: return "float16";
  }
  return "?";
}

std::optional<ColorTarget> objetivo_pedido() {
  const auto v = entorno::leer("TESSURI_COLOR");
  // Unset and blank both mean no request, which keeps formato_de_swapchain quiet. An unrecognised
  // value instead warns and counts as a request for Srgb8.
  if (!v || v->clave.empty()) return std::nullopt;
  const std::string& k = v->clave;
  if (k == "8" || k == "srgb" || k == "srgb8") return ColorTarget::Srgb8;
  if (k == "10" || k == "rgb10" || k == "10bit") return ColorTarget::Rgb10;
  if (k == "f16" || k == "hdr" || k == "float16") return ColorTarget::Float16;
  aviso::escribir("tessuri-hal: TESSURI_COLOR=«{}» no reconocido; uso srgb8", k);
  return ColorTarget::Srgb8;
}

std::optional<TextureFormat> elegir_formato(std::span<const TextureFormat> formatos, ColorTarget clase) {
  // Class order outranks the surface's own order: asking for Float16 from {Rgba8Unorm,
  // Rgb10a2Unorm} finds no Rgba16Float and returns Rgb10a2Unorm, though it is listed second.
  for (ColorTarget c : cadena(clase))
    for (TextureFormat f : candidatos(c))
      if (std::find(formatos.begin(), formatos.end(), f) != formatos.end()) return f;
  return std::nullopt;
}

std::string informe_formato(ColorTarget clase, std::optional<TextureFormat> elegido,
                            std::span<const TextureFormat> formatos) {
  if (!elegido) return fmt::format("TESSURI_COLOR={}: la surface no ofrece ningún formato", texto(clase));
  const auto propios = candidatos(clase);
  // Granted means any format of the requested class, not just its first choice: Rgba8Unorm still
  // satisfies Srgb8.
  if (std::find(propios.begin(), propios.end(), *elegido) != propios.end())
    return fmt::format("TESSURI_COLOR={} concedido: {}", texto(clase), gpu::texto(*elegido));
  return fmt::format("TESSURI_COLOR={} DEGRADADO a {}: la surface no ofrece ninguno de {}; ofrece {}", texto(clase),
                     gpu::texto(*elegido), lista(propios), lista(formatos));
}

std::optional<TextureFormat> formato_de_swapchain(std::span<const TextureFormat> formatos, std::string_view label) {
  // One reading serves the choice and the decision to report.
  const std::optional<ColorTarget> pedido = objetivo_pedido();
  std::optional<TextureFormat> elegido = elegir_formato(formatos, pedido.value_or(ColorTarget::Srgb8));
  // When no known candidate is offered, the surface's first format is taken, so only an empty list
  // yields nullopt.
  if (!elegido && !formatos.empty()) elegido = formatos.front();
  if (pedido) aviso::escribir("tessuri-hal[{}]: {}", label, informe_formato(*pedido, elegido, formatos));
  return elegido;
}

gpu::PresentMode choose_present_mode(std::span<const gpu::PresentMode> modos) {
  using gpu::PresentMode;
  auto ofrece = [&](PresentMode m) { return std::find(modos.begin(), modos.end(), m) != modos.end(); };
  std::optional<PresentMode> pedido;
  if (const auto v = entorno::leer("TESSURI_PRESENT_MODE")) {
    const std::string& k = v->clave;
    if (k == "fifo" || k == "vsync") pedido = PresentMode::Fifo;
    else if (k == "fifo_relaxed" || k == "fiforelaxed") pedido = PresentMode::FifoRelaxed;
    else if (k == "mailbox") pedido = PresentMode::Mailbox;
    else if (k == "immediate" || k == "novsync") pedido = PresentMode::Immediate;
  }
  // An unrecognised name leaves pedido empty and so ends in the same default as a mode that is not
  // offered.
  if (pedido && ofrece(*pedido)) return *pedido;
  // Fifo is returned without looking for it in the list, so even an empty list gives a mode.
  return ofrece(PresentMode::Mailbox) ? PresentMode::Mailbox : PresentMode::Fifo;
}

}  // namespace tessuri_hal
