// The environment overrides of device creation: values, results, warnings.
#include <gtest/gtest.h>

#include "apoyo/apoyo.hpp"
#include "tessuri_hal/entorno.hpp"
#include "tessuri_hal/hal.hpp"

namespace {

using namespace tessuri_hal;
using pruebas::CapturaStderr;
using pruebas::VariableTemporal;
using Lineas = std::vector<std::string>;

// Feeds environment variables to the functions that pick backends, power preference and memory
// hint, and checks both the value they return and the warnings they print. The tests walk tables
// of cases: VariableTemporal sets or unsets the variable, CapturaStderr collects stderr, and the
// override is called while both are in scope. The first test pins the reading rule the others
// build on, a raw text paired with its trimmed, lowercased form. The last one also needs fake
// adapters, since without a recognised word the hint depends on the device type.
TEST(Entorno, LecturaRecortaYPasaAMinusculasUnaCopia) {
  struct Caso {
    std::optional<std::string> valor;
    // An empty optional here means the reader reports the variable as unset. That differs from a
    // variable set to nothing, which gives a Valor with two empty strings.
    std::optional<entorno::Valor> esperado;
  };
  // Trimming takes Unicode blanks too, such as U+00A0, U+2003 and U+3000, while the first field
  // keeps the text untouched. The bytes C0 A0 would decode to 0x20, a plain space, if overlong
  // forms were accepted; they make the whole value unset instead.
  const std::vector<Caso> casos = {
      {std::nullopt, std::nullopt},
      {" \t Vulkan\u00a0", entorno::Valor{" \t Vulkan\u00a0", "vulkan"}},
      {"\u2003ÁLTO\u3000", entorno::Valor{"\u2003ÁLTO\u3000", "Álto"}},  // ASCII letters only
      {"", entorno::Valor{"", ""}},
      {"ab\xff", std::nullopt},       // not UTF-8: unset
      {"\xc0\xa0gl", std::nullopt},   // an overlong blank is not UTF-8 either
  };
  for (const auto& c : casos) {
    VariableTemporal v("TESSURI_PRUEBA_ENTORNO", c.valor);
    EXPECT_EQ(entorno::leer("TESSURI_PRUEBA_ENTORNO"), c.esperado) << c.valor.value_or("<unset>");
    // The rule for a value already read is the same one.
    EXPECT_EQ(entorno::interpretar(c.valor ? c.valor->c_str() : nullptr), c.esperado) << c.valor.value_or("<unset>");
  }
}

TEST(Entorno, BackendOverride) {
  const std::string pedido = "tessuri-hal: backend {} pedido por TESSURI_GPU_BACKEND";
  // The backend warning quotes the raw text, so two spaces come back as two spaces and MeTaL keeps
  // its capitals.
  auto no_reconocido = [](std::string crudo) {
    return "tessuri-hal: backend «" + crudo + "» (TESSURI_GPU_BACKEND) no reconocido; uso el default (PRIMARY)";
  };
  struct Caso {
    std::optional<std::string> valor;
    std::optional<uint32_t> set;
    Lineas lineas;
  };
  // The numbers are bit sets: VULKAN is 2 and GL is 16. "primary" is "all" without NOOP and GL, 63
  // - 1 - 16 = 46. An empty or blank value counts as set and warns, but one that is not UTF-8
  // counts as unset and stays silent.
  const std::vector<Caso> casos = {
      {" Vulkan ", 2, {"tessuri-hal: backend Backends(VULKAN) pedido por TESSURI_GPU_BACKEND"}},
      {"", std::nullopt, {no_reconocido("")}},
      {"  ", std::nullopt, {no_reconocido("  ")}},
      {"metal", std::nullopt, {no_reconocido("metal")}},
      {"MeTaL", std::nullopt, {no_reconocido("MeTaL")}},
      {"gl\xff", std::nullopt, {}},
      {std::nullopt, std::nullopt, {}},
      {"gl", 16, {"tessuri-hal: backend Backends(GL) pedido por TESSURI_GPU_BACKEND"}},
      {"OpenGL", 16, {"tessuri-hal: backend Backends(GL) pedido por TESSURI_GPU_BACKEND"}},
      {"vk", 2, {"tessuri-hal: backend Backends(VULKAN) pedido por TESSURI_GPU_BACKEND"}},
      {"primary", 46,
       {"tessuri-hal: backend Backends(VULKAN | METAL | DX12 | BROWSER_WEBGPU) pedido por TESSURI_GPU_BACKEND"}},
      {"all", 63,
       {"tessuri-hal: backend Backends(NOOP | VULKAN | GL | METAL | DX12 | BROWSER_WEBGPU) pedido por "
        "TESSURI_GPU_BACKEND"}},
      {"vulkan2", std::nullopt, {no_reconocido("vulkan2")}},
  };
  for (const auto& c : casos) {
    VariableTemporal v("TESSURI_GPU_BACKEND", c.valor);
    CapturaStderr captura;
    const auto r = backend_override();
    const auto lineas = captura.lineas();
    const std::string que = c.valor.value_or("<unset>");
    // Presence is compared first and the bits only when both sides have a value, so a wrong
    // nullopt fails here instead of being dereferenced.
    EXPECT_EQ(r.has_value(), c.set.has_value()) << que;
    if (r && c.set) {
      EXPECT_EQ(r->bits, *c.set) << que;
    }
    EXPECT_EQ(lineas, c.lineas) << que;
  }
}

TEST(Entorno, DebugDeBackendsEnElOrdenDeLosNombres) {
  // The or-ed operands leave no trace of their order, so the printed order must come from debug
  // itself. An empty set still prints its parentheses.
  EXPECT_EQ(gpu::debug(gpu::Backends{gpu::Backends::GL | gpu::Backends::VULKAN}), "Backends(VULKAN | GL)");
  EXPECT_EQ(gpu::debug(gpu::Backends{gpu::Backends::METAL | gpu::Backends::GL}), "Backends(GL | METAL)");
  EXPECT_EQ(gpu::debug(gpu::Backends{0}), "Backends()");
}

TEST(Entorno, PowerPreference) {
  struct Caso {
    std::optional<std::string> valor;
    gpu::PowerPreference esperada;
    Lineas lineas;
  };
  const auto L = gpu::PowerPreference::LowPower, H = gpu::PowerPreference::HighPerformance;
  // Unlike the backend warning, this one quotes the trimmed, lowercased word: " MEDIUM " is
  // reported as «medium». Empty and blank values take HighPerformance without a warning.
  const std::vector<Caso> casos = {
      {"INTEGRADA", L, {}},
      {"low", L, {}},
      {" Ahorro ", L, {}},
      {"medium", H, {"tessuri-hal: TESSURI_GPU_POWER=«medium» no reconocido; uso HighPerformance"}},
      {" MEDIUM ", H, {"tessuri-hal: TESSURI_GPU_POWER=«medium» no reconocido; uso HighPerformance"}},
      {" Alto ", H, {}},
      {"discreta", H, {}},
      {"", H, {}},
      {"   ", H, {}},
      {std::nullopt, H, {}},
  };
  for (const auto& c : casos) {
    VariableTemporal v("TESSURI_GPU_POWER", c.valor);
    CapturaStderr captura;
    EXPECT_EQ(power_preference_override(), c.esperada) << c.valor.value_or("<unset>");
    EXPECT_EQ(captura.lineas(), c.lineas) << c.valor.value_or("<unset>");
  }
}

TEST(Entorno, MemoryHintPorVariableYPorTipoDeAdapter) {
  // The two fake adapters sit on different backends, so a mask with a single backend is enough to
  // pick one of them. The name checks below confirm the pick before any hint is compared.
  pruebas::RegistroFalso registro({pruebas::adaptador("cpu", gpu::Backend::Vulkan, gpu::DeviceType::Cpu),
                                   pruebas::adaptador("discreta", gpu::Backend::Gl, gpu::DeviceType::DiscreteGpu)});
  auto pedir = [](uint32_t backends) {
    return *block_on(instancia(gpu::Backends{backends}).request_adapter({}));
  };
  const gpu::Adapter cpu = pedir(gpu::Backends::VULKAN), discreta = pedir(gpu::Backends::GL);
  ASSERT_EQ(cpu.get_info().name, "cpu");
  ASSERT_EQ(discreta.get_info().name, "discreta");
  const auto M = gpu::MemoryHints::MemoryUsage, P = gpu::MemoryHints::Performance;
  const std::string xyz = "tessuri-hal: TESSURI_GPU_MEM=«xyz» no reconocido; autodetecto";
  struct Caso {
    std::optional<std::string> valor;
    gpu::MemoryHints en_cpu, en_discreta;
    Lineas lineas;  // per reading
  };
  // The two columns differ only where the hint is autodetected: unset, empty or unknown gives
  // MemoryUsage on the CPU adapter and Performance on the discrete one. A recognised word gives
  // the same hint on both.
  const std::vector<Caso> casos = {
      {std::nullopt, M, P, {}},
      {"", M, P, {}},
      {"Velocidad", P, P, {}},
      {" RAM ", M, M, {}},
      {"perf", P, P, {}},
      {"xyz", M, P, {xyz}},
  };
  for (const auto& c : casos) {
    VariableTemporal v("TESSURI_GPU_MEM", c.valor);
    const std::string que = c.valor.value_or("<unset>");
    {
      // Each call reads the variable again and repeats its warning, so each gets its own capture;
      // a shared one would hold the «xyz» line twice.
      CapturaStderr captura;
      EXPECT_EQ(resolver_memory_hint(cpu), c.en_cpu) << que;
      EXPECT_EQ(captura.lineas(), c.lineas) << que;
    }
    {
      CapturaStderr captura;
      EXPECT_EQ(resolver_memory_hint(discreta), c.en_discreta) << que;
      EXPECT_EQ(captura.lineas(), c.lineas) << que;
    }
  }
}

}  // namespace
