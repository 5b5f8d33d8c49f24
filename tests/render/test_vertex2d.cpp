// The 2D vertex setters, and the light-volume sphere: one triangle strip per
// stack, closed exactly on its poles and its seam.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/vector.h"
#include "core/memory/mem_alloc.h"
#include "render/vertex2d.h"
#include "tests/support/arena_squeeze.h"
#include "tests/support/core_fixture.h"

namespace {

constexpr uint16_t kKept = 0xABCD;

// Depth 0 is nearest, stored as 0xFFFF; whole depths store the low 16 bits
// of their complement.
TEST(VertexSetters, WholeDepthsAreStoredAsTheirComplement) {
  struct Case {
    int32_t depth;
    uint16_t stored;
  };
  const Case cases[] = {{0, 0xFFFF}, {65535, 0}, {1, 0xFFFE}, {-1, 0}, {65536, 0xFFFF}};
  for (const Case c : cases) {
    SCOPED_TRACE(c.depth);
    SpriteVertex s{};
    s.reserved = kKept;
    SetSpriteVertex(&s, -3, 7, c.depth, 1, 2, 3, 4, 0.5f, 0.25f);
    EXPECT_EQ(s.depth, c.stored);
    EXPECT_EQ(s.reserved, kKept);
    EXPECT_EQ(s.x, -3.0f);
    EXPECT_EQ(s.y, 7.0f);
    EXPECT_TRUE(s.r == 1 && s.g == 2 && s.b == 3 && s.a == 4 && s.u == 0.5f && s.v == 0.25f);
    ColorVertex c16{};
    c16.reserved = kKept;
    SetColorVertex(&c16, 5, -6, c.depth, 9, 8, 7, 6);
    EXPECT_EQ(c16.depth, c.stored);
    EXPECT_EQ(c16.reserved, kKept);
    EXPECT_TRUE(c16.x == 5.0f && c16.y == -6.0f && c16.r == 9 && c16.a == 6);
  }
}

// A float depth is taken toward zero within 0..65535 before it is stored:
// one far outside the range, or not a number, has no whole value of its own.
TEST(VertexSetters, FloatDepthsAreTruncatedWithinTheRange) {
  struct Case {
    float depth;
    uint16_t stored;
  };
  const Case cases[] = {
      {0.0f, 0xFFFF},  {65535.0f, 0},   {1.9f, 0xFFFE}, {65534.9f, 1},         {-0.5f, 0xFFFF},
      {70000.0f, 0},   {1e30f, 0},      {-1e30f, 0xFFFF}, {std::numeric_limits<float>::quiet_NaN(), 0xFFFF},
  };
  for (const Case c : cases) {
    SCOPED_TRACE(c.depth);
    SpriteVertex s{};
    s.reserved = kKept;
    SetSpriteVertexFD(&s, 1.5f, -2.5f, c.depth, 1, 2, 3, 4, 8.0f, 9.0f);
    EXPECT_EQ(s.depth, c.stored);
    EXPECT_EQ(s.reserved, kKept);
    EXPECT_TRUE(s.x == 1.5f && s.y == -2.5f && s.u == 8.0f && s.v == 9.0f);
  }
}

TEST(VertexSetters, RectanglePairsAndPolygonVertices) {
  SpriteVertex20 pair[2] = {};
  pair[0].reserved = pair[1].reserved = kKept;
  SetRectVertexPair(pair, 10, 20, 30, 40, 100, 1, 2, 3, 4, 0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_TRUE(pair[0].x == 10 && pair[0].y == 20 && pair[0].u == 0.1f && pair[0].v == 0.2f);
  EXPECT_TRUE(pair[1].x == 30 && pair[1].y == 40 && pair[1].u == 0.3f && pair[1].v == 0.4f);
  for (const SpriteVertex20& v : pair) {
    EXPECT_EQ(v.depth, 65435);
    EXPECT_EQ(v.reserved, kKept);
    EXPECT_TRUE(v.r == 1 && v.g == 2 && v.b == 3 && v.a == 4);
  }
  PolygonVertex p{};
  SetSpriteVertexF(&p, 1, 2, 3, 4, 5, 6, 7, 0.5f, 0.75f);
  EXPECT_TRUE(p.x == 1 && p.y == 2 && p.z == 3 && p.r == 4 && p.g == 5 && p.b == 6 && p.a == 7);
  EXPECT_TRUE(p.u == 0.5f && p.v == 0.75f);
}

class SphereMeshTest : public CoreTest {};

TEST_F(SphereMeshTest, TwelveByTwelveIs312VerticesInTwelveStripsOf26) {
  PolygonVertex* v = nullptr;
  const Vec4 centre{1.0f, 2.0f, 3.0f, 0.0f};
  ASSERT_EQ(MakeSphereMesh(&v, 12, 12, centre, 2.0f), 312);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(MemBlockBytes(v), 312u * 24u);
  for (int32_t stack = 0; stack < 12; ++stack) {
    const PolygonVertex* strip = v + stack * 26;
    // Each strip runs between two rings: even vertices on the upper one.
    for (int32_t k = 0; k < 26; ++k) {
      const PolygonVertex& p = strip[k];
      EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 255 && p.a == 255 && p.u == 0.0f && p.v == 0.0f);
      EXPECT_NEAR(std::hypot(p.x - 1.0f, p.y - 2.0f, p.z - 3.0f), 2.0f, 1e-5f) << "stack " << stack << " vertex " << k;
      EXPECT_EQ(p.z, strip[k % 2].z) << "a ring keeps its height";
    }
    EXPECT_LT(strip[1].z, strip[0].z) << "the strip runs downward";
    // The seam closes exactly: the last pair repeats the first one's angle.
    EXPECT_EQ(strip[24].x, strip[0].x);
    EXPECT_EQ(strip[24].y, strip[0].y);
    if (stack > 0) { EXPECT_EQ(strip[0].z, v[(stack - 1) * 26 + 1].z) << "strips share their rings"; }
  }
  // Both poles exactly on the axis.
  EXPECT_EQ(v[0].x, 1.0f);
  EXPECT_EQ(v[0].y, 2.0f);
  EXPECT_EQ(v[0].z, 5.0f);
  EXPECT_EQ(v[311].x, 1.0f);
  EXPECT_EQ(v[311].y, 2.0f);
  MemFreeIfSet(v);
  MemFreeIfSet(nullptr);
}

// Without stacks, with negative slices or without a block nothing is made
// and nothing is written.
TEST_F(SphereMeshTest, NoStacksOrNoBlockMakeNothing) {
  PolygonVertex* v = reinterpret_cast<PolygonVertex*>(&v);
  const Vec4 origin{};
  EXPECT_EQ(MakeSphereMesh(&v, 12, 0, origin, 1.0f), 0);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(MakeSphereMesh(&v, -1, 12, origin, 1.0f), 0);
  EXPECT_EQ(MakeSphereMesh(nullptr, 12, 12, origin, 1.0f), 0);
  {
    ArenaSqueeze squeeze(4096);
    squeeze.Narrow(256);
    EXPECT_EQ(MakeSphereMesh(&v, 12, 12, origin, 1.0f), 0) << "312 vertices do not fit";
    EXPECT_EQ(v, nullptr);
  }
  // One slice still closes: two vertices a stack.
  ASSERT_EQ(MakeSphereMesh(&v, 0, 2, origin, 1.0f), 4);
  EXPECT_EQ(v[3].z, -1.0f);
  MemFreeIfSet(v);
}

}  // namespace
