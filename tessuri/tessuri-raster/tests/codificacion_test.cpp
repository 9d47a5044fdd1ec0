/*
 * Records small scenes through Scene and checks the encoded streams they leave, with no rendering.
 * A scene appends to parallel streams (path tags and data, draw tags and data, transforms,
 * styles), while gradients, images and glyph runs go into resource tables that point back into
 * those streams by offset. The expected indices therefore depend on the exact order of the drawing
 * calls, and adding or moving a call shifts the numbers checked after it. Some tests compare the
 * text of dump(), others read the encoding's fields directly.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>

#include "tessuri_raster/escena.hpp"

namespace tessuri_raster {
namespace {

TEST(Encoding, DumpShowsEveryStream) {
  Scene s;
  // The rectangle gives four segments but five points, since the closing segment writes the first
  // corner again: ten words, path_data 0 to 9.
  s.fill(Fill::EvenOdd, Affine::translate(1, 2), Color{1, 0, 0, 1}, std::nullopt, Rect{0, 0, 4, 3});
  // Same transform: not encoded again; another style is.
  Stroke k;
  k.width = 2;
  k.join = Join::Miter;
  k.start_cap = Cap::Butt;
  k.end_cap = Cap::Square;
  BezPath linea;
  linea.move_to({0, 0});
  linea.line_to({5, 0});
  // Colour words are not multiplied by alpha: blue stays 1 in draw_data[6] beside the 0.5 in
  // draw_data[7].
  s.stroke(k, Affine::translate(1, 2), Color{0, 0, 1, 0.5f}, std::nullopt, linea);
  EXPECT_EQ(s.dump(),
            "path_tags[0] = TRANSFORM\n"
            "path_tags[1] = STYLE\n"
            "path_tags[2] = LINE_TO\n"
            "path_tags[3] = LINE_TO\n"
            "path_tags[4] = LINE_TO\n"
            "path_tags[5] = LINE_TO SUBPATH_END CLOSED\n"
            "path_tags[6] = PATH\n"
            "path_tags[7] = STYLE\n"
            "path_tags[8] = LINE_TO SUBPATH_END\n"
            "path_tags[9] = PATH\n"
            "path_data[0] = 0\n" "path_data[1] = 0\n" "path_data[2] = 4\n" "path_data[3] = 0\n"
            "path_data[4] = 4\n" "path_data[5] = 3\n" "path_data[6] = 0\n" "path_data[7] = 3\n"
            "path_data[8] = 0\n" "path_data[9] = 0\n"
            "path_data[10] = 0\n" "path_data[11] = 0\n" "path_data[12] = 5\n" "path_data[13] = 0\n"
            "draw_tags[0] = COLOR\n"
            "draw_tags[1] = COLOR\n"
            "draw_data[0] = 0x3f800000 (1)\n" "draw_data[1] = 0x00000000 (0)\n"
            "draw_data[2] = 0x00000000 (0)\n" "draw_data[3] = 0x3f800000 (1)\n"
            "draw_data[4] = 0x00000000 (0)\n" "draw_data[5] = 0x00000000 (0)\n"
            "draw_data[6] = 0x3f800000 (1)\n" "draw_data[7] = 0x3f000000 (0.5)\n"
            "transforms[0] = [1 0 0 1 1 2]\n"
            "styles[0] = fill evenodd\n"
            "styles[1] = stroke width 2 join miter miter 4 caps butt/square\n"
            "counters = paths 2 segments 5 clips 0 open_clips 0 flags 0\n");
}

TEST(Encoding, LayersGradientsImagesAndGlyphs) {
  Scene s;
  s.push_layer({Mix::Multiply, Compose::SrcOver}, 0.5f, Affine{}, Rect{0, 0, 8, 8});
  Gradient g{LinearGradient{{0, 0}, {8, 0}}, Extend::Reflect,
             {{0.0f, Color{1, 0, 0, 1}}, {1.0f, Color{0, 0, 1, 1}}}};
  s.fill(Fill::NonZero, Affine{}, g, Affine::scale(2), Rect{0, 0, 8, 8});
  s.pop_layer();
  // If this call encoded anything, the counters below would show more than 4 paths and 2 clips;
  // those two clips are the layer's BEGIN_CLIP and END_CLIP.
  s.pop_layer();  // unmatched: nothing
  Image im{Blob(std::vector<uint8_t>(16, 255)), ImageFormat::Rgba8, ImageAlphaType::Alpha, 2, 2, {}};
  s.draw_image(im, Affine::translate(3, 3));
  Blob fuente(std::vector<uint8_t>{1, 2, 3});
  std::vector<Glyph> glifos{{7, 1, 2}, {8, 3, 2}};
  s.draw_glyphs(fuente).font_size(12).brush(Color{0, 1, 0, 1}).draw(Fill::NonZero, glifos);
  const Encoding& e = s.encoding();
  std::string d = s.dump();
  // The added newline ties the match to the end of a dump line, so an expected value can't pass as
  // the prefix of a longer one.
  auto linea = [&](const std::string& l) { return d.find(l + "\n") != std::string::npos; };
  // Clip path, then the gradient's path with its brush transform between
  // its segments and its PATH tag, then the END_CLIP's empty path.
  EXPECT_TRUE(linea("path_tags[6] = PATH")) << d;
  EXPECT_TRUE(linea("path_tags[11] = TRANSFORM")) << d;
  EXPECT_TRUE(linea("path_tags[12] = PATH")) << d;
  EXPECT_TRUE(linea("path_tags[13] = PATH")) << d;
  EXPECT_TRUE(linea("transforms[1] = [2 0 0 2 0 0]")) << d;
  EXPECT_EQ(e.draw_tags, (std::vector<uint32_t>{draw_tag::BEGIN_CLIP, draw_tag::LINEAR, draw_tag::END_CLIP,
                                                draw_tag::IMAGE, draw_tag::COLOR}));
  EXPECT_TRUE(linea("draw_data[0] = 0x00000103 (3.63e-43)")) << d;  // multiply << 8 | src-over
  EXPECT_TRUE(linea("patches[0] = ramp draw_data 2 stops 0..2 extend reflect")) << d;
  EXPECT_TRUE(linea(fmt::format("patches[1] = image draw_data 7 data {} format 0 alpha 0 2x2", im.data.id())))
      << d;
  EXPECT_TRUE(linea("patches[2] = glyph_run 0")) << d;
  EXPECT_TRUE(linea("glyphs[1] = 8 (3, 2)")) << d;
  // The offsets are the stream lengths when the run is recorded: 20 path tags, 30 path words
  // (three rectangles of 10), 4 draw tags, 9 draw data words, 3 transforms and 1 style. The font
  // id is read from the blob because it is not a fixed number.
  EXPECT_TRUE(linea(fmt::format("glyph_runs[0] = font {} index 0 size 12 transform [1 0 0 1 0 0] "
                                "glyph_transform none brush_transform none hint false coords 0..0 "
                                "fill nonzero glyphs 0..2 offsets 20 30 4 9 3 1",
                                fuente.id())))
      << d;
  EXPECT_TRUE(linea("counters = paths 4 segments 12 clips 2 open_clips 0 flags 3")) << d;
}

TEST(Encoding, AppendRebasesEveryOffset) {
  Blob fuente(std::vector<uint8_t>{1});
  // Fills each table that append must rebase: the gradient adds a ramp patch and two stops, then
  // the glyph run adds a patch, one glyph and one coordinate. That order puts the fragment's
  // patches at 2 and 3 once appended.
  auto dibujar = [&](Scene& s, const Affine& t) {
    Gradient g{LinearGradient{{0, 0}, {1, 0}}, Extend::Pad, {{0, Color{1, 0, 0, 1}}, {1, Color{0, 1, 0, 1}}}};
    s.fill(Fill::NonZero, t, g, std::nullopt, Rect{0, 0, 2, 2});
    std::vector<Glyph> gl{{3, 0, 0}};
    std::vector<int16_t> coords{-5};
    s.draw_glyphs(fuente).transform(t).normalized_coords(coords).draw(Fill::NonZero, gl);
  };
  Scene base;
  base.fill(Fill::NonZero, Affine{}, Color{}, std::nullopt, Circle{{1, 1}, 1});
  dibujar(base, Affine{});
  Scene fragmento;
  dibujar(fragmento, Affine{});
  // Appending to a copy keeps base at its old lengths, which are the amounts the fragment's
  // offsets must grow by.
  Scene junto = base;
  junto.append(fragmento, Affine::translate(10, 0));
  const Resources& r = junto.encoding().resources;
  // Stops the test here if the run is absent, before glyph_runs[1] is read.
  ASSERT_EQ(r.glyph_runs.size(), 2u);
  const GlyphRun& g = r.glyph_runs[1];
  const Encoding& b = base.encoding();
  EXPECT_EQ(g.stream_offsets.path_tags, b.path_tags.size() + fragmento.encoding().resources.glyph_runs[0].stream_offsets.path_tags);
  EXPECT_EQ(g.stream_offsets.draw_data, b.draw_data.size() + fragmento.encoding().resources.glyph_runs[0].stream_offsets.draw_data);
  EXPECT_EQ(g.glyphs_start, 1u);
  EXPECT_EQ(g.normalized_coords_start, 1u);
  EXPECT_EQ(g.transform.translation[0], 10.0f);
  ASSERT_EQ(r.patches.size(), 4u);
  // The fragment's gradient is its first draw, at word 0 of its own draw data, so its rebased
  // offset is exactly base's length.
  EXPECT_EQ(r.patches[2].draw_data_offset, b.draw_data.size() + 0);
  EXPECT_EQ(r.patches[2].stops_start, 2u);
  EXPECT_EQ(r.patches[3].glyph_run, 1u);
  EXPECT_EQ(junto.encoding().transforms.back().translation[0], 10.0f);
  EXPECT_EQ(junto.encoding().n_paths, b.n_paths + fragmento.encoding().n_paths);
  // Drawing on after the append encodes its transform again even when it
  // equals the base scene's last one.
  size_t antes = junto.encoding().transforms.size();
  // The last transform in the stream is now the fragment's, shifted by 10; reusing it would draw
  // this rectangle ten units to the right.
  junto.fill(Fill::NonZero, Affine{}, Color{}, std::nullopt, Rect{0, 0, 1, 1});
  EXPECT_EQ(junto.encoding().transforms.size(), antes + 1);
}

TEST(Encoding, EmptyShapesAndResetLeaveNothing) {
  Scene s;
  s.fill(Fill::NonZero, Affine{}, Color{}, std::nullopt, BezPath{});
  BezPath solo_move;
  solo_move.move_to({1, 1});
  // A move and a close make no segment, so the stroke leaves not even its transform or style
  // behind.
  solo_move.close_path();
  s.stroke(Stroke{}, Affine{}, Color{}, std::nullopt, solo_move);
  EXPECT_EQ(s.dump(), "counters = paths 0 segments 0 clips 0 open_clips 0 flags 0\n");
  // A layer clipped by nothing still opens (it hides what it holds).
  s.push_layer({}, 1.0f, Affine{}, BezPath{});
  EXPECT_EQ(s.encoding().draw_tags, std::vector<uint32_t>{draw_tag::BEGIN_CLIP});
  // The clip's path is counted although it has no segments.
  EXPECT_EQ(s.encoding().n_paths, 1u);
  // The layer is still open here, so reset must also bring the open clip count back to 0.
  s.reset();
  EXPECT_EQ(s.dump(), "counters = paths 0 segments 0 clips 0 open_clips 0 flags 0\n");
}

TEST(Encoding, DashesBecomeOpenSubpaths) {
  struct Caso {
    const char* que;
    std::vector<double> patron;
    double offset;
    std::vector<float> datos;  // x of each point (y is 0)
  };
  // The line runs from 0 to 10 and each dash gives a start and an end. With {2, 3} and offset 1,
  // one unit of the first dash remains (0 to 1), a gap of 3 leads to 4 to 6, and the next dash
  // starts at 9 and is cut at 10. A lone {2} acts as {2, 2}: 0 to 2, 4 to 6, 8 to 10.
  const Caso casos[] = {
      {"two on, three off", {2, 3}, 0, {0, 2, 5, 7}},
      {"offset into the first dash", {2, 3}, 1, {0, 1, 4, 6, 9, 10}},
      {"odd pattern repeats twice", {2}, 0, {0, 2, 4, 6, 8, 10}},
      {"negative length draws solid", {2, -1}, 0, {0, 10}},
      {"zero total draws solid", {0, 0}, 0, {0, 10}},
  };
  for (const Caso& c : casos) {
    Scene s;
    Stroke k;
    k.dash_pattern = c.patron;
    k.dash_offset = c.offset;
    BezPath p;
    p.move_to({0, 0});
    p.line_to({10, 0});
    s.stroke(k, Affine{}, Color{}, std::nullopt, p);
    std::vector<float> xs;
    const auto& d = s.encoding().path_data;
    // Points are stored as x, y pairs of float bits in integer words, so a step of 2 picks out the
    // x values.
    for (size_t i = 0; i < d.size(); i += 2) xs.push_back(std::bit_cast<float>(d[i]));
    EXPECT_EQ(xs, c.datos) << c.que;
  }
}

}  // namespace
}  // namespace tessuri_raster
