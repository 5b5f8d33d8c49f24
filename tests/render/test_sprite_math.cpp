// The half extents of the 2D spaces, the perspective matrix, projection to
// the screen with its per-frame cache, easing and segment intersection.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "render/sprite_math.h"
#include "shell/display.h"
#include "shell/global.h"

namespace {

// Display values of the render size, restored afterwards.
class DisplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    width_ = GetScreenWidth();
    height_ = GetScreenHeight();
  }
  void TearDown() override {
    SetScreenWidth(width_);
    SetScreenHeight(height_);
    while (IsHiResLayout()) PopHiResLayout();
    BindPixelCoordFlag(nullptr);
  }
  static void RenderSize(int32_t w, int32_t h) {
    SetScreenWidth(w);
    SetScreenHeight(h);
  }

private:
  int32_t width_ = 0, height_ = 0;
};

using HalfExtentTest = DisplayTest;

TEST_F(HalfExtentTest, VirtualScreenLayoutAndPixels) {
  struct Case {
    int32_t w, h;
    uint32_t pixels;
    bool hires;
    float hx, hy;
  };
  const Case cases[] = {
      {1600, 900, 0, false, 240, 135}, {1280, 720, 0, false, 240, 135}, {256, 144, 0, false, 240, 135},
      {1600, 900, 1, false, 800, 450}, {1600, 900, 1, true, 480, 270},  {1280, 720, 0, true, 480, 270},
  };
  uint32_t flag = 0;
  BindPixelCoordFlag(&flag);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " pixels " << c.pixels << " hires " << c.hires);
    RenderSize(c.w, c.h);
    flag = c.pixels;
    if (c.hires) PushHiResLayout();
    float hx = 0.0f, hy = 0.0f;
    GetScreenHalfExtent(&hx, &hy);
    EXPECT_FLOAT_EQ(hx, c.hx);
    EXPECT_FLOAT_EQ(hy, c.hy);
    if (c.hires) PopHiResLayout();
  }
}

TEST(Perspective, MatrixOfTheLens) {
  Mat44 m;
  m.SetIdentity();
  MakePerspective(&m, 1.5707964f, 2.0f, 10.0f, 110.0f);
  const float t = std::tan(1.5707964f * 0.5f);
  const float expected[16] = {1.333333f / t / 2.0f, 0, 0, 0, 0, 1.333333f / t, 0, 0, 0, 0, 1.1f, 1, 0, 0, -11.0f, 0};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], expected[i]) << i;

  // No field of view: a y scale of 1.0 rather than a division by zero.
  MakePerspective(&m, 0.0f, 4.0f, 1.0f, 2.0f);
  EXPECT_EQ(m.m[5], 1.0f);
  EXPECT_EQ(m.m[0], 0.25f);
  MakePerspective(&m, 0.00001f, 1.0f, 1.0f, 2.0f);
  EXPECT_EQ(m.m[5], 1.0f) << "a half tangent below 0.00001 counts as none";
}

class ProjectTest : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    global_ = std::make_unique<CGLOBAL>();
    previous_ = GetGlobalObject();
    SetGlobalObject(global_.get());
    BindPixelCoordFlag(&pixels_);
    RenderSize(1280, 720);
  }
  void TearDown() override {
    SetGlobalObject(previous_);
    DisplayTest::TearDown();
  }

  std::unique_ptr<CGLOBAL> global_;
  CGLOBAL* previous_ = nullptr;
  uint32_t pixels_ = 1;
  const float rect_[4] = {0.0f, 0.0f, 1280.0f, 720.0f};
};

// Clip space to the rectangle: x from its left, y from its top; divided by
// w unless w is 0; into virtual-screen units unless in pixel mode.
TEST_F(ProjectTest, PointsLandInTheRectangle) {
  Mat44 scale;
  MatScaling(scale, 0.5f, 0.5f, 1.0f);
  Mat44 flat;
  flat.SetIdentity();
  flat.m[15] = 0.0f;  // w = 0 for every point
  const float pos[3] = {0.5f, 0.5f, 3.0f};
  float out[4] = {};
  ProjectToScreen(out, pos, rect_, nullptr, nullptr, nullptr, 0);
  EXPECT_FLOAT_EQ(out[0], 960.0f);
  EXPECT_FLOAT_EQ(out[1], 180.0f);
  EXPECT_FLOAT_EQ(out[2], 3.0f);
  EXPECT_FLOAT_EQ(out[3], 1.0f);

  ProjectToScreen(out, pos, rect_, &scale, nullptr, nullptr, 0);
  EXPECT_FLOAT_EQ(out[0], 800.0f);
  EXPECT_FLOAT_EQ(out[1], 270.0f);

  ProjectToScreen(out, pos, rect_, &flat, nullptr, nullptr, 0);
  EXPECT_FLOAT_EQ(out[3], 0.0f);
  EXPECT_FLOAT_EQ(out[0], 960.0f) << "w 0 leaves x and y undivided";

  Mat44 halve;
  MatScaling(halve, 1.0f, 1.0f, 1.0f);
  halve.m[15] = 2.0f;
  ProjectToScreen(out, pos, rect_, nullptr, nullptr, &halve, 0);
  EXPECT_FLOAT_EQ(out[0], 800.0f) << "x / w";

  pixels_ = 0;
  ProjectToScreen(out, pos, rect_, nullptr, nullptr, nullptr, 0);
  EXPECT_FLOAT_EQ(out[0], 360.0f) << "960 pixels of 1280 are 360 of 480";
  EXPECT_FLOAT_EQ(out[1], 67.5f);
}

// The world, view and projection are multiplied in that order.
TEST_F(ProjectTest, WorldFirstThenViewThenProjection) {
  Mat44 world, view, proj;
  MatTranslation(world, 0.25f, 0.0f, 0.0f);
  MatScaling(view, 2.0f, 1.0f, 1.0f);
  MatTranslation(proj, -0.5f, 0.0f, 0.0f);
  const float pos[3] = {0.0f, 0.0f, 0.0f};
  float out[4] = {};
  ProjectToScreen(out, pos, rect_, &proj, &view, &world, 0);
  // ((0 + 0.25) x 2 - 0.5 + 1) x 640.
  EXPECT_FLOAT_EQ(out[0], 640.0f);
}

// With the cache, the matrices of the frame's first call serve until the
// frame counter moves on; clearing the stamp forces them afresh.
TEST_F(ProjectTest, TheCacheLastsOneFrame) {
  Mat44 a, b;
  MatTranslation(a, 0.5f, 0.0f, 0.0f);
  MatTranslation(b, -0.5f, 0.0f, 0.0f);
  const float pos[3] = {0.0f, 0.0f, 0.0f};
  float out[4] = {};
  global_->kernel.frame_counter = 7;
  ProjectToScreen(out, pos, rect_, &a, nullptr, nullptr, 1);
  EXPECT_FLOAT_EQ(out[0], 960.0f);
  EXPECT_EQ(global_->projection.stamp, 7u);
  ProjectToScreen(out, pos, rect_, &b, nullptr, nullptr, 1);
  EXPECT_FLOAT_EQ(out[0], 960.0f) << "same frame: the cached matrix";
  ProjectToScreen(out, pos, rect_, &b, nullptr, nullptr, 0);
  EXPECT_FLOAT_EQ(out[0], 320.0f) << "without the cache";
  global_->projection.stamp = 0;
  ProjectToScreen(out, pos, rect_, &b, nullptr, nullptr, 1);
  EXPECT_FLOAT_EQ(out[0], 320.0f);
  global_->kernel.frame_counter = 8;
  ProjectToScreen(out, pos, rect_, &a, nullptr, nullptr, 1);
  EXPECT_FLOAT_EQ(out[0], 960.0f);
  EXPECT_EQ(global_->projection.stamp, 8u);
}

// The render size: the graphics layer's size at set-up times its ratios.
TEST_F(ProjectTest, WorldToScreenUsesTheRenderSize) {
  global_->kernel.screen_width = 640;
  global_->kernel.screen_height = 360;
  global_->kernel.ratio_x = 2.0f;
  global_->kernel.ratio_y = 2.0f;
  const float pos[3] = {1.0f, -1.0f, 0.0f};
  float out[4] = {};
  EXPECT_EQ(WorldToScreen(pos, out, nullptr, nullptr), out);
  EXPECT_FLOAT_EQ(out[0], 1280.0f);
  EXPECT_FLOAT_EQ(out[1], 720.0f);
}

TEST(Easing, CosineAndLinear) {
  struct Case {
    float a, b, t, cosine, linear;
  };
  const Case cases[] = {
      {2.0f, 10.0f, 0.0f, 2.0f, 2.0f},  {2.0f, 10.0f, 1.0f, 10.0f, 10.0f}, {2.0f, 10.0f, 0.5f, 6.0f, 6.0f},
      {0.0f, 1.0f, 0.25f, 0.14644662f, 0.25f}, {5.0f, -5.0f, 0.75f, -3.5355339f, -2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(CosineEase(c.a, c.b, c.t), c.cosine, 4e-6);
    EXPECT_FLOAT_EQ(LerpF(c.a, c.b, c.t), c.linear);
  }
}

// Parallel segments, a segment shorter than 0.001 and crossings outside
// either segment fail with (0, 0); an end point counts as inside, as does a
// crossing less than a ten-thousandth of a length past it.
TEST(SegmentIntersection, InsideBothSegmentsOnly) {
  struct Case {
    const char* what;
    float ax, ay, bx, by, cx, cy, dx, dy;
    int32_t hit;
    float x, y;
  };
  const float far = 1e30f;
  const Case cases[] = {
      {"a cross", 0, 0, 2, 2, 0, 2, 2, 0, 1, 1, 1},
      {"parallel", 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0},
      {"first too short", 0, 0, 0.0005f, 0.0005f, 0, 1, 1, 0, 0, 0, 0},
      {"second too short", 0, 0, 1, 1, 0.5f, 0.5f, 0.5005f, 0.4995f, 0, 0, 0},
      {"beyond the first", 0, 0, 1, 0, 3, -1, 3, 1, 0, 0, 0},
      {"beyond the second", 0, 0, 4, 0, 1, 1, 1, 2, 0, 0, 0},
      {"before the first", 0, 0, 1, 0, -0.5f, -1, -0.5f, 1, 0, 0, 0},
      {"at an end point", 0, 0, 1, 0, 1, -1, 1, 1, 1, 1, 0},
      {"at both starts", 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0},
      {"a hair past the end", 0, 0, 1, 0, 1.00004f, -1, 1.00004f, 1, 1, 1.00004f, 0},
      {"further past the end", 0, 0, 1, 0, 1.0002f, -1, 1.0002f, 1, 0, 0, 0},
      {"a hair before the start", 0, 0, 1, 0, -0.00004f, -1, -0.00004f, 1, 1, -0.00004f, 0},
      // On a segment 10000 long a step is one unit: step 10000 and its
      // fraction are inside, steps 10001 and -1 are not.
      {"the last step's fraction", 0, 0, 10000, 0, 10000.5f, -1, 10000.5f, 1, 1, 10000.5f, 0},
      {"one step past the end", 0, 0, 10000, 0, 10001, -1, 10001, 1, 0, 0, 0},
      {"one step before the start", 0, 0, 10000, 0, -1, -1, -1, 1, 0, 0, 0},
      {"a crossing far away", 0, 0, 1, 0, far, -1, far, 1, 0, 0, 0},
      {"far away behind", 0, 0, 1, 0, -far, -1, -far, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float x = 7.0f, y = 7.0f;
    EXPECT_EQ(IntersectSegments2D(&x, &y, c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy), c.hit);
    EXPECT_NEAR(x, c.x, 1e-6);
    EXPECT_NEAR(y, c.y, 1e-6);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  float x = 7.0f, y = 7.0f;
  EXPECT_EQ(IntersectSegments2D(&x, &y, 0, 0, 1, 0, nan, -1, nan, 1), 0);
  EXPECT_EQ(x, 0.0f);
}

}  // namespace
