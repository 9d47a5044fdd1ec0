/*
 * Checks the 64-bit hashes of a scene: one over the whole encoding and one for each of six
 * streams. escena builds a small scene that differs from the base by the fields of a Variante, and
 * valores lays the seven hashes in one array, so a test can say which of them a change must move
 * and which must stay. Other tests rebuild the fed words by hand and hash them with XXH3 under the
 * same fixed seed, which pins order, counts and widths. The last two cover the streaming hasher
 * and the per-map one.
 */
#include <gtest/gtest.h>
#include <xxhash.h>

#include <bit>
#include <cstring>

#include "tessuri_raster/huella.hpp"

namespace tessuri_raster {
namespace {

using huella::coords_de_paths;
using huella::huella_escena;
using huella::huella_por_tramo;

// What may vary between two otherwise equal scenes.
struct Variante {
  double x = 4.0;  // a path coordinate
  double ancho = 1.0;  // the stroke's width: a style
  Color color{1, 0, 0, 1};
  double dx = 1.0;  // the transform's translation
  // Null keeps the base image.
  const Blob* imagen = nullptr;
  bool append_vacio = false;  // only the counters' flags change
};

Scene escena(const Variante& v, const Blob& imagen_base) {
  Scene s;
  BezPath p;
  p.move_to({0, 0});
  p.line_to({v.x, 0});
  p.line_to({0, 4});
  p.close_path();
  Stroke k;
  k.width = v.ancho;
  s.stroke(k, Affine::translate(v.dx, 0), v.color, std::nullopt, p);
  Image im{v.imagen ? *v.imagen : imagen_base, ImageFormat::Rgba8, ImageAlphaType::Alpha, 1, 1, {}};
  s.draw_image(im, Affine{});
  if (v.append_vacio) s.append(Scene{});
  return s;
}

// The seven values: whole scene, then the six streams.
std::array<uint64_t, 7> valores(const Scene& s) {
  std::array<uint64_t, 7> r{};
  auto e = huella_escena(s);
  EXPECT_TRUE(e.has_value());
  // A missing hash has already failed the expectation; 0 just lets the remaining values be
  // compared.
  r[0] = e.value_or(0);
  auto t = huella_por_tramo(s);
  for (size_t i = 0; i < 6; ++i) r[i + 1] = t[i].second;
  return r;
}

TEST(Huella, MutationsChangeTheirStreamsOnly) {
  std::vector<uint8_t> pixeles{1, 2, 3, 4};
  // Made over pixeles itself, so that the last case can change the bytes while the identifier
  // stays.
  Blob imagen = Blob::from_static(pixeles);
  // The same four bytes under another identifier: the resources hash must tell the two apart, as
  // it goes by identifier and not by content.
  Blob otra(std::vector<uint8_t>{1, 2, 3, 4});
  const auto base = valores(escena({}, imagen));
  struct Caso {
    const char* que;
    Variante v;
    std::array<bool, 7> cambia;  // scene, path_tags, path_data, draw_tags, draw_data, transforms, resources
    bool pixeles_cambiados = false;
  };
  // Styles and counters have no stream among the six, so a change in them shows in the whole-scene
  // value alone.
  const Caso casos[] = {
      {"a coordinate", {.x = 5.0}, {true, false, true, false, false, false, false}},
      {"a style (stroke width)", {.ancho = 2.0}, {true, false, false, false, false, false, false}},
      {"a colour", {.color = {0, 1, 0, 1}}, {true, false, false, false, true, false, false}},
      {"a transform", {.dx = 2.0}, {true, false, false, false, false, true, false}},
      {"a counter (flags)", {.append_vacio = true}, {true, false, false, false, false, false, false}},
      {"another image identifier", {.imagen = &otra}, {true, false, false, false, false, false, true}},
      {"same identifier over other bytes", {}, {false, false, false, false, false, false, false}, true},
  };
  for (const Caso& c : casos) {
    // Four bytes over four reuse the vector's storage, so the blob's memory stays valid.
    if (c.pixeles_cambiados) pixeles = {9, 9, 9, 9};
    const auto v = valores(escena(c.v, imagen));
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(v[i] != base[i], c.cambia[i]) << c.que << " value " << i;
  }
  // -0.0 against 0.0: the first point's x.
  auto con_cero = [&](double x0) {
    Scene s;
    BezPath p;
    p.move_to({x0, 0});
    p.line_to({4, 0});
    p.line_to({0, 4});
    s.fill(Fill::NonZero, Affine{}, Color{}, std::nullopt, p);
    return valores(s);
  };
  // The two zeros compare equal but differ in their sign bit, and the hash goes by bits.
  const auto positivo = con_cero(0.0), negativo = con_cero(-0.0);
  const std::array<bool, 7> esperado{true, false, true, false, false, false, false};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(positivo[i] != negativo[i], esperado[i]) << "-0.0 value " << i;
}

TEST(Huella, SameCallsGiveSameValues) {
  Blob imagen(std::vector<uint8_t>{1, 2, 3, 4});
  Blob fuente(std::vector<uint8_t>{0});
  // Scene, gradient, stroke and glyphs are built anew on each call; the two blobs are shared
  // because a new one would bring a new identifier.
  auto hacer = [&] {
    Scene s = escena({}, imagen);
    Gradient g{SweepGradient{{2, 2}, 0, 6}, Extend::Repeat, {{0, Color{}}, {1, Color{1, 1, 1, 1}}}};
    Stroke k;
    k.dash_pattern = {1, 2};
    std::vector<Glyph> gl{{1, 0.5f, 2}};
    s.draw_glyphs(fuente).brush(g).draw(k, gl);
    return valores(s);
  };
  EXPECT_EQ(hacer(), hacer());
}

TEST(Huella, EmptySceneStreamsAreTheHashOfNoInput) {
  Scene s;
  auto t = huella_por_tramo(s);
  const char* nombres[] = {"path_tags", "path_data", "draw_tags", "draw_data", "transforms", "resources"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(t[i].first, nombres[i]);
  // The first five streams are fed without a count, so an empty one hashes zero bytes.
  uint64_t nada = XXH3_64bits_withSeed(nullptr, 0, tessuri_hash::SEMILLA_FIJA);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(t[i].second, nada) << t[i].first;
  // The resources are fed with their five counts even when empty.
  uint64_t ceros[5] = {};
  EXPECT_EQ(t[5].second, XXH3_64bits_withSeed(ceros, sizeof ceros, tessuri_hash::SEMILLA_FIJA));
  EXPECT_TRUE(coords_de_paths(s).empty());
}

TEST(Huella, WholeSceneIsFedInItsOrder) {
  Scene s;
  s.fill(Fill::EvenOdd, Affine::translate(1, 2), Color{1, 0.5f, 0, 1}, std::nullopt, Rect{0, 0, 3, 4});
  const Encoding& e = s.encoding();
  std::vector<uint64_t> u;
  // Each list is preceded by its count and each item widened to 64 bits. Without the counts, lists
  // {1}, {2} and {1, 2}, {} would feed the same words.
  auto lista = [&](const auto& v) {
    u.push_back(v.size());
    for (auto x : v) u.push_back(x);
  };
  lista(e.path_tags);
  lista(e.path_data);
  lista(e.draw_tags);
  lista(e.draw_data);
  u.push_back(e.transforms.size());
  for (const Transform& t : e.transforms) {
    // Floats go in by their bit pattern, one 64-bit word each, the matrix before the translation.
    for (float f : t.matrix) u.push_back(std::bit_cast<uint32_t>(f));
    for (float f : t.translation) u.push_back(std::bit_cast<uint32_t>(f));
  }
  u.push_back(e.styles.size());
  for (const EncodedStyle& st : e.styles) {
    u.push_back(st.flags_and_miter_limit);
    u.push_back(st.line_width);
  }
  for (int i = 0; i < 5; ++i) u.push_back(0);  // five empty resource lists
  for (uint32_t c : {e.n_paths, e.n_path_segments, e.n_clips, e.n_open_clips, e.flags}) u.push_back(c);
  EXPECT_EQ(huella_escena(s), XXH3_64bits_withSeed(u.data(), u.size() * 8, tessuri_hash::SEMILLA_FIJA));
  // The stream's own hash takes the tags without the count that the whole-scene hash puts before
  // them.
  std::vector<uint64_t> tags(e.path_tags.begin(), e.path_tags.end());
  EXPECT_EQ(huella_por_tramo(s)[0].second, XXH3_64bits_withSeed(tags.data(), tags.size() * 8, tessuri_hash::SEMILLA_FIJA));
  auto coords = coords_de_paths(s);
  ASSERT_EQ(coords.size(), e.path_data.size());
  // Coordinates come in x, y pairs: index 2 is the second point's x, the rectangle's right side,
  // and index 5 the third point's y, its bottom.
  EXPECT_EQ(coords[2], 3.0f);
  EXPECT_EQ(coords[5], 4.0f);
}

TEST(FixedHasher, BlocksGiveTheContiguousHash) {
  // Lengths of none, one, just around 256 and well past it, so that block edges are crossed.
  for (size_t n : {0u, 1u, 255u, 256u, 257u, 1000u}) {
    std::vector<uint64_t> u(n);
    // The product wraps modulo 2^64, which is defined for unsigned integers.
    for (size_t i = 0; i < n; ++i) u[i] = i * 0x9E3779B97F4A7C15ull;
    tessuri_hash::FixedHasher h;
    for (uint64_t x : u) h.write_u64(x);
    EXPECT_EQ(h.finish(), XXH3_64bits_withSeed(u.data(), n * 8, tessuri_hash::SEMILLA_FIJA)) << n;
  }
}

TEST(MapHash, EveryMapHasItsOwnSeed) {
  tessuri_hash::MapHash<uint64_t> a, b;
  EXPECT_NE(a.semilla, b.semilla);
  EXPECT_EQ(a(42), a(42));
  // The same key under two seeds; the hashes could agree by chance, about once in 2^64.
  EXPECT_NE(a(42), b(42));
  tessuri_hash::MapHash<std::string> t;
  // The second string has three characters, the last a zero, so a trailing zero has to count in
  // the hash.
  EXPECT_NE(t("ab"), t(std::string("ab\0", 3)));
  EXPECT_EQ(t("ab"), t(std::string("ab")));
}

}  // namespace
}  // namespace tessuri_raster
