/*
 * Gives the text forms of GPU enums, backend sets and errors, and reads, writes and samples texels
 * on the CPU. Sampling scales normalised coordinates to texels, brings them inside the texture,
 * then loads colours through Texeles. muestrear handles one point, with an address mode and
 * nearest or linear filtering; muestras_cercanas fills a run of packed 8-bit pixels from one
 * texture row, in a block copy when it can. Recursos::entrada finds a program's bound resource.
 */
#include "tessuri_hal/gpu/tipos.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <panico/panico.hpp>

#include "gpu/formatos.hpp"
#include "tessuri_hal/gpu/programa.hpp"

namespace tessuri_hal::gpu {

std::string_view texto(Backend b) {
  switch (b) {
    case Backend::Noop: return "Noop";
    case Backend::Vulkan: return "Vulkan";
    case Backend::Metal: return "Metal";
    case Backend::Dx12: return "Dx12";
    case Backend::Gl: return "Gl";
    case Backend::BrowserWebGpu: return "BrowserWebGpu";
  }
  return "?";
}

// Names follow the table's order, not the caller's: GL with NOOP gives "Backends(NOOP | GL)". No
// flags give "Backends()", and bits absent from the table are left out.
std::string debug(Backends b) {
  struct Bandera {
    uint32_t bit;
    const char* nombre;
  };
  static constexpr Bandera orden[] = {{Backends::NOOP, "NOOP"}, {Backends::VULKAN, "VULKAN"},
                                      {Backends::GL, "GL"},     {Backends::METAL, "METAL"},
                                      {Backends::DX12, "DX12"}, {Backends::BROWSER_WEBGPU, "BROWSER_WEBGPU"}};
  std::string s = "Backends(";
  bool primero = true;
  for (const auto& f : orden) {
    if ((b.bits & f.bit) == 0) continue;
    if (!primero) s += " | ";
    s += f.nombre;
    primero = false;
  }
  s += ")";
  return s;
}

std::string_view texto(DeviceType t) {
  switch (t) {
    case DeviceType::Other: return "Other";
    case DeviceType::IntegratedGpu: return "IntegratedGpu";
    case DeviceType::DiscreteGpu: return "DiscreteGpu";
    case DeviceType::VirtualGpu: return "VirtualGpu";
    case DeviceType::Cpu: return "Cpu";
  }
  return "?";
}

std::string_view texto(PowerPreference p) {
  switch (p) {
    case PowerPreference::None: return "None";
    case PowerPreference::LowPower: return "LowPower";
    case PowerPreference::HighPerformance: return "HighPerformance";
  }
  return "?";
}

std::string_view texto(MemoryHints m) {
  return m == MemoryHints::Performance ? "Performance" : "MemoryUsage";
}

std::string_view texto(TextureFormat f) {
  switch (f) {
    case TextureFormat::R8Unorm: return "R8Unorm";
    case TextureFormat::Rgba8Unorm: return "Rgba8Unorm";
    case TextureFormat::Rgba8UnormSrgb: return "Rgba8UnormSrgb";
    case TextureFormat::Bgra8Unorm: return "Bgra8Unorm";
    case TextureFormat::Bgra8UnormSrgb: return "Bgra8UnormSrgb";
    case TextureFormat::Rgb10a2Unorm: return "Rgb10a2Unorm";
    case TextureFormat::Rgba16Float: return "Rgba16Float";
    case TextureFormat::Rgba32Float: return "Rgba32Float";
  }
  return "?";
}

uint32_t bytes_por_texel(TextureFormat f) {
  switch (f) {
    case TextureFormat::R8Unorm: return 1;
    case TextureFormat::Rgba16Float: return 8;
    case TextureFormat::Rgba32Float: return 16;
    // Any format without its own case counts as 4 bytes. A new format of another size needs a
    // case, since cargar and guardar compute addresses from this.
    default: return 4;
  }
}

bool es_srgb(TextureFormat f) {
  return f == TextureFormat::Rgba8UnormSrgb || f == TextureFormat::Bgra8UnormSrgb;
}

std::string texto(const Error& e) {
  switch (e.tipo) {
    case ErrorFilter::Validation: return "Validation Error: " + e.mensaje;
    case ErrorFilter::OutOfMemory: return "Out of Memory: " + e.mensaje;
    case ErrorFilter::Internal: return "Internal Error: " + e.mensaje;
  }
  return e.mensaje;
}

std::string_view texto(DeviceLostReason r) {
  return r == DeviceLostReason::Destroyed ? "Destroyed" : "Unknown";
}

std::string_view texto(PresentMode m) {
  switch (m) {
    case PresentMode::AutoVsync: return "AutoVsync";
    case PresentMode::AutoNoVsync: return "AutoNoVsync";
    case PresentMode::Fifo: return "Fifo";
    case PresentMode::FifoRelaxed: return "FifoRelaxed";
    case PresentMode::Immediate: return "Immediate";
    case PresentMode::Mailbox: return "Mailbox";
  }
  return "?";
}

std::string_view texto(CompositeAlphaMode m) {
  switch (m) {
    case CompositeAlphaMode::Auto: return "Auto";
    case CompositeAlphaMode::Opaque: return "Opaque";
    case CompositeAlphaMode::PreMultiplied: return "PreMultiplied";
    case CompositeAlphaMode::PostMultiplied: return "PostMultiplied";
    case CompositeAlphaMode::Inherit: return "Inherit";
  }
  return "?";
}

// x is not checked here: callers bring it inside the row first, as muestrear does through
// direccion.
Rgba Texeles::cargar(uint32_t x, uint32_t y) const {
  return detalle::decodificar(fila(y) + size_t{x} * bytes_por_texel(formato), formato);
}

void Texeles::guardar(uint32_t x, uint32_t y, const Rgba& c) const {
  detalle::codificar(fila(y) + size_t{x} * bytes_por_texel(formato), formato, c);
}

namespace {

// A texel coordinate under an address mode; n > 0.
int32_t direccion(int64_t i, uint32_t n, AddressMode modo) {
  const int64_t m = n;
  switch (modo) {
    case AddressMode::ClampToEdge:
      return static_cast<int32_t>(i < 0 ? 0 : (i >= m ? m - 1 : i));
    case AddressMode::Repeat:
      // % keeps the sign of i, so m is added before the second %: i = -1 with m = 4 gives -1, then
      // 3.
      return static_cast<int32_t>(((i % m) + m) % m);
    case AddressMode::MirrorRepeat: {
      // The pattern has period 2 * m, its second half reversed. With m = 4, i = 4 gives p = 4 and
      // texel 3; i = -1 gives p = 7 and texel 0.
      const int64_t p = ((i % (2 * m)) + 2 * m) % (2 * m);
      return static_cast<int32_t>(p < m ? p : 2 * m - 1 - p);
    }
  }
  return 0;
}

}  // namespace

Rgba muestrear(const Texeles& t, const SamplerDescriptor& s, float u, float v) {
  const float x = u * static_cast<float>(t.ancho);
  const float y = v * static_cast<float>(t.alto);
  // Only level 0 exists, so magnification and minification differ only in name.
  if (s.mag_filter == FilterMode::Nearest) {
    // floor rather than a bare cast, which truncates towards zero: x = -0.25 has to become -1 for
    // Repeat to reach the last texel.
    const auto xi = direccion(static_cast<int64_t>(std::floor(x)), t.ancho, s.address_mode_u);
    const auto yi = direccion(static_cast<int64_t>(std::floor(y)), t.alto, s.address_mode_v);
    return t.cargar(static_cast<uint32_t>(xi), static_cast<uint32_t>(yi));
  }
  // Texel centres lie at half coordinates, hence the shift. With ancho = 4 and u = 0.5, x = 2, xf
  // = 1.5, x0 = 1 and fx = 0.5: texels 1 and 2 in equal parts.
  const float xf = x - 0.5f, yf = y - 0.5f;
  const float x0 = std::floor(xf), y0 = std::floor(yf);
  const float fx = xf - x0, fy = yf - y0;
  const auto xa = direccion(static_cast<int64_t>(x0), t.ancho, s.address_mode_u);
  // The neighbour goes through the address mode by itself: past the last texel, Repeat blends with
  // texel 0 and ClampToEdge with the last one again.
  const auto xb = direccion(static_cast<int64_t>(x0) + 1, t.ancho, s.address_mode_u);
  const auto ya = direccion(static_cast<int64_t>(y0), t.alto, s.address_mode_v);
  const auto yb = direccion(static_cast<int64_t>(y0) + 1, t.alto, s.address_mode_v);
  const Rgba a = t.cargar(xa, ya), b = t.cargar(xb, ya), c = t.cargar(xa, yb), d = t.cargar(xb, yb);
  Rgba r;
  for (int k = 0; k < 4; ++k) {
    const float arriba = a[k] + (b[k] - a[k]) * fx;
    const float abajo = c[k] + (d[k] - c[k]) * fx;
    r[k] = arriba + (abajo - arriba) * fy;
  }
  return r;
}

// v is read once, for the first fragment, so the run must stay on one texture row; u advances by
// f.paso[0] per fragment. Coordinates clamp to the edges.
void muestras_cercanas(const Texeles& t, const Fragmentos& f, uint32_t* o, bool salida_bgra) {
  const uint32_t ancho = t.ancho, alto = t.alto, n = f.n;
  const float v = f.valores[1] * static_cast<float>(alto);
  // Tested before the cast, because converting a negative float such as -2.0 to unsigned is
  // undefined. The min catches v at 1.0, which would give row alto.
  const uint32_t ty = v <= 0 ? 0 : std::min(alto - 1, static_cast<uint32_t>(v));
  const float u0 = f.valores[0] * static_cast<float>(ancho), du = f.paso[0] * static_cast<float>(ancho);
  const uint32_t tx0 = u0 <= 0 ? 0 : static_cast<uint32_t>(u0);
  const bool ocho = t.formato == TextureFormat::Rgba8Unorm || t.formato == TextureFormat::Bgra8Unorm;
  const bool bgra = t.formato == TextureFormat::Bgra8Unorm;
  // At one texel per fragment, with the whole run inside the row, the texels can be copied as a
  // block. A run past the right edge takes the loop, which clamps each texel.
  if (ocho && std::fabs(du - 1.0f) < 1e-4f && u0 >= 0 && tx0 + n <= ancho) {
    const std::byte* desde = t.fila(ty) + size_t{tx0} * 4;
    if (bgra == salida_bgra) std::memcpy(o, desde, size_t{n} * 4);
    else intercambiar_rojo_azul(desde, o, n);
    return;
  }
  auto q = [](float x) {
    x = x < 0 ? 0 : (x > 1 ? 1 : x);
    return static_cast<uint32_t>(x * 255.0f + 0.5f);
  };
  for (uint32_t i = 0; i < n; ++i) {
    // Computed from i rather than accumulated, so rounding errors do not add up along the run.
    const float u = u0 + static_cast<float>(i) * du;
    const uint32_t tx = u <= 0 ? 0 : std::min(ancho - 1, static_cast<uint32_t>(u));
    uint32_t c;
    if (ocho) {
      c = t.cargar_rgba8(tx, ty);
    } else {
      const Rgba x = t.cargar(tx, ty);
      c = q(x[0]) | (q(x[1]) << 8) | (q(x[2]) << 16) | (q(x[3]) << 24);
    }
    // c has red in its low byte. BGRA output swaps bytes 0 and 2 and keeps green and alpha:
    // 0x44332211 becomes 0x44112233.
    o[i] = salida_bgra ? (c & 0xff00ff00u) | ((c >> 16) & 0xffu) | ((c & 0xffu) << 16) : c;
  }
}

// A null group, an index out of range and an entry not marked presente all end in the same panic,
// so callers use the result without checking it.
const Recursos::Entrada& Recursos::entrada(uint32_t grupo, uint32_t binding) const {
  const Grupo* g = grupo < grupos.size() ? grupos[grupo] : nullptr;
  if (g == nullptr || binding >= g->entradas.size() || !g->entradas[binding].presente)
    panico::panic(fmt::format("tessuri-hal: el programa pidió el binding {}/{}, que no declaró", grupo, binding));
  return g->entradas[binding];
}

}  // namespace tessuri_hal::gpu
