/*
 * Sets named markers, draws them into a recorded command stream and reads back the quads to check
 * their place, colour, size and order. A marker lives on a cycle of three calls: TargetSightSet
 * creates or refreshes it and raises its alpha, TargetSightDrawIn draws it and clears its
 * refreshed flag, and TargetSightUpdate fades it if no set came in between. Once faded out it is
 * queued for removal and stays in TargetSightPool until the deferred message arrives. Many tests
 * set alpha, age or refreshed by hand to reach one point of this cycle directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/effect_pools.h"
#include "effect/target_sight.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "tests/support/model_draw_fixture.h"
#include "tests/support/recorded_draws.h"
#include "tests/support/test_game.h"

namespace {

// Later entries overwrite earlier ones, so this gives the value in force at the end of the list.
// -99 means that the state was not set at all.
int32_t Last(const std::vector<CueRenderState>& states, int32_t state) {
  int32_t value = -99;
  for (const CueRenderState& s : states)
    if (s.state == state) value = s.value1;
  return value;
}

// Adds a marker pool and a picture sheet to the model drawing fixture, and remembers how far the
// recorded stream has been read. TearDown gives the sheet back before the base class ends, because
// tex belongs to the base.
class TargetSightTest : public ModelDrawTest {
protected:
  void SetUp() override {
    ModelDrawTest::SetUp();
    ResetFrameStepValues();
    ASSERT_TRUE(TargetSightPool.Create(kTargetSightCapacity, "CTargetSight", kPoolBack));
    sheet = tex->Create("system01", 256, 256, nullptr, nullptr, 0, 0);
    at_ = gs->cues.cue[0].write;
  }
  void TearDown() override {
    TargetSightPool.Clear();
    tex->Release(sheet, 1);
    ModelDrawTest::TearDown();
  }

  TargetSight& At(uint32_t i) { return *static_cast<TargetSight*>(TargetSightPool.items[i]); }
  // With identity matrices for view and projection, the recorded world matrices and corners can be
  // compared with plain numbers.
  TargetSightView View(float tickClock = 0.0f) {
    TargetSightView v{};
    v.gs = gs.get();
    v.tex = tex.get();
    v.sheet = sheet;
    v.view.SetIdentity();
    v.projection.SetIdentity();
    v.tickClock = tickClock;
    return v;
  }
  // The draws since the last read, with their vertices and constants.
  struct Quad {
    std::vector<RecordedVertex> vertices;
    SeenDraw seen;
  };
  // Pairs the vertices of each recorded draw with the constants seen for it, by index, and stops
  // at the shorter list. Reading moves at_ to the current write position, so each call returns
  // only what was drawn since the last one. A draw must have at least four vertices.
  std::vector<Quad> Quads() {
    const std::vector<RecordedDraw> recorded = RecordedDraws(*gs, *tex, 0, at_);
    const std::vector<SeenDraw> seen = Draws();
    std::vector<Quad> out;
    for (size_t i = 0; i < recorded.size() && i < seen.size(); ++i) {
      Quad q;
      q.vertices.assign(recorded[i].vertices.begin(), recorded[i].vertices.begin() + 4);
      q.seen = seen[i];
      out.push_back(q);
    }
    at_ = gs->cues.cue[0].write;
    return out;
  }

  int32_t sheet = -1;

private:
  int32_t at_ = 0;
};

TEST_F(TargetSightTest, NamesAddressMarkersAndAFullPoolRefusesNewOnes) {
  for (int i = 0; i < 32; ++i) ASSERT_EQ(TargetSightSet(("m" + std::to_string(i)).c_str(), nullptr, 0, 0, 0), 1);
  EXPECT_EQ(TargetSightSet("one too many", nullptr, 1.0f, 2, 0), 0);
  EXPECT_EQ(TargetSightPool.count, 32u);
  for (uint32_t i = 0; i < TargetSightPool.count; ++i) EXPECT_STRNE(At(i).name, "one too many");
  // The name is looked up before room is needed, so a full pool still accepts changes to its 32
  // markers.
  EXPECT_EQ(TargetSightSet("m7", nullptr, 0, 3, 0), 1) << "a known name is still set";
  EXPECT_EQ(At(7).kind, 3);
}

TEST_F(TargetSightTest, ANewMarkerStartsAtTheOriginAndKeepsWhatASetLeavesOut) {
  ASSERT_EQ(TargetSightSet("ring", nullptr, 0.0f, -1, 0), 1);
  TargetSight& s = At(0);
  EXPECT_EQ(s.position.x, 0.0f);
  EXPECT_EQ(s.position.z, 0.0f);
  EXPECT_EQ(s.size, 0.5f);
  EXPECT_EQ(s.kind, -1);
  TargetSightSet("ring", nullptr, 2.0f, 5, 0);
  // A size of 0 or below and a kind of -1 mean no change, which lets a caller refresh a marker by
  // its name alone.
  TargetSightSet("ring", nullptr, 0.0f, -1, 0);
  TargetSightSet("ring", nullptr, -3.0f, -1, 0);
  EXPECT_EQ(s.size, 2.0f);
  EXPECT_EQ(s.kind, 5);

  // Names alike in their first 63 characters are one marker.
  const std::string base(63, 'n');
  // The stored name is cut to 63 characters and the lookup has to compare that much and no more;
  // otherwise each set of a long name would add another marker.
  TargetSightSet((base + "A-long-tail").c_str(), nullptr, 0, 1, 0);
  TargetSightSet((base + "B").c_str(), nullptr, 0, 2, 0);
  ASSERT_EQ(TargetSightPool.count, 2u);
  EXPECT_EQ(std::strlen(At(1).name), 63u);
  EXPECT_EQ(At(1).kind, 2);
}

TEST_F(TargetSightTest, SettingEveryTickFadesInAndGlidesTowardsTheTarget) {
  const Vec4 start = Vec4::Vec4XYZW(10, 0, 0, 0), goal = Vec4::Vec4XYZW(20, -10, 5, 1);
  TargetSightSet("follow", &start, 1.0f, 0, 0);
  TargetSight& s = At(0);
  EXPECT_EQ(s.position.x, 10.0f) << "a new marker takes the position";
  TargetSightSet("follow", &goal, 0, -1, 0);
  // Each set covers 0.4 of the way that is left: 10 + 0.4 x (20 - 10) = 14. All four components
  // glide alike, w from 0 to 0.4.
  EXPECT_FLOAT_EQ(s.position.x, 14.0f);
  EXPECT_FLOAT_EQ(s.position.y, -4.0f);
  EXPECT_FLOAT_EQ(s.position.z, 2.0f);
  EXPECT_FLOAT_EQ(s.position.w, 0.4f);
  // Two sets were made above, so this loop begins with the third. Each adds 0.1, and from the
  // tenth on the alpha is held at 1.
  for (int set = 3; set <= 12; ++set) {
    TargetSightSet("follow", &goal, 0, -1, 0);
    EXPECT_NEAR(s.alpha, std::min(0.1f * static_cast<float>(set), 1.0f), 1e-5f) << set;
  }
  EXPECT_EQ(s.alpha, 1.0f);

  // Left alone after a draw, it fades by 0.1 a tick.
  s.refreshed = 0;
  TargetSightUpdate();
  EXPECT_NEAR(s.alpha, 0.9f, 1e-6f);
  EXPECT_EQ(s.refreshed, 1) << "drawn again while it fades";
  // Twelve sets and one update give an age of 1: only the update counts ticks.
  EXPECT_EQ(s.age, 1.0f);
}

TEST_F(TargetSightTest, GroundRingsGoToTheFirstPassAndTheOtherKindsToTheSecond) {
  const Vec4 at = Vec4::Vec4XYZ(1, 2, 3);
  TargetSightSet("ring", &at, 1.0f, 0, 0);
  TargetSightSet("sign", &at, 1.0f, 4, 0);
  TargetSightDrawIn(View(), 0);
  std::vector<Quad> quads = Quads();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_FLOAT_EQ(quads[0].seen.world.m[14], 3.05f) << "a ring lies just above the ground";
  // The ring was drawn in pass 0, so only the sign is left for this one.
  TargetSightDrawIn(View(), -1);
  quads = Quads();
  ASSERT_EQ(quads.size(), 1u) << "the ring was drawn this frame already";
  EXPECT_EQ(quads[0].vertices[0].r, 255);
  EXPECT_EQ(quads[0].vertices[0].g, 150);
  EXPECT_EQ(quads[0].vertices[0].b, 0);
  // The picture edges lie a quarter texel inside their cell on the 256 wide sheet: 208.25 / 256
  // here and 255.75 / 256 below. That keeps neighbouring pictures from bleeding in.
  EXPECT_FLOAT_EQ(quads[0].vertices[0].u, 0.8134765625f);
  EXPECT_FLOAT_EQ(quads[0].vertices[3].v, 0.9990234375f);
  // 0.1 x 255 = 25.5 is cut, not rounded.
  EXPECT_EQ(quads[0].vertices[0].a, 25) << "alpha 0.1 after one set";
}

TEST_F(TargetSightTest, WarningMarksTakeTheirColourFromTheNameAndOnlyTenGlow) {
  struct Case {
    const char* name;
    uint8_t g;
  };
  // The number after atk is read as a whole: atk1 may be followed by a space or a letter, but
  // atk12 is number 12 and gets the other colour.
  const Case cases[] = {{"atk1", 63}, {"atk1x", 63}, {"atk 1", 63}, {"atk12", 255}, {"atk", 255}, {"atk2", 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TargetSightPool.Clear();
    ASSERT_TRUE(TargetSightPool.Create(kTargetSightCapacity, "CTargetSight", kPoolBack));
    // Ten sets bring the alpha to 1, so the quarter checked below is 255 / 4 = 63.75, cut to 63.
    for (int i = 0; i < 10; ++i) TargetSightSet(c.name, nullptr, 1.0f, 8, 0);
    TargetSightDrawIn(View(), -1);
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 2u) << "drawn, then once more added";
    EXPECT_EQ(quads[0].vertices[0].r, 255);
    EXPECT_EQ(quads[0].vertices[0].g, c.g);
    EXPECT_EQ(quads[0].vertices[0].a, 63) << "a quarter of the alpha";
  }

  TargetSightPool.Clear();
  ASSERT_TRUE(TargetSightPool.Create(kTargetSightCapacity, "CTargetSight", kPoolBack));
  for (int i = 0; i < 12; ++i) TargetSightSet(("mark" + std::to_string(i)).c_str(), nullptr, 1.0f, 8 + i % 3, 0);
  TargetSightSet("plain", nullptr, 1.0f, 4, 0);
  TargetSightDrawIn(View(), -1);
  const std::vector<Quad> quads = Quads();
  // Thirteen markers are drawn once, then ten of the twelve warning marks again. Index 13 is
  // therefore the first quad of the adding pass.
  ASSERT_EQ(quads.size(), 13u + 10u);
  EXPECT_EQ(Last(quads[13].seen.states, 0), 1) << "the second pass adds";
  EXPECT_EQ(quads[13].seen.add.x, 0.0f);
}

TEST_F(TargetSightTest, PoppingInStartsLargeAndSettlesInTenTicks) {
  struct Case {
    float age;
    float side;
  };
  // The extra size shrinks evenly with age: 1 + 1.5 x (1 - age / 10) gives 2.5, 1.75 and 1.
  for (const Case c : {Case{0.0f, 2.5f}, Case{5.0f, 1.75f}, Case{10.0f, 1.0f}}) {
    SCOPED_TRACE(c.age);
    TargetSightPool.Clear();
    ASSERT_TRUE(TargetSightPool.Create(kTargetSightCapacity, "CTargetSight", kPoolBack));
    TargetSightSet("pop", nullptr, 1.0f, 4, 1);
    // Written directly, because reaching this age through updates could also change the alpha.
    At(0).age = c.age;
    TargetSightDrawIn(View(), -1);
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].vertices[1].x, c.side);
    EXPECT_FLOAT_EQ(quads[0].vertices[1].y, c.side);
    // The draw itself ends the pop-in once the age is 10, so the flag is read after drawing.
    EXPECT_EQ(At(0).appear, c.age >= 10.0f ? 0 : 1);
  }
  // Without the pop-in a marker is its own size at once.
  TargetSightSet("still", nullptr, 1.0f, 4, 0);
  EXPECT_EQ(At(1).appear, 0);
}

TEST_F(TargetSightTest, TheCyclingKindSwingsEachChannelOnItsOwnPeriod) {
  TargetSightSet("cycle", nullptr, 1.0f, 7, 0);
  TargetSightDrawIn(View(10.7f), -1);
  const std::vector<Quad> quads = Quads();
  ASSERT_EQ(quads.size(), 1u);
  // One clock value gives three different levels, which would be equal if the channels shared a
  // period.
  EXPECT_EQ(quads[0].vertices[0].r, 175);
  EXPECT_EQ(quads[0].vertices[0].g, 197);
  EXPECT_EQ(quads[0].vertices[0].b, 204);
}

TEST_F(TargetSightTest, MarkersWithoutAPictureAreNotDrawn) {
  TargetSightSet("none", nullptr, 1.0f, -1, 0);
  TargetSightSet("beyond", nullptr, 1.0f, 14, 0);  // past the kind table
  TargetSightSet("faded", nullptr, 1.0f, 4, 0);
  At(2).alpha = 0.0f;
  TargetSightDrawIn(View(), -1);
  EXPECT_TRUE(Quads().empty());
  // An undrawn marker keeps its flag.
  EXPECT_EQ(At(1).refreshed, 1) << "not drawn, so not counted as drawn";
}

// Queued removals of the marker: (pending, already run or revoked).
std::pair<int, int> Queued(const CGLOBAL& g, const void* marker) {
  int pending = 0, done = 0;
  for (int32_t slot = 0; slot < kAtodeSlots; ++slot)
    for (int32_t e = 0; e < kAtodeEntries; ++e) {
      // Compares the queued value as a number and never follows it, so it also works for a marker
      // that has been removed.
      if (g.atode_values[slot][e] != reinterpret_cast<uintptr_t>(marker)) continue;
      pending += g.atode_kinds[slot][e] == kAtodeTargetSight ? 1 : 0;
      done += g.atode_kinds[slot][e] == kAtodeRun ? 1 : 0;
    }
  return {pending, done};
}

TEST_F(TargetSightTest, AMarkerNoLongerSetFadesOutAndLeavesThroughTheDeferredQueue) {
  TestGame play;
  CGLOBAL& global = *GetGlobalObject();
  // The deferred queue needs its semaphore before the first removal is asked for; it is deleted
  // again at the end of the test.
  global.atode_sema.Create("atodesema");
  TargetSightSet("gone", nullptr, 1.0f, 4, 0);
  TargetSightSet("kept", nullptr, 1.0f, 4, 0);
  TargetSightSet("gone", nullptr, 0.0f, -1, 0);
  TargetSight* gone = &At(0);
  EXPECT_NEAR(gone->alpha, 0.2f, 1e-6f);
  gone->alpha = 0.25f;  // clear of the float steps around 0.1
  // The alpha goes 0.15, 0.05, then to the end. The second and third updates find it below 0.1 and
  // each asks for the removal, which gives the two pending entries.
  for (int frame = 0; frame < 3; ++frame) {
    TargetSightDrawIn(View(), -1);  // drawn, then not set again
    TargetSightUpdate();
  }
  EXPECT_LT(gone->alpha, 0.1f);
  EXPECT_EQ(Queued(global, gone), std::make_pair(2, 0)) << "asked again each tick until it goes";
  EXPECT_EQ(TargetSightPool.count, 2u) << "still there, and still drawn, until the queue runs";

  // Only gone is named in the message, so kept stays although it was not set again either.
  EngineMessageProc(kAtodeTargetSight, reinterpret_cast<uintptr_t>(gone));
  ASSERT_EQ(TargetSightPool.count, 1u);
  EXPECT_STREQ(At(0).name, "kept");
  // Both entries must be out of force once the record is gone, or the second would name a marker
  // that no longer exists.
  EXPECT_EQ(Queued(global, gone), std::make_pair(0, 2)) << "the other request is revoked";
  global.atode_sema.Delete();
}

}  // namespace
