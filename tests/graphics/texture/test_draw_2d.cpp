// 2D drawing on a started graphics system: the draw tests, the list
// builders' conversion to clip space with the shader sets and constants they
// bind, sprites and filled rectangles, the 16-bit forms, polygons, texture
// bands and the strip table, read from the cue and the headless device.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/memory/mem_heap.h"
#include "graphics/cue/command_cue.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/prim_list.h"
#include "tests/graphics/texture/texture_fixture.h"
#include "tests/support/recorded_draws.h"

namespace {

namespace hl = platform::gpu::headless;

// Given is how many vertices the caller passes, drawn how many the recorded list has after
// conversion. Three rectangles are 6 given and 18 drawn, since two corners become two triangles,
// and a fan of 3 is 5 given and 9 drawn. The other kinds keep their count.
TEST(PrimVertexCount, VerticesGivenAndDrawnForEachKind) {
  struct Case {
    int32_t count, type;
    int32_t given, drawn;
  };
  // The pairs around 65535 pin the limit on the drawn count. 21845 triangles draw 65535 vertices,
  // one more would need 65538 and gives 0, while the given count is still 65538. For rectangles
  // the limit falls between 10922, drawing 65532, and 10923, which would need 65538. Negative
  // counts, unknown kinds and INT32_MAX give 0 for both numbers.
  const Case cases[] = {
      {3, 0, 9, 9},        {3, 1, 5, 5},           {3, 2, 6, 18},          {3, 3, 5, 9},
      {3, 4, 6, 6},        {3, 5, 4, 4},           {3, 6, 0, 0},           {3, -1, 0, 0},
      {-1, 0, 0, 0},       {21845, 0, 65535, 65535}, {21846, 0, 65538, 0}, {10922, 2, 21844, 65532},
      {10923, 2, 21846, 0}, {65533, 1, 65535, 65535}, {65534, 1, 65536, 0}, {INT32_MAX, 0, 0, 0},
      {INT32_MAX, 5, 0, 0},
  };
  for (const Case c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " of kind " << c.type);
    EXPECT_EQ(PrimVertexCount(c.count, c.type), c.given);
    EXPECT_EQ(ListVertexCount(c.count, c.type), c.drawn);
  }
}

TEST(StripTable, EightWhiteStripsOverTheVirtualScreen) {
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    // The table holds two vertices for each strip, its top-left and its bottom-right corner, so
    // strip k sits at 2k and 2k + 1. Strip 7 runs from x 420 to 480.
    const SpriteVertex20& a = StripTable[2 * k];
    const SpriteVertex20& b = StripTable[2 * k + 1];
    EXPECT_EQ(a.x, 60 * k);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(b.x, 60 * k + 60);
    EXPECT_EQ(b.y, 272);
    for (const SpriteVertex20& v : {a, b}) {
      // The four bytes ANDed together give 255 only when each of them is 255, so one check covers
      // the whole colour.
      EXPECT_EQ(v.r & v.g & v.b & v.a, 255);
      EXPECT_EQ(v.depth, 0xFFFF);
      EXPECT_EQ(v.u, 0.0f) << "no screen size when the table is made";
      EXPECT_EQ(v.v, 0.0f);
    }
  }
}

// Adds to the texture fixture one texture, drawing opened on cue 0, and a remembered write
// position for each cue. A test draws through tex and then reads back what was recorded after the
// last Mark, so a test with several cases has to call Mark before each one.
class Draw2dTest : public TextureTest {
protected:
  void SetUp() override {
    TextureTest::SetUp();
    // Width and height differ on purpose for the checks: a conversion that mixed up the two axes
    // would scale u by 32 or v by 64 and miss the expected texels.
    slot = tex->Create("quad", 64, 32, nullptr, nullptr, 10, 0);
    ASSERT_GE(slot, 0);
    gs->can_draw = 1;
    gs->SetRenderState(24, 0, 0);  // cue 0 open, as the frame step opens it
    // Comes after the state call above, so that whatever opening the cue records is not counted as
    // part of a test.
    Mark();
  }
  // A failed ASSERT leaves the test body at once and skips any reset written at its end. The mask,
  // the cue and the program are therefore put back here, before the base fixture takes the system
  // down. The program matters most, as it can point at a local of the test that has just ended.
  void TearDown() override {
    DrawMask = 0;
    gs->current_cue = 0;
    gs->current_program = nullptr;
    TextureTest::TearDown();
  }

  // What follows is what Draws reads.
  void Mark() {
    for (int c = 0; c < 2; ++c) first[c] = gs->cues.cue[c].write;
  }
  std::vector<RecordedDraw> Draws(int cue = 0) const { return RecordedDraws(*gs, *tex, cue, first[cue]); }
  // The write position runs round a ring of kCueCommands entries, so it may be smaller than the
  // mark. Adding the ring size before the remainder keeps the result from going negative: with a
  // ring of N, a mark at N - 2 and a write position of 3 give 5. A whole lap would read as 0.
  int32_t CommandsSinceMark(int cue = 0) const {
    return (gs->cues.cue[cue].write - first[cue] + kCueCommands) % kCueCommands;
  }

  // A clip-space vertex back in render pixels (pixel-coordinate mode) and texels.
  struct Back {
    float x, y, u, v;
  };
  // Undoes the conversion to clip space: x runs from -1 to 1 over the width, while y is turned
  // over because clip space points up and pixels count down. With a width of 1280, x 0 comes back
  // as 640. The factors 64 and 32 are the size of the texture made in SetUp and must change with
  // it.
  Back ToPixels(const RecordedVertex& r) const {
    return {(r.x + 1.0f) * float(gs->screen_copy_width / 2), (1.0f - r.y) * float(gs->screen_copy_height / 2),
            r.u * 64.0f, r.v * 32.0f};
  }

  TexSlot slot = -1;
  int32_t first[2] = {};
};

// Green, blue and alpha are fixed at 2, 3 and 4, so red alone tells the vertices of a test apart.
// The default depth field of 0xFFFF comes out as z 0.
SpriteVertex Sv(float x, float y, float u, float v, uint8_t r = 0, uint16_t depth = 0xFFFF) {
  return SpriteVertex{u, v, r, 2, 3, 4, x, y, depth, 0};
}

// Recorded only with a texture slot, drawing open and the draw mask letting
// the current cue through; a recorded draw binds its texture to the frame.
TEST_F(Draw2dTest, PrimitivesPassTheDrawTests) {
  Settle();
  const SpriteVertex v[4] = {};
  struct Case {
    const char* what;
    TexSlot slot;
    uint8_t can_draw;
    uint32_t mask;
    int32_t cue;
    int32_t type;
    int32_t result;
  };
  // The one case that draws has to stay last. It binds the texture to the frame, after which the
  // slot is no longer idle and the idle check of a refused case would fail. The closed-cue cases
  // also set the open bit, which shows that the closed bit wins.
  const Case cases[] = {
      {"negative slot", -1, 1, kDrawCue0Open, 0, 1, 0},
      {"slot past the table", kTexSlots, 1, kDrawCue0Open, 0, 1, 0},
      {"drawing closed", slot, 0, kDrawCue0Open, 0, 1, 0},
      {"no cue open", slot, 1, 0, 0, 1, 0},
      {"cue 0 closed", slot, 1, kDrawCue0Open | kDrawCue0Closed, 0, 1, 0},
      {"cue 1 closed", slot, 1, kDrawCue1Open | kDrawCue1Closed, 1, 1, 0},
      {"no such kind", slot, 1, kDrawCue0Open, 0, 9, 0},
      {"cue 1 closed, drawing into cue 0", slot, 1, kDrawCue0Open | kDrawCue1Closed, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mark();
    gs->can_draw = c.can_draw;
    DrawMask = c.mask;
    gs->current_cue = c.cue;
    // The count is in primitives, not vertices: 2 of kind 1, a strip, take the 4 vertices of v.
    EXPECT_EQ(tex->DrawPrimitives(c.slot, v, 2, 0, c.type), c.result);
    EXPECT_EQ(Draws(c.cue).size(), size_t(c.result));
    // Asks about the fixture's slot rather than c.slot, because two of the cases pass a slot
    // number that names no texture.
    EXPECT_EQ(tex->IsIdle(slot), c.result == 0 ? 1 : 0);
  }
  // Mark was last called for the final case, so this is the draw that case recorded.
  const RecordedDraw d = Draws()[0];
  EXPECT_EQ(d.slot, slot);
  EXPECT_EQ(d.count, 4u);
  EXPECT_EQ(d.primitive, kPrimTriangleStrip);
}

// With cue 1 closed and current, only the sprites, which skip the draw
// tests, reach it.
TEST_F(Draw2dTest, AClosedCueOneTakesOnlySprites) {
  gs->SetRenderState(25, 0, 0);
  // The bit is added to the mask and the open bits are left as they are, so a refusal below can
  // come only from cue 1 being closed.
  DrawMask |= kDrawCue1Closed;
  ASSERT_EQ(gs->current_cue, 1);
  Mark();
  // Two opposite corners make one rectangle, which is why the calls below pass a count of 1. The
  // other vertex forms repeat the same 10 by 10 rectangle.
  const SpriteVertex sv[2] = {Sv(0, 0, 0, 0), Sv(10, 10, 64, 32)};
  const SpriteVertex20 s20[2] = {{0, 0, 1, 1, 1, 1, 0, 0, 0, 0}, {64, 32, 1, 1, 1, 1, 10, 10, 0, 0}};
  const ColorVertex cv[2] = {{1, 1, 1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 10, 10, 0, 0}};
  const ColorVertex12 c12[2] = {{1, 1, 1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 10, 10, 0, 0}};
  const PolygonVertex pv[3] = {};
  EXPECT_EQ(tex->DrawPrimitives(slot, sv, 1, 0, kPrimRectangles), 0);
  EXPECT_EQ(tex->DrawVertices20(slot, s20, 1, 0, kPrimRectangles), 0);
  EXPECT_EQ(tex->DrawColorPrimitives(cv, 1, 0, kPrimRectangles), 0);
  EXPECT_EQ(tex->DrawColorVertices12(c12, 1, 0, kPrimRectangles), 0);
  EXPECT_EQ(tex->DrawPolygon3D(slot, nullptr, nullptr, nullptr, pv, 3, 0, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(tex->DrawTextureBands(slot, 0, 0, 100, 100, 0, 0, 1, 1, 0xFFFFFFFFu, 64), 0);
  EXPECT_EQ(tex->FillRectF(0, 0, 10, 10, 0xFFFFFF, 0.0f, 1.0f, 0.0f), 1) << "1 even when not recorded";
  EXPECT_EQ(Draws(1).size(), 0u);
  // Counts commands of whatever sort, so a refused call may not leave a state change or a binding
  // behind either.
  EXPECT_EQ(CommandsSinceMark(1), 0);

  EXPECT_EQ(tex->DrawSprite(slot, 0, 0, 10, 10, 0, 0, 1, 1, 0.0f, 1.0f, 0.0f, 0xFFFFFF), 1);
  EXPECT_EQ(tex->DrawSpriteInt(slot, 0, 0, 10, 10, 0, 0, 1, 1, 0.0f, 1.0f, 0xFFFFFF), 1);
  EXPECT_EQ(Draws(1).size(), 2u);
  // Mark took the positions of both cues, so this shows that the sprites were not sent to cue 0
  // instead.
  EXPECT_EQ(Draws(0).size(), 0u);
}

// Rectangles: (A), (B.x, A.y), (B), (A), (B), (A.x, B.y), each corner with
// the texels of its x and y, all with A's colour and depth. A fan of n gives
// (0, k + 1, k + 2) for each k.
TEST_F(Draw2dTest, RectanglesAndFansBecomeTriangleLists) {
  host.pixel_coord = true;
  // The second corner of each pair has its own red and depth, 9 and 200 or 13 and 400. Neither may
  // turn up in the output, which is how the test sees that A's values are used for all six
  // vertices.
  const SpriteVertex rects[4] = {Sv(10, 20, 1, 2, 7, 100), Sv(30, 40, 3, 4, 9, 200), Sv(50, 60, 5, 6, 11, 300),
                                 Sv(70, 80, 7, 8, 13, 400)};
  ASSERT_EQ(tex->DrawPrimitives(slot, rects, 2, 0, kPrimRectangles), 1);
  // Red holds the vertex's own index, so the order of the fan's triangles can be read straight
  // from the colours: 3 triangles from 5 vertices become 9 entries.
  const SpriteVertex fan[5] = {Sv(0, 0, 0, 0, 0), Sv(1, 1, 1, 1, 1), Sv(2, 2, 2, 2, 2), Sv(3, 3, 3, 3, 3),
                               Sv(4, 4, 4, 4, 4)};
  ASSERT_EQ(tex->DrawPrimitives(slot, fan, 3, 0, kPrimTriangleFan), 1);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);

  const RecordedDraw& r = draws[0];
  EXPECT_EQ(r.primitive, kPrimTriangleList);
  EXPECT_EQ(r.count, 12u);
  ASSERT_EQ(r.vertices.size(), 12u);
  struct Corner {
    float x, y, u, v;
  };
  const Corner expected[12] = {{10, 20, 1, 2}, {30, 20, 3, 2}, {30, 40, 3, 4}, {10, 20, 1, 2},
                               {30, 40, 3, 4}, {10, 40, 1, 4}, {50, 60, 5, 6}, {70, 60, 7, 6},
                               {70, 80, 7, 8}, {50, 60, 5, 6}, {70, 80, 7, 8}, {50, 80, 5, 8}};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const Back p = ToPixels(r.vertices[i]);
    EXPECT_NEAR(p.x, expected[i].x, 1e-3);
    EXPECT_NEAR(p.y, expected[i].y, 1e-3);
    EXPECT_NEAR(p.u, expected[i].u, 1e-5);
    EXPECT_NEAR(p.v, expected[i].v, 1e-5);
    EXPECT_EQ(r.vertices[i].r, i < 6 ? 7 : 11) << "the first corner's colour";
    // Depth runs the other way from z: z is 1 minus the field over 65535, so a field of 100 gives
    // about 0.9985 and 300 about 0.9954.
    EXPECT_FLOAT_EQ(r.vertices[i].z, 1.0f - (i < 6 ? 100.0f : 300.0f) / 65535.0f);
  }

  const RecordedDraw& f = draws[1];
  EXPECT_EQ(f.primitive, kPrimTriangleList);
  EXPECT_EQ(f.count, 9u);
  ASSERT_EQ(f.vertices.size(), 9u);
  const int order[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f.vertices[i].r, order[i]) << i;
}

// Pixel (0, 0) with depth field 65535 is the top-left corner at z 0 and the
// bottom-right of the screen with depth field 0 the opposite corner at z 1,
// in whichever layout the position is given; without pixel-coordinate mode
// positions are divided by the render ratio as well.
TEST_F(Draw2dTest, ListVerticesMapToClipSpace) {
  struct Case {
    const char* what;
    bool pixel_coord, hi_res;
    float ratio;
    float right, bottom;
  };
  // Right and bottom are the position that has to land on the far corner. At ratio 0.5 the virtual
  // screen ends at 240 by 135, as 240 / 0.5 is 480 and 135 / 0.5 is 270. The high-resolution
  // layout decides over pixel mode: with both set, the corner is 960 by 540 and not 1280 by 720.
  const Case cases[] = {
      {"virtual screen", false, false, 1.0f, 480, 270},
      {"pixels", true, false, 1.0f, 1280, 720},
      {"high-resolution layout", false, true, 1.0f, 960, 540},
      {"pixels in the high-resolution layout", true, true, 1.0f, 960, 540},
      {"virtual screen at half the render size", false, false, 0.5f, 240, 135},
      {"pixels leave the ratio out", true, false, 0.5f, 1280, 720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mark();
    host.pixel_coord = c.pixel_coord;
    host.hi_res = c.hi_res;
    gs->ratio_x = gs->ratio_y = c.ratio;
    // The third vertex is the middle of the screen and must reach (0, 0). It catches an error in
    // scale or offset that the two corners alone could hide.
    const SpriteVertex v[3] = {Sv(0, 0, 0, 0, 0, 65535), Sv(c.right, c.bottom, 64, 16, 0, 0),
                               Sv(c.right / 2, c.bottom / 2, 32, 32, 0, 32768)};
    ASSERT_EQ(tex->DrawPrimitives(slot, v, 1, 0, kPrimTriangleList), 1);
    const std::vector<RecordedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<RecordedVertex>& out = draws[0].vertices;
    ASSERT_EQ(out.size(), 3u);
    EXPECT_FLOAT_EQ(out[0].x, -1.0f);
    EXPECT_FLOAT_EQ(out[0].y, 1.0f);
    EXPECT_FLOAT_EQ(out[0].z, 0.0f);
    EXPECT_NEAR(out[1].x, 1.0f, 1e-6);
    EXPECT_NEAR(out[1].y, -1.0f, 1e-6);
    EXPECT_FLOAT_EQ(out[1].z, 1.0f);
    EXPECT_NEAR(out[2].x, 0.0f, 1e-6);
    EXPECT_NEAR(out[2].y, 0.0f, 1e-6);
    // Texels become fractions of the 64 x 32 texture.
    EXPECT_FLOAT_EQ(out[1].u, 1.0f);
    EXPECT_FLOAT_EQ(out[1].v, 0.5f);
    EXPECT_FLOAT_EQ(out[2].v, 1.0f);
  }
  host.pixel_coord = host.hi_res = false;
  gs->ratio_x = gs->ratio_y = 1.0f;
}

// Without a program the textured lists bind set 3 and the untextured ones
// set 1 to the vertex and pixel stages, with the alpha-test reference and
// the blend-mode words as pixel constants; with a program current neither.
TEST_F(Draw2dTest, BuiltInSetsAndPixelConstantsOnlyWithoutAProgram) {
  struct Case {
    const char* what;
    int32_t blend, alpha_on, alpha_ref;
    float words[3];
  };
  // The first word is the reference over 255, so 51 gives 0.2, and it is 0 while the test is off.
  // The second word is 1 for blend mode 2 and the third is 1 for blend mode 4.
  const Case cases[] = {
      {"defaults", 0, 0, 0, {0, 0, 0}},
      {"alpha test at 51", 0, 1, 51, {0.2f, 0, 0}},
      {"alpha test off keeps no reference", 0, 0, 51, {0, 0, 0}},
      {"multiply", 2, 1, 51, {0.2f, 1, 0}},
      {"blend mode 4 clears the reference", 4, 1, 51, {0, 0, 1}},
  };
  const SpriteVertex sv[3] = {};
  const ColorVertex cv[3] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gs->SetRenderState(0, c.blend, 0);
    // Comes after the blend mode is set, so in the last case the reference of 51 is given while
    // mode 4 is already in force, and the constant must still read 0.
    gs->SetRenderState(2, c.alpha_on, c.alpha_ref);
    Mark();
    ASSERT_EQ(tex->DrawPrimitives(slot, sv, 1, 0, kPrimTriangleList), 1);
    ASSERT_EQ(tex->DrawColorPrimitives(cv, 1, 0, kPrimTriangleList), 1);
    const std::vector<RecordedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      const RecordedDraw& d = draws[i];
      EXPECT_EQ(d.set[kStageVertex], i == 0 ? 3 : 1);
      EXPECT_EQ(d.set[kStagePixel], i == 0 ? 3 : 1);
      ASSERT_EQ(d.constants[kStagePixel].size(), 1u);
      ASSERT_EQ(d.constants[kStagePixel][0].size(), 3u);
      for (int w = 0; w < 3; ++w) EXPECT_FLOAT_EQ(d.constants[kStagePixel][0][w], c.words[w]) << w;
      // A textured vertex has two floats of texels, four colour bytes and three floats of
      // position, 8 + 4 + 12 = 24 bytes. The untextured one does without the 8 bytes of texels.
      EXPECT_EQ(d.stride, i == 0 ? 24u : 16u);
      EXPECT_EQ(d.texture_bound, i == 0) << "only the textured list binds a texture";
    }
  }

  // The set is empty, since having a program current is enough to keep the built-in sets and
  // constants from being bound.
  const ShaderSet program{};
  gs->SetShaderSet(&program);
  Mark();
  ASSERT_EQ(tex->DrawPrimitives(slot, sv, 1, 0, kPrimTriangleList), 1);
  ASSERT_EQ(tex->DrawColorPrimitives(cv, 1, 0, kPrimTriangleList), 1);
  for (const RecordedDraw& d : Draws()) {
    EXPECT_EQ(d.set[kStageVertex], -2);
    EXPECT_EQ(d.set[kStagePixel], -2);
    EXPECT_TRUE(d.constants[kStagePixel].empty());
  }
  // The program is a local of this test, so the graphics system must let go of it before the test
  // returns.
  gs->SetShaderSet(nullptr);
}

// Lists the shared index buffer cannot reach, counts whose size overflows
// and unknown kinds record nothing at all.
TEST_F(Draw2dTest, ListsBeyondTheIndexBufferRecordNothing) {
  // Several counts below claim more vertices than the 65536 held here, such as 21846 triangles
  // with 65538. The refusal therefore has to come before a vertex is read, or the call would run
  // past the end of the array.
  std::vector<SpriteVertex> many(65536);
  std::vector<ColorVertex> many_coloured(65536);
  std::vector<SpriteVertex20> many20(65536);
  struct Case {
    int32_t count, type;
  };
  // The first four go just over 65535 drawn vertices: 65538, 65538, 65536 and 65536. 715827883
  // rectangles would need 4294967298 vertices, which wraps to 2 in 32 bits and would look like a
  // short list, so the size has to be checked without wrapping.
  for (const Case c : {Case{10923, kPrimRectangles}, Case{21846, kPrimTriangleList}, Case{65534, kPrimTriangleStrip},
                       Case{65535, kPrimLineStrip}, Case{INT32_MAX, kPrimTriangleList}, Case{715827883, kPrimRectangles},
                       Case{-1, kPrimLineList}, Case{1, 6}}) {
    SCOPED_TRACE(::testing::Message() << c.count << " of kind " << c.type);
    Mark();
    EXPECT_EQ(tex->DrawPrimitives(slot, many.data(), c.count, 0, c.type), 0);
    EXPECT_EQ(tex->DrawColorPrimitives(many_coloured.data(), c.count, 0, c.type), 0);
    EXPECT_EQ(tex->DrawVertices20(slot, many20.data(), c.count, 0, c.type), 0);
    EXPECT_EQ(CommandsSinceMark(), 0);
  }
  // The longest list the index buffer holds is drawn.
  Mark();
  // 21845 triangles are exactly 65535 vertices. The list is recorded whole, at 24 bytes a vertex.
  EXPECT_EQ(tex->DrawPrimitives(slot, many.data(), 21845, 0, kPrimTriangleList), 1);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].count, 65535u);
  EXPECT_EQ(draws[0].bytes.size(), 65535u * 24);
}

// The vertices as the device holds them, and the draw as the device runs it.
TEST_F(Draw2dTest, TheVertexBufferHoldsTheDeviceVertices) {
  host.pixel_coord = true;
  gs->screen_copy_width = 2048;  // halves that are powers of two map exactly
  gs->screen_copy_height = 1024;
  // The rectangle runs from the top-left corner to the middle of the 2048 by 1024 screen. Its
  // top-right corner takes x and u from the second vertex and y and v from the first, so u is 48 /
  // 64 and v is 8 / 32.
  const SpriteVertex v[2] = {Sv(0, 0, 16, 8, 0x11, 65535), Sv(1024, 512, 48, 24, 0x22, 0)};
  ASSERT_EQ(tex->DrawPrimitives(slot, v, 1, 0, kPrimRectangles), 1);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const RecordedDraw& d = draws[0];
  EXPECT_EQ(d.index_buffer, gs->index_buffer);
  EXPECT_EQ(d.wireframe, 0);
  ASSERT_EQ(d.bytes.size(), 6u * 24);
  // Vertex 1, the top-right corner: u 0.75, v 0.25, the colour bytes, then
  // x 0, y 1, z 0.
  const uint8_t* p = d.bytes.data() + 24;
  float words[2], position[3];
  // The bytes are copied out into floats instead of being read through a cast pointer, which would
  // rely on alignment and type rules that a byte array does not meet.
  std::memcpy(words, p, 8);
  std::memcpy(position, p + 12, 12);
  EXPECT_EQ(words[0], 0.75f);
  EXPECT_EQ(words[1], 0.25f);
  EXPECT_EQ(p[8], 0x11);
  EXPECT_EQ(p[9], 2);
  EXPECT_EQ(p[10], 3);
  EXPECT_EQ(p[11], 4);
  EXPECT_EQ(position[0], 0.0f);
  EXPECT_EQ(position[1], 1.0f);
  EXPECT_EQ(position[2], 0.0f);

  // Drops the device calls made so far, so the trace below holds what running the cue does.
  hl::ClearTrace();
  gs->SetRenderState(29, 0, 0);  // closing the cue runs it
  // Keeps just the vertex-buffer binding and the draw, in the order the device got them. Other
  // state calls may come and go without breaking the test. The six vertices are drawn through the
  // shared index buffer.
  std::vector<std::string> draws_run;
  for (const hl::TraceEntry& e : hl::Trace())
    if (e.call == "DrawIndexed" || e.call == "IASetVertexBuffers") draws_run.push_back(e.call + " " + e.detail);
  EXPECT_EQ(draws_run, (std::vector<std::string>{
                           "IASetVertexBuffers slot=0 #" + std::to_string(hl::ObjectId(d.vertex_buffer)) +
                               " stride=24 offset=0",
                           "DrawIndexed 6 from 0 base 0"}));
  gs->SetRenderState(33, 0, 0);
}

// ---- sprites and rectangles -------------------------------------------------------

TEST_F(Draw2dTest, SpritesAtAngleZeroAreOneRectangleAndTurnedOnesTwoTriangles) {
  host.pixel_coord = true;
  EXPECT_EQ(tex->DrawSprite(-1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0), 0);
  // The middle arguments are fractions of the texture, top-left then bottom-right: 0.25 and 0.5
  // become texels 16 and 16, 0.75 and 1.0 become 48 and 32. The two calls differ in the angle
  // alone.
  EXPECT_EQ(tex->DrawSprite(slot, 100, 50, 140, 70, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.5f, 0.0f, 0x123456), 1);
  EXPECT_EQ(tex->DrawSprite(slot, 100, 50, 140, 70, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.5f, 0.5f, 0x123456), 1);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  for (const RecordedDraw& d : draws) {
    EXPECT_EQ(d.primitive, kPrimTriangleList);
    ASSERT_EQ(d.vertices.size(), 6u);
    for (const RecordedVertex& v : d.vertices) {
      EXPECT_EQ(v.r, 0x12);
      EXPECT_EQ(v.g, 0x34);
      EXPECT_EQ(v.b, 0x56);
      // Half alpha is 127.5 and is cut to 127, not rounded. Depth is cut in the same way, so 0.5
      // is stored as the field 32767.
      EXPECT_EQ(v.a, 127);
      EXPECT_FLOAT_EQ(v.z, 1.0f - 32767.0f / 65535.0f);
    }
  }
  // Angle 0: the rectangle's corners; texels of the fractions given.
  const Back tl = ToPixels(draws[0].vertices[0]), br = ToPixels(draws[0].vertices[2]);
  EXPECT_NEAR(tl.x, 100, 1e-3);
  EXPECT_NEAR(tl.y, 50, 1e-3);
  EXPECT_NEAR(br.x, 140, 1e-3);
  EXPECT_NEAR(br.y, 70, 1e-3);
  EXPECT_FLOAT_EQ(tl.u, 16);
  EXPECT_FLOAT_EQ(tl.v, 16);
  EXPECT_FLOAT_EQ(br.u, 48);
  EXPECT_FLOAT_EQ(br.v, 32);

  // Angle 0.5: (top-left, top-right, bottom-left), (top-right, bottom-right,
  // bottom-left), each corner turned about the centre (120, 60).
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  struct Corner {
    float dx, dy, u, v;
  };
  // Offsets from the centre, each with its own texels. As y counts down, a positive angle turns
  // clockwise on the screen: the top-right corner (20, -10) at 0.5 goes from (140, 50) to about
  // (142.35, 60.81). The texels stay with their corner.
  const Corner tl_c{-20, -10, 16, 16}, tr_c{20, -10, 48, 16}, bl_c{-20, 10, 16, 32}, br_c{20, 10, 48, 32};
  const Corner order[6] = {tl_c, tr_c, bl_c, tr_c, br_c, bl_c};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Back p = ToPixels(draws[1].vertices[i]);
    EXPECT_NEAR(p.x, 120 + order[i].dx * c - order[i].dy * s, 1e-3);
    EXPECT_NEAR(p.y, 60 + order[i].dx * s + order[i].dy * c, 1e-3);
    EXPECT_FLOAT_EQ(p.u, order[i].u);
    EXPECT_FLOAT_EQ(p.v, order[i].v);
  }
}

TEST_F(Draw2dTest, SpriteDepthAndAlphaAreClamped) {
  struct Case {
    float depth, alpha;
    float z;
    uint8_t a;
  };
  // Values outside 0 to 1 are brought to the nearer end before they become integers, which keeps
  // them from wrapping in the narrow fields. 0.999 is 254.7 and is cut to 254. An alpha below 0
  // still records a sprite, with alpha byte 0, where a filled rectangle would be refused.
  for (const Case c : {Case{1.0f, 1.0f, 1.0f, 255}, Case{0.0f, 2.0f, 0.0f, 255}, Case{-3.0f, -1.0f, 0.0f, 0},
                       Case{5.0f, 0.999f, 1.0f, 254}}) {
    SCOPED_TRACE(c.depth);
    Mark();
    tex->DrawSprite(slot, 0, 0, 1, 1, 0, 0, 1, 1, c.depth, c.alpha, 0.0f, 0);
    const std::vector<RecordedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].z, c.z);
    EXPECT_EQ(draws[0].vertices[0].a, c.a);
  }
}

// Snapped corners are cut towards zero; the 16-bit sprite exchanges the
// texture axes: u follows b0 to b1 downwards, v follows a0 to a1 across.
TEST_F(Draw2dTest, SnappedAndIntegerSprites) {
  host.pixel_coord = true;
  // The negative corner tells cutting towards zero from rounding down: -5.7 must give -5, not -6.
  // 30.999 shows that nothing is rounded to the nearest pixel.
  tex->DrawSpriteSnapped(slot, 10.9f, 20.5f, -5.7f, 30.999f, 0, 0, 1, 1, 0, 1, 0, 0);
  tex->DrawSpriteInt(slot, 10.9f, 20.2f, 30.7f, 40.1f, 0.25f, 0.5f, 0.75f, 1.0f, 0, 1, 0xFFFFFF);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  const Back a = ToPixels(draws[0].vertices[0]), b = ToPixels(draws[0].vertices[2]);
  EXPECT_NEAR(a.x, 10, 1e-3);
  EXPECT_NEAR(a.y, 20, 1e-3);
  EXPECT_NEAR(b.x, -5, 1e-3);
  EXPECT_NEAR(b.y, 30, 1e-3);

  struct Corner {
    float x, y, u, v;
  };
  // (x0, y0) (x1, y0) (x0, y1), (x1, y0) (x1, y1) (x0, y1).
  const Corner tl{10, 20, 32, 8}, tr{30, 20, 32, 24}, bl{10, 40, 64, 8}, br{30, 40, 64, 24};
  const Corner order[6] = {tl, tr, bl, tr, br, bl};
  ASSERT_EQ(draws[1].vertices.size(), 6u);
  EXPECT_EQ(draws[1].primitive, kPrimTriangleList);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Back p = ToPixels(draws[1].vertices[i]);
    EXPECT_NEAR(p.x, order[i].x, 1e-3);
    EXPECT_NEAR(p.y, order[i].y, 1e-3);
    EXPECT_FLOAT_EQ(p.u, order[i].u);
    EXPECT_FLOAT_EQ(p.v, order[i].v);
  }
}

TEST_F(Draw2dTest, FilledRectanglesAreStripsOfTheirCorners) {
  host.pixel_coord = true;
  EXPECT_EQ(tex->FillRectF(10, 20, 30, 40, 0x808080, 0.0f, 0.0f, 0.0f), 0);
  EXPECT_EQ(tex->FillRectF(10, 20, 30, 40, 0x808080, 0.0f, -1.0f, 0.0f), 0);
  EXPECT_EQ(CommandsSinceMark(), 0) << "alpha 0 or less records nothing";
  // This rectangle is flat and the next is turned by 0.5 about the same centre, so the loop at the
  // end can check both from one set of corner offsets.
  EXPECT_EQ(tex->FillRectF(10, 20, 30, 40, 0xAABBCC, 0.25f, 2.0f, 0.0f), 1);
  EXPECT_EQ(tex->FillRect(10, 20, 30, 40, 0xAABBCC, 0.0f, 0.5f, 0.5f), 1);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  for (const RecordedDraw& d : draws) {
    EXPECT_EQ(d.primitive, kPrimTriangleStrip);
    EXPECT_EQ(d.count, 4u);
    EXPECT_EQ(d.stride, 16u);
    EXPECT_FALSE(d.texture_bound);
  }
  const RecordedVertex& opaque = draws[0].vertices[0];
  EXPECT_EQ(opaque.r, 0xAA);
  EXPECT_EQ(opaque.g, 0xBB);
  EXPECT_EQ(opaque.b, 0xCC);
  EXPECT_EQ(opaque.a, 255) << "alpha 2 draws opaque";
  // A depth of 0.25 leaves 0.75 of 65535, which is 49151.25 and is cut to 49151 for the field.
  EXPECT_FLOAT_EQ(opaque.z, 1.0f - 49151.0f / 65535.0f);
  EXPECT_EQ(draws[1].vertices[0].a, 127);
  // Corners in the order (x0, y0), (x1, y0), (x0, y1), (x1, y1); turned ones
  // about the centre (20, 30) and half a pixel on.
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  const float dx[4] = {-10, 10, -10, 10}, dy[4] = {-10, -10, 10, 10};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Back flat = ToPixels(draws[0].vertices[i]), turned = ToPixels(draws[1].vertices[i]);
    EXPECT_NEAR(flat.x, 20 + dx[i], 1e-3);
    EXPECT_NEAR(flat.y, 30 + dy[i], 1e-3);
    // For the second corner, offset (10, -10), the turn and the half pixel give about (34.07,
    // 26.52).
    EXPECT_NEAR(turned.x, 20 + dx[i] * c - dy[i] * s + 0.5f, 1e-3);
    EXPECT_NEAR(turned.y, 30 + dx[i] * s + dy[i] * c + 0.5f, 1e-3);
  }
}

// ---- the 16-bit forms and polygons ------------------------------------------------------

TEST_F(Draw2dTest, ShortFormsAreWidenedInAScratchBlockThatGoes) {
  host.pixel_coord = true;
  std::vector<SpriteVertex20> rects;
  // Each field grows at its own rate, so a swapped or misread one shows. Vertex 4, the first
  // corner of the last rectangle, has u 4, v 8, red 4 and position (-40, 4). The negative x values
  // check that the sign survives the widening from 16 bits.
  for (int16_t i = 0; i < 6; ++i)
    rects.push_back(SpriteVertex20{float(i), float(2 * i), uint8_t(i), 0, 0, 255, int16_t(-10 * i), int16_t(i), 0, 0});
  // Taken after the input is built and compared after both draws, so a scratch block that either
  // of them failed to give back would show as fewer free bytes.
  const size_t free_bytes = GetMemHeap().FreeBytes();
  ASSERT_EQ(tex->DrawVertices20(slot, rects.data(), 3, 0, kPrimRectangles), 1);
  const ColorVertex12 strip[3] = {{1, 2, 3, 4, 5, 6, 7, 0}, {1, 2, 3, 4, -8, 9, 7, 0}, {1, 2, 3, 4, 10, 11, 7, 0}};
  ASSERT_EQ(tex->DrawColorVertices12(strip, 1, 0, kPrimTriangleStrip), 1);
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_bytes);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  ASSERT_EQ(draws[0].vertices.size(), 18u) << "6 corners, 3 rectangles";
  // Each rectangle's first vertex is its first corner as given.
  for (int k = 0; k < 3; ++k) {
    const RecordedVertex& v = draws[0].vertices[6 * k];
    const Back p = ToPixels(v);
    EXPECT_NEAR(p.x, -20 * k, 1e-3);
    EXPECT_NEAR(p.y, 2 * k, 1e-3);
    EXPECT_FLOAT_EQ(p.u, 2 * k);
    EXPECT_FLOAT_EQ(p.v, 4 * k);
    EXPECT_EQ(v.r, 2 * k);
  }
  ASSERT_EQ(draws[1].vertices.size(), 3u);
  // The second strip vertex has x -8, which checks the sign in the untextured form as well.
  EXPECT_NEAR(ToPixels(draws[1].vertices[1]).x, -8, 1e-3);
  EXPECT_NEAR(ToPixels(draws[1].vertices[2]).y, 11, 1e-3);
  EXPECT_EQ(draws[1].vertices[2].a, 4);
}

TEST_F(Draw2dTest, PolygonsPassTheirVerticesAndConstants) {
  // The count of a polygon is in vertices, unlike that of the list calls, which count primitives.
  // Two vertices are therefore refused although the kind is valid, and four are refused for kind
  // 6.
  const PolygonVertex v[4] = {{0.5f, 0.25f, 1, 2, 3, 4, 10, 20, 30}, {}, {}, {1, 1, 9, 9, 9, 9, -1, -2, -3}};
  EXPECT_EQ(tex->DrawPolygon3D(slot, nullptr, nullptr, nullptr, v, 2, 0, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(tex->DrawPolygon3D(slot, nullptr, nullptr, nullptr, v, 4, 6, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(CommandsSinceMark(), 0) << "fewer than three vertices, or no device kind";

  // An identity matrix with one odd value in it, passed as the second of the three. It shows in
  // which place of the constants each matrix lands.
  Mat44 m2;
  m2.SetIdentity();
  m2.m[12] = 7.0f;
  const Vec4 colour{0.5f, 0.25f, 1.0f, 0.75f};
  const float extra[2] = {3.0f, 4.0f};
  gs->wireframe = 1;
  gs->fog[0] = -0.5f, gs->fog[1] = 100.0f, gs->fog[3] = 0.125f;
  gs->fog_color[0] = 0.1f, gs->fog_color[1] = 0.2f, gs->fog_color[2] = 0.3f;
  ASSERT_EQ(tex->DrawPolygon3D(slot, nullptr, &m2, nullptr, v, 4, kPrimTriangleStrip, &colour, nullptr, extra, 1), 1);
  // Turned off again before the draw is read back, so the 1 expected below must have been stored
  // with the draw when it was recorded.
  gs->wireframe = 0;
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const RecordedDraw& d = draws[0];
  EXPECT_EQ(d.primitive, kPrimTriangleStrip);
  EXPECT_EQ(d.count, 4u);
  EXPECT_EQ(d.wireframe, 1);
  EXPECT_EQ(d.slot, slot);
  EXPECT_EQ(d.set[kStageVertex], 4);
  EXPECT_EQ(d.set[kStagePixel], 4);
  ASSERT_EQ(d.bytes.size(), sizeof(v));
  // The positions are not converted to clip space as those of the lists are. They go to the vertex
  // stage unchanged, next to the matrices.
  EXPECT_EQ(std::memcmp(d.bytes.data(), v, sizeof(v)), 0) << "copied as given";

  const std::vector<std::vector<float>>& vs = d.constants[kStageVertex];
  ASSERT_EQ(vs.size(), 4u);
  // Three matrices of 16 floats, one after the other. The two passed as null come out as identity.
  ASSERT_EQ(vs[0].size(), 48u);
  for (int m = 0; m < 3; ++m)
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(vs[0][16 * m + i], m == 1 && i == 12 ? 7.0f : (i % 5 == 0 ? 1.0f : 0.0f)) << m << " " << i;
  // The colour given, followed by four zeros for the additive colour that was passed as null.
  EXPECT_EQ(vs[1], (std::vector<float>{0.5f, 0.25f, 1.0f, 0.75f, 0, 0, 0, 0}));
  EXPECT_EQ(vs[2], (std::vector<float>{3.0f, 4.0f}));
  // The third value is fog[3], as fog[2] is not among the constants. The fourth tells the shader
  // that fog is on, and the fog colour follows.
  EXPECT_EQ(vs[3], (std::vector<float>{-0.5f, 100.0f, 0.125f, 1.0f, 0.1f, 0.2f, 0.3f}));
  ASSERT_EQ(d.constants[kStagePixel].size(), 1u);
  EXPECT_EQ(d.constants[kStagePixel][0].size(), 3u);

  // Defaults: white, no additive colour, no extra values, fog off.
  Mark();
  ASSERT_EQ(tex->DrawPolygon3D(slot, nullptr, nullptr, nullptr, v, 3, 0, nullptr, nullptr, nullptr, 0), 1);
  const RecordedDraw plain = Draws()[0];
  EXPECT_EQ(plain.constants[kStageVertex][1], (std::vector<float>{1, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(plain.constants[kStageVertex][2], (std::vector<float>{0, 0}));
  // The fog numbers set for the first draw are still in place, yet the word that turns fog on must
  // be 0 here.
  EXPECT_EQ(plain.constants[kStageVertex][3][3], 0.0f);
  EXPECT_EQ(plain.wireframe, 0);
}

// ---- texture bands -------------------------------------------------------------------

TEST_F(Draw2dTest, TexturesAreDrawnInBands) {
  host.pixel_coord = true;
  struct Case {
    int32_t width;
    int32_t bands;
    float last_width;
  };
  // The band count is the width over 64, rounded up. A width of 641 makes ten whole bands and an
  // eleventh one pixel wide, while 640 must not add an empty band at the end.
  for (const Case c : {Case{640, 10, 64}, Case{641, 11, 1}, Case{64, 1, 64}, Case{1, 1, 1}}) {
    SCOPED_TRACE(c.width);
    Mark();
    ASSERT_EQ(tex->DrawTextureBands(slot, 0, 10, c.width, 20, 0.0f, 0.0f, 1.0f, 0.5f, 0x80112233u, 64), 1);
    const std::vector<RecordedDraw> draws = Draws();
    // All the bands go into a single draw of six vertices each, so band i starts at vertex 6 * i.
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<RecordedVertex>& v = draws[0].vertices;
    ASSERT_EQ(v.size(), size_t(6 * c.bands));
    for (int i = 0; i < c.bands; ++i) {
      const Back tl = ToPixels(v[6 * i]), br = ToPixels(v[6 * i + 2]);
      EXPECT_NEAR(tl.x, 64 * i, 1e-3) << i;
      EXPECT_NEAR(br.x - tl.x, i + 1 < c.bands ? 64 : c.last_width, 1e-3) << i;
      EXPECT_NEAR(tl.y, 10, 1e-3);
      EXPECT_NEAR(br.y, 20, 1e-3);
      // Texture steps of a band width each, the last cut at the right edge.
      EXPECT_NEAR(tl.u, 64.0f * 64 * i / float(c.width), 1e-3) << i;
      // At width 640 a band covers 6.4 texels. At 641 the last band starts at about 63.9 and a
      // full step would end near 70.3, so it is cut at 64, the texture's right edge.
      EXPECT_NEAR(br.u, std::min(64.0f, 64.0f * 64 * (i + 1) / float(c.width)), 1e-3) << i;
      EXPECT_FLOAT_EQ(br.v, 16.0f);
      // The colour has its alpha in the top byte, then red, green and blue, whereas the sprites
      // take alpha as a separate number.
      EXPECT_EQ(v[6 * i].a, 0x80);
      EXPECT_EQ(v[6 * i].r, 0x11);
      EXPECT_FLOAT_EQ(v[6 * i].z, 0.0f);
    }
  }
  Mark();
  // The bands advance by this width, so 0 would never reach the right edge and a negative one
  // would move away from it. Both are refused before anything is recorded.
  EXPECT_EQ(tex->DrawTextureBands(slot, 0, 0, 640, 10, 0, 0, 1, 1, 0xFFFFFFFFu, 0), 0) << "no band width";
  EXPECT_EQ(tex->DrawTextureBands(slot, 0, 0, 640, 10, 0, 0, 1, 1, 0xFFFFFFFFu, -64), 0);
  EXPECT_EQ(tex->DrawTextureBands(slot, 0, 0, 640, 10, 0, 0, 1, 1, 0x00FFFFFFu, 64), 0) << "alpha 0";
  // Left and right are both 10, so there is no width to cut into bands.
  EXPECT_EQ(tex->DrawTextureBands(slot, 10, 0, 10, 10, 0, 0, 1, 1, 0xFFFFFFFFu, 64), 0) << "empty";
  EXPECT_EQ(tex->DrawTextureBands(-1, 0, 0, 640, 10, 0, 0, 1, 1, 0xFFFFFFFFu, 64), 0);
  EXPECT_EQ(CommandsSinceMark(), 0);
}

}  // namespace
