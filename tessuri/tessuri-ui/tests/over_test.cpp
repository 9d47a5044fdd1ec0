// Over layers in the frame: the crop on the 32-pixel grid, the composite
// above the scene, the unchanged over scene not rasterised again, and the
// scratch made anew after a rebuild.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apoyo/apoyo.hpp"
#include "apoyo/pantalla.hpp"
#include "estado_ventana.hpp"
#include "eventloop/over.hpp"
#include "eventloop/redraw/interruptores.hpp"

namespace tessuri_ui::pruebas {
namespace {

using namespace eventloop;
using over::Caja;
using over::Recorte;
using tessuri_hal::pruebas::en_hijo;
using tessuri_hal::pruebas::lineas;
using tessuri_hal::pruebas::VariableTemporal;

const tessuri_raster::Color ROJO{1, 0, 0, 1};

TEST(Over, ElRecorteVaALaRejillaDe32YSeCineAlCuadro) {
  struct Caso {
    std::optional<Caja> caja;
    std::optional<Recorte> recorte;
  };
  const std::vector<Caso> casos = {
      {Caja{40, 40, 50, 50}, Recorte{32, 32, 32, 32}},          // width 10 at x = 40: 32 to 64
      {Caja{32, 0, 64, 32}, Recorte{32, 0, 32, 32}},            // already on the grid
      {Caja{-10, -20, 5, 5}, Recorte{0, 0, 32, 32}},            // clamped at the origin
      {Caja{1270, 790, 1300, 900}, Recorte{1248, 768, 32, 32}},  // clamped at the frame's sides
      {Caja{2000, 2000, 2100, 2100}, std::nullopt},              // outside: the whole frame
      {Caja{50, 50, 10, 10}, std::nullopt},                      // empty
      {std::nullopt, std::nullopt},
  };
  for (const Caso& k : casos) EXPECT_EQ(over::recortar(k.caja, 1280, 800), k.recorte);
}

TEST(Over, LaCajaEsLaUnionDeLasDos) {
  EXPECT_EQ(over::unir(Caja{0, 10, 20, 30}, Caja{5, 0, 40, 25}), (Caja{0, 0, 40, 30}));
  EXPECT_EQ(over::unir(std::nullopt, Caja{1, 2, 3, 4}), (Caja{1, 2, 3, 4}));
  EXPECT_EQ(over::unir(Caja{1, 2, 3, 4}, std::nullopt), (Caja{1, 2, 3, 4}));
  EXPECT_EQ(over::unir(std::nullopt, std::nullopt), std::nullopt);
}

Pantalla::V con_over() { return raiz(caja(40, 40, 10, 10).over_layer().fill(ROJO)); }

TEST(Over, LaCapaSeComponeEncimaYMantieneLosCuadrosCompletos) {
  ArnesPantalla a;
  Pantalla::vista = [](const ModeloPantalla&) { return con_over(); };
  std::vector<uint8_t> px;
  uint32_t ancho = 0;
  a.en(10ms, [&](Runtime<Pantalla>& rt, EventLoop&) {
    px = a.superficie()->ultimo_presente();
    ancho = ventana_de(rt.state).surface->width();
    EXPECT_EQ(ventana_de(rt.state).passes_encoded, std::optional<bool>(true));
    ASSERT_TRUE(ventana_de(rt.state).over_scratch);
    EXPECT_EQ(ventana_de(rt.state).over_scratch->width, 32u);
    EXPECT_EQ(ventana_de(rt.state).over_scratch->height, 32u);
    EXPECT_TRUE(ventana_de(rt.state).last_over_fingerprint);
  });
  ASSERT_TRUE(a.correr());
  auto pixel = [&](uint32_t x, uint32_t y) {
    size_t i = (size_t(y) * ancho + x) * 4;
    return std::vector<uint8_t>(px.begin() + i, px.begin() + i + 4);
  };
  auto dentro = pixel(45, 45);
  EXPECT_TRUE(dentro == (std::vector<uint8_t>{0, 0, 255, 255}) || dentro == (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(35, 35), (std::vector<uint8_t>{0, 0, 0, 255}));
  EXPECT_EQ(pixel(100, 100), (std::vector<uint8_t>{0, 0, 0, 255}));
}

// The "[over] falla/ACIERTO" traces of a child's standard error, up to the
// changed streams; the crop traces up to the share.
struct Trazas {
  std::vector<std::string> cambios, recortes;
};
Trazas trazas_de(const std::string& t) {
  Trazas r;
  for (const std::string& l : lineas(t)) {
    if (l.starts_with("[over] falla") || l.starts_with("[over] ACIERTO")) r.cambios.push_back(l.substr(0, l.find(" cambió")));
    if (l.starts_with("[over] recorte")) r.recortes.push_back(l.substr(0, l.find(" —")));
  }
  return r;
}

TEST(Over, ElSegundoCuadroIgualAciertaYTrasUnRebuildLaScratchEsNueva) {
  auto hijo = en_hijo([] {
    VariableTemporal v("TESSURI_DEBUG_OVER", "");
    if (!redraw::over_debug()) return 77;  // read already in this process
    ArnesPantalla a;
    Pantalla::vista = [](const ModeloPantalla&) { return con_over(); };
    a.en(10ms, [](Runtime<Pantalla>&, EventLoop& bucle) { bucle.pedir_redibujo(1); });
    a.en(20ms, [](Runtime<Pantalla>& rt, EventLoop& bucle) {
      rt.rebuild_gpu_after_device_loss(bucle);
      if (ventana_de(rt.state).over_scratch || ventana_de(rt.state).last_over_fingerprint) std::exit(3);
    });
    return a.correr() ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(hijo.estado));
  if (WEXITSTATUS(hijo.estado) == 77) GTEST_SKIP() << "TESSURI_DEBUG_OVER ya estaba leído: correr esta prueba sola";
  ASSERT_EQ(WEXITSTATUS(hijo.estado), 0) << hijo.stderr_;
  const std::string& t = hijo.stderr_;
  const auto [trazas, recortes] = trazas_de(t);
  EXPECT_EQ(trazas, (std::vector<std::string>{"[over] falla   scratch 32x32 reusa=false",
                                              "[over] ACIERTO scratch 32x32 reusa=true",
                                              "[over] falla   scratch 32x32 reusa=false"}))
      << t;
  EXPECT_EQ(recortes, std::vector<std::string>(3, "[over] recorte 32x32 en (32,32)")) << t;
}

// The texel at (x, y) of the last present is red (either byte order).
bool rojo_en(ArnesPantalla& a, uint32_t ancho, uint32_t x, uint32_t y) {
  const std::vector<uint8_t> px = a.superficie()->ultimo_presente();
  const size_t i = (size_t(y) * ancho + x) * 4;
  if (px.size() < i + 4) return false;
  const std::vector<uint8_t> t(px.begin() + i, px.begin() + i + 4);
  return t == std::vector<uint8_t>{0, 0, 255, 255} || t == std::vector<uint8_t>{255, 0, 0, 255};
}

// Each switch, set in a child of its own (they are read once per process),
// over two frames of the same over content; the child's exit code names the
// first check that failed.
TEST(Over, CadaInterruptorCambiaLoQueHaceLaCapa) {
  struct Caso {
    std::string variable;
    std::function<int(ArnesPantalla&, Runtime<Pantalla>&)> revisar;  // after the second frame; 0 when right
    std::vector<std::string> cambios;
    std::vector<std::string> recortes;
  };
  const std::vector<Caso> casos = {
      // Every frame rasterises: no fingerprint is kept, the trace never hits.
      {"TESSURI_OVER_NOCACHE",
       [](ArnesPantalla& a, Runtime<Pantalla>& rt) {
         if (!redraw::over_nocache()) return 77;
         if (ventana_de(rt.state).last_over_fingerprint) return 10;
         if (!ventana_de(rt.state).over_scratch || ventana_de(rt.state).over_scratch->width != 32) return 11;
         return rojo_en(a, ventana_de(rt.state).surface->width(), 45, 45) ? 0 : 12;
       },
       {"[over] falla   scratch 32x32 reusa=false", "[over] falla   scratch 32x32 reusa=true"},
       std::vector<std::string>(2, "[over] recorte 32x32 en (32,32)")},
      // No crop: the scratch has the frame's size, the second frame hits.
      {"TESSURI_OVER_FULLFRAME",
       [](ArnesPantalla& a, Runtime<Pantalla>& rt) {
         if (!redraw::over_fullframe()) return 77;
         const auto& st = ventana_de(rt.state);
         if (!st.over_scratch) return 10;
         if (st.over_scratch->width != st.surface->width() || st.over_scratch->height != st.surface->height())
           return 11;
         return rojo_en(a, st.surface->width(), 45, 45) ? 0 : 12;
       },
       {"[over] falla   scratch 1280x800 reusa=false", "[over] ACIERTO scratch 1280x800 reusa=true"},
       {}},
      // Never drawn: no scratch, no pass, and the main scene leaves the
      // layer out, so the box stays black; the second frame is a fast one.
      {"TESSURI_OVER_OFF",
       [](ArnesPantalla& a, Runtime<Pantalla>& rt) {
         if (!redraw::over_off()) return 77;
         const auto& st = ventana_de(rt.state);
         if (st.over_scratch || st.last_over_fingerprint) return 10;
         if (st.passes_encoded != std::optional<bool>(false)) return 11;
         if (Pantalla::vistas != 1) return 12;
         return rojo_en(a, st.surface->width(), 45, 45) ? 13 : 0;
       },
       {},
       {}},
  };
  for (const Caso& k : casos) {
    auto hijo = en_hijo([&] {
      VariableTemporal v(k.variable, "");
      VariableTemporal d("TESSURI_DEBUG_OVER", "");
      if (!redraw::over_debug()) return 77;
      ArnesPantalla a;
      Pantalla::vista = [](const ModeloPantalla&) { return con_over(); };
      int r = 1;
      a.en(10ms, [](Runtime<Pantalla>&, EventLoop& bucle) { bucle.pedir_redibujo(1); });
      a.en(20ms, [&](Runtime<Pantalla>& rt, EventLoop&) { r = k.revisar(a, rt); });
      if (!a.correr()) return 2;
      return r;
    });
    ASSERT_TRUE(WIFEXITED(hijo.estado)) << k.variable;
    if (WEXITSTATUS(hijo.estado) == 77) GTEST_SKIP() << k.variable << " ya estaba leído: correr esta prueba sola";
    EXPECT_EQ(WEXITSTATUS(hijo.estado), 0) << k.variable << "\n" << hijo.stderr_;
    const Trazas t = trazas_de(hijo.stderr_);
    EXPECT_EQ(t.cambios, k.cambios) << k.variable << "\n" << hijo.stderr_;
    EXPECT_EQ(t.recortes, k.recortes) << k.variable << "\n" << hijo.stderr_;
  }
}

// An over flag whose content paints nothing: no scratch, no composite, and
// so nothing keeps the next redraw off the fast path.
TEST(Over, UnaCapaSinContenidoNoHaceScratchNiComponeNada) {
  struct Caso {
    std::string nombre;
    std::function<Pantalla::V()> vista;
  };
  const std::vector<Caso> casos = {
      {"capa vacía", [] { return raiz(caja(10, 10, 40, 40).fill(ROJO), caja(40, 40, 10, 10).over_layer()); }},
      {"pintor que no pinta",
       [] {
         return raiz(caja(10, 10, 40, 40).fill(ROJO),
                     caja(40, 40, 10, 10).over_painter(
                         [](tessuri_raster::Scene&, tessuri_text::Typesetter&, tessuri_compositor::PaintRect) {}));
       }},
  };
  for (const Caso& k : casos) {
    ArnesPantalla a;
    Pantalla::vista = [v = k.vista](const ModeloPantalla&) { return v(); };
    size_t presentes = 0;
    a.en(10ms, [&](Runtime<Pantalla>& rt, EventLoop& bucle) {
      const auto& st = ventana_de(rt.state);
      EXPECT_FALSE(st.over_scratch) << k.nombre;
      EXPECT_FALSE(st.last_over_fingerprint) << k.nombre;
      EXPECT_EQ(st.passes_encoded, std::optional<bool>(false)) << k.nombre;
      EXPECT_TRUE(rojo_en(a, st.surface->width(), 20, 20)) << k.nombre;
      presentes = a.superficie()->presentes();
      bucle.pedir_redibujo(1);
    });
    a.en(20ms, [&](Runtime<Pantalla>& rt, EventLoop&) {
      EXPECT_FALSE(ventana_de(rt.state).over_scratch) << k.nombre;
      EXPECT_EQ(a.superficie()->presentes(), presentes + 1) << k.nombre;
    });
    ASSERT_TRUE(a.correr()) << k.nombre;
    EXPECT_EQ(Pantalla::vistas, 1) << k.nombre;
  }
}

}  // namespace
}  // namespace tessuri_ui::pruebas
