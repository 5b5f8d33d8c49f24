// Where attacks meet hit volumes: a sphere or a column of an effect node
// against a sphere, a turned box or an upright cylinder, and the point on
// the volume where the hit lands.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/char_atari.h"
#include "effect/efx_library.h"
#include "model/model_node.h"

namespace {

class HitShapeTest : public ::testing::Test {
protected:
  void SetUp() override {
    column_.hitFlags = 0x10;
    columnSlot_.def = &column_;
    sphereSlot_.def = &sphere_;
    node_.m_world.SetIdentity();
    entry_.node = &node_;
  }
  // A sphere of the size (radius size x 0.578) at `at`.
  void SphereAt(Vec4 at, float size) {
    node_.m_attr = kAttrCollisionSphere;
    node_.m_bsphere = Vec4{0, 0, 0, size};
    node_.m_world.SetTranslation(at);
  }
  void BoxAt(Vec4 at, Vec4 lo, Vec4 hi) {
    node_.m_attr = kAttrCollisionBox;
    node_.m_bbox[0] = lo;
    node_.m_bbox[1] = hi;
    node_.m_world.SetTranslation(at);
  }
  // An upright cylinder of the radius from at.z + low to at.z + high.
  void CylinderAt(Vec4 at, float radius, float low, float high) {
    node_.m_attr = kAttrCollisionCylinder;
    node_.m_bbox[0] = Vec4{-radius, -radius, low, radius};
    node_.m_bbox[1] = Vec4{radius, radius, high, 0.0f};
    node_.m_world.SetTranslation(at);
  }
  int32_t Sphere(Vec4 p, float r) { return entry_.TestHit(&p, r, &sphereSlot_, 0.0f, 0.0f); }
  int32_t Column(Vec4 p, float r, float height, float offset) {
    return entry_.TestHit(&p, r, &columnSlot_, height, offset);
  }
  Vec4 LandSphere(Vec4 p) {
    entry_.ClampHitPoint(&p, 0, 1.0f, &sphereSlot_, 0.0f, 0.0f);
    return p;
  }
  Vec4 LandColumn(Vec4 p, float r, float height, float offset) {
    entry_.ClampHitPoint(&p, 0, r, &columnSlot_, height, offset);
    return p;
  }

  EfxDef sphere_{};
  EfxDef column_{};
  EfxSlot sphereSlot_{};
  EfxSlot columnSlot_{};
  ModelNode node_{};
  CharAtari entry_{};
};

TEST_F(HitShapeTest, SphereNodesAgainstBothAttacks) {
  // Size 1: radius 0.578. A sphere of radius 1 reaches to 1.578.
  SphereAt({10, 20, 5, 1}, 1.0f);
  EXPECT_EQ(Sphere({11.5f, 20, 5, 1}, 1.0f), 1);
  EXPECT_EQ(Sphere({11.6f, 20, 5, 1}, 1.0f), 0);
  EXPECT_EQ(Sphere({10, 20, 6.5f, 1}, 1.0f), 1) << "in every direction";

  // A column of radius 1 and height 2 whose top is 0.3 below the centre:
  // beside the cap, (1.4 - 0.578)^2 + 0.3^2 = 0.766 < 1.
  const struct {
    float axis, below;  // horizontal distance, and how far the top is below the centre
    int32_t hit;
  } rows[] = {
      {1.4f, 0.3f, 1},
      {1.6f, 0.3f, 0},   // 1.6^2 is not below 1.578^2
      {1.4f, 0.5f, 1},   // (1.4 - 0.578)^2 + 0.5^2 = 0.926: the node's radius comes off the distance
      {1.4f, 1.0f, 0},   // (0.822)^2 + 1 is not below 1
      {0.2f, 0.5f, 1},   // over the cap: the range widened by the node's 0.578
      {0.2f, 0.6f, 0},
      {1.5f, -1.0f, 1},  // the centre within the column's height
  };
  for (const auto& row : rows) {
    const float bottom = 5.0f - row.below - 2.0f;
    EXPECT_EQ(Column({10 + row.axis, 20, bottom, 1}, 1.0f, 2.0f, 0.0f), row.hit) << row.axis << " " << row.below;
    // The same column given by its offset from a centre elsewhere.
    EXPECT_EQ(Column({10 + row.axis, 20, bottom - 3.0f, 1}, 1.0f, 2.0f, 3.0f), row.hit) << "offset";
  }
}

TEST_F(HitShapeTest, ABoxTurnedWithItsNodeIsHitBesideItsLongSide) {
  // Long along its own x (from -1 to 5, 1 wide, 2 high), the node turned by
  // 90 degrees so that its x runs along the world's y.
  BoxAt({0, 0, 0, 1}, {-1, -0.5f, -1, 0}, {5, 0.5f, 1, 0});
  node_.m_world.m[0] = 0.0f;
  node_.m_world.m[1] = 1.0f;
  node_.m_world.m[4] = -1.0f;
  node_.m_world.m[5] = 0.0f;
  EXPECT_EQ(Sphere({1.2f, 2.0f, 0, 1}, 1.0f), 1) << "0.7 beside the long side";
  EXPECT_EQ(Sphere({1.2f, 4.0f, 0, 1}, 1.0f), 1) << "further along it";
  EXPECT_EQ(Sphere({2.0f, 1.2f, 0, 1}, 1.0f), 0) << "where the unturned box would have been";
  EXPECT_EQ(Sphere({0.0f, 5.9f, 0, 1}, 1.0f), 1) << "off the short end";
  EXPECT_EQ(Sphere({0.0f, -2.1f, 0, 1}, 1.0f), 0) << "the other end is nearer the node";
  EXPECT_EQ(Sphere({1.2f, 5.6f, 0, 1}, 1.0f), 1) << "0.7 and 0.6 off the corner";
  EXPECT_EQ(Sphere({1.3f, 5.8f, 0, 1}, 1.0f), 0) << "0.8 and 0.8 off it: beyond the radius";
  EXPECT_EQ(Sphere({0.0f, 0.0f, 1.9f, 1}, 1.0f), 1) << "above";
  EXPECT_EQ(Sphere({0.0f, 0.0f, 2.0f, 1}, 1.0f), 0) << "bounds that only touch";

  // A column: its axis within the radius of the turned rectangle, its
  // height over the box's.
  EXPECT_EQ(Column({1.4f, 2.0f, -5, 1}, 1.0f, 10.0f, 0.0f), 1);
  EXPECT_EQ(Column({1.4f, 4.0f, -5, 1}, 1.0f, 10.0f, 0.0f), 1);
  EXPECT_EQ(Column({2.0f, 1.4f, -5, 1}, 1.0f, 10.0f, 0.0f), 0);
  EXPECT_EQ(Column({1.2f, 5.6f, -5, 1}, 1.0f, 10.0f, 0.0f), 1);
  EXPECT_EQ(Column({1.3f, 5.8f, -5, 1}, 1.0f, 10.0f, 0.0f), 0) << "the corner out of reach";
  EXPECT_EQ(Column({0.0f, 0.0f, 1.5f, 1}, 1.0f, 10.0f, 0.0f), 0) << "wholly above the box";
}

TEST_F(HitShapeTest, CylinderNodesAgainstBothAttacks) {
  // Radius 1 from z 0 to z 4 around (0, 0).
  CylinderAt({0, 0, 0, 1}, 1.0f, 0.0f, 4.0f);
  const struct {
    Vec4 p;
    int32_t hit;
  } spheres[] = {
      {{1.9f, 0, 2, 1}, 1},   // beside it
      {{2.0f, 0, 2, 1}, 0},   // bounds that only touch
      {{0.5f, 0, 4.9f, 1}, 1},  // over the cap, within the radius of the top
      {{0.5f, 0, 5.0f, 1}, 0},
      {{1.6f, 0, 4.6f, 1}, 1},  // by the rim: 0.6^2 + 0.6^2 < 1
      {{1.8f, 0, 4.8f, 1}, 0},  // 0.8^2 + 0.8^2 is not
  };
  for (const auto& s : spheres) EXPECT_EQ(Sphere(s.p, 1.0f), s.hit) << s.p.x << " " << s.p.z;

  // A column needs only its bounds to overlap and its axis within reach.
  EXPECT_EQ(Column({1.9f, 0, -1, 1}, 1.0f, 2.0f, 0.0f), 1);
  EXPECT_EQ(Column({1.5f, 1.5f, -1, 1}, 1.0f, 2.0f, 0.0f), 0) << "2.12 from the axis";
  EXPECT_EQ(Column({0.0f, 0, 4.0f, 1}, 1.0f, 2.0f, 0.0f), 0) << "standing on its top";

  // The radius is the low corner's w while the high corner's w is 0, else
  // from the footprint: 0.3536 x sqrt(2^2 + 2^2) = 1.0.
  node_.m_bbox[0].w = 5.0f;
  EXPECT_EQ(Column({1.5f, 1.5f, -1, 1}, 1.0f, 2.0f, 0.0f), 1) << "radius 5";
  node_.m_bbox[1].w = 1.0f;
  EXPECT_EQ(Column({1.5f, 1.5f, -1, 1}, 1.0f, 2.0f, 0.0f), 0) << "radius 1 from the footprint";
}

TEST_F(HitShapeTest, ANodeWithoutAShapeIsNeverHitAndLandsHitsAsASphere) {
  SphereAt({0, 0, 0, 1}, 2.0f);  // radius 1.156
  node_.m_attr = 0;
  EXPECT_EQ(Sphere({0, 0, 0, 1}, 5.0f), 0);
  EXPECT_EQ(Column({0, 0, -1, 1}, 5.0f, 2.0f, 0.0f), 0);
  const Vec4 landed = LandSphere({3, 0, 4, 1});
  EXPECT_NEAR(landed.x, 0.6f * 1.156f, 1e-5f);
  EXPECT_NEAR(landed.z, 0.8f * 1.156f, 1e-5f);
}

TEST_F(HitShapeTest, WhereTheHitLands) {
  // A sphere attack: onto the sphere along the line, into the box unturned,
  // onto the cylinder's side and height.
  SphereAt({1, 1, 1, 1}, 1.0f);
  Vec4 at = LandSphere({1, 1, 3, 1});
  EXPECT_FLOAT_EQ(at.z, 1.578f);
  at = LandSphere({1, 1.2f, 1, 1});
  EXPECT_FLOAT_EQ(at.y, 1.2f) << "inside: unmoved";

  BoxAt({10, 0, 0, 1}, {-1, -2, -3, 0}, {1, 2, 3, 0});
  node_.m_world.m[0] = 0.0f;  // turned: the landing ignores it
  node_.m_world.m[1] = 1.0f;
  node_.m_world.m[4] = -1.0f;
  node_.m_world.m[5] = 0.0f;
  at = LandSphere({15, 5, -5, 1});
  EXPECT_FLOAT_EQ(at.x, 11.0f);
  EXPECT_FLOAT_EQ(at.y, 2.0f);
  EXPECT_FLOAT_EQ(at.z, -3.0f);
  at = LandColumn({15, 5, -5, 1}, 1.0f, 2.0f, 0.0f);
  EXPECT_FLOAT_EQ(at.x, 11.0f) << "a column lands on a box alike";

  CylinderAt({0, 0, 0, 1}, 1.0f, 0.0f, 4.0f);
  at = LandSphere({3, 4, 9, 1});
  EXPECT_NEAR(at.x, 0.6f, 1e-5f);
  EXPECT_NEAR(at.y, 0.8f, 1e-5f);
  EXPECT_FLOAT_EQ(at.z, 4.0f);

  // A column against the tall cylinder: wholly within its height, the
  // middle of the column; reaching above its top, the mean of the top and
  // the column's low end; below its bottom, of the bottom and the high end.
  const struct {
    float z, height, wantZ;
  } columns[] = {
      {1.0f, 2.0f, 2.0f},  // 1..3 inside 0..4: the middle
      {3.0f, 2.0f, 3.5f},  // 3..5: (top 4 + low 3) / 2
      {-1.0f, 2.0f, 0.5f},  // -1..1: (bottom 0 + high 1) / 2
  };
  for (const auto& c : columns) {
    at = LandColumn({2, 0, c.z, 1}, 0.5f, c.height, 0.0f);
    EXPECT_FLOAT_EQ(at.z, c.wantZ) << c.z;
    EXPECT_FLOAT_EQ(at.x, 1.0f) << "pulled in to the side";
  }

  // A column against a sphere: horizontally onto it, the height between
  // the sphere's and the column's ends.
  SphereAt({0, 0, 10, 1}, 1.0f);  // 9.422 .. 10.578
  const struct {
    float z, wantZ;
  } onSphere[] = {
      {9.5f, 10.0f},                   // 9.5..10.5 within: the middle
      {6.0f, (10.0f - 0.578f + 7.0f) * 0.5f},   // 6..7 below: (sphere's bottom + high end) / 2
      {11.0f, (10.0f + 11.0f + 0.578f) * 0.5f},  // 11..12 above: (sphere's top + low end) / 2
  };
  for (const auto& c : onSphere) {
    at = LandColumn({3, 0, c.z, 1}, 1.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(at.z, c.wantZ) << c.z;
    EXPECT_FLOAT_EQ(at.x, 0.578f);
  }
}

}  // namespace
