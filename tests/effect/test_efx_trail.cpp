/*
 * Checks the vertex ring behind effect trails. EfxTrailAddPair writes an edge of two vertices at
 * tail, EfxTrailFade ages them and moves head past the expired ones, and head equal to tail means
 * empty. The first tests drive a trail by hand through these calls, while the last two create a
 * live effect and let its ticks add and fade the points. A trail ends in two steps: it is closed
 * to new samples, and it is freed once it is empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/efx_trail.h"
#include "graphics/texture/draw_2d.h"
#include "tests/effect/live_fixture.h"
#include "tests/support/message_box_log.h"

namespace {

void ExpectVec(const Vec4& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

class EfxTrailTest : public LiveEffectTest {
protected:
  // A trail of its own, freed with the library.
  LocusTrail* NewTrail(int16_t life, int16_t fadeStart, int8_t columns) {
    // This definition is gone when the function returns, so the trail may use it only while it is
    // being allocated. A negative index means no trail and is handed on as null.
    EfxDef def{};
    def.trailLife = life;
    def.trailFadeStart = fadeStart;
    def.columns = columns;
    const int32_t index = EfxTrailAlloc(lib.get(), &def);
    return index >= 0 ? lib->trails[index] : nullptr;
  }
  static void Add(LocusTrail* trail, float x, float y, int32_t flip = 0) {
    // The two edge points lie one unit apart in y, so vertex 2n is the lower and vertex 2n+1 the
    // upper one.
    const Vec4 a = Vec4::Vec4XYZ(x, y, 0.0f), b = Vec4::Vec4XYZ(x, y + 1.0f, 0.0f);
    EfxTrailAddPair(trail, &a, &b, flip);
  }
  static Vec4 Pos(const LocusTrail* trail, uint32_t i) {
    const PolygonVertex& v = trail->vertices[i];
    return Vec4::Vec4XYZ(v.x, v.y, v.z);
  }
  // The count is added before head is subtracted because the numbers are unsigned. In a ring of 26
  // with tail 2 and head 20 this gives (2 + 26 - 20) % 26 = 8.
  static uint32_t Live(const LocusTrail* t) { return (t->tail + t->count - t->head) % t->count; }
};

TEST_F(EfxTrailTest, RingSizeFollowsLifeAndColumnsAndAnEmptyRingIsNotAllocated) {
  struct Case {
    int16_t life;
    int8_t columns;
    int64_t vertices;  // 0: no trail
  };
  // The expected size is 2 * columns * (life + 3), with fewer than one column taken as one. Life
  // 10 with 3 columns gives 2 * 3 * 13 = 78, and life -3 gives 0, which means no trail.
  const Case cases[] = {{10, 1, 26}, {10, 3, 78}, {10, 0, 26}, {10, -5, 26}, {0, 1, 6}, {-2, 1, 2},
                        {-3, 1, 0},  {-3, 4, 0},  {-100, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.life) + " x " + std::to_string(c.columns));
    LocusTrail* trail = NewTrail(c.life, c.life, c.columns);
    if (c.vertices == 0) {
      EXPECT_EQ(trail, nullptr);
      continue;
    }
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->count, c.vertices);
    EXPECT_EQ(trail->head, 0u);
    EXPECT_EQ(trail->tail, 0u);
    EXPECT_EQ(trail->closed, 0u);
    // The last vertex is checked to show that the whole ring was set up, transparent and with full
    // red.
    EXPECT_EQ(trail->vertices[c.vertices - 1].a, 0);
    EXPECT_EQ(trail->vertices[c.vertices - 1].r, 255);
  }
}

TEST_F(EfxTrailTest, AllocationRefusesWhenAllEntriesAreTakenAndReportsNoMemory) {
  MessageBoxLog boxes;
  EfxDef huge{};
  huge.trailLife = 32767;
  huge.columns = 127;  // about 275 MB: more than the arena holds
  EXPECT_EQ(EfxTrailAlloc(lib.get(), &huge), -1);
  ASSERT_EQ(boxes.entries.size(), 1u);
  EXPECT_EQ(boxes.entries[0], "Error|CLWMemory Allocation Failed.");
  EXPECT_EQ(lib->trails[0], nullptr);

  for (int i = 0; i < kEfxTrailCount; ++i) ASSERT_NE(NewTrail(2, 2, 1), nullptr) << i;
  // With all entries taken the request is refused without a message. The box count stays at 1 to
  // the end of the test.
  EXPECT_EQ(NewTrail(2, 2, 1), nullptr);
  EfxFreeTrail(lib.get(), 77);
  EfxDef small{};
  small.trailLife = 2;
  EXPECT_EQ(EfxTrailAlloc(lib.get(), &small), 77) << "the first free entry";
  EXPECT_EQ(boxes.entries.size(), 1u);
}

TEST_F(EfxTrailTest, PointsKeepFullAlphaUntilTheyExpireWhenFadingStartsAtTheEnd) {
  // Fade start and life are both 10, so there is no span to fade over: alpha stays at 255 up to
  // age 10 and drops to 0 at age 11.
  LocusTrail* trail = NewTrail(10, 10, 1);
  ASSERT_NE(trail, nullptr);
  Add(trail, 0, 0);
  for (int tick = 1; tick <= 10; ++tick) {
    ASSERT_EQ(EfxTrailFade(trail, 1.0f, 0), 1);
    EXPECT_EQ(trail->vertices[0].a, 255) << tick;
    EXPECT_EQ(trail->vertices[1].a, 255) << tick;
    EXPECT_FLOAT_EQ(trail->vertices[0].u, static_cast<float>(tick) / 10.0f);
  }
  EXPECT_EQ(EfxTrailFade(trail, 1.0f, 0), 1);
  EXPECT_EQ(trail->vertices[0].a, 0);
  EXPECT_EQ(trail->head, trail->tail) << "both points expired";
  // The return value tells whether the trail must be kept. An empty trail is kept while it is
  // open, since more samples may come.
  EXPECT_EQ(EfxTrailFade(trail, 1.0f, 0), 1) << "empty but still open";
  trail->closed = 1;
  EXPECT_EQ(EfxTrailFade(trail, 1.0f, 0), 0);
}

TEST_F(EfxTrailTest, PointsFadeFromTheFadeStartAndCarryTheirAgeAlongTheTrail) {
  LocusTrail* trail = NewTrail(10, 5, 1);
  ASSERT_NE(trail, nullptr);
  Add(trail, 0, 0, 1);
  EXPECT_FLOAT_EQ(trail->vertices[0].u, 1.0f);
  EXPECT_FLOAT_EQ(trail->vertices[1].u, 0.0f);
  for (int i = 0; i < 3; ++i) EfxTrailFade(trail, 2.5f, 1);
  // Three steps of 2.5 make the age 7.5. Alpha is 255 * (10 - 7.5) / (10 - 5) = 127.5, cut to 127.
  EXPECT_EQ(trail->vertices[0].a, 127) << "half way from 5 to 10";
  EXPECT_FLOAT_EQ(trail->vertices[0].v, -0.75f) << "turned: the age goes to v, negated";
}

TEST_F(EfxTrailTest, SubdividedTrailsPutHermitePointsBetweenSamples) {
  LocusTrail* trail = NewTrail(10, 10, 2);  // two vertex pairs per sample
  ASSERT_NE(trail, nullptr);
  Add(trail, 0, 0);
  Add(trail, 1, 0);
  Add(trail, 2, 1);
  // The first sample takes one pair. Each later one takes a curve pair and its own, so the tail is
  // 2 + 4 + 4 = 10.
  ASSERT_EQ(trail->tail, 10u);
  // Samples at 0, 4 and 8; the curve point of the last segment at 6 and 7.
  EXPECT_FLOAT_EQ(Pos(trail, 8).x, 2.0f);
  const Vec4 a = Pos(trail, 6), b = Pos(trail, 7);
  // The point is the Hermite midpoint between (1, 0) and (2, 1). The start tangent is (2, 1) *
  // 1.414214 / 2.414214 and the end tangent is the chord (1, 1), so x = 1.5 + (1.171573 - 1) / 8.
  EXPECT_NEAR(a.x, 1.521447f, 1e-5f);
  EXPECT_NEAR(a.y, 0.448223f, 1e-5f);
  EXPECT_NEAR(b.x, 1.521447f, 1e-5f);
  EXPECT_NEAR(b.y, 1.448223f, 1e-5f);
  // A segment's length is stored at the sample where it starts, here the one from (1, 0) to (2,
  // 1).
  EXPECT_NEAR(trail->lengths[4], 1.414214f, 1e-5f);
  // The first segment had no earlier sample: its tangents are the chord.
  EXPECT_NEAR(Pos(trail, 2).x, 0.5f, 1e-6f);
  EXPECT_NEAR(Pos(trail, 2).y, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(trail->vertices[6].v, -1.0f) << "across the trail as its edge";
  EXPECT_FLOAT_EQ(trail->vertices[7].v, 0.0f);
  EXPECT_EQ(trail->vertices[6].a, 255);

  // A curve point ages with the pair before it.
  EfxTrailFade(trail, 1.0f, 0);
  Add(trail, 3, 1);
  // The new sample puts its curve pair at 10 and its own pair at 12. Only the curve pair takes
  // over the age of 1.
  EXPECT_FLOAT_EQ(trail->ages[10], 1.0f);
  EXPECT_FLOAT_EQ(trail->ages[12], 0.0f);
}

TEST_F(EfxTrailTest, SamplesFasterThanExpiryOverwriteTheOldestInsideTheRing) {
  for (int8_t columns : {1, 3}) {
    SCOPED_TRACE(columns);
    LocusTrail* trail = NewTrail(1, 1, columns);  // room for 4 samples
    ASSERT_NE(trail, nullptr);
    const uint32_t step = 2u * static_cast<uint32_t>(columns);
    // Nothing is faded in this loop, so the ring wraps several times and each write has to make
    // its own room.
    for (int i = 0; i < 23; ++i) {
      Add(trail, static_cast<float>(i), 0.0f);
      ASSERT_LT(trail->head, trail->count);
      ASSERT_LT(trail->tail, trail->count);
      // If the two met, a full ring would look empty, so adding a sample has to push head on
      // first.
      ASSERT_NE(trail->head, trail->tail) << i;
      // One pair always stays free between the newest and the oldest point.
      ASSERT_LE(Live(trail), trail->count - 2);
      const uint32_t newest = (trail->tail + trail->count - 2) % trail->count;
      EXPECT_FLOAT_EQ(Pos(trail, newest).x, static_cast<float>(i));
      if (i > 0) {
        EXPECT_GE(Live(trail), step) << "the newest segment stays";
      }
    }
  }
}

TEST_F(EfxTrailTest, ARibbonFacesTheCameraAcrossTheMotion) {
  Define({Def(5, {.type = 5, .trailLife = 10, .trailFadeStart = 10, .length = 100})});
  const int32_t slot = Create(5, Vec4::Vec4XYZ(5, 6, 7));
  ASSERT_GE(Obj(slot).trailIndex, 0);
  LocusTrail* trail = lib->trails[Obj(slot).trailIndex];
  Ticks(2);
  ASSERT_EQ(trail->tail, 4u) << "a pair each whole frame from frame 1";
  // Standing still: the side vectors stay along the screen's x axis.
  ExpectVec(Pos(trail, 2), 6, 6, 7);
  ExpectVec(Pos(trail, 3), 4, 6, 7);

  // Moving along screen x: the ribbon lies across, along screen y.
  Obj(slot).position = Vec4::Vec4XYZ(9, 6, 7);
  // The direction of motion is taken from the previous to the current position, so both are set by
  // hand: 4 units along x.
  Obj(slot).prevPosition = Vec4::Vec4XYZ(5, 6, 7);
  EfxTrailAddRibbon(lib.get(), slot, 2.0f, &Slot(slot), 0);
  // The width argument of 2 puts the edges 2 units to either side, at y 4 and 8.
  ExpectVec(Pos(trail, 4), 9, 4, 7);
  ExpectVec(Pos(trail, 5), 9, 8, 7);
}

TEST_F(EfxTrailTest, AnEndedTrailFadesOutBeforeItsEffectGoes) {
  Define({Def(5, {.type = 5, .trailLife = 6, .trailFadeStart = 3, .length = 4})});
  const int32_t slot = Create(5);
  const int32_t index = Obj(slot).trailIndex;
  ASSERT_GE(index, 0);
  LocusTrail* trail = lib->trails[index];
  // The effect is 4 frames long, so these ticks take it to its end and the last samples are
  // written here.
  Ticks(4);
  const uint32_t samples = trail->tail;
  Ticks(3);
  EXPECT_EQ(trail->closed, 1u);
  EXPECT_EQ(trail->tail, samples) << "no samples once ending";
  EXPECT_TRUE(IsLive(slot));
  EXPECT_EQ(Obj(slot).updated, 1) << "still drawn while it fades";
  int ticks = 0;
  // The limit of 20 makes a trail that is never freed fail the test instead of hanging it.
  while (lib->trails[index] != nullptr && ticks < 20) {
    Tick();
    DrawFrame();
    ++ticks;
  }
  EXPECT_EQ(lib->trails[index], nullptr) << "freed once its last point expired";
  EXPECT_EQ(Obj(slot).trailIndex, -1);
  // The effect's slot may outlast the trail by a few drawn frames, so it gets a bounded number of
  // further ticks.
  for (int i = 0; i < 5 && IsLive(slot); ++i) {
    Tick();
    DrawFrame();
  }
  EXPECT_FALSE(IsLive(slot));
}

}  // namespace
