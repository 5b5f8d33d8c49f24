// The light-volume sphere: one triangle strip per stack, closed exactly on
// its poles and its seam.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/vector.h"
#include "core/memory/mem_alloc.h"
#include "render/vertex2d.h"
#include "tests/support/arena_squeeze.h"
#include "tests/support/core_fixture.h"

namespace {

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
    if (stack > 0) EXPECT_EQ(strip[0].z, v[(stack - 1) * 26 + 1].z) << "strips share their rings";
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
