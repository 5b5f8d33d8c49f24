/*
 * Checks what drawing a list of effects sends out: vertices, matrices and render states. A test
 * gives definitions to Define, makes live effects with Create, adjusts them through Obj and then
 * runs one list with Draw. Seen returns the recorded draws and empties the record, so calling it
 * before Draw throws away earlier ones; the states collected in `sent` pile up until they are
 * cleared by hand. Effects come out in the order they were created, which is how a draw is matched
 * to its effect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/effect/draw_fixture.h"

namespace {

// The draw flag that gives a grid its transparent border.
constexpr uint32_t kSoft = 0x80;

TEST_F(EfxDrawTest, GridAndRoundStripsHaveTheirVertexCounts) {
  struct Case {
    uint8_t type;
    int8_t columns, rows;
    uint32_t flags;
    size_t vertices;
  };
  // Grids and cylinders share one formula: 8 columns by 3 rows give 10 x 3 x 2 - 2 = 58. A soft
  // grid does not take the 2 off and adds 5 instead, so 3 by 2 gives 5 x 2 x 2 + 5 = 25.
  const Case cases[] = {
      {1, 0, 0, 0, 4},      // one quad
      {1, 3, 2, 0, 18},     // (c + 2) x r x 2 - 2
      {3, 4, 1, 0, 10},     //
      {1, -5, -1, 0, 4},    // negative sizes from the file count as the least
      {1, 0, 0, kSoft, 21}, // at least 2 x 2, + 5 with soft edges
      {1, 3, 2, kSoft, 25},
      {2, 0, 0, 0, 18},     // cylinder: at least 3 columns and 2 rows
      {2, 8, 3, 0, 58},
      {9, 0, 0, 0, 14},     // half cylinder: at least 2 columns
      {7, 0, 0, 0, 16},     // sphere: (c + 1) x r x 2, at least 3 x 2
      {7, 6, 4, 0, 56},
      {8, 0, 0, 0, 8},      // hemisphere: at least 3 x 1
  };
  int32_t id = 1;
  std::vector<std::pair<int32_t, EfxBaseSpec>> defs;
  for (const Case& c : cases)
    defs.push_back({id++, {.type = c.type, .columns = c.columns, .rows = c.rows, .drawFlags = c.flags}});
  Define(defs);
  // After the table is filled `id` is one past the last definition. Creating in table order lets
  // draw i be compared with case i.
  for (int32_t i = 1; i < id; ++i) Create(i);
  ASSERT_EQ(Draw(0), 1);
  const std::vector<EfxSeenDraw> draws = Seen();
  ASSERT_EQ(draws.size(), std::size(cases));
  for (size_t i = 0; i < draws.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(draws[i].vertices.size(), cases[i].vertices);
  }
}

TEST_F(EfxDrawTest, SoftEdgedGridsAreTransparentAllAroundTheBorder) {
  Define({{1, {.type = 1, .columns = 3, .rows = 2, .drawFlags = kSoft}}});
  Obj(Create(1)).size = Vec4::Vec4XYZW(4, 2, 1, 1);
  Draw(0);
  const std::vector<EfxSeenDraw> draws = Seen();
  ASSERT_EQ(draws.size(), 1u);
  int inner = 0;
  for (const RecordedVertex& v : draws[0].vertices) {
    // A size of 4 x 2 around the origin puts the edges at x = 2 and -2 and at y = 1 and -1; a
    // vertex on either pair belongs to the border.
    const bool border = std::fabs(std::fabs(v.x) - 2.0f) < 1e-5f || std::fabs(std::fabs(v.y) - 1.0f) < 1e-5f;
    EXPECT_EQ(v.a, border ? 0 : 255) << v.x << ", " << v.y;
    inner += border ? 0 : 1;
    EXPECT_LE(std::fabs(v.x), 2.0f + 1e-5f);
    EXPECT_LE(std::fabs(v.y), 1.0f + 1e-5f);
  }
  // Without an inner vertex the opaque half of the check above would never have run.
  EXPECT_GT(inner, 0);
}

TEST_F(EfxDrawTest, AQuadSpansItsSizeWithTheTextureRectangle) {
  // The two definitions differ only in flag 0x800, which swaps the texture axes: the first corner
  // has (0.25, 1) without it and (1, 0.25) with it.
  Define({{1, {.type = 1}}, {2, {.type = 1, .drawFlags = 0x800}}});
  for (int32_t id : {1, 2}) {
    EfxObject& o = Obj(Create(id));
    o.size = Vec4::Vec4XYZW(2, 4, 1, 1);
    o.uvRect = Vec4::Vec4XYZW(0.25f, 0.5f, 0.75f, 1.0f);
  }
  Draw(0);
  const std::vector<EfxSeenDraw> draws = Seen();
  ASSERT_EQ(draws.size(), 2u);
  const RecordedVertex& first = draws[0].vertices[0];
  EXPECT_FLOAT_EQ(first.x, -1.0f);
  EXPECT_FLOAT_EQ(first.y, -2.0f);
  EXPECT_FLOAT_EQ(first.u, 0.25f);
  EXPECT_FLOAT_EQ(first.v, 1.0f) << "v from the bottom at the first row";
  const RecordedVertex& last = draws[0].vertices[3];
  EXPECT_FLOAT_EQ(last.x, 1.0f);
  EXPECT_FLOAT_EQ(last.y, 2.0f);
  EXPECT_FLOAT_EQ(last.u, 0.75f);
  EXPECT_FLOAT_EQ(last.v, 0.5f);
  EXPECT_FLOAT_EQ(draws[1].vertices[0].u, 1.0f) << "turned: u and v swap";
  EXPECT_FLOAT_EQ(draws[1].vertices[0].v, 0.25f);
}

TEST_F(EfxDrawTest, ACylinderOfTopWidthZeroClosesToAPoint) {
  Define({{1, {.type = 2, .columns = 6, .rows = 2}}});
  // x and y are the widths at the base, z the height and w the width factor at the top. With w at
  // 0 the radius runs from 1 through 0.5 to 0.
  Obj(Create(1)).size = Vec4::Vec4XYZW(2, 2, 3, 0);
  Draw(0);
  const std::vector<EfxSeenDraw> draws = Seen();
  ASSERT_EQ(draws.size(), 1u);
  int top = 0, bottom = 0;
  for (const RecordedVertex& v : draws[0].vertices) {
    if (std::fabs(v.z - 3.0f) < 1e-5f) {
      ++top;
      EXPECT_NEAR(v.x, 0.0f, 1e-6f);
      EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    } else if (v.z == 0.0f) {
      ++bottom;
      EXPECT_NEAR(std::hypot(v.x, v.y), 1.0f, 0.02f) << "radius size x 0.5 at the base";
    } else {
      EXPECT_NEAR(std::hypot(v.x, v.y), 0.5f, 0.01f) << "half way up, half the radius";
    }
  }
  // Six columns need a seventh vertex to close the ring. Of the 8 x 2 x 2 - 2 = 30 vertices the
  // other 16 lie on the middle ring: seven for each row and the two that join the rows.
  EXPECT_EQ(top, 7);
  EXPECT_EQ(bottom, 7);
}

TEST_F(EfxDrawTest, ASphereRunsFromPoleToPole) {
  Define({{1, {.type = 7, .columns = 4, .rows = 2}}, {2, {.type = 8, .columns = 4, .rows = 2}}});
  Obj(Create(1)).size = Vec4::Vec4XYZW(2, 2, 2, 1);
  Obj(Create(2)).size = Vec4::Vec4XYZW(2, 2, 2, 1);
  Draw(0);
  const std::vector<EfxSeenDraw> draws = Seen();
  ASSERT_EQ(draws.size(), 2u);
  const std::vector<RecordedVertex>& sphere = draws[0].vertices;
  // A size of 2 is a radius of 1, so the strip starts at z = 1 and ends at -1, while the
  // hemisphere stops at z = 0 on a ring of full radius.
  EXPECT_NEAR(sphere.front().z, 1.0f, 1e-6f);
  EXPECT_NEAR(sphere.back().z, -1.0f, 1e-6f);
  EXPECT_EQ(sphere.back().x, 0.0f) << "the last ring has no radius at all";
  EXPECT_EQ(sphere.back().y, 0.0f);
  const std::vector<RecordedVertex>& half = draws[1].vertices;
  EXPECT_NEAR(half.back().z, 0.0f, 1e-6f) << "the hemisphere ends at its equator";
  EXPECT_NEAR(std::hypot(half.back().x, half.back().y), 1.0f, 1e-5f);
}

TEST_F(EfxDrawTest, StatesFollowTheDefinitionAndGoBackAfterTheList) {
  struct Case {
    uint8_t blend;
    uint32_t flags;
    // States 0, 7, 5, 9, 8, 3, 11, 6, 1 as sent for the effect.
    int32_t values[9];
  };
  // Column i of `values`, `start` and `end` belongs to state order[i], not to state i: column 1 is
  // state 7. The order is also the one in which the states are sent.
  const int32_t order[9] = {0, 7, 5, 9, 8, 3, 11, 6, 1};
  // Blend 9 is not one of the modes 0 to 4 and gives the same first seven values as blend 0.
  const Case cases[] = {
      {0, 0x0, {0, 0, 0, 0, 4, 1, 1, 0, 0}},
      {1, 0x2, {1, 1, 1, 1, 0, 1, 1, 0, 0}},
      {2, 0x2 | 0x400 | 0x40, {2, 1, 0, 1, 2, 1, 1, 0, 0}},
      {3, 0x2 | 0x1 | 0x100, {14, 1, 1, 0, 4, 1, 1, 2, 0}},
      {4, 0x10 | 0x20 | 0x200 | 0x8000, {15, 0, 0, 0, 4, 0, 0, 1, 1}},
      {9, 0x100 | 0x200, {0, 0, 0, 0, 4, 1, 1, 1, 0}},
  };
  const int32_t start[9] = {0, 0, 0, 0, 0, 1, 1, 0, 0};
  const int32_t end[9] = {0, 1, 1, 1, 0, 1, 1, 0, 0};
  int32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(id);
    Define({{id, {.type = 1, .blend = c.blend, .drawFlags = c.flags}}});
    const int32_t slot = Create(id);
    sent.clear();
    Draw(0);
    // The list's start, the effect's changes, the list's end.
    std::vector<CueRenderState> expected;
    int32_t last[9];
    // The list opens by sending all nine states, changed or not, so that later changes have a
    // known base.
    for (int i = 0; i < 9; ++i) {
      expected.push_back({order[i], start[i], 0});
      last[i] = start[i];
    }
    // Only differences go out. The first case differs from the start in state 8 alone, so it adds
    // one entry here, and four at the end, where states 7, 5 and 9 go to 1 and state 8 goes back
    // to 0.
    for (int i = 0; i < 9; ++i)
      if (c.values[i] != last[i]) expected.push_back({order[i], last[i] = c.values[i], 0});
    // State 2 is sent for the effect even when nothing about it changed, carrying the reference
    // value now in force.
    expected.push_back({2, 1, gs->GetRenderStateValue(2)});
    for (int i = 0; i < 9; ++i)
      if (end[i] != last[i]) expected.push_back({order[i], end[i], 0});
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].state, expected[i].state) << i;
      EXPECT_EQ(sent[i].value1, expected[i].value1) << "state " << sent[i].state;
      EXPECT_EQ(sent[i].value2, expected[i].value2) << "state " << sent[i].state;
    }
    Obj(slot).updated = 0;  // out of the next round
    ++id;
  }
}

TEST_F(EfxDrawTest, TheAlphaReferenceComesFromTheEffectOrStaysTheDefault) {
  Define({{1, {.type = 1}}, {2, {.type = 1}}});
  gs->SetRenderState(2, 1, 15);
  // -1 stands for no reference of its own; effect 2 brings 100.
  Obj(Create(1)).alphaRef = -1;
  Obj(Create(2)).alphaRef = 100;
  Seen();
  sent.clear();
  Draw(0);
  const std::vector<EfxSeenDraw> draws = Seen();
  ASSERT_EQ(draws.size(), 2u);
  // -99 is what Last gives when the state was not sent at all.
  EXPECT_EQ(Last(draws[0].states, 2), -99) << "the default is left as it is";
  EXPECT_EQ(Last(draws[1].states, 2, true), 100);
  EXPECT_EQ(Last(sent, 2, true), 15) << "put back after the list";
  EXPECT_EQ(gs->GetRenderStateValue(2), 15);
}

TEST_F(EfxDrawTest, ThePolygonFlagTravelsWithEachEffectAndIsPutBack) {
  Define({{1, {.type = 1, .drawFlags = 0x20000}}, {2, {.type = 1}}, {3, {.type = 1, .drawFlags = 0x20000}}});
  // A known starting value, since the flag is expected back at 0 afterwards.
  gs->polygon_flag = 0;
  Create(1);
  Create(2);
  Create(3);
  Seen();
  sent.clear();
  Draw(0);
  const std::vector<EfxSeenDraw> draws = Seen();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].fog, 1.0f);
  EXPECT_EQ(draws[1].fog, 0.0f);
  EXPECT_EQ(draws[2].fog, 1.0f);
  EXPECT_EQ(gs->polygon_flag, 0) << "put back";
  // State 23 follows each fall of the flag to 0: in the list and after it.
  int fallen = 0;
  // The flag runs 1, 0, 1 and is then put back to 0, so it falls before effect 2 and again after
  // effect 3.
  for (const CueRenderState& s : sent) fallen += s.state == 23 && s.value1 == 0 ? 1 : 0;
  EXPECT_EQ(fallen, 2);
}

TEST_F(EfxDrawTest, OnlyUpdatedEffectsOfThePassAreDrawn) {
  Define({{1, {.type = 1}}, {2, {.type = 1}}, {3, {.type = 1}}, {4, {.type = 1, .drawList = 2}}});
  const int32_t above = Create(1), below = Create(2), idle = Create(3);
  Create(4);
  Obj(above).drawPass = 1;  // the ground check found it above the ground
  Obj(below).drawPass = 0;
  Obj(idle).drawPass = 1;
  // It has the right pass but was not updated, so the pass alone must not get it drawn.
  Obj(idle).updated = 0;
  Seen();
  ASSERT_EQ(Draw(0, 1), 1);
  std::vector<EfxSeenDraw> draws = Seen();
  ASSERT_EQ(draws.size(), 1u);
  // The texture slot tells which effect was drawn, since a recorded draw carries no effect number.
  EXPECT_EQ(draws[0].slot, DefOf(above).textureSlot);
  ASSERT_EQ(Draw(0, 0), 1);
  draws = Seen();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].slot, DefOf(below).textureSlot);

  // 5 and -1 name no list, and list 1 exists but holds none of the four effects; in these cases
  // Draw returns 0.
  EXPECT_EQ(Draw(5), 0);
  EXPECT_EQ(Draw(-1), 0);
  EXPECT_EQ(Draw(1), 0) << "an empty list";
  EXPECT_TRUE(Seen().empty());
}

TEST_F(EfxDrawTest, CameraFacingQuadsTurnWithTheViewAndScreenQuadsUseTheVirtualScreen) {
  Define({{1, {.type = 1}}, {2, {.type = 1, .drawList = 4, .drawFlags = 0x8}}});
  const int32_t facing = Create(1, Vec4::Vec4XYZ(3, 4, 5));
  Obj(facing).drawScale = 2.0f;
  const int32_t screen = Create(2, Vec4::Vec4XYZ(120, 135, 0));
  // A view turned a quarter about z.
  view = Mat44{{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  Seen();
  Draw(0);
  Draw(4);
  const std::vector<EfxSeenDraw> draws = Seen();
  ASSERT_EQ(draws.size(), 2u);
  // Transposing a rotation undoes it, so the quad's turn cancels the camera's and it faces the
  // viewer. The scale of 2 applies to the rotation part, while the position stays 3, 4, 5.
  const Mat44& w = draws[0].world;
  // Twice the transposed view's rotation, at the effect's position.
  EXPECT_FLOAT_EQ(w.m[0], 0.0f);
  EXPECT_FLOAT_EQ(w.m[1], -2.0f);
  EXPECT_FLOAT_EQ(w.m[4], 2.0f);
  EXPECT_FLOAT_EQ(w.m[12], 3.0f);
  EXPECT_FLOAT_EQ(w.m[13], 4.0f);
  EXPECT_FLOAT_EQ(w.m[14], 5.0f);
  EXPECT_EQ(draws[0].view.m[1], 1.0f) << "the camera's own view";

  // 960 x 540: the virtual screen is 480 x 270; (120, 135) is half way to
  // the right and top edges.
  const Mat44& s = draws[1].world;
  // Positions are measured from the middle of the virtual screen, 240 to the side and 135 to the
  // top: 120 / 240 = 0.5 and 135 / 135 = 1.
  EXPECT_FLOAT_EQ(s.m[0], 1.0f / 240.0f);
  EXPECT_FLOAT_EQ(s.m[5], 1.0f / 135.0f);
  EXPECT_FLOAT_EQ(s.m[12], 0.5f);
  EXPECT_FLOAT_EQ(s.m[13], 1.0f);
  EXPECT_FLOAT_EQ(draws[1].view.m[1], 0.0f) << "the identity screen matrices";
  (void)screen;
}

TEST_F(EfxDrawTest, ATrailThatRunsPastTheRingsEndIsBridged) {
  Define({{1, {.type = 5, .trailLife = 1, .trailFadeStart = 1, .length = 100}}});
  const int32_t slot = Create(1);
  ASSERT_GE(Obj(slot).trailIndex, 0);
  LocusTrail* trail = lib->trails[Obj(slot).trailIndex];
  ASSERT_EQ(trail->count, 8u);
  for (int i = 0; i < 5; ++i) {
    // The x of both points is the number of the pair, so a drawn vertex shows which pair it came
    // from.
    const Vec4 a = Vec4::Vec4XYZ(static_cast<float>(i), 0, 0), b = Vec4::Vec4XYZ(static_cast<float>(i), 1, 0);
    EfxTrailAddPair(trail, &a, &b, 0);
  }
  // Eight vertices hold four pairs. The fifth pair wrapped round to entries 0 and 1, so the tail,
  // the next place to write, is 2. The head is the oldest pair still kept, pair 2 at entry 4,
  // which leaves pairs 2, 3 and 4 to draw.
  ASSERT_EQ(trail->head, 4u);
  ASSERT_EQ(trail->tail, 2u);
  Seen();
  Draw(0);
  const std::vector<EfxSeenDraw> draws = Seen();
  ASSERT_EQ(draws.size(), 2u) << "to the ring's end, then the bridge; two vertices after it make no strip";
  ASSERT_EQ(draws[0].vertices.size(), 4u);
  EXPECT_EQ(draws[0].vertices[0].x, 2.0f);
  // Pair 3 sits at entries 6 and 7 and pair 4 at 0 and 1, so they are not neighbours in the ring.
  // A strip of their own four vertices joins them.
  ASSERT_EQ(draws[1].vertices.size(), 4u);
  EXPECT_EQ(draws[1].vertices[0].x, 3.0f);
  EXPECT_EQ(draws[1].vertices[3].x, 4.0f);
  EXPECT_EQ(draws[1].vertices[3].y, 1.0f);
  EXPECT_EQ(draws[1].world.m[12], 0.0f) << "trails are in world space";
  EXPECT_EQ(draws[1].slot, DefOf(slot).textureSlot);
}

TEST_F(EfxDrawTest, ScreenModelsDrawOnALaidDownProjectionAndStatesAreSentAgainAfter) {
  // The quad follows the model in the same list with the same blend. If only differences were
  // sent, it would be drawn with whatever states the model left behind.
  Define({{1, {.type = 4, .drawList = 4, .blend = 1, .drawFlags = 0x8}}, {2, {.type = 1, .drawList = 4, .blend = 1}}});
  const int32_t slot = Create(1, Vec4::Vec4XYZ(120, 135, 0));
  Create(2);
  Obj(slot).size = Vec4::Vec4XYZW(2, 4, 1, 1);
  ModelNode* model = NewModel("fx");
  GiveMesh(Add(model, "part"));
  Flatten(model);
  Obj(slot).modelInstance = model;
  Seen();
  sent.clear();
  Draw(4);
  Obj(slot).modelInstance = nullptr;  // the test's own model
  const std::vector<EfxSeenDraw> draws = Seen();
  ASSERT_EQ(draws.size(), 2u);
  const Mat44& p = draws[0].projection;
  // The size is part of the projection here: width 2 over the half width of 240, and height 4 over
  // the half height of 135.
  EXPECT_FLOAT_EQ(p.m[0], 2.0f / 240.0f);
  EXPECT_NEAR(std::fabs(p.m[6]), 0.00001f, 1e-9f) << "depth squeezed flat";
  EXPECT_NEAR(std::fabs(p.m[9]), 4.0f / 135.0f, 1e-6f) << "the model's y axis stands up the screen";
  EXPECT_FLOAT_EQ(p.m[12], 0.5f);
  EXPECT_FLOAT_EQ(p.m[13], 1.0f);
  EXPECT_FLOAT_EQ(p.m[14], 0.1f);
  EXPECT_EQ(draws[0].view.m[0], 1.0f);
  // The model's draw changes states behind the list: the effect's full set
  // goes out again after it, down to the states nothing changed (11).
  int elevens = 0;
  for (const CueRenderState& st : sent) elevens += st.state == 11 ? 1 : 0;
  EXPECT_EQ(elevens, 2) << "the list's start, and again after the model";
}

}  // namespace
