// The game's 2D submits: arrays tinted in place before they are queued, and
// sprite quads drawn through the polygon path.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "graphics/device/shader.h"
#include "render/tex_mgr_y.h"
#include "shell/display.h"
#include "tests/support/graphics_fixture.h"
#include "tests/support/recorded_draws.h"

namespace {

class SpriteDrawTest : public GraphicsTest {
protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    tex.reset(new CTexMgr_Y());
    ASSERT_EQ(Start(), 1);
    width_ = GetScreenWidth();
    height_ = GetScreenHeight();
    SetScreenWidth(1280);
    SetScreenHeight(720);
    slot = tex->Create("quad", 64, 32, nullptr, nullptr, 10, 0);
    ASSERT_GE(slot, 0);
    gs->can_draw = 1;
    gs->SetRenderState(24, 0, 0);  // cue 0 open, as the frame step opens it
    mark = gs->cues.cue[0].write;
  }
  void TearDown() override {
    SetScreenWidth(width_);
    SetScreenHeight(height_);
    DrawMask = 0;
    GraphicsTest::TearDown();
  }

  CTexMgr_Y& Y() { return static_cast<CTexMgr_Y&>(*tex); }
  std::vector<RecordedDraw> Draws() {
    std::vector<RecordedDraw> draws = RecordedDraws(*gs, *tex, 0, mark);
    mark = gs->cues.cue[0].write;
    return draws;
  }

  TexSlot slot = -1;
  int32_t mark = 0;

private:
  int32_t width_ = 0, height_ = 0;
};

// The bytes of the first n records, and of the one after, as red, green,
// blue and alpha.
template <class Vertex>
std::vector<uint8_t> Channels(const Vertex* v, int n) {
  std::vector<uint8_t> out;
  for (int i = 0; i <= n; ++i) out.insert(out.end(), {v[i].r, v[i].g, v[i].b, v[i].a});
  return out;
}

template <class Vertex>
void Fill(Vertex* v, int n, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  for (int i = 0; i < n; ++i) {
    v[i].r = r;
    v[i].g = g;
    v[i].b = b;
    v[i].a = a;
  }
}

// Each channel times the colour's channel over 255, taken toward zero: 255
// keeps a byte, 128 halves it (255 to 128, 1 to 0).
TEST_F(SpriteDrawTest, ChannelsAreScaledByTheColour) {
  struct Case {
    uint32_t colour;
    uint8_t in[4];
    uint8_t out[4];
  };
  const Case cases[] = {
      {0xFFFFFFFFu, {255, 1, 128, 0}, {255, 1, 128, 0}},
      {0x80FFFFFFu, {255, 255, 255, 255}, {255, 255, 255, 128}},
      {0x80FFFFFFu, {1, 1, 1, 1}, {1, 1, 1, 0}},
      {0xFF804020u, {200, 200, 200, 200}, {100, 50, 25, 200}},
      {0x00000000u, {200, 200, 200, 200}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.colour);
    ColorVertex v[3] = {};
    Fill(v, 3, c.in[0], c.in[1], c.in[2], c.in[3]);
    EXPECT_EQ(Y().DrawColorSpritesTinted(v, 1, kPrimTriangleStrip, c.colour), 1);
    for (int i = 0; i < 3; ++i) {
      const uint8_t got[4] = {v[i].r, v[i].g, v[i].b, v[i].a};
      EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(c.out, c.out + 4)) << i;
    }
  }
}

// Each kind tints the vertices it takes: 3n, n + 2, 2n, n + 2, and 2n for
// lines, which only the untextured submits take; a kind a submit does not
// take leaves the array as it was.
TEST_F(SpriteDrawTest, EachKindTintsItsVertices) {
  struct Case {
    int32_t kind;
    int32_t tinted;           // of 2 primitives
    bool textured_takes_it;
  };
  const Case cases[] = {{0, 6, true}, {1, 4, true}, {2, 4, true}, {3, 4, true}, {4, 4, false}, {5, 0, false},
                        {-1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const int tinted_textured = c.textured_takes_it ? c.tinted : 0;
    SpriteVertex s[8] = {};
    SpriteVertex20 s20[8] = {};
    ColorVertex cv[8] = {};
    ColorVertex12 c12[8] = {};
    Fill(s, 8, 255, 255, 255, 255);
    Fill(s20, 8, 255, 255, 255, 255);
    Fill(cv, 8, 255, 255, 255, 255);
    Fill(c12, 8, 255, 255, 255, 255);
    const uint32_t half = 0x80808080u;
    EXPECT_EQ(Y().DrawSpritesTinted(slot, s, 2, c.kind, half), c.textured_takes_it ? 1 : 0);
    EXPECT_EQ(Y().DrawSprites20Tinted(slot, s20, 2, c.kind, half), c.textured_takes_it ? 1 : 0);
    EXPECT_EQ(Y().DrawColorSpritesTinted(cv, 2, c.kind, half), c.tinted > 0 ? 1 : 0);
    EXPECT_EQ(Y().DrawColorSprites12Tinted(c12, 2, c.kind, half), c.tinted > 0 ? 1 : 0);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(s[i].r, i < tinted_textured ? 128 : 255) << i;
      EXPECT_EQ(s20[i].a, i < tinted_textured ? 128 : 255) << i;
      EXPECT_EQ(cv[i].g, i < c.tinted ? 128 : 255) << i;
      EXPECT_EQ(c12[i].b, i < c.tinted ? 128 : 255) << i;
    }
  }
}

// A negative slot is tinted and then refused by the graphics layer; an
// array drawn twice is tinted twice.
TEST_F(SpriteDrawTest, TintingHappensInTheCallersArray) {
  SpriteVertex s[3] = {};
  Fill(s, 3, 255, 255, 255, 255);
  EXPECT_EQ(Y().DrawSpritesTinted(-1, s, 1, kPrimTriangleList, 0x80FFFFFFu), 0);
  EXPECT_EQ(s[0].a, 128);
  EXPECT_EQ(Y().DrawSpritesTinted(slot, s, 1, kPrimTriangleList, 0x80FFFFFFu), 1);
  EXPECT_EQ(s[2].a, 64);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertices[0].a, 64);
}

// On the virtual screen a corner (x, y) becomes ((x - 240) / 240,
// (y - 135) / 135); texture coordinates move half a texel; the quad is one
// strip TL, TR, BL, BR at z = depth / 65535 with its alpha, drawn without
// wireframe; the colours go to the polygon constants.
TEST_F(SpriteDrawTest, SpriteQuadsAreMappedAndColoured) {
  gs->wireframe = 1;
  EXPECT_EQ(Y().DrawSpriteEx(slot, 120, 27, 360, 135, 0.25f, 0.5f, 0.75f, 1.0f, 32767.5f, 0.5f, 0.0f, 0xFF804020u,
                             0x40102030u),
            0);
  EXPECT_EQ(gs->wireframe, 1) << "restored";
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const RecordedDraw& d = draws[0];
  EXPECT_EQ(d.slot, slot);
  EXPECT_EQ(d.wireframe, 0);
  EXPECT_EQ(d.primitive, kPrimTriangleStrip);
  ASSERT_EQ(d.vertices.size(), 4u);
  struct Corner {
    float x, y, u, v;
  };
  const Corner corners[4] = {{-0.5f, -0.8f, 0.25f, 0.5f}, {0.5f, -0.8f, 0.75f, 0.5f}, {-0.5f, 0.0f, 0.25f, 1.0f},
                             {0.5f, 0.0f, 0.75f, 1.0f}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const RecordedVertex& v = d.vertices[i];
    EXPECT_FLOAT_EQ(v.x, corners[i].x);
    EXPECT_NEAR(v.y, corners[i].y, 1e-6);
    EXPECT_FLOAT_EQ(v.u, corners[i].u + 0.5f / 64.0f);
    EXPECT_FLOAT_EQ(v.v, corners[i].v + 0.5f / 32.0f);
    EXPECT_FLOAT_EQ(v.z, 0.5f);
    EXPECT_TRUE(v.r == 255 && v.g == 255 && v.b == 255);
    EXPECT_EQ(v.a, 127);
  }
  const std::vector<float>& colours = d.constants[kStageVertex][1];
  const std::vector<float> expected = {128 / 255.0f, 64 / 255.0f, 32 / 255.0f, 1.0f,
                                       16 / 255.0f,  32 / 255.0f, 48 / 255.0f, 64 / 255.0f};
  ASSERT_EQ(colours.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(colours[i], expected[i]) << i;
  // The view flips y; world and projection are the identity.
  const std::vector<float>& matrices = d.constants[kStageVertex][0];
  EXPECT_EQ(matrices[16 + 5], -1.0f);
  EXPECT_EQ(matrices[5], 1.0f);
  gs->wireframe = 0;
}

// Alpha 0..1 becomes a byte clamped to 0..255; a negative slot is -1.
TEST_F(SpriteDrawTest, AlphaIsClampedAndSlotsChecked) {
  struct Case {
    float alpha;
    uint8_t byte;
  };
  for (const Case c : {Case{1.5f, 255}, Case{-0.2f, 0}, Case{0.5f, 127}, Case{1.0f, 255},
                       Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    SCOPED_TRACE(c.alpha);
    ASSERT_EQ(Y().DrawSpriteExI(slot, 0, 0, 10, 10, 0, 0, 1, 1, 0.0f, c.alpha, 0.0f, 0xFFFFFFFFu, 0), 0);
    const std::vector<RecordedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[0].a, c.byte);
  }
  EXPECT_EQ(Y().DrawSpriteEx(-1, 0, 0, 10, 10, 0, 0, 1, 1, 0, 1, 0, 0, 0), -1);
  EXPECT_TRUE(Draws().empty());
}

// A turned quad turns about its centre, clockwise on screen for a positive
// angle; on a user render target the extents scale by its size against a
// 480 x 272 screen.
TEST_F(SpriteDrawTest, TurnedQuadsAndUserTargets) {
  const float quarter = 1.5707964f;
  ASSERT_EQ(Y().DrawSpriteEx(slot, 200, 100, 280, 140, 0, 0, 1, 1, 0, 1, quarter, 0xFFFFFFFFu, 0), 0);
  const std::vector<RecordedDraw> turned = Draws();
  ASSERT_EQ(turned.size(), 1u);
  // The top-left corner (-40, -20) from the centre (240, 120) goes to (20, -40).
  EXPECT_NEAR(turned[0].vertices[0].x, (260.0f - 240.0f) / 240.0f, 1e-5);
  EXPECT_NEAR(turned[0].vertices[0].y, (80.0f - 135.0f) / 135.0f, 1e-5);

  gs->target_kind = 4;
  gs->viewport_width = 960;
  gs->viewport_height = 544;
  ASSERT_EQ(Y().DrawSpriteEx(slot, 960, 544, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0xFFFFFFFFu, 0), 0);
  gs->target_kind = 0;
  const std::vector<RecordedDraw> target = Draws();
  ASSERT_EQ(target.size(), 1u);
  // hx = 240 x 960 / 480, ix = 1 / 240 x 480 / 960; hy = 135 x 544 / 272.
  EXPECT_NEAR(target[0].vertices[0].x, (960.0f - 480.0f) / 480.0f, 1e-5);
  EXPECT_NEAR(target[0].vertices[0].y, (544.0f - 270.0f) / 270.0f, 1e-5);
}

}  // namespace
