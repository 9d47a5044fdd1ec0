// Swap-chain format and present-mode choice: values, results, report lines.
#include "tessuri_hal/formato.hpp"

#include <gtest/gtest.h>

#include "apoyo/apoyo.hpp"

namespace {

using namespace tessuri_hal;
using gpu::PresentMode;
using gpu::TextureFormat;
using pruebas::CapturaStderr;
using pruebas::VariableTemporal;
using F = TextureFormat;
using Lineas = std::vector<std::string>;

// Checks which texture format and which present mode are chosen from what a surface offers, with
// the environment variable that steers each choice. Format cases compare the chosen format and the
// exact report lines on stderr; present-mode cases expect no output at all. Between them,
// elegir_formato is tested on its own, as a choice that takes its target as an argument and leaves
// environment and stderr alone.
TEST(Formato, EleccionEInforme) {
  struct Caso {
    std::optional<std::string> color;
    std::vector<F> ofrecidos;
    std::optional<F> elegido;
    Lineas lineas;
  };
  // Preference beats the order of the offer: Bgra8Unorm wins although Rgba8Unorm is listed first.
  // A target that is not offered degrades, as float16 does to Rgb10a2Unorm and rgb10 to
  // Bgra8Unorm, and an sRGB format is taken when no better one is there. Unset and empty report
  // nothing; "p3" gives two lines, the warning and then the outcome for srgb8.
  const std::vector<Caso> casos = {
      {std::nullopt, {F::Rgba8Unorm, F::Bgra8Unorm}, F::Bgra8Unorm, {}},
      {std::nullopt, {F::Bgra8UnormSrgb}, F::Bgra8UnormSrgb, {}},
      {std::nullopt, {}, std::nullopt, {}},
      {"", {F::Rgba8Unorm}, F::Rgba8Unorm, {}},
      {"hdr",
       {F::Bgra8UnormSrgb, F::Bgra8Unorm, F::Rgb10a2Unorm},
       F::Rgb10a2Unorm,
       {"tessuri-hal[ventana]: TESSURI_COLOR=float16 DEGRADADO a Rgb10a2Unorm: la surface no ofrece ninguno de "
        "[Rgba16Float]; ofrece [Bgra8UnormSrgb, Bgra8Unorm, Rgb10a2Unorm]"}},
      {" 10BIT ",
       {F::Bgra8Unorm, F::Rgb10a2Unorm},
       F::Rgb10a2Unorm,
       {"tessuri-hal[ventana]: TESSURI_COLOR=rgb10 concedido: Rgb10a2Unorm"}},
      {" 10BIT ",
       {F::Rgba8Unorm, F::Bgra8Unorm},
       F::Bgra8Unorm,
       {"tessuri-hal[ventana]: TESSURI_COLOR=rgb10 DEGRADADO a Bgra8Unorm: la surface no ofrece ninguno de "
        "[Rgb10a2Unorm]; ofrece [Rgba8Unorm, Bgra8Unorm]"}},
      {"p3",
       {F::Rgba8Unorm, F::Rgba16Float},
       F::Rgba8Unorm,
       {"tessuri-hal: TESSURI_COLOR=«p3» no reconocido; uso srgb8",
        "tessuri-hal[ventana]: TESSURI_COLOR=srgb8 concedido: Rgba8Unorm"}},
      {"f16", {}, std::nullopt, {"tessuri-hal[ventana]: TESSURI_COLOR=float16: la surface no ofrece ningún formato"}},
      {"8",
       {F::Bgra8UnormSrgb, F::Rgba16Float},
       F::Bgra8UnormSrgb,
       {"tessuri-hal[ventana]: TESSURI_COLOR=srgb8 DEGRADADO a Bgra8UnormSrgb: la surface no ofrece ninguno de "
        "[Bgra8Unorm, Rgba8Unorm]; ofrece [Bgra8UnormSrgb, Rgba16Float]"}},
      {"Float16", {F::Rgba16Float, F::Bgra8Unorm}, F::Rgba16Float,
       {"tessuri-hal[ventana]: TESSURI_COLOR=float16 concedido: Rgba16Float"}},
  };
  for (const auto& c : casos) {
    VariableTemporal v("TESSURI_COLOR", c.color);
    CapturaStderr captura;
    EXPECT_EQ(formato_de_swapchain(c.ofrecidos, "ventana"), c.elegido) << c.color.value_or("<unset>");
    EXPECT_EQ(captura.lineas(), c.lineas) << c.color.value_or("<unset>");
  }
}

TEST(Formato, ElegirSinEntornoNiInforme) {
  // The variable holds a word that formato_de_swapchain would warn about, so the empty capture at
  // the end shows that elegir_formato does not act on it.
  VariableTemporal v("TESSURI_COLOR", "basura");
  CapturaStderr captura;
  const std::vector<F> ofrecidos = {F::Rgba8Unorm, F::Rgb10a2Unorm};
  EXPECT_EQ(elegir_formato(ofrecidos, ColorTarget::Float16), F::Rgb10a2Unorm);
  EXPECT_EQ(elegir_formato(ofrecidos, ColorTarget::Srgb8), F::Rgba8Unorm);
  // An offer of only Bgra8UnormSrgb yields nothing here, while formato_de_swapchain returns that
  // same format for the same offer.
  EXPECT_EQ(elegir_formato(std::vector<F>{F::Bgra8UnormSrgb}, ColorTarget::Srgb8), std::nullopt);
  EXPECT_EQ(captura.texto(), "");
}

TEST(Formato, ModoDePresentacion) {
  using M = PresentMode;
  struct Caso {
    std::optional<std::string> valor;
    std::vector<M> ofrecidos;
    M elegido;
  };
  // Unset, empty and unknown words prefer Mailbox and otherwise take Fifo, even when Fifo is not
  // in the list, as with an empty offer or Immediate alone. A request that cannot be met falls
  // back: "immediate" goes to Mailbox and then Fifo, and "fifo" accepts Mailbox when that is all
  // there is.
  const std::vector<Caso> casos = {
      {std::nullopt, {M::Fifo, M::Immediate}, M::Fifo},
      {std::nullopt, {M::Fifo, M::Mailbox}, M::Mailbox},
      {std::nullopt, {}, M::Fifo},
      {"immediate", {M::Fifo, M::Mailbox}, M::Mailbox},
      {"immediate", {M::Fifo}, M::Fifo},
      {"novsync", {M::Fifo, M::Immediate}, M::Immediate},
      {" FiFo_ReLaXeD ", {M::Fifo, M::FifoRelaxed}, M::FifoRelaxed},
      {"fiforelaxed", {M::Fifo}, M::Fifo},
      {"vsync", {M::Mailbox, M::Fifo}, M::Fifo},
      {"fifo", {M::Mailbox}, M::Mailbox},
      {"mailbox", {M::Immediate}, M::Fifo},
      {"turbo", {M::Mailbox, M::Fifo}, M::Mailbox},
      {"", {M::Immediate}, M::Fifo},
  };
  for (const auto& c : casos) {
    VariableTemporal v("TESSURI_PRESENT_MODE", c.valor);
    CapturaStderr captura;
    EXPECT_EQ(choose_present_mode(c.ofrecidos), c.elegido) << c.valor.value_or("<unset>");
    // Nothing is printed even for "turbo", in contrast to the format choice, which warns about
    // unknown words.
    EXPECT_EQ(captura.texto(), "") << c.valor.value_or("<unset>");
  }
}

}  // namespace
