// Device creation over fake adapter registries; limits; handlers.
#include "tessuri_hal/hal.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "apoyo/apoyo.hpp"
#include "tessuri_hal/gpu/superficie_guionada.hpp"

namespace {

using namespace tessuri_hal;
using pruebas::adaptador;
using pruebas::CapturaStderr;
using pruebas::RegistroFalso;
using pruebas::VariableTemporal;
using Lineas = std::vector<std::string>;

// No variable of the device steers these tests unless one sets it.
struct SinVariables {
  VariableTemporal b{"TESSURI_GPU_BACKEND", std::nullopt};
  VariableTemporal p{"TESSURI_GPU_POWER", std::nullopt};
  VariableTemporal m{"TESSURI_GPU_MEM", std::nullopt};
};

std::expected<Hal, HalError> crear(std::shared_ptr<Window> w = FakeWindow::create(),
                                   std::optional<gpu::Surface> compatible = std::nullopt) {
  return block_on(Hal::new_con_display(std::move(w), std::move(compatible)));
}

TEST(Hal, ElRegistroPorDefectoSeEncuentraEnLaSegundaInstancia) {
  SinVariables sin;
  gpu::registro::restaurar();
  auto h = crear();
  ASSERT_TRUE(h.has_value()) << texto(h.error());
  EXPECT_EQ(gpu::registro::instancias_servidas(), 2u);
  EXPECT_EQ(h->instance.backends(), gpu::Backends::all());
  const auto& info = h->adapter.get_info();
  EXPECT_EQ(info.name, "tessuri-soft");
  EXPECT_EQ(info.device_type, gpu::DeviceType::Cpu);
  EXPECT_EQ(info.backend, gpu::Backend::Gl);
  EXPECT_EQ(h->device.label(), "tessuri-hal-device");
  EXPECT_EQ(h->device.memory_hints(), gpu::MemoryHints::MemoryUsage);
  EXPECT_EQ(h->device.limits().max_texture_dimension_2d, 16384u);
}

TEST(Hal, NadaCorreHastaQueSeEspera) {
  SinVariables sin;
  RegistroFalso r({adaptador("vk", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu)});
  auto pendiente = Hal::new_con_display(FakeWindow::create());
  EXPECT_EQ(gpu::registro::instancias_servidas(), 0u);
  auto h = block_on(std::move(pendiente));
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(gpu::registro::instancias_servidas(), 1u);
  EXPECT_EQ(h->adapter.get_info().name, "vk");
}

TEST(Hal, ConOverrideYSinAdapterNoHaySegundoIntento) {
  SinVariables sin;
  VariableTemporal v("TESSURI_GPU_BACKEND", "gl");
  RegistroFalso r({adaptador("vk", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu)});
  CapturaStderr captura;
  auto h = crear();
  EXPECT_EQ(captura.lineas(), (Lineas{"tessuri-hal: backend Backends(GL) pedido por TESSURI_GPU_BACKEND"}));
  ASSERT_FALSE(h.has_value());
  EXPECT_EQ(h.error(), HalError::no_adapter());
  EXPECT_EQ(gpu::registro::instancias_servidas(), 1u);
}

TEST(Hal, UnValorNoReconocidoUsaElPrimarioYReintentaConTodos) {
  SinVariables sin;
  VariableTemporal v("TESSURI_GPU_BACKEND", "metal");
  RegistroFalso r({adaptador("gl", gpu::Backend::Gl, gpu::DeviceType::IntegratedGpu)});
  auto h = crear();
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(gpu::registro::instancias_servidas(), 2u);
  EXPECT_EQ(h->adapter.get_info().name, "gl");
}

TEST(Hal, SinOverrideNingunAdapterDaNoAdapterTrasDosInstancias) {
  SinVariables sin;
  RegistroFalso r({});
  auto h = crear();
  ASSERT_FALSE(h.has_value());
  EXPECT_EQ(texto(h.error()), "no GPU adapter available");
  EXPECT_EQ(gpu::registro::instancias_servidas(), 2u);
}

TEST(Hal, UnAdapterQueNoPresentaALaSuperficieCompatibleSeSalta) {
  SinVariables sin;
  auto mudo = adaptador("discreta-muda", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu);
  mudo.presenta = false;
  RegistroFalso r({mudo, adaptador("integrada", gpu::Backend::Vulkan, gpu::DeviceType::IntegratedGpu)});
  auto ventana = FakeWindow::create();
  auto superficie = instancia_con(gpu::Backends::primary(), ventana).create_surface(ventana);
  ASSERT_TRUE(superficie.has_value());
  auto con = crear(ventana, *superficie);
  ASSERT_TRUE(con.has_value());
  EXPECT_EQ(con->adapter.get_info().name, "integrada");
  // Without a surface to present to, high performance prefers the discrete one.
  auto sin_superficie = crear(ventana);
  ASSERT_TRUE(sin_superficie.has_value());
  EXPECT_EQ(sin_superficie->adapter.get_info().name, "discreta-muda");
}

TEST(Hal, LaPreferenciaDeEnergiaEligeElAdapter) {
  SinVariables sin;
  RegistroFalso r({adaptador("integrada", gpu::Backend::Vulkan, gpu::DeviceType::IntegratedGpu),
                   adaptador("discreta", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu)});
  EXPECT_EQ(crear()->adapter.get_info().name, "discreta");
  VariableTemporal v("TESSURI_GPU_POWER", "INTEGRADA");
  EXPECT_EQ(crear()->adapter.get_info().name, "integrada");
}

TEST(Hal, FalloDelDevice) {
  SinVariables sin;
  auto a = adaptador("terco", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu);
  a.fallo_de_device = "sin \"memoria\"";
  RegistroFalso r({a});
  auto h = crear();
  ASSERT_FALSE(h.has_value());
  EXPECT_EQ(texto(h.error()), "request_device failed: sin \"memoria\"");
  EXPECT_EQ(debug(h.error()), "RequestDevice(\"sin \\\"memoria\\\"\")");
}

TEST(Hal, TextosDeHalError) {
  struct Caso {
    HalError e;
    std::string display, debug;
  };
  const std::vector<Caso> casos = {
      {HalError::no_adapter(), "no GPU adapter available", "NoAdapter"},
      {HalError::request_device("x"), "request_device failed: x", "RequestDevice(\"x\")"},
      {HalError::create_surface("a\nb"), "create_surface failed: a\nb", "CreateSurface(\"a\\nb\")"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(texto(c.e), c.display);
    EXPECT_EQ(debug(c.e), c.debug);
  }
}

TEST(Hal, CopiarUnHalComparteYLaInstanciaGuardaLaVentana) {
  SinVariables sin;
  std::weak_ptr<FakeWindow> debil;
  std::optional<Hal> h;
  {
    auto ventana = FakeWindow::create();
    debil = ventana;
    h = *crear(ventana);
  }
  EXPECT_FALSE(debil.expired());
  EXPECT_EQ(h->instance.display().get(), debil.lock().get());
  Hal copia = *h;
  EXPECT_EQ(copia.device, h->device);
  EXPECT_EQ(copia.device.impl().get(), h->queue.impl().get());
}

TEST(Hal, LimitesPedidos) {
  struct Caso {
    uint32_t adapter_2d, pedido_2d;
  };
  const Caso casos[] = {{16384, 16384}, {16383, 8192}, {12000, 8192}, {8192, 8192}, {1, 1}, {3, 2}};
  for (const auto& c : casos) {
    auto a = adaptador("a", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu);
    a.limits.max_texture_dimension_2d = c.adapter_2d;
    a.limits.max_texture_dimension_1d = 4321;
    a.limits.max_texture_dimension_3d = 1234;
    a.limits.max_bind_groups = 8;  // the adapter's other limits do not count
    RegistroFalso r({a});
    auto adapter = *block_on(instancia(gpu::Backends::all()).request_adapter({}));
    const gpu::Limits l = limites_para(adapter);
    EXPECT_EQ(l.max_texture_dimension_2d, c.pedido_2d) << c.adapter_2d;
    EXPECT_EQ(l.max_texture_dimension_1d, 4321u);
    EXPECT_EQ(l.max_texture_dimension_3d, 1234u);
  }
  // Every other limit, written out.
  auto a = adaptador("a", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu);
  RegistroFalso r({a});
  const gpu::Limits l = limites_para(*block_on(instancia(gpu::Backends::all()).request_adapter({})));
  const std::vector<std::pair<const char*, uint64_t>> tabla = {
      {"max_texture_array_layers", l.max_texture_array_layers},
      {"max_bind_groups", l.max_bind_groups},
      {"max_bindings_per_bind_group", l.max_bindings_per_bind_group},
      {"max_dynamic_uniform_buffers_per_pipeline_layout", l.max_dynamic_uniform_buffers_per_pipeline_layout},
      {"max_dynamic_storage_buffers_per_pipeline_layout", l.max_dynamic_storage_buffers_per_pipeline_layout},
      {"max_sampled_textures_per_shader_stage", l.max_sampled_textures_per_shader_stage},
      {"max_samplers_per_shader_stage", l.max_samplers_per_shader_stage},
      {"max_storage_buffers_per_shader_stage", l.max_storage_buffers_per_shader_stage},
      {"max_storage_textures_per_shader_stage", l.max_storage_textures_per_shader_stage},
      {"max_uniform_buffers_per_shader_stage", l.max_uniform_buffers_per_shader_stage},
      {"max_uniform_buffer_binding_size", l.max_uniform_buffer_binding_size},
      {"max_storage_buffer_binding_size", l.max_storage_buffer_binding_size},
      {"max_vertex_buffers", l.max_vertex_buffers},
      {"max_buffer_size", l.max_buffer_size},
      {"max_vertex_attributes", l.max_vertex_attributes},
      {"max_vertex_buffer_array_stride", l.max_vertex_buffer_array_stride},
      {"max_inter_stage_shader_variables", l.max_inter_stage_shader_variables},
      {"min_uniform_buffer_offset_alignment", l.min_uniform_buffer_offset_alignment},
      {"min_storage_buffer_offset_alignment", l.min_storage_buffer_offset_alignment},
      {"max_color_attachments", l.max_color_attachments},
      {"max_color_attachment_bytes_per_sample", l.max_color_attachment_bytes_per_sample},
      {"max_compute_workgroup_storage_size", l.max_compute_workgroup_storage_size},
      {"max_compute_invocations_per_workgroup", l.max_compute_invocations_per_workgroup},
      {"max_compute_workgroup_size_x", l.max_compute_workgroup_size_x},
      {"max_compute_workgroup_size_y", l.max_compute_workgroup_size_y},
      {"max_compute_workgroup_size_z", l.max_compute_workgroup_size_z},
      {"max_compute_workgroups_per_dimension", l.max_compute_workgroups_per_dimension},
      {"max_non_sampler_bindings", l.max_non_sampler_bindings},
      {"max_binding_array_elements_per_shader_stage", l.max_binding_array_elements_per_shader_stage},
      {"max_immediate_size", l.max_immediate_size},
      {"max_blas_geometry_count", l.max_blas_geometry_count},
      {"max_blas_primitive_count", l.max_blas_primitive_count},
      {"max_tlas_instance_count", l.max_tlas_instance_count},
      {"max_acceleration_structures_per_shader_stage", l.max_acceleration_structures_per_shader_stage},
  };
  const std::vector<uint64_t> esperados = {256, 4, 1000, 8, 4, 16, 16, 8, 4, 12, 65536, 134217728, 8, 268435456,
                                           16, 2048, 16, 256, 256, 8, 32, 16384, 256, 256, 256, 64, 65535, 1000000,
                                           0, 0, 0, 0, 0, 0};
  ASSERT_EQ(tabla.size(), esperados.size());
  for (size_t i = 0; i < tabla.size(); ++i) EXPECT_EQ(tabla[i].second, esperados[i]) << tabla[i].first;
}

TEST(Hal, UnaPerdidaDesdeOtroHiloMientrasSeEnviaTrabajo) {
  SinVariables sin;
  DEVICE_PERDIDO_GLOBAL = false;
  auto h = *crear();
  auto t = h.device.create_texture({"tessuri-prueba", {64, 64, 1}, 1, 1, gpu::TextureDimension::D2,
                                    gpu::TextureFormat::Rgba8Unorm,
                                    gpu::TextureUsage::RENDER_ATTACHMENT, {}});
  CapturaStderr captura;
  std::atomic<bool> listo{false};
  std::thread otro([&] {
    while (!listo.load()) std::this_thread::yield();
    h.device.lose(gpu::DeviceLostReason::Destroyed, "x");
    h.device.lose(gpu::DeviceLostReason::Unknown, "otra vez");
  });
  const gpu::RenderPassColorAttachment destino{t.create_view(), {gpu::LoadOp::Clear, {1, 0, 0, 1}}};
  for (int i = 0; i < 200; ++i) {
    if (i == 5) listo = true;
    auto enc = h.device.create_command_encoder({"tessuri-prueba"});
    enc.begin_render_pass({"tessuri-prueba-pass", {&destino, 1}}).end();
    h.queue.submit(enc.finish());
  }
  otro.join();
  EXPECT_TRUE(DEVICE_PERDIDO_GLOBAL.load());
  EXPECT_TRUE(h.device.perdido());
  EXPECT_EQ(captura.lineas(), (Lineas{"tessuri-hal: DEVICE PERDIDO (Destroyed): x"}));
  DEVICE_PERDIDO_GLOBAL = false;
}

TEST(Hal, SoltarUnDeviceNoLlamaAlCallback) {
  SinVariables sin;
  DEVICE_PERDIDO_GLOBAL = false;
  CapturaStderr captura;
  { auto h = *crear(); }
  EXPECT_FALSE(DEVICE_PERDIDO_GLOBAL.load());
  EXPECT_EQ(captura.texto(), "");
}

TEST(Hal, ErroresNoCapturadosYScopes) {
  SinVariables sin;
  auto a = adaptador("chica", gpu::Backend::Vulkan, gpu::DeviceType::DiscreteGpu);
  a.memoria = 1 << 20;
  RegistroFalso r({a});
  auto h = *crear();
  auto sin_usos = [&] {
    return h.device.create_texture({"t", {4, 4, 1}, 1, 1, gpu::TextureDimension::D2, gpu::TextureFormat::Rgba8Unorm, 0, {}});
  };
  auto enorme = [&] {
    return h.device.create_texture({"enorme", {1024, 1024, 1}, 1, 1, gpu::TextureDimension::D2,
                                    gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::TEXTURE_BINDING, {}});
  };
  {
    CapturaStderr captura;
    EXPECT_FALSE(sin_usos().valido());
    EXPECT_EQ(captura.lineas(),
              (Lineas{"tessuri-hal: error GPU no capturado (no fatal, ignorado): Validation Error: create_texture «t»: sin usos"}));
  }
  {
    CapturaStderr captura;
    h.device.push_error_scope(gpu::ErrorFilter::Validation);
    EXPECT_FALSE(sin_usos().valido());
    EXPECT_FALSE(enorme().valido());  // out of memory: past the validation scope
    auto capturado = block_on(h.device.pop_error_scope());
    ASSERT_TRUE(capturado.has_value());
    EXPECT_EQ(capturado->tipo, gpu::ErrorFilter::Validation);
    EXPECT_EQ(capturado->mensaje, "create_texture «t»: sin usos");
    EXPECT_EQ(captura.lineas(),
              (Lineas{"tessuri-hal: error GPU no capturado (no fatal, ignorado): Out of Memory: no caben 4194304 "
                      "bytes para «enorme» en la memoria del adapter"}));
  }
  {
    CapturaStderr captura;
    h.device.push_error_scope(gpu::ErrorFilter::OutOfMemory);
    h.device.push_error_scope(gpu::ErrorFilter::Validation);
    enorme();
    EXPECT_FALSE(block_on(h.device.pop_error_scope()).has_value());
    auto oom = block_on(h.device.pop_error_scope());
    ASSERT_TRUE(oom.has_value());
    EXPECT_EQ(oom->tipo, gpu::ErrorFilter::OutOfMemory);
    EXPECT_EQ(captura.texto(), "");
  }
  EXPECT_EQ(h.device.memoria_en_uso(), 0u);
}

}  // namespace
