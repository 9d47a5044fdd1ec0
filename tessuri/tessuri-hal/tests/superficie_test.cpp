// Platform surfaces through the API object, over FakeWindow's scripted ones.
#include "tessuri_hal/gpu/superficie.hpp"

#include <gtest/gtest.h>

#include "apoyo/apoyo.hpp"
#include "tessuri_hal/gpu/instancia.hpp"
#include "tessuri_hal/gpu/superficie_guionada.hpp"
#include "tessuri_hal/window.hpp"

namespace {

using namespace tessuri_hal;
using namespace tessuri_hal::gpu;
using pruebas::adaptador;
using pruebas::RegistroFalso;

// A full chain from window to queue, with the device's errors kept as text. The member
// initialisers run in declaration order, so ventana must stay above instancia and instancia above
// adapter. The error callback holds this, so a Montaje has to stay where it was built: a copy
// would leave the callback writing to the first one.
struct Montaje {
  std::shared_ptr<FakeWindow> ventana = FakeWindow::create({4, 3}, 2.0);
  Instance instancia{{Backends::all(), ventana}};
  Adapter adapter = *block_on(instancia.request_adapter({}));
  Device device;
  Queue queue;
  std::vector<std::string> errores;
  Montaje() {
    auto par = *block_on(adapter.request_device({"d", 0, Limits{}, MemoryHints::Performance}));
    device = par.first;
    queue = par.second;
    // Surface::configure reports through the device and not through a return value, so this
    // callback is how the tests see a refusal.
    device.on_uncaptured_error([this](const Error& e) { errores.push_back(texto(e)); });
  }
};

// Sets only the size; every other field keeps its default, and the tests rely on those defaults
// being accepted, with Bgra8Unorm as the format.
SurfaceConfiguration config(uint32_t w, uint32_t h) {
  SurfaceConfiguration c;
  c.width = w;
  c.height = h;
  return c;
}

TEST(Superficie, LaVentanaFalsaDaSusDatosYSusSuperficies) {
  auto v = FakeWindow::create({640, 480}, 1.5);
  EXPECT_EQ(v->inner_size(), (TamanoFisico{640, 480}));
  EXPECT_EQ(v->scale_factor(), 1.5);
  EXPECT_EQ(v->raw_handles(), (RawHandles{FakeDisplay{v->id()}, FakeWindowHandle{v->id()}}));
  v->set_inner_size({10, 20});
  EXPECT_EQ(v->inner_size(), (TamanoFisico{10, 20}));
  auto propia = std::make_shared<SuperficieGuionada>();
  v->encolar_superficie(propia);
  // The queued surface and the queued failure are used up in order, one for each creation: the
  // first create_surface returns propia, the second fails with this text.
  v->encolar_fallo("sin pantalla");
  Instance i({Backends::all(), v});
  EXPECT_EQ(i.create_surface(v)->plataforma(), propia);
  EXPECT_EQ(i.create_surface(v).error(), "sin pantalla");
  // From raw handles the same window is found again.
  auto desde_handles = i.create_surface_unsafe(v->raw_handles());
  ASSERT_TRUE(desde_handles.has_value());
  // The failed creation left no entry, so the list holds propia and the surface just made from the
  // handles.
  EXPECT_EQ(v->superficies().size(), 2u);
  EXPECT_EQ(desde_handles->plataforma(), v->superficies()[1]);
  EXPECT_EQ(i.create_surface_unsafe({FakeDisplay{0}, FakeWindowHandle{999999}}).error(),
            "no hay ventana falsa con ese id");
}

// One surface gives different answers for different adapters: nothing for one that cannot present,
// the scripted defaults for another, and a list of its own once that adapter's name has been given
// one.
TEST(Superficie, CapacidadesPorAdapter) {
  auto mudo = adaptador("mudo", Backend::Vulkan, DeviceType::DiscreteGpu);
  mudo.presenta = false;
  RegistroFalso r({mudo, adaptador("otro", Backend::Gl, DeviceType::Cpu)});
  auto v = FakeWindow::create();
  Instance i({Backends::all(), v});
  auto s = *i.create_surface(v);
  const SurfaceCapabilities por_defecto{{TextureFormat::Bgra8Unorm, TextureFormat::Bgra8UnormSrgb},
                                        {PresentMode::Fifo, PresentMode::Immediate},
                                        {CompositeAlphaMode::Opaque},
                                        TextureUsage::RENDER_ATTACHMENT,
                                        {16384, 16384, 1}};
  // Each call makes an instance limited to one backend, so the request can only find the adapter
  // registered for it: VULKAN gives "mudo", GL gives "otro".
  auto pedir = [&](uint32_t b) { return *block_on(Instance({Backends{b}, v}).request_adapter({})); };
  EXPECT_TRUE(s.get_capabilities(pedir(Backends::VULKAN)).formats.empty());
  EXPECT_EQ(s.get_capabilities(pedir(Backends::GL)), por_defecto);
  auto propia = std::static_pointer_cast<SuperficieGuionada>(s.plataforma());
  propia->fijar_capacidades_de("otro", {{TextureFormat::Rgba16Float}, {PresentMode::Mailbox}, {CompositeAlphaMode::PreMultiplied}});
  EXPECT_EQ(s.get_capabilities(pedir(Backends::GL)).formats, (std::vector{TextureFormat::Rgba16Float}));
}

// Every refused configuration leaves one error, in call order, on the device that was passed in.
// Format, present mode and size are refused with messages of their own; the platform's failure is
// reached by a configuration that would otherwise be accepted.
TEST(Superficie, ConfigurarComprueba) {
  Montaje m;
  auto s = *m.instancia.create_surface(m.ventana);
  auto plataforma = m.ventana->superficies().back();
  SurfaceConfiguration rgba = config(4, 3);
  rgba.format = TextureFormat::Rgba8Unorm;
  SurfaceConfiguration mailbox = config(4, 3);
  mailbox.present_mode = PresentMode::Mailbox;
  s.configure(m.device, rgba);
  s.configure(m.device, mailbox);
  s.configure(m.device, config(0, 3));
  // One past the largest width offered, 16384, while the height of 3 is within range; the call
  // before it tries the other end with a width of 0.
  s.configure(m.device, config(16385, 3));
  plataforma->encolar_fallo_configure("surface perdida");
  s.configure(m.device, config(4, 3));
  // A device of another instance.
  Montaje otro;
  // The device comes from another Montaje with its own instance, so the error lands in
  // otro.errores and m.errores stays as it was.
  s.configure(otro.device, config(4, 3));
  EXPECT_EQ(m.errores, (std::vector<std::string>{
                           "Validation Error: Surface::configure: formato Rgba8Unorm no ofrecido",
                           "Validation Error: Surface::configure: present mode Mailbox no ofrecido",
                           "Validation Error: Surface::configure: tamaño 0x3 fuera de 1x1..16384x16384",
                           "Validation Error: Surface::configure: tamaño 16385x3 fuera de 1x1..16384x16384",
                           "Validation Error: Surface::configure: surface perdida",
                       }));
  EXPECT_EQ(otro.errores, (std::vector<std::string>{
                              "Validation Error: Surface::configure: el device no puede presentar en esta surface"}));
  // No refused configuration reached the platform's record, and the surface still counts as
  // unconfigured: the acquire below gives Validation without anything having been scripted.
  EXPECT_TRUE(plataforma->configuraciones().empty());
  EXPECT_EQ(s.get_current_texture().status, SurfaceStatus::Validation);  // never configured
}

TEST(Superficie, AdquirirYPresentarSiguenElGuion) {
  Montaje m;
  auto s = *m.instancia.create_surface(m.ventana);
  auto plataforma = m.ventana->superficies().back();
  s.configure(m.device, config(4, 3));
  ASSERT_EQ(plataforma->configuraciones(), (std::vector{config(4, 3)}));
  // One status is used up by each acquire. The first five come without a texture; Suboptimal is
  // queued last because it still brings one that can be drawn and presented.
  for (auto st : {SurfaceStatus::Timeout, SurfaceStatus::Occluded, SurfaceStatus::Outdated, SurfaceStatus::Lost,
                  SurfaceStatus::Validation, SurfaceStatus::Suboptimal})
    plataforma->encolar_adquisicion(st);
  std::vector<SurfaceStatus> vistos;
  for (int i = 0; i < 5; ++i) {
    auto t = s.get_current_texture();
    vistos.push_back(t.status);
    EXPECT_FALSE(t.texture);
  }
  EXPECT_EQ(vistos, (std::vector{SurfaceStatus::Timeout, SurfaceStatus::Occluded, SurfaceStatus::Outdated,
                                 SurfaceStatus::Lost, SurfaceStatus::Validation}));
  auto sub = s.get_current_texture();
  EXPECT_EQ(sub.status, SurfaceStatus::Suboptimal);
  ASSERT_TRUE(sub.texture);
  EXPECT_EQ(sub.texture.width(), 4u);
  EXPECT_EQ(sub.texture.format(), TextureFormat::Bgra8Unorm);
  // Clear it and present: the platform gets the texels.
  auto enc = m.device.create_command_encoder({"e"});
  const RenderPassColorAttachment a{sub.texture.create_view(), {LoadOp::Clear, {1, 0, 0, 1}}};
  // The pass is ended explicitly, since the encoder is finished on the next line. A clear with no
  // draw is enough to fill the texture.
  enc.begin_render_pass({"p", {&a, 1}}).end();
  m.queue.submit(enc.finish());
  s.present(std::move(sub));
  EXPECT_EQ(plataforma->presentes(), 1u);
  std::vector<uint8_t> rojo;
  // Twelve texels for 4x3. The clear colour is red, which in the surface's BGRA order is the bytes
  // 0, 0, 255, 255.
  for (int i = 0; i < 12; ++i) rojo.insert(rojo.end(), {0, 0, 255, 255});
  EXPECT_EQ(plataforma->ultimo_presente(), rojo);
  EXPECT_TRUE(m.errores.empty());
}

TEST(Superficie, LasTexturasSeReusanYSeAgotan) {
  Montaje m;
  auto s = *m.instancia.create_surface(m.ventana);
  s.configure(m.device, config(4, 3));  // latency 2: three textures
  // Holding the frames keeps their textures out of the pool, so with three held the fourth acquire
  // has none to give and answers Timeout.
  std::vector<SurfaceTexture> tenidas;
  for (int i = 0; i < 3; ++i) tenidas.push_back(s.get_current_texture());
  for (const auto& t : tenidas) EXPECT_EQ(t.status, SurfaceStatus::Good);
  EXPECT_EQ(s.get_current_texture().status, SurfaceStatus::Timeout);
  const Texture primera = tenidas[0].texture;
  tenidas.clear();  // dropped unpresented: back to the pool
  auto otra = s.get_current_texture();
  EXPECT_EQ(otra.status, SurfaceStatus::Good);
  // The level is taken while one texture is still held. Ten more rounds of acquire and present
  // must end at the same figure, which shows that the cycle reuses textures and allocates no new
  // ones.
  const uint64_t memoria = m.device.memoria_en_uso();
  for (int i = 0; i < 10; ++i) s.present(s.get_current_texture());
  EXPECT_EQ(m.device.memoria_en_uso(), memoria);
  (void)primera;
}

}  // namespace
