// Dropped pieces: the launch, the flight against the map (walls, floors,
// bounces, rising floors), lifetimes and fades, the far-from-the-camera end
// and the shadow's opacity.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/debris2d.h"
#include "game/maps/spawn_object.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/collision_map.h"
#include "tests/support/played_sounds.h"

namespace {

// The item whose record gets an icon in SetUp; item 5000, used against it, comes out with icon -1.
constexpr int32_t kKnownItem = 5;

class DebrisTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    ResetFrameStepValues();
    SetMeasuredFrameRate(30.0f);
    // A fixed seed keeps the random launches the same from run to run.
    crt::srand(7);
    records.resize(kItemRecordCount);
    records[kKnownItem].iconNo = 0x0123;
    game.items.records = records.data();
    main.camera.Init(&main);
  }
  void TearDown() override {
    // The game holds a bare pointer into the fixture's vector, so it is cleared while the vector
    // still exists.
    game.items.records = nullptr;
    ResetFrameStepValues();
    ActorTest::TearDown();
  }

  // A piece set up at the position; its launch is then replaced by the
  // velocity given.
  CDebris2D* Piece(uint32_t kindWord, Vec4 at, Vec4 velocity = {}, float up = 0.0f, int32_t item = kKnownItem) {
    // The caller owns the piece and deletes it. An ended piece is only marked and queued, so a
    // test can go on reading it.
    auto* p = new CDebris2D();
    EXPECT_NE(p, nullptr);
    p->SetupDrop(item, &at, kindWord, 1.0f);
    p->velocity = velocity;
    p->verticalSpeed = up;
    return p;
  }
  // The clock moves on after the update, so with GameTicks at 0 four ticks run at clock 0, 1, 2
  // and 3.
  void Tick(CDebris2D* p, int n = 1) {
    for (int i = 0; i < n; ++i) {
      p->Update(0, 1, 0);
      game.time.GameTicks += 1.0f;
    }
  }
  // Counts the entries of kind 10 that hold the piece's address, over all slots, so a piece queued
  // twice counts 2.
  static int32_t QueuedDeletes(const CArrangeBase* p) {
    int32_t n = 0;
    const CGLOBAL* global = GetGlobalObject();
    for (int32_t s = 0; s < kAtodeSlots; ++s)
      for (int32_t e = 0; e < kAtodeEntries; ++e)
        if (global->atode_kinds[s][e] == 10 && global->atode_values[s][e] == reinterpret_cast<uintptr_t>(p)) ++n;
    return n;
  }

  std::vector<ItemRecord> records;
};

TEST_F(DebrisTest, ALaunchIsRandomWithinItsRangesAndAKnownItemLivesLonger) {
  for (int i = 0; i < 50; ++i) {
    auto* p = Piece(kDebrisCollectable, Vec4::Vec4XYZ(1, 2, 3));
    // Piece has overwritten the launch, so a second SetupDrop rolls a fresh one to measure.
    p->SetupDrop(kKnownItem, p->GetPos(), kDebrisCollectable, 2.0f);
    const float s = std::sqrt(p->velocity.x * p->velocity.x + p->velocity.y * p->velocity.y);
    EXPECT_GE(s, 0.15f - 1e-5f);
    EXPECT_LE(s, 0.35f + 1e-5f);
    EXPECT_GE(p->verticalSpeed, 0.4f);
    EXPECT_LE(p->verticalSpeed, 0.6f);
    delete p;
  }
  // The long life needs both a known item and a kind that is set: the unset kind and item 5000
  // each get 300 ticks.
  const struct {
    uint32_t kind;
    int32_t item;
    float lifetime;
    int32_t icon;
  } cases[] = {{kDebrisCollectable, kKnownItem, 1800.0f, 0x0123},
               {kDebrisStruck, kKnownItem, 1800.0f, 0x0123},
               {kDebrisUnset, kKnownItem, 300.0f, 0x0123},
               {kDebrisCollectable, 5000, 300.0f, -1}};
  for (const auto& c : cases) {
    auto* p = Piece(c.kind, {}, {}, 0.0f, c.item);
    EXPECT_EQ(p->lifetime, c.lifetime) << c.kind << " " << c.item;
    EXPECT_EQ(p->iconNo, c.icon);
    EXPECT_EQ(p->GetMotionState(), 0u);
    EXPECT_STREQ(p->typeName, "deb2d");
    delete p;
  }
}

// Falling from 6 units onto a floor: a bounce at 0.6 of the speed, further
// bounces until the rise is below 0.1, then it settles on the floor.
TEST_F(DebrisTest, AFallBouncesThenSettlesOnTheFloor) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-20, -20, 20, 20, 0));
  map.Add("@WL_floor", FloorFaces(-20, -20, 20, 20, -10));  // the ground height stays far below
  auto* p = Piece(kDebrisCollectable, Vec4::Vec4XYZ(0, 0, 6), {}, 0.0f);
  bool bounced = false;
  float firstRise = 0.0f;
  for (int t = 0; t < 200 && p->motionState != DebrisMotion::Settled; ++t) {
    const float before = p->verticalSpeed;
    Tick(p);
    if (!bounced && p->verticalSpeed > 0.0f) {
      bounced = true;
      firstRise = p->verticalSpeed;
      // Gravity is added before the hit and the fall is capped at 3. A piece falling at 0.8 when
      // the tick begins hits at 0.8588 and rises at 0.51528.
      EXPECT_NEAR(firstRise, std::fabs(std::max(before - 0.0588f, -3.0f)) * 0.6f, 1e-4f);
      EXPECT_NEAR(p->GetPos()->z, 0.0f, 1e-5f) << "put on the floor where it hit";
    }
  }
  EXPECT_TRUE(bounced);
  EXPECT_EQ(p->motionState, DebrisMotion::Settled);
  EXPECT_NEAR(p->GetPos()->z, 0.0f, 0.1f);
  EXPECT_EQ(p->verticalSpeed, 0.0f);
  delete p;
}

TEST_F(DebrisTest, AWallReversesBothHorizontalSpeedsInTheSameTick) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_wall", WallFaces(1.0f, -20, 20, -20, 20));
  map.Add("@WL_floor", FloorFaces(-20, -20, 20, 20, -10));
  // High up and still rising, with the floor at -10, so that only the wall can act in this tick.
  auto* p = Piece(kDebrisCollectable, Vec4::Vec4XYZ(0.9f, 0, 5), Vec4::Vec4XYZW(0.2f, 0.1f, 0, 0), 0.5f);
  Tick(p);
  // The step would end at 0.9 + 0.2 = 1.1, behind the wall at x = 1. The y speed turns too,
  // although the wall faces x, and the reversed speed is applied at once: 0.9 - 0.2 = 0.7.
  EXPECT_FLOAT_EQ(p->velocity.x, -0.2f);
  EXPECT_FLOAT_EQ(p->velocity.y, -0.1f);
  EXPECT_FLOAT_EQ(p->GetPos()->x, 0.7f) << "it moves back the same tick";
  delete p;
}

// Within 0.25 of the ground it stops and rests; a settled piece whose floor
// rises looks again on its eighth tick and climbs at most 0.1 a tick until
// within 0.3; on map 738 a resting piece stays where it is.
TEST_F(DebrisTest, RestingFollowsARisingFloorExceptOnMap738) {
  CollisionMap map(main.mapRecord);
  map.Add("@WL_floor", FloorFaces(-20, -20, 20, 20, 0));
  auto* p = Piece(kDebrisCollectable, Vec4::Vec4XYZ(0, 0, 0.2f), Vec4::Vec4XYZW(0.1f, 0, 0, 0), -0.5f);
  Tick(p);
  EXPECT_EQ(p->motionState, DebrisMotion::Resting);
  EXPECT_EQ(p->velocity.x, 0.0f);
  EXPECT_FLOAT_EQ(p->verticalSpeed, (-0.5f - 0.0588f) * 0.5f) << "halved after the tick's gravity";
  delete p;

  CollisionMap raised(main.mapRecord);
  raised.Add("@WL_lift", FloorFaces(-20, -20, 20, 20, 1.0f));
  p = Piece(kDebrisCollectable, Vec4::Vec4XYZ(0, 0, 0.0f));
  p->motionState = DebrisMotion::Settled;
  // The id spreads the floor checks over the ticks. With id 3 the clocks 0, 1 and 2 give 3, 2 and
  // 1 under xor, and clock 3 gives 0, so the fourth tick is the one that looks.
  p->arrangeId = 3;
  game.time.GameTicks = 0.0f;
  Tick(p, 3);
  EXPECT_EQ(p->motionState, DebrisMotion::Settled) << "not its tick yet";
  Tick(p);
  EXPECT_EQ(p->motionState, DebrisMotion::Resting) << "clock 3 xor id 3 has its low bits clear";
  float last = p->GetPos()->z;
  for (int t = 0; t < 40; ++t) {
    Tick(p);
    EXPECT_LE(p->GetPos()->z - last, 0.1f + 1e-5f);
    last = p->GetPos()->z;
  }
  // At 0.1 a tick the climb to 0.7 takes about eight ticks, so 40 leave ample time for it to stop
  // short of the floor.
  EXPECT_GT(p->GetPos()->z, 1.0f - 0.3f);
  EXPECT_LT(p->GetPos()->z, 1.0f);

  main.mapNumber = 738;
  // Put back a full unit below the raised floor and given an upward speed, the piece would show a
  // climb at once if this map allowed one.
  p->SetPos(0, 0, 0);
  p->motionState = DebrisMotion::Resting;
  p->verticalSpeed = 0.05f;
  Tick(p, 5);
  EXPECT_EQ(p->GetPos()->z, 0.0f);
  EXPECT_EQ(p->verticalSpeed, 0.0f);
  delete p;
}

TEST_F(DebrisTest, AStruckPieceEndsElevenTicksAfterSettlingWithOneSound) {
  PlayedSounds sounds(game.soundTable);
  auto* p = Piece(kDebrisStruck, Vec4::Vec4XYZ(0, 0, 0));
  p->motionState = DebrisMotion::Bouncing;
  p->age = 100.0f;
  Tick(p);
  ASSERT_EQ(p->motionState, DebrisMotion::Settled);
  // Settling cuts the lifetime from 1800 to 131, but the fade ends the piece sooner: alpha is 0 at
  // age 111 and the next tick marks it dead.
  EXPECT_FLOAT_EQ(p->lifetime, 131.0f);
  Tick(p, 10);
  EXPECT_EQ(p->dead, 0u);
  EXPECT_NEAR(p->alpha, 0.0f, 1e-6f) << "faded over 10 ticks";
  Tick(p);
  EXPECT_EQ(p->dead, 1u);
  EXPECT_EQ(sounds.Ids(), std::vector<int32_t>{10});
  EXPECT_EQ(QueuedDeletes(p), 1);
  sounds.Tick();
  Tick(p);
  EXPECT_EQ(QueuedDeletes(p), 2) << "queued again until it goes";
  EXPECT_EQ(sounds.Ids(), std::vector<int32_t>{10}) << "but heard once";
  delete p;
}

TEST_F(DebrisTest, ACollectablePieceFadesOverItsLast30Of1800Ticks) {
  auto* p = Piece(kDebrisCollectable, {});
  p->motionState = DebrisMotion::Settled;
  p->age = 1769.0f;
  Tick(p);
  // Age 1770 is 1800 - 30, where the fade clock still reads 0. Fifteen ticks later alpha is 1 - 15
  // / 30 = 0.5; at age 1800 the piece still lives, and the tick after that ends it.
  EXPECT_EQ(p->fadeTime, 0.0f);
  EXPECT_EQ(p->alpha, 1.0f);
  Tick(p, 15);
  EXPECT_FLOAT_EQ(p->alpha, 0.5f);
  Tick(p, 15);
  EXPECT_EQ(p->dead, 0u);
  EXPECT_EQ(p->IsExpired(), 0);
  Tick(p);
  EXPECT_EQ(p->dead, 1u);
  EXPECT_EQ(p->IsExpired(), 1);
  EXPECT_EQ(QueuedDeletes(p), 1);
  delete p;
}

// Near the camera's look-at point (|dx| + |dy| below 30) a piece is shown
// with its shadow on the floor below; far off it ends unless flag 434 is 1.
TEST_F(DebrisTest, FarPiecesEndUnlessFlag434AndNearOnesFindTheirShadow) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-50, -50, 50, 50, -1.0f));
  *main.camera.GetLookAtPtr() = Vec4::Vec4XYZ(10, 0, 0);
  auto* p = Piece(kDebrisCollectable, Vec4::Vec4XYZ(0, 0, 2));
  p->UpdatePose(0);
  EXPECT_EQ(p->visible, 1u);
  EXPECT_FLOAT_EQ(p->shadowPoint.z, -0.95f);
  p->motionState = DebrisMotion::Bouncing;
  p->UpdatePose(0);
  // A bouncing piece takes the shadow height from itself, 2 + 0.05, where before it was the
  // floor's, -1 + 0.05.
  EXPECT_FLOAT_EQ(p->shadowPoint.z, 2.05f);

  *main.camera.GetLookAtPtr() = Vec4::Vec4XYZ(20, 10, 0);  // 20 + 10: not below 30
  // Cleared by hand, so that a 0 after UpdatePose proves the piece was not shown again.
  p->visible = 0;
  game.flags.words[434] = 1;
  p->UpdatePose(0);
  EXPECT_EQ(p->dead, 0u);
  EXPECT_EQ(p->visible, 0u) << "kept, undrawn";
  game.flags.words[434] = 0;
  p->UpdatePose(0);
  EXPECT_EQ(p->dead, 1u);
  delete p;

  *main.camera.GetLookAtPtr() = Vec4{};
  // It lies right at the look-at point with the flag at 0, so distance cannot be what ends it.
  auto* unknown = Piece(kDebrisCollectable, {}, {}, 0.0f, 5000);
  unknown->UpdatePose(0);
  EXPECT_EQ(unknown->dead, 1u) << "a piece without an icon ends";
  delete unknown;
}

}  // namespace
