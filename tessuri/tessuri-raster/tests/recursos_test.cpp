// The replay's image cache across frames: what is drawn stays, what is no
// longer drawn is released after a while, and the whole stays under its
// byte budget; the cache's own counts are read after each replay.
#include <gtest/gtest.h>

#include <cairo.h>

#include "cairo/reproductor.hpp"
#include "tessuri_raster/escena.hpp"

namespace tessuri_raster {
namespace {

using cairo::LimitesImagenes;

Image imagen(uint32_t lado, uint8_t gris = 128) {
  std::vector<uint8_t> px(size_t{lado} * lado * 4, gris);
  return Image{Blob(std::move(px)), ImageFormat::Rgba8, ImageAlphaType::Alpha, lado, lado, {}};
}

struct Cuadros {
  cairo::Reproductor rep;
  cairo_surface_t* destino = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  ~Cuadros() { cairo_surface_destroy(destino); }
  // One replay drawing `imagenes`.
  void cuadro(std::initializer_list<const Image*> imagenes) {
    Scene s;
    for (const Image* im : imagenes) s.draw_image(*im, Affine{});
    ASSERT_TRUE(rep.reproducir(s.encoding(), destino).has_value());
  }
  const cairo::Recursos& cache() { return rep.recursos(); }
};

TEST(ImagenesGuardadas, UnaImagenNuevaPorCuadroNoCreceSinFin) {
  // 400 frames, each with a new 512×512 image (1 MiB of pixels): only the
  // images of the last frames are kept.
  Cuadros c;
  const uint32_t edad = LimitesImagenes{}.reproducciones;
  size_t maximo = 0;
  for (int i = 0; i < 400; ++i) {
    Image im = imagen(512);
    c.cuadro({&im});
    maximo = std::max(maximo, c.cache().bytes_guardados());
    ASSERT_LE(c.cache().imagenes_guardadas(), edad) << "cuadro " << i;
  }
  EXPECT_EQ(c.cache().imagenes_guardadas(), edad);
  EXPECT_EQ(c.cache().bytes_guardados(), size_t{edad} * 512 * 512 * 4);
  EXPECT_LE(maximo, size_t{edad} * 512 * 512 * 4);
}

TEST(ImagenesGuardadas, LaQueSeDibujaSigueYLaQueNoSeVa) {
  Cuadros c;
  c.rep.recursos().limitar({.reproducciones = 3, .bytes = size_t{1} << 30});
  Image fija = imagen(8), vieja = imagen(8, 10);
  c.cuadro({&fija, &vieja});
  ASSERT_EQ(c.cache().imagenes_guardadas(), 2u);
  const cairo_surface_t* antes = c.rep.recursos().imagen(fija);
  c.cuadro({&fija});
  c.cuadro({&fija});
  EXPECT_EQ(c.cache().imagenes_guardadas(), 2u) << "two replays without it: still kept";
  c.cuadro({&fija});
  EXPECT_FALSE(c.cache().guarda(vieja.data.id())) << "three replays without it: released";
  EXPECT_EQ(c.rep.recursos().imagen(fija), antes) << "drawn every replay: the same surface";
  EXPECT_EQ(c.cache().bytes_guardados(), size_t{8} * 8 * 4);
  // Drawn again, it is rebuilt from its pixels.
  c.cuadro({&fija, &vieja});
  EXPECT_EQ(c.cache().imagenes_guardadas(), 2u);
}

TEST(ImagenesGuardadas, ElPresupuestoSueltaLasMenosRecientes) {
  Cuadros c;
  const size_t una = size_t{64} * 64 * 4;
  c.rep.recursos().limitar({.reproducciones = 1000, .bytes = 3 * una});
  std::vector<Image> ims;
  for (int i = 0; i < 5; ++i) ims.push_back(imagen(64));
  for (const Image& im : ims) c.cuadro({&im});
  EXPECT_EQ(c.cache().imagenes_guardadas(), 3u);
  EXPECT_EQ(c.cache().bytes_guardados(), 3 * una);
  // The three most recent are the ones kept; drawing the first one again
  // pushes out the oldest of them.
  auto guardadas = [&] {
    std::vector<int> v;
    for (int i = 0; i < 5; ++i)
      if (c.cache().guarda(ims[i].data.id())) v.push_back(i);
    return v;
  };
  EXPECT_EQ(guardadas(), (std::vector<int>{2, 3, 4}));
  c.cuadro({&ims[0]});
  EXPECT_EQ(guardadas(), (std::vector<int>{0, 3, 4}));
  // A frame that draws more than the budget keeps no more than it.
  c.cuadro({&ims[0], &ims[1], &ims[2], &ims[3], &ims[4]});
  EXPECT_LE(c.cache().bytes_guardados(), 3 * una);
}

}  // namespace
}  // namespace tessuri_raster
