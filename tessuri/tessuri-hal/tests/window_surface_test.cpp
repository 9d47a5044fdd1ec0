// The frame cycle over scripted platform surfaces: acquire and recovery
// (window and raw surface side by side), resize, present, creation, rebuild.
#include "tessuri_hal/surface.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>

#include "apoyo/apoyo.hpp"
#include "gpu/internos.hpp"
#include "tessuri_hal/gpu/superficie_guionada.hpp"
#include "tessuri_hal/raw_surface.hpp"

namespace {

using namespace tessuri_hal;
using gpu::SurfaceStatus;
using pruebas::adaptador;
using pruebas::CapturaStderr;
using pruebas::RegistroFalso;
using pruebas::VariableTemporal;
using Lineas = std::vector<std::string>;
using T = SurfaceError::Tipo;

// Keeps five environment variables unset for a test, nullopt standing for no value, so that
// settings in the user's shell cannot change the adapter or the configuration. It has to be a
// named local declared ahead of the Hal, because a temporary would be gone before the Hal is
// created.
struct SinVariables {
  VariableTemporal a{"TESSURI_GPU_BACKEND", std::nullopt}, b{"TESSURI_GPU_POWER", std::nullopt},
      c{"TESSURI_GPU_MEM", std::nullopt}, d{"TESSURI_COLOR", std::nullopt}, e{"TESSURI_PRESENT_MODE", std::nullopt};
};

// The window stands in as the display the Hal is created with. The Hal is not tied to it: several
// tests make surfaces for other windows with the same Hal.
Hal crear_hal(std::shared_ptr<FakeWindow> v) { return *block_on(Hal::new_con_display(std::move(v))); }

// The texels of a texture, rows packed.
std::vector<uint8_t> texeles(const gpu::Texture& t) {
  // Reads the texture's memory through its implementation object, so it also works for textures
  // that no copy command could read back.
  const auto tx = t.impl()->texeles(t.format());
  std::vector<uint8_t> r;
  for (uint32_t y = 0; y < tx.alto; ++y) {
    const auto* f = reinterpret_cast<const uint8_t*>(tx.fila(y));
    // Each row is fetched by its own address and only its texels are appended, so padding between
    // rows, if there is some, never reaches the result.
    r.insert(r.end(), f, f + size_t{tx.ancho} * gpu::bytes_por_texel(tx.formato));
  }
  return r;
}

// Writes a pattern into an Rgba8Unorm texture: texel (x, y) = (x, y, x ^ y, 255).
void patron(const Hal& hal, const gpu::Texture& t) {
  // The pattern is built with four bytes per texel and no gaps and then copied in one piece, so it
  // suits only textures stored in just that way.
  std::vector<uint8_t> p;
  for (uint32_t y = 0; y < t.height(); ++y)
    for (uint32_t x = 0; x < t.width(); ++x)
      p.insert(p.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255});
  // The intermediates have no copy usage: write the texels directly.
  std::memcpy(t.impl()->memoria.datos.get(), p.data(), p.size());
  (void)hal;
}

// The pattern of patron as it must look after present, with red and blue swapped: texel (4, 1)
// goes in as 4, 1, 5, 255 and comes out as 5, 1, 4, 255.
std::vector<uint8_t> patron_bgra(uint32_t w, uint32_t h) {
  std::vector<uint8_t> p;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      p.insert(p.end(), {static_cast<uint8_t>(x ^ y), static_cast<uint8_t>(y), static_cast<uint8_t>(x), 255});
  return p;
}

// One row of the acquire table. It scripts what the platform answers and which repair steps fail,
// then gives the result expected from a WindowSurface and from a RawSurface separately, since the
// two differ in their messages and in some results. An empty estados leaves the platform to its
// normal answer, a good frame.
struct Guion {
  const char* que;
  std::vector<SurfaceStatus> estados;   // what the platform surface answers, in order
  bool falla_configure = false;          // the reconfiguration fails
  bool falla_crear = false;              // and a new platform surface cannot be made
  std::optional<T> ventana, cruda;       // none: a frame
  Lineas lineas_ventana, lineas_cruda;
  std::optional<T> despues_ventana, despues_cruda;  // the next acquire
};

// Every script runs against both kinds of surface, with one acquire for the result and a second
// for the state it leaves. Outdated and Lost lead to a reconfiguration, then to a new platform
// surface if that fails, and to DeviceLost if both fail. After a repair there is just one more
// attempt. If that one times out or is occluded, the window surface passes the status on, while
// the raw surface answers DeviceLost.
TEST(WindowSurface, AdquirirSobreGuiones) {
  SinVariables sin;
  const std::string a = "Validation Error: Surface::configure: perdida";
  // In "ambos fallan" the two kinds also differ afterwards: the window surface stays lost, while
  // the raw one gives a frame on the next acquire, when the queued failures have been used up.
  const std::vector<Guion> guiones = {
      {"bien", {}, false, false, std::nullopt, std::nullopt, {}, {}, std::nullopt, std::nullopt},
      {"subóptima", {SurfaceStatus::Suboptimal}, false, false, std::nullopt, std::nullopt, {}, {}, std::nullopt, std::nullopt},
      {"timeout", {SurfaceStatus::Timeout}, false, false, T::Timeout, T::Timeout, {}, {}, std::nullopt, std::nullopt},
      {"tapada", {SurfaceStatus::Occluded}, false, false, T::Occluded, T::Occluded, {}, {}, std::nullopt, std::nullopt},
      {"validación", {SurfaceStatus::Validation}, false, false, T::Other, T::Other, {}, {}, std::nullopt, std::nullopt},
      {"reconfigurar basta", {SurfaceStatus::Outdated}, false, false, std::nullopt, std::nullopt, {}, {},
       std::nullopt, std::nullopt},
      {"recrear basta", {SurfaceStatus::Lost}, true, false, std::nullopt, std::nullopt,
       {"tessuri-hal: WindowSurface RECREADA tras Lost (reconfigure falló: " + a + ")"},
       {"tessuri-hal: surface RECREADA tras Lost (reconfigure falló: " + a + ")"}, std::nullopt, std::nullopt},
      {"ambos fallan", {SurfaceStatus::Outdated}, true, true, T::DeviceLost, T::DeviceLost,
       {"tessuri-hal: reconfigurar tras Outdated falló (" + a + "); recrear también falló (create_surface: sin pantalla) → DeviceLost"},
       {"tessuri-hal: reconfigurar tras Outdated falló (" + a + "); recrear también falló (create_surface_unsafe: sin pantalla) → DeviceLost"},
       T::DeviceLost, std::nullopt},
      {"desactualizada dos veces", {SurfaceStatus::Outdated, SurfaceStatus::Outdated}, false, false, T::DeviceLost,
       T::DeviceLost, {}, {}, std::nullopt, std::nullopt},
      {"timeout al segundo intento", {SurfaceStatus::Outdated, SurfaceStatus::Timeout}, false, false, T::Timeout,
       T::DeviceLost, {}, {}, std::nullopt, std::nullopt},
      {"tapada al segundo intento", {SurfaceStatus::Outdated, SurfaceStatus::Occluded}, false, false, T::Occluded,
       T::DeviceLost, {}, {}, std::nullopt, std::nullopt},
  };
  for (const auto& g : guiones) {
    for (bool cruda : {false, true}) {
      // Window, Hal and surface are new for each run, so neither unused script entries nor a lost
      // state can leak from one row into the next.
      auto ventana = FakeWindow::create({64, 48});
      Hal hal = crear_hal(ventana);
      std::unique_ptr<Surface> s;
      if (cruda) {
        auto plataforma = hal.instance.create_surface_unsafe(ventana->raw_handles());
        const auto h = ventana->raw_handles();
        s = std::make_unique<RawSurface>(*RawSurface::from_surface(hal, *plataforma, h.display, h.window, 64, 48));
      } else {
        s = std::make_unique<WindowSurface>(*WindowSurface::create(hal, ventana));
      }
      // The script is queued only now, on the surface just made. Creating it also configures it,
      // so a configure failure queued earlier would be spent on the creation and never reach the
      // acquire.
      auto plataforma = ventana->superficies().back();
      for (auto e : g.estados) plataforma->encolar_adquisicion(e);
      if (g.falla_configure) plataforma->encolar_fallo_configure("perdida");
      // This failure goes to the window and not to the platform surface, because the window is
      // what makes the replacement.
      if (g.falla_crear) ventana->encolar_fallo("sin pantalla");
      // The capture starts after the setup, so it holds only what acquire writes; the lines are
      // read before the second acquire can add more.
      CapturaStderr captura;
      auto f = s->acquire();
      const auto lineas = captura.lineas();
      const std::string que = std::string(g.que) + (cruda ? " (cruda)" : " (ventana)");
      const auto esperado = cruda ? g.cruda : g.ventana;
      if (esperado) {
        ASSERT_FALSE(f.has_value()) << que;
        EXPECT_EQ(f.error().tipo, *esperado) << que;
        // Validation has no error kind of its own: it travels as Other with the status name as its
        // detail.
        if (*esperado == T::Other) {
          EXPECT_EQ(debug(f.error()), "Other(\"Validation\")") << que;
        }
      } else {
        ASSERT_TRUE(f.has_value()) << que << ": " << debug(f.error());
        EXPECT_EQ(f->width, 64u);
        EXPECT_EQ(f->height, 48u);
        EXPECT_EQ(f->view.format(), gpu::TextureFormat::Bgra8Unorm);
        EXPECT_EQ(f->intermediate_view.format(), gpu::TextureFormat::Rgba8Unorm);
        EXPECT_EQ(f->intermediate_view.width(), 64u);
      }
      EXPECT_EQ(lineas, cruda ? g.lineas_cruda : g.lineas_ventana) << que;
      // Lets go of the first frame, so the second acquire is not made while its texture is still
      // held.
      f = {};
      auto siguiente = s->acquire();
      const auto despues = cruda ? g.despues_cruda : g.despues_ventana;
      if (despues) {
        ASSERT_FALSE(siguiente.has_value()) << que;
        EXPECT_EQ(siguiente.error().tipo, *despues) << que;
      } else {
        EXPECT_TRUE(siguiente.has_value()) << que;
      }
    }
  }
}

// texto gives the message for people and debug the kind's name. Only Other carries a detail, and
// debug puts it in quotes and escapes the quotes inside.
TEST(WindowSurface, TextosDeSurfaceError) {
  struct Caso {
    SurfaceError e;
    std::string display, debug;
  };
  const std::vector<Caso> casos = {
      {{T::Lost, ""}, "surface lost", "Lost"},
      {{T::Outdated, ""}, "surface outdated", "Outdated"},
      {{T::OutOfMemory, ""}, "surface out of memory", "OutOfMemory"},
      {{T::Timeout, ""}, "surface timeout", "Timeout"},
      {{T::Occluded, ""}, "ventana tapada (no es falla: saltear el cuadro)", "Occluded"},
      {{T::DeviceLost, ""}, "device lost (full GPU-stack rebuild required)", "DeviceLost"},
      {{T::Other, "x \"y\""}, "surface error: x \"y\"", "Other(\"x \\\"y\\\"\")"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(texto(c.e), c.display);
    EXPECT_EQ(debug(c.e), c.debug);
  }
}

TEST(WindowSurface, Redimensionar) {
  SinVariables sin;
  auto a = adaptador("chico", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu);
  // Below the 16384 that the scripted platform surface accepts, so a width between the two limits
  // is refused by the device and not by the platform.
  a.limits.max_texture_dimension_2d = 8192;
  RegistroFalso r({a});
  auto ventana = FakeWindow::create({64, 48});
  Hal hal = crear_hal(ventana);
  auto s = *WindowSurface::create(hal, ventana);
  auto plataforma = ventana->superficies().back();
  // Lists the sizes the platform accepted. Refused configurations are not recorded, so the last
  // entry is the size that is really in force.
  auto tamanos = [&] {
    std::vector<std::pair<uint32_t, uint32_t>> t;
    for (const auto& c : plataforma->configuraciones()) t.push_back({c.width, c.height});
    return t;
  };
  // This frame is held across the resizes to show that it keeps its own 64-wide textures when the
  // surface gets new ones.
  auto antes = *s.acquire();
  {
    CapturaStderr captura;
    s.resize(64, 48);  // same size: nothing
    s.resize(0, 0);    // 1 × 1
    EXPECT_EQ(captura.texto(), "");
  }
  // Only the creation and the 1x1 resize configured anything; the resize to the same size added no
  // entry.
  EXPECT_EQ(tamanos(), (std::vector<std::pair<uint32_t, uint32_t>>{{64, 48}, {1, 1}}));
  EXPECT_EQ(antes.width, 64u);
  EXPECT_EQ(antes.intermediate_view.width(), 64u);
  {
    CapturaStderr captura;
    // The intermediates are made before the platform is configured, so their failure leaves both
    // the old textures and the old configuration in place. Had the order been the other way round,
    // the chain would be 9000 wide with intermediates of 1x1.
    s.resize(9000, 10);
    EXPECT_EQ(captura.lineas(),
              (Lineas{"tessuri-hal: no se pudo crear la textura intermedia 9000x10 (Validation Error: create_texture "
                      "«tessuri-intermediate»: 9000x10 supera max_texture_dimension_2d 8192); me quedo en 1x1"}));
  }
  EXPECT_EQ(s.width(), 1u);
  // The frame held since before the resizes is dropped here, ahead of the next acquire.
  antes = {};
  auto f = *s.acquire();
  EXPECT_EQ(f.width, 1u);
  EXPECT_EQ(f.intermediate2_view.width(), 1u);
  f = {};
  // A reconfiguration that fails only warns; the new size stays.
  plataforma->encolar_fallo_configure("perdida");
  {
    CapturaStderr captura;
    s.resize(30, 20);
    EXPECT_EQ(captura.lineas(), (Lineas{"tessuri-hal: configure en resize falló (surface perdida?): Validation Error: "
                                        "Surface::configure: perdida"}));
  }
  EXPECT_EQ(s.width(), 30u);
  // Released: the size and intermediates are recorded, nothing is configured.
  s.soltar_vk_surface();
  s.resize(40, 10);
  EXPECT_EQ(s.width(), 40u);
  // The last accepted size is still 1x1: the resize to 30x20 failed to configure, and the one to
  // 40x10 came after the release and configured nothing.
  EXPECT_EQ(tamanos().back(), (std::pair<uint32_t, uint32_t>{1, 1}));
  // A released surface answers like a lost device, which sends the caller to the rebuild instead
  // of to a retry.
  EXPECT_EQ(s.acquire().error().tipo, T::DeviceLost);
}

TEST(WindowSurface, PresentarCopiaLaIntermediaYPresenta) {
  SinVariables sin;
  // The flag is shared by the whole process and present looks at it, so one left set by an earlier
  // test would keep this frame from being shown.
  DEVICE_PERDIDO_GLOBAL = false;
  auto ventana = FakeWindow::create({5, 3});
  Hal hal = crear_hal(ventana);
  auto s = *WindowSurface::create(hal, ventana);
  auto plataforma = ventana->superficies().back();
  auto f = *s.acquire();
  // Only the intermediate is written. The pattern can reach the platform only through the copy
  // that present makes, which also changes RGBA to BGRA. At 5x3 a mix-up of width and height would
  // show.
  patron(hal, f.intermediate_view.texture());
  s.present(std::move(f), hal);
  EXPECT_EQ(plataforma->presentes(), 1u);
  EXPECT_EQ(plataforma->ultimo_presente(), patron_bgra(5, 3));
}

TEST(WindowSurface, PresentarConElDevicePerdido) {
  SinVariables sin;
  DEVICE_PERDIDO_GLOBAL = false;
  auto ventana = FakeWindow::create({5, 3});
  Hal hal = crear_hal(ventana);
  auto s = *WindowSurface::create(hal, ventana);
  auto plataforma = ventana->superficies().back();
  {
    CapturaStderr captura;
    // Losing this device raises the process-wide flag and writes the line. The flag does not say
    // which device was lost, so it also affects surfaces on other devices, as s2 below shows.
    hal.device.lose(gpu::DeviceLostReason::Destroyed, "x");
    EXPECT_EQ(captura.lineas(), (Lineas{"tessuri-hal: DEVICE PERDIDO (Destroyed): x"}));
  }
  // A device of its own, not lost, so the blit runs and can be seen.
  auto otra = FakeWindow::create({5, 3});
  Hal vivo = crear_hal(otra);
  auto s2 = *WindowSurface::create(vivo, ventana);
  // s2 is a second platform surface on the same window, so the newest entry in the list is its own
  // and the earlier one belongs to s.
  auto plataforma2 = ventana->superficies().back();
  auto f = *s2.acquire();
  patron(vivo, f.intermediate_view.texture());
  // present takes the frame by move, so a handle to the chain texture is kept to read its texels
  // afterwards.
  const gpu::Texture cadena = f.surface_texture.texture;
  {
    CapturaStderr captura;
    s2.present(std::move(f), vivo);
    EXPECT_EQ(captura.lineas(),
              (Lineas{"tessuri-hal: device perdido — no presento este frame; DeviceLost en el próximo acquire"}));
  }
  EXPECT_EQ(texeles(cadena), patron_bgra(5, 3));  // the blit was submitted
  EXPECT_EQ(plataforma2->presentes(), 0u);
  // present has noted the loss in the surface itself. The global flag is cleared on the next line,
  // and acquire still answers DeviceLost, both times: reading the error does not reset it, and
  // only a rebuild helps.
  EXPECT_TRUE(s2.perdida());
  DEVICE_PERDIDO_GLOBAL = false;
  EXPECT_EQ(s2.acquire().error().tipo, T::DeviceLost);
  EXPECT_EQ(s2.acquire().error().tipo, T::DeviceLost);
  (void)s;
  (void)plataforma;
}

// Creation can fail at the intermediates, at the platform surface, at its configuration or for
// want of a format. Each failure comes back as a create_surface error with the underlying text,
// and a later attempt with the same Hal is not affected by an earlier one.
TEST(WindowSurface, CrearFalla) {
  SinVariables sin;
  auto a = adaptador("chico", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu);
  a.limits.max_texture_dimension_2d = 8192;
  RegistroFalso r({a});
  // Beyond the device's 2D limit, though the window system would take it.
  auto grande = FakeWindow::create({10000, 10});
  Hal hal = crear_hal(grande);
  auto s = WindowSurface::create(hal, grande);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(texto(s.error()), "create_surface failed: Validation Error: create_texture «tessuri-intermediate»: "
                              "10000x10 supera max_texture_dimension_2d 8192");
  // The platform surface cannot be made.
  auto v = FakeWindow::create({8, 8});
  v->encolar_fallo("sin pantalla");
  EXPECT_EQ(WindowSurface::create(hal, v).error(), HalError::create_surface("sin pantalla"));
  // Nor configured.
  auto rota = std::make_shared<gpu::SuperficieGuionada>();
  // The failure is queued before the surface is handed to the window, since the configure to be
  // refused is the one made during creation.
  rota->encolar_fallo_configure("no");
  v->encolar_superficie(rota);
  EXPECT_EQ(texto(WindowSurface::create(hal, v).error()),
            "create_surface failed: Validation Error: Surface::configure: no");
  // No format offered.
  auto muda = std::make_shared<gpu::SuperficieGuionada>();
  muda->fijar_capacidades({{}, {gpu::PresentMode::Fifo}, {gpu::CompositeAlphaMode::Opaque}});
  v->encolar_superficie(muda);
  EXPECT_EQ(texto(WindowSurface::create(hal, v).error()),
            "create_surface failed: la surface no ofrece ningún formato para el adapter «chico»");
}

// In these cases a translucent mode wins wherever it stands in the list: {Opaque, Inherit,
// PostMultiplied} gives PostMultiplied. Without one the first offered is taken, so {Auto, Opaque}
// gives Auto.
TEST(RawSurface, AlfaYFormatos) {
  SinVariables sin;
  using A = gpu::CompositeAlphaMode;
  struct Caso {
    std::vector<A> ofrecidos;
    A elegido;
  };
  const std::vector<Caso> casos = {{{A::Opaque}, A::Opaque},
                                   {{A::Auto, A::PreMultiplied}, A::PreMultiplied},
                                   {{A::Opaque, A::Inherit, A::PostMultiplied}, A::PostMultiplied},
                                   {{A::Auto, A::Opaque}, A::Auto}};
  auto ventana = FakeWindow::create({8, 8});
  Hal hal = crear_hal(ventana);
  const auto h = ventana->raw_handles();
  for (const auto& c : casos) {
    auto p = std::make_shared<gpu::SuperficieGuionada>();
    p->fijar_capacidades({{gpu::TextureFormat::Bgra8Unorm}, {gpu::PresentMode::Fifo}, c.ofrecidos});
    ventana->encolar_superficie(p);
    // The width of 0 is deliberate: it is raised to 1 as in a resize, because a configuration of
    // width 0 would be refused.
    auto r = RawSurface::from_surface(hal, *hal.instance.create_surface(ventana), h.display, h.window, 0, 5);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->configuracion().alpha_mode, c.elegido);
    EXPECT_EQ(r->configuracion().width, 1u);
  }
  auto muda = std::make_shared<gpu::SuperficieGuionada>();
  muda->fijar_capacidades({{}, {gpu::PresentMode::Fifo}, {A::Opaque}});
  ventana->encolar_superficie(muda);
  auto r = RawSurface::from_surface(hal, *hal.instance.create_surface(ventana), h.display, h.window, 8, 8);
  // With no format there is nothing to configure, so creation fails with a message that names the
  // adapter's backend and type.
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(texto(r.error()), "create_surface failed: la superficie no expone formatos (adapter Gl/Cpu): el "
                              "compositor no la soporta por Gl WSI");
}

// A raw surface goes further than a window surface on resize: when the configuration fails it
// makes a new platform surface from its handles, and it only warns when that fails too.
TEST(RawSurface, RedimensionarConRecreacion) {
  SinVariables sin;
  auto ventana = FakeWindow::create({8, 8});
  Hal hal = crear_hal(ventana);
  const auto h = ventana->raw_handles();
  auto r = *RawSurface::from_surface(hal, *hal.instance.create_surface(ventana), h.display, h.window, 8, 8);
  const std::string a = "Validation Error: Surface::configure: perdida";
  // from_surface has already configured this platform surface once, so the queued failure waits
  // for the resize.
  ventana->superficies().back()->encolar_fallo_configure("perdida");
  {
    CapturaStderr captura;
    r.resize(20, 10);
    EXPECT_EQ(captura.lineas(), (Lineas{"tessuri-hal: surface RECREADA en resize (reconfigure falló: " + a + ")"}));
  }
  EXPECT_EQ(ventana->superficies().size(), 2u);
  // The replacement is the surface now in use, so the next failure has to be queued on it and not
  // on the first one.
  EXPECT_EQ(r.superficie().plataforma(), ventana->superficies().back());
  ventana->superficies().back()->encolar_fallo_configure("perdida");
  ventana->encolar_fallo("sin pantalla");
  {
    CapturaStderr captura;
    r.resize(30, 5);
    EXPECT_EQ(captura.lineas(), (Lineas{"tessuri-hal: configure en resize falló (" + a +
                                        "); recrear también falló (create_surface_unsafe: sin pantalla)"}));
  }
  // The size asked for is kept even though both steps failed, and the intermediates already have
  // it, so the acquire that follows gives a frame of 30x5.
  EXPECT_EQ(r.configuracion().width, 30u);
  auto f = *r.acquire();
  EXPECT_EQ(f.intermediate_view.width(), 30u);
  EXPECT_EQ(f.intermediate_view.height(), 5u);
}

// Follows the whole recovery in the order a caller needs: loss, a frame that is not presented,
// DeviceLost from acquire, release of the old surface, rebuild, and a first frame on the new pair.
TEST(Reconstruccion, TrasPerderPresentarAdquirirYSoltar) {
  SinVariables sin;
  DEVICE_PERDIDO_GLOBAL = false;
  auto ventana = FakeWindow::create({6, 4});
  Hal hal = crear_hal(ventana);
  auto s = *WindowSurface::create(hal, ventana);
  {
    CapturaStderr captura;
    hal.device.lose(gpu::DeviceLostReason::Unknown, "reinicio del driver");
    // The loss does not show in this acquire, which still gives a frame. It is present that sees
    // the flag and marks the surface, so DeviceLost comes one acquire later.
    auto f = *s.acquire();
    s.present(std::move(f), hal);
    EXPECT_EQ(s.acquire().error().tipo, T::DeviceLost);
    // The old surface lets go of its platform surface before the rebuild makes another for the
    // same window. No line is written for it, as the list below shows.
    s.soltar_vk_surface();
    EXPECT_EQ(captura.lineas(), (Lineas{"tessuri-hal: DEVICE PERDIDO (Unknown): reinicio del driver",
                                        "tessuri-hal: device perdido — no presento este frame; DeviceLost en el próximo acquire"}));
  }
  // The counter also holds the instances of earlier work, so the test looks at the difference.
  const uint64_t antes = gpu::registro::instancias_servidas();
  auto par = Hal::recreate_for_window(ventana);
  ASSERT_TRUE(par.has_value()) << texto(par.error());
  EXPECT_EQ(gpu::registro::instancias_servidas() - antes, 2u);  // the default adapter is only in the full set
  EXPECT_FALSE(DEVICE_PERDIDO_GLOBAL.load());
  auto& [nuevo, superficie] = *par;
  // The new surface must belong to the new Hal; one still tied to the lost device or to the old
  // instance could not present through it.
  EXPECT_EQ(superficie.device(), nuevo.device);
  EXPECT_EQ(superficie.instance().impl(), nuevo.instance.impl());
  auto f = *superficie.acquire();
  patron(nuevo, f.intermediate_view.texture());
  superficie.present(std::move(f), nuevo);
  auto plataforma = ventana->superficies().back();
  EXPECT_EQ(plataforma->presentes(), 1u);
  EXPECT_EQ(plataforma->ultimo_presente(), patron_bgra(6, 4));
}

// The forced backend has an adapter that cannot present to the window, while a GL adapter that
// could is also registered. The choice is kept: the result is no_adapter, and a single instance
// was asked for, with no second try over the full set.
TEST(Reconstruccion, VulkanForzadoQueNoPresentaDaNoAdapter) {
  SinVariables sin;
  auto ventana = FakeWindow::create({6, 4});
  auto mudo = adaptador("vk-mudo", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu);
  mudo.presenta = false;
  RegistroFalso r({mudo, adaptador("gl", gpu::Backend::Gl, gpu::DeviceType::IntegratedGpu)});
  VariableTemporal v("TESSURI_GPU_BACKEND", "vk");
  CapturaStderr captura;
  auto par = Hal::recreate_for_window(ventana);
  ASSERT_FALSE(par.has_value());
  EXPECT_EQ(par.error(), HalError::no_adapter());
  EXPECT_EQ(gpu::registro::instancias_servidas(), 1u);
}

// The flag is cleared once a new device exists, whatever happens to the surface afterwards.
// Failures before that point leave it set, so the loss is not forgotten. The flag is set by hand
// here, without losing a device.
TEST(Reconstruccion, UnaReconstruccionFallidaDejaLaBandera) {
  SinVariables sin;
  auto ventana = FakeWindow::create({6, 4});
  DEVICE_PERDIDO_GLOBAL = true;
  {
    RegistroFalso r({});
    EXPECT_EQ(Hal::recreate_for_window(ventana).error(), HalError::no_adapter());
    EXPECT_TRUE(DEVICE_PERDIDO_GLOBAL.load());
  }
  {
    auto a = adaptador("terco", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu);
    // The adapter is found but gives no device, so the rebuild stops one step later than with the
    // empty registry, and the flag still stays up.
    a.fallo_de_device = "no";
    RegistroFalso r({a});
    EXPECT_EQ(Hal::recreate_for_window(ventana).error(), HalError::request_device("no"));
    EXPECT_TRUE(DEVICE_PERDIDO_GLOBAL.load());
  }
  {
    RegistroFalso r({adaptador("vk", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu)});
    EXPECT_TRUE(Hal::recreate_for_window(ventana).has_value());
    EXPECT_FALSE(DEVICE_PERDIDO_GLOBAL.load());
  }
  // The device exists and the window surface fails: the flag is clear all the same.
  DEVICE_PERDIDO_GLOBAL = true;
  {
    // The surface refuses its configuration after the device was made: the caller gets an error
    // and no Hal, yet the flag is already down.
    auto rota = std::make_shared<gpu::SuperficieGuionada>();
    rota->encolar_fallo_configure("no");
    ventana->encolar_superficie(rota);
    RegistroFalso r({adaptador("vk", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu)});
    auto par = Hal::recreate_for_window(ventana);
    ASSERT_FALSE(par.has_value());
    EXPECT_EQ(texto(par.error()), "create_surface failed: Validation Error: Surface::configure: no");
    EXPECT_FALSE(DEVICE_PERDIDO_GLOBAL.load());
  }
}

TEST(Memoria, ElAdapterDaUnaParteDeLaMaquina) {
  SinVariables sin;
  const uint64_t fisica = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGE_SIZE));
  // An eighth of the physical memory, at most 4 GiB: a machine with 16 GiB gives 2 GiB, and one
  // with 64 GiB gives 4 GiB and not 8.
  const uint64_t parte = std::min(fisica / 8, uint64_t{4} << 30);
  EXPECT_EQ(gpu::memoria_de_la_maquina(), parte);
  {
    auto ventana = FakeWindow::create({4, 4});
    Hal hal = crear_hal(ventana);
    EXPECT_EQ(hal.adapter.presupuesto_memoria(), parte);
    EXPECT_EQ(hal.device.presupuesto_memoria(), parte);
  }
  auto a = adaptador("medido", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu);
  // An adapter that states its own memory, here 3 MiB, is taken at its word: neither the eighth
  // nor the cap is applied, and the device gets the same budget.
  a.memoria = 3 << 20;
  RegistroFalso r({a});
  auto ventana = FakeWindow::create({4, 4});
  Hal hal = crear_hal(ventana);
  EXPECT_EQ(hal.adapter.presupuesto_memoria(), uint64_t{3} << 20);
  EXPECT_EQ(hal.device.presupuesto_memoria(), uint64_t{3} << 20);
}

// Surfaces the device cannot hold, each in a child under an alarm (a
// regression would zero-fill gigabytes): each fails with the device's
// out-of-memory error and leaves the device's memory as it was.
TEST(Memoria, UnaSuperficieQueNoCabeFallaSinReservarse) {
  SinVariables sin;
  // One 16384x16384 texture at 4 bytes per texel takes 1 GiB. The figure is five of them, two
  // intermediates and three chain textures, counted together before the first is reserved. That is
  // more than the 4 GiB cap, so it is refused on every machine.
  const std::string no_caben_16k =
      "Out of Memory: no caben 5368709120 bytes para «tessuri-surface 16384x16384» en la memoria del adapter";
  struct Caso {
    const char* que;
    std::optional<uint64_t> memoria;  // none: the machine's share
    // A step returns nullopt when nothing failed, which the loop turns into an empty text to
    // compare with esperado.
    std::function<std::optional<std::string>(Hal&, std::shared_ptr<FakeWindow>)> paso;  // the failure's text
    std::string esperado;
  };
  auto crear = [](uint32_t w, uint32_t h) {
    return [w, h](Hal& hal, std::shared_ptr<FakeWindow>) -> std::optional<std::string> {
      // The surface gets a window of its own with the tested size; the 64x48 window passed in
      // serves only to create the Hal.
      auto v = FakeWindow::create({w, h});
      auto s = WindowSurface::create(hal, v);
      if (s) return std::nullopt;
      return texto(s.error());
    };
  };
  auto agrandar = [](uint32_t w, uint32_t h) {
    return [w, h](Hal& hal, std::shared_ptr<FakeWindow> v) -> std::optional<std::string> {
      auto s = *WindowSurface::create(hal, v);
      CapturaStderr captura;
      s.resize(w, h);
      // A resize reports nothing to its caller, so the old width is checked as well as the
      // warning: the message alone would not show that the size was kept.
      if (s.width() != 64) return "cambió de tamaño";
      return captura.texto();
    };
  };
  const Caso casos[] = {
      {"una ventana de 16384²", std::nullopt, crear(16384, 16384), "create_surface failed: " + no_caben_16k},
      {"agrandar a 16384²", std::nullopt, agrandar(16384, 16384),
       "tessuri-hal: no se pudo crear la textura intermedia 16384x16384 (" + no_caben_16k + "); me quedo en 64x48\n"},
      {"una superficie cruda de 16384²", std::nullopt,
       [](Hal& hal, std::shared_ptr<FakeWindow> v) -> std::optional<std::string> {
         const auto hd = v->raw_handles();
         auto r = RawSurface::from_surface(hal, *hal.instance.create_surface_unsafe(hd), hd.display, hd.window,
                                           16384, 16384);
         if (r) return std::nullopt;
         return texto(r.error());
       },
       "create_surface failed: " + no_caben_16k},
      {"agrandar la cruda a 16384²", std::nullopt,
       [](Hal& hal, std::shared_ptr<FakeWindow> v) -> std::optional<std::string> {
         const auto hd = v->raw_handles();
         // Starts from a surface that fits, so the refusal can come only from the resize. The
         // captured text is compared whole, with its final line break.
         auto r = *RawSurface::from_surface(hal, *hal.instance.create_surface_unsafe(hd), hd.display, hd.window, 64, 48);
         CapturaStderr captura;
         r.resize(16384, 16384);
         return captura.texto();
       },
       "tessuri-hal: no se pudo crear la textura intermedia 16384x16384 (" + no_caben_16k + "); me quedo en 64x48\n"},
      {"configurar la cadena de 16384²", std::nullopt,
       [](Hal& hal, std::shared_ptr<FakeWindow> v) -> std::optional<std::string> {
         // Works on the platform chain alone, without intermediates. A latency of 2 means three
         // textures, so the expected figure is 3 x 1 GiB = 3221225472 bytes.
         auto s = *hal.instance.create_surface(v);
         gpu::SurfaceConfiguration c;
         c.usage = gpu::TextureUsage::RENDER_ATTACHMENT;
         c.format = s.get_capabilities(hal.adapter).formats.front();
         c.width = c.height = 16384;
         c.desired_maximum_frame_latency = 2;
         c.alpha_mode = s.get_capabilities(hal.adapter).alpha_modes.front();
         return configure_checked(hal.device, s, c);
       },
       "Out of Memory: no caben 3221225472 bytes para «3 surface texture de 16384x16384» en la memoria del adapter"},
      // 256² needs 5 × 256 KiB, just past a 1.25 MiB budget less a byte.
      {"una ventana un poco mayor que un presupuesto chico", (uint64_t{5} << 18) - 1, crear(256, 256),
       "create_surface failed: Out of Memory: no caben 1310720 bytes para «tessuri-surface 256x256» en la memoria "
       "del adapter"},
      {"la misma ventana cuando cabe justo", uint64_t{5} << 18, crear(256, 256), ""},
  };
  for (const Caso& c : casos) {
    auto h = pruebas::en_hijo([&] {
      // If the child hangs, SIGALRM kills it after twenty seconds; it then has not exited normally
      // and the WIFEXITED check fails the case.
      alarm(20);
      // Optional because only the cases with a set budget replace the adapters, and declared out
      // here so that the registry outlives the if block and is still there when the Hal is
      // created.
      std::optional<RegistroFalso> r;
      if (c.memoria) {
        auto a = adaptador("medido", gpu::Backend::Gl, gpu::DeviceType::Cpu);
        a.memoria = *c.memoria;
        r.emplace(std::vector{a});
      }
      auto ventana = FakeWindow::create({64, 48});
      Hal hal = crear_hal(ventana);
      // Taken after the Hal exists and before the step, so it is the level to return to. The case
      // that fits must return to it too, since its surface dies inside the step.
      const uint64_t antes = hal.device.memoria_en_uso();
      // The last case expects the empty text: 5 x 262144 = 1310720 bytes against a budget of just
      // that many, so an exact fit is accepted and one byte less is not.
      const std::string obtenido = c.paso(hal, ventana).value_or("");
      if (obtenido != c.esperado) {
        std::fprintf(stderr, "obtenido: %s\n", obtenido.c_str());
        return 1;
      }
      if (hal.device.memoria_en_uso() != antes) return 2;
      // Nothing of the refused surface was ever touched: the child's peak
      // stays far below one of its textures.
      rusage uso{};
      getrusage(RUSAGE_SELF, &uso);
      // Linux gives ru_maxrss in KiB, so the limit is 512 MiB, half of one 16384x16384 texture.
      // Zero-filling even one of them would go past it.
      if (uso.ru_maxrss > 512 * 1024) {
        std::fprintf(stderr, "pico de %ld KiB\n", uso.ru_maxrss);
        return 3;
      }
      return 0;
    });
    // The exit status means something only after a normal exit, so WIFEXITED is asked first. Codes
    // 1, 2 and 3 stand for a wrong text, memory not given back and too high a peak.
    EXPECT_TRUE(WIFEXITED(h.estado) && WEXITSTATUS(h.estado) == 0) << c.que << ": " << h.stderr_;
  }
}

// Space around the number is dropped, Unicode spaces included, and one plus sign is allowed. Zero,
// signs other than that, trailing letters and empty text give no period. The largest 64-bit value
// is read and the next one up is refused, not wrapped round.
TEST(Simulacion, LecturaDelPeriodo) {
  struct Caso {
    const char* valor;
    std::optional<uint64_t> periodo;
  };
  const Caso casos[] = {{"3", 3},           {" +3 ", 3},          {"0", std::nullopt},   {"-3", std::nullopt},
                        {"abc", std::nullopt}, {"3x", std::nullopt}, {"", std::nullopt},  {"+", std::nullopt},
                        {"18446744073709551615", 18446744073709551615ull}, {"18446744073709551616", std::nullopt},
                        {"++3", std::nullopt}, {"\u00a07\u2003", 7}};
  for (const auto& c : casos) EXPECT_EQ(simulacion::leer_periodo(c.valor), c.periodo) << c.valor;
}

// The simulated loss follows a count shared by all surfaces. With period 3 the acquires 3 and 9
// fall on the window surface and 6 on the raw one; counts kept per surface would give other
// numbers. The loss does not stick either, or every later acquire on that surface would be in the
// list.
TEST(Simulacion, EnHijosSobreDosSuperficies) {
  struct Caso {
    const char* valor;
    std::vector<int> perdidos;  // which of 9 acquires (1-based) give DeviceLost
  };
  const std::vector<Caso> casos = {{"3", {3, 6, 9}}, {" +3 ", {3, 6, 9}}, {"0", {}},  {"-3", {}},
                                   {"abc", {}},      {"3x", {}},          {"1", {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  // The period is read once per process and the count runs for the whole
  // process: each case needs a process of its own that has done nothing
  // yet, which a fork of this one (where earlier tests acquired) is not.
  // The threadsafe style starts the test program afresh for each case.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& c : casos) {
    EXPECT_EXIT(
        {
          setenv("TESSURI_SIMULATE_DEVICE_LOSS", c.valor, 1);
          auto ventana = FakeWindow::create({4, 4});
          Hal hal = crear_hal(ventana);
          auto w = *WindowSurface::create(hal, ventana);
          const auto hd = ventana->raw_handles();
          auto r = *RawSurface::from_surface(hal, *hal.instance.create_surface_unsafe(hd), hd.display, hd.window, 4, 4);
          std::vector<int> perdidos;
          for (int i = 1; i <= 9; ++i) {
            // Odd turns use the window surface and even turns the raw one, so neither sees more
            // than every second acquire.
            Surface& s = i % 2 ? static_cast<Surface&>(w) : static_cast<Surface&>(r);
            auto f = s.acquire();
            // Only DeviceLost is collected. The frame dies at the end of each turn, so nine
            // acquires do not use up the chain's textures.
            if (!f && f.error().tipo == T::DeviceLost) perdidos.push_back(i);
          }
          std::_Exit(perdidos == c.perdidos ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.valor;
  }
}

}  // namespace
