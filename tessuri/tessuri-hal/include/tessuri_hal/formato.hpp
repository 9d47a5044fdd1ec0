#pragma once
// The swap chain's format and present mode, chosen from what a surface
// offers, as TESSURI_COLOR and TESSURI_PRESENT_MODE ask.
//
//   TESSURI_COLOR         "8" "srgb" "srgb8" | "10" "rgb10" "10bit" | "f16" "hdr" "float16"
//   TESSURI_PRESENT_MODE  "fifo" "vsync" | "fifo_relaxed" "fiforelaxed" | "mailbox" | "immediate" "novsync"
//
// An explicit colour request is answered by one report line,
// "tessuri-hal[{label}]: ...", granted or downgraded.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tessuri_hal/gpu/tipos.hpp"

namespace tessuri_hal {

enum class ColorTarget : uint8_t { Srgb8, Rgb10, Float16 };
// "srgb8", "rgb10", "float16".
std::string_view texto(ColorTarget c);

// The class TESSURI_COLOR asks for, or none; an unrecognised value warns and
// asks for srgb8.
std::optional<ColorTarget> objetivo_pedido();

// The first offered candidate along the class's chain of classes (the
// candidate order decides, not the surface's), or none.
std::optional<gpu::TextureFormat> elegir_formato(std::span<const gpu::TextureFormat> formatos, ColorTarget clase);

// The report text for a requested class, the chosen format and the offer.
std::string informe_formato(ColorTarget clase, std::optional<gpu::TextureFormat> elegido,
                            std::span<const gpu::TextureFormat> formatos);

// The format to configure: the chain's first offered candidate, else the
// surface's first format; none for an empty list. TESSURI_COLOR is read once;
// a request writes its report line under the label.
std::optional<gpu::TextureFormat> formato_de_swapchain(std::span<const gpu::TextureFormat> formatos,
                                                       std::string_view label);

// The requested mode when offered; else Mailbox when offered; else Fifo
// (without looking). Never warns.
gpu::PresentMode choose_present_mode(std::span<const gpu::PresentMode> modos);

}  // namespace tessuri_hal
