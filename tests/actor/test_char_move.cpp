/*
 * Drives a character's movement tick by tick and checks speeds, heights and state bits against
 * worked numbers. The vertical part covers gravity, swimming, landing and the floor probe; the
 * horizontal part covers acceleration, caps, scales, turning and sliding; the last part covers
 * MoveSweep with its steps, retries and walls. Mover replaces the contact queries, so a test
 * decides what other characters answer, while map collision comes from faces added to a
 * CollisionMap. Fall and Walk wrap one vertical or horizontal move in position bookkeeping, and
 * tests that need both call Walk before Fall.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "actor/move_common.h"
#include "actor/player.h"
#include "core/math/math_constants.h"
#include "game/items/move_services.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "model/model_node.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/collision_map.h"

namespace {

// A character whose contact with others answers what the test set, and
// that records the targets its velocity sweep tried and the animations it
// started.
template <class Base>
class Mover : public Base {
public:
  // Only mask 0x60 is answered with blockVelocity; other contact checks report no contact.
  // Test-only calls with that mask are the sweep's attempts, and their offsets are stored in the
  // order they were tried.
  int ContactStep(uint32_t entryMask, int32_t testOnly, const Vec4* offset, uint32_t, int32_t, CCharMgr**,
                  int32_t) override {
    if (testOnly != 0 && entryMask == 0x60 && offset != nullptr) tried.push_back(*offset);
    return entryMask == 0x60 ? blockVelocity : 0;
  }
  // The height is written only when there is something to stand on, so with standOn at 0 the
  // caller's value stays untouched.
  int TestContact(uint32_t, const Vec4*, const Vec4*, float* height) override {
    if (standOn == 0) return 0;
    *height = standHeight;
    return 1;
  }
  // Only z of the hit carries meaning here: it is the top of the box below.
  int RayTestContact(const Vec4*, const Vec4*, Vec4* hit, uint32_t) override {
    if (boxBelow == 0) return 0;
    *hit = Vec4{0, 0, boxTop, 0};
    return 1;
  }
  // Notes the name and reports success without starting an animation, so tests see which one was
  // asked for without any animation data.
  int ChangeAnimationByName(const char* name, int32_t, int32_t) override {
    started.emplace_back(name);
    return 1;
  }

  int blockVelocity = 0;
  int standOn = 0;
  float standHeight = 0.0f;
  int boxBelow = 0;
  float boxTop = 0.0f;
  std::vector<Vec4> tried;
  std::vector<std::string> started;
};
using MoverChar = Mover<CCharMgr>;
using MoverPlayer = Mover<CPlayer>;

class CharMoveTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    // memset fills single bytes, so comparing entries with the marker later relies on the marker
    // being one repeated byte.
    std::memset(game.achievementQueue, kAchievementQueueFree, sizeof game.achievementQueue);
  }

  // A character of the kind at the position, in the air, R = 0.5.
  template <class C>
  void Place(C& c, uint32_t kind, Vec4 at) {
    c.kind = kind;
    c.SetPos(at.x, at.y, at.z);
    // Without this the previous position would still be the origin, and a first move would seem to
    // start there.
    c.motion.previousPosition = at;
  }
  // The vertical move with the update's bookkeeping around it.
  static void Fall(CCharMgr& c) {
    // The old position has to be saved before the move and the displacement taken after it,
    // because both come from the same position field.
    c.motion.previousPosition = *c.GetPos();
    c.MoveVertical();
    c.motion.lastDisplacement = c.GetPos()->Sub(c.motion.previousPosition);
  }
  static void Walk(CCharMgr& c) {
    c.motion.previousPosition = *c.GetPos();
    c.Move(1, 1);
    c.motion.lastDisplacement = c.GetPos()->Sub(c.motion.previousPosition);
  }
  // Makes the player the party's first member, as a party on the field is.
  void JoinParty(CPlayer& p) {
    // Slot 0 of the active party names entry 0 of the party characters, so both have to be set
    // before the player counts as a member.
    main.ActiveParty[0] = 0;
    game.partyChars.entries[0].character = &p;
  }

  // Belongs to the fixture, so each test starts with an empty map. Tests that need other faces per
  // case build a local CollisionMap inside the loop instead.
  CollisionMap map{main.mapRecord};
};

// ---------------------------------------------------------------- vertical

TEST_F(CharMoveTest, FreeFallGainsSpeedUpToTheCapAndMovesSixTenthsOfIt) {
  MoverChar c;
  Place(c, 2, {0, 0, 100, 1});
  for (int tick = 1; tick <= 60; ++tick) {
    const float before = c.GetPos()->z;
    Fall(c);
    // Gravity adds 0.098 a tick. Tick 51 reaches -4.998; tick 52 would give -5.096 and is cut to
    // -5. The position changes by 0.6 of the new speed, so the first tick drops 0.0588.
    const float expected = tick <= 51 ? -0.098f * static_cast<float>(tick) : -5.0f;
    ASSERT_NEAR(c.motion.verticalSpeed, expected, 2e-5f) << "tick " << tick;
    ASSERT_NEAR(c.GetPos()->z - before, 0.6f * c.motion.verticalSpeed, 2e-5f) << "tick " << tick;
    EXPECT_EQ(c.motion.grounded, 0);
  }
  MoverChar d;
  Place(d, 2, {0, 0, 100, 1});
  for (int tick = 0; tick < 51; ++tick) Fall(d);
  EXPECT_NEAR(d.motion.verticalSpeed, -4.998f, 2e-5f);
  Fall(d);
  EXPECT_FLOAT_EQ(d.motion.verticalSpeed, -5.0f);
}

TEST_F(CharMoveTest, HeavyDoublesGravityExceptForAPlayerInActionState2) {
  struct Case {
    const char* why;
    bool player;
    int32_t actionPhase;
    float heavy;
    float speed;
  } const cases[] = {
      {"plain", false, 0, 0.0f, -0.098f},
      {"heavy", false, 0, 30.0f, -0.196f},
      {"heavy player", true, 0, 30.0f, -0.196f},
      {"heavy player, action state 2", true, 1, 30.0f, -0.098f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    MoverPlayer p;
    MoverChar c;
    // The cast gives both branches the common base type, so who refers to the chosen object itself
    // and not to a copy.
    CCharMgr& who = k.player ? static_cast<CCharMgr&>(p) : c;
    Place(who, k.player ? 1 : 2, {0, 0, 50, 1});
    p.actionPhase = k.actionPhase;
    who.motion.ailments.timers[kAilmentHeavy] = k.heavy;
    // Heavy doubles 0.098 to 0.196, for players too. The last case differs only in its actionPhase
    // of 1, which takes the doubling away.
    Fall(who);
    EXPECT_NEAR(who.motion.verticalSpeed, k.speed, 1e-6f);
  }
}

TEST_F(CharMoveTest, ASwimmingPartyCharacterRisesAndIsHeldJustBelowTheSurface) {
  MoverPlayer p;
  Place(p, 1, {0, 0, -20, 1});
  p.motion.stateBits = move::kStateInWater | move::kStateSwimming;
  p.waterSurface = 10.0f;
  p.swimDepth = 0.9f;  // the surface it keeps to: 10 - 1.0 x 0.9
  Fall(p);
  EXPECT_NEAR(p.motion.verticalSpeed, 0.06f, 1e-6f) << "each tick adds 0.2 x 0.3";
  Fall(p);
  EXPECT_NEAR(p.motion.verticalSpeed, 0.114f, 1e-6f) << "and keeps 0.9 of the speed";
  // With v = 0.9 v + 0.06 the speed goes 0.06, 0.114 and on towards 0.06 / 0.1 = 0.6, which 200
  // ticks are enough to reach.
  for (int i = 0; i < 200; ++i) Fall(p);
  EXPECT_NEAR(p.motion.verticalSpeed, 0.6f, 1e-4f);
  // The surface kept to is 10 - 0.9 = 9.1, and the character is held 0.01 below it. Its speed
  // stays at 0.6 meanwhile: only the position is held.
  EXPECT_NEAR(p.GetPos()->z, 9.09f, 1e-5f);
  EXPECT_EQ(main.riseFlag, 1);

  // Half the surface when the party is small.
  main.partyEffectScale = 0.5f;
  for (int i = 0; i < 3; ++i) Fall(p);
  // The scale halves the swim depth: 10 - 0.9 x 0.5 - 0.01 = 9.54.
  EXPECT_NEAR(p.GetPos()->z, 10.0f - 0.45f - 0.01f, 1e-5f);
}

// A swimming monster keeps to the height it was placed at: from below it
// rises, from above it sinks, and either way it settles within 0.2 of it.
TEST_F(CharMoveTest, ASwimmingMonsterSettlesAtItsHeightFromAboveAndBelow) {
  for (const float start : {-5.0f, 5.0f}) {
    MoverChar m;
    Place(m, 4, {0, 0, start, 1});
    m.motion.stateBits = move::kStateInWater | move::kStateSwimming;
    m.objFlags.revivePos = Vec4{0, 0, 0, 1};  // the height it swims at
    // Puts the water surface far above, so it plays no part and only the height from revivePos
    // steers the monster.
    m.ai.settings.floatHeight = 100.0f;
    Fall(m);
    if (start > 0.0f) {
      EXPECT_NEAR(m.motion.verticalSpeed, -0.01f, 1e-6f) << "above it: each tick takes 0.01";
    } else {
      EXPECT_NEAR(m.motion.verticalSpeed, 0.02f, 1e-6f) << "below it: each tick adds 0.02";
    }
    for (int i = 0; i < 600; ++i) Fall(m);
    EXPECT_LE(std::fabs(m.GetPos()->z), 0.5f) << "from " << start;
    EXPECT_EQ(m.motion.grounded, 0);
  }
}

TEST_F(CharMoveTest, UnderWaterWithTheDivingItemGuardRisesAtHalfTheRateWhileBusy) {
  CreateInput();
  ResetKeyConfig();
  MoverPlayer p;
  Place(p, 1, {0, 0, -50, 1});
  p.motion.stateBits = move::kStateInWater | move::kStateSwimming;
  // The surface is far out of reach from -50, so what is measured is the speed itself and not the
  // hold at the surface.
  p.waterSurface = 100.0f;
  main.ActiveFieldItem = kFieldItemUnderWater;
  game.ControlledCharacter = &p;
  p.actionPhase = 1;  // busy
  for (int i = 0; i < 150; ++i) {
    // The press is injected anew before each tick. 150 ticks let the speed settle at 0.3, half of
    // the 0.6 an ordinary swimmer reaches in the test above.
    InjectActionPress("Guard", 0);
    Fall(p);
  }
  EXPECT_NEAR(p.motion.verticalSpeed, 0.3f, 1e-4f);

  // Avoid sinks instead.
  for (int i = 0; i < 150; ++i) {
    InjectActionPress("Avoid", 0);
    Fall(p);
  }
  EXPECT_NEAR(p.motion.verticalSpeed, -0.15f, 1e-4f);

  // Idle and not busy: two seconds of waiting, then a slow rise. (An
  // injected press lasts until the next poll: a new manager forgets it.)
  DestroyInput();
  CreateInput();
  ResetKeyConfig();
  p.actionPhase = 0;
  p.motion.verticalSpeed = 0.0f;
  main.diveIdleTimer = 0.0f;
  // Two seconds are 60 ticks, so the speed is still 0 after the sixtieth, and the next one gives
  // the first 0.02.
  for (int i = 0; i < 60; ++i) Fall(p);
  EXPECT_FLOAT_EQ(p.motion.verticalSpeed, 0.0f);
  Fall(p);
  EXPECT_NEAR(p.motion.verticalSpeed, 0.02f, 1e-6f);
  DestroyInput();
}

TEST_F(CharMoveTest, AMonsterRisingFastEnoughLeavesTheWater) {
  struct Case {
    float speed;
    bool leaves;
  } const cases[] = {{0.3f, true}, {0.1f, false}};
  // Both speeds would carry the monster over the surface at 4.5, since even 4.45 + 0.6 x 0.1 is
  // 4.51. The speed decides: the fast one gets out, the slow one is put back to 0.01 below the
  // surface.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.speed);
    MoverChar m;
    Place(m, 4, {0, 0, 4.45f, 1});
    m.motion.stateBits = move::kStateInWater | move::kStateSwimming;
    m.ai.settings.floatHeight = 5.0f;  // the surface at 4.5
    m.objFlags.revivePos = {0, 0, 20, 1};
    m.motion.verticalSpeed = k.speed;
    Fall(m);
    if (k.leaves)
      EXPECT_GT(m.GetPos()->z, 4.5f);
    else
      EXPECT_FLOAT_EQ(m.GetPos()->z, 4.49f);
  }
}

TEST_F(CharMoveTest, LandingAndStandingStillNeverJitter) {
  map.Add("@CA_floor", FloorFaces(-10, -10, 10, 10, 0));
  MoverChar c;
  Place(c, 2, {1, 1, 3, 1});
  int ticks = 0;
  while (c.motion.grounded == 0 && ticks < 100) {
    // Set again before each fall, so the 0 found after the loop must come from the landing tick.
    c.motion.downHitCount = 3;
    Fall(c);
    ++ticks;
  }
  ASSERT_EQ(c.motion.grounded, 1);
  EXPECT_EQ(c.motion.downHitCount, 0);
  EXPECT_FLOAT_EQ(c.motion.verticalSpeed, 0.0f);
  const float rest = c.GetPos()->z;
  // A standing character rests 0.035 above the floor it stands on.
  EXPECT_NEAR(rest, 0.035f, 1e-5f);
  for (int i = 0; i < 100; ++i) {
    Fall(c);
    // Exact equality on purpose: a rest height that moved by the last bit from tick to tick would
    // be visible as trembling.
    ASSERT_EQ(c.GetPos()->z, rest) << "tick " << i;
    ASSERT_EQ(c.motion.grounded, 1);
  }
}

TEST_F(CharMoveTest, WalkingOffALedgeEndsAboutATenthAboveThenFalls) {
  map.Add("@CA_floor", FloorFaces(-10, -10, 0, 10, 0));
  MoverChar c;
  Place(c, 2, {2, 0, 0.035f, 1});  // just past the edge
  c.motion.grounded = 1;
  Fall(c);
  // One tick of gravity takes 0.035 to -0.0238. Finding no floor, the move then ends at -0.0238 -
  // 0.4 + 0.5 = 0.0762, a tenth above that point, and the character is no longer grounded. The
  // second tick falls as usual.
  const float z0 = 0.035f - 0.098f * 0.6f;
  EXPECT_NEAR(c.GetPos()->z, z0 - 0.4f + 0.5f, 1e-5f);
  EXPECT_EQ(c.motion.grounded, 0);
  const float ledge = c.GetPos()->z;
  Fall(c);
  EXPECT_LT(c.GetPos()->z, ledge);
}

TEST_F(CharMoveTest, TheFloorProbeTellsMapFloorsOtherCharactersAndTheDashGroup) {
  ModelNode body{};
  // The model's world matrix has to be valid, because the probe's height on another character
  // takes in the model's offset from worldCopy.
  body.m_world.SetIdentity();
  struct Case {
    const char* why;
    const char* floor;  // "" none
    bool standOn;
    uint32_t bits;
    int32_t result;
    float toZ;  // the probe's end height, NAN when left as raised
  } const cases[] = {
      {"nothing", "", false, 0, 0, NAN},
      {"a map floor", "@CA_f", false, 0, 1, 0.035f},
      {"a dash floor", "@CD_f", false, 0, 6, 0.035f},
      {"another character", "", true, 0, 3, 1.235f},
      {"on a character over a dash floor", "@CD_f", true, 0, 8, 1.235f},
      {"held", "@CA_f", false, move::kStateHeld, 1, 2.0f},
      {"flying", "@CA_f", false, move::kStateFlying, 0, NAN},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    CollisionMap floors(main.mapRecord);
    if (k.floor[0] != '\0') floors.Add(k.floor, FloorFaces(-10, -10, 10, 10, 0));
    MoverPlayer p;
    Place(p, 1, {0, 0, 2, 1});
    main.ActiveFieldItem = kFieldItemDash;  // the dashing party tests "@CD_"
    main.dashPower = 150.0f;
    p.motion.stateBits = k.bits;
    p.motion.verticalSpeed = -1.0f;
    p.motion.model = &body;
    p.motion.worldCopy.SetIdentity();
    p.motion.worldCopy.m[14] = 0.2f;  // the model sits 0.2 below the character
    p.standOn = k.standOn ? 1 : 0;
    p.standHeight = 1.0f;
    Vec4 from = {0, 0, 2, 1};
    Vec4 to = {0, 0, 1.0f, 1};
    // The probe writes the height it found back into to. A map floor gives 0 + 0.035; another
    // character at 1.0 gives 1.0 + 0.2 + 0.035 = 1.235, the 0.2 coming from the model's offset. A
    // held character keeps the starting height 2.0.
    EXPECT_EQ(p.ProbeFloor(&from, &to, nullptr), k.result);
    // NAN marks the rows without a floor height. A probe that finds nothing leaves the end raised
    // by 0.5, from 1.0 to 1.5, while a flying character's end stays at 1.0.
    if (std::isnan(k.toZ))
      EXPECT_FLOAT_EQ(to.z, k.result == 0 && (k.bits & move::kStateFlying) == 0 ? 1.5f : 1.0f);
    else
      EXPECT_NEAR(to.z, k.toZ, 1e-5f);
    // The model is a local object and the character's destructor would give it back to the heap,
    // so it has to be detached first.
    p.motion.model = nullptr;
  }
}

TEST_F(CharMoveTest, TheGroundPointLiesUnderTheFeetOnTheFloorBelowOrFarDown) {
  map.Add("@CA_floor", FloorFaces(-10, -10, 10, 10, -3));
  struct Case {
    const char* why;
    Vec4 at;
    bool grounded;
    bool box;
    float ground;
  } const cases[] = {
      {"standing", {0, 0, 1, 1}, true, false, 1.05f},
      {"in the air over the floor", {0, 0, 1, 1}, false, false, -2.95f},
      {"over another character's box", {0, 0, 1, 1}, false, true, -0.95f},
      {"nothing below", {50, 0, 1, 1}, false, false, 1.5f - 2000.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    MoverChar c;
    Place(c, 2, k.at);
    c.motion.grounded = k.grounded ? 1 : 0;
    c.boxBelow = k.box ? 1 : 0;
    c.boxTop = -1.0f;
    c.motion.shadowPoint.z = -5000.0f;  // below: the shadow goes to the ground
    c.UpdateGroundPoint(1);
    // The ground point lies 0.05 above what was found: 1.05 under a standing character, -2.95 over
    // the floor at -3, -0.95 over the box at -1, which lies nearer than the floor. With nothing
    // below, it ends 2000 under a start 0.5 above the feet.
    EXPECT_NEAR(c.motion.lastGroundPoint.z, k.ground, 1e-3f);
    EXPECT_FLOAT_EQ(c.motion.shadowPoint.z, c.motion.lastGroundPoint.z) << "snapped";
  }
  // Without snapping the shadow eases a fifth of the way a tick.
  MoverChar c;
  Place(c, 2, {0, 0, 1, 1});
  // The ground point is at -2.95, so the gap is 1.0 and one tick closes 0.2 of it.
  c.motion.shadowPoint.z = -3.95f;
  c.UpdateGroundPoint(0);
  EXPECT_NEAR(c.motion.shadowPoint.z, -3.95f + 0.2f, 1e-5f);
}

TEST_F(CharMoveTest, LandingOnAStepEffectModelMarksTheCharacter) {
  CollisionModelSpec spec{.name = "@CE_grate", .nodes = {{FloorFaces(-10, -10, 10, 10, 0), -7}}};
  spec.effectValue = 5;
  map.Add(spec);
  map.Add("@CA_below", FloorFaces(-10, -10, 10, 10, -1));
  MoverChar c;
  Place(c, 2, {0, 0, 0.2f, 1});
  for (int i = 0; i < 5; ++i) Fall(c);
  EXPECT_EQ(c.motion.grounded, 1);
  EXPECT_NE(c.motion.stateBits & move::kStateOnStepModel, 0u);
  main.ActiveFieldItem = 7;  // the grate is not there under item 7: down to the floor below
  // Falling the 1.0 to the lower floor takes about six ticks (0.0588 x 21 = 1.23), so 20 leave
  // time to land and for the step mark to go.
  for (int i = 0; i < 20; ++i) Fall(c);
  EXPECT_NEAR(c.GetPos()->z, -1.0f + 0.035f, 1e-5f);
  EXPECT_EQ(c.motion.stateBits & move::kStateOnStepModel, 0u);
}

// ---------------------------------------------------------------- horizontal

TEST_F(CharMoveTest, TenTicksToFullSpeedThenTheLastDirectionCarriesOn) {
  MoverChar c;
  Place(c, 2, {0, 0, 0, 1});
  c.motion.runThreshold = 1.0f;
  c.motion.maxSpeed = 1.0f;
  c.motion.acceleration = 0.1f;
  c.motion.deceleration = 0.25f;
  for (int tick = 1; tick <= 10; ++tick) {
    // The direction has to be given again for each tick; a Walk without it counts as released and
    // slows down by the deceleration.
    c.SetMoveVector(0, -1, 0);
    Walk(c);
    EXPECT_NEAR(c.motion.currentSpeed, 0.1f * static_cast<float>(tick), 1e-5f);
  }
  EXPECT_FLOAT_EQ(c.motion.currentSpeed, 1.0f);
  Walk(c);  // released
  EXPECT_NEAR(c.motion.currentSpeed, 0.75f, 1e-6f);
  EXPECT_LT(c.motion.lastDisplacement.y, 0.0f) << "still along the last direction";
}

TEST_F(CharMoveTest, HeavySlowsMovementExtraVelocityAndDrive) {
  struct Case {
    const char* why;
    Vec4 move, extra, drive;
    float plain;  // the x or y of the displacement without HEAVY
  } const cases[] = {
      {"direction", {0, -1, 0, 0}, {}, {}, -0.015f},
      {"extra velocity", {}, {0.5f, 0, 0, 0}, {}, 0.325f},
      {"drive", {}, {}, {0.2f, 0, 0, 0}, 0.2f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    for (const bool heavy : {false, true}) {
      MoverChar c;
      Place(c, 2, {0, 0, 0, 1});
      c.motion.runThreshold = 1.0f;
      c.motion.maxSpeed = 1.0f;
      c.motion.acceleration = 0.1f;
      c.motion.moveVector = k.move;
      c.motion.extraVelocity = k.extra;
      c.motion.driveVector = k.drive;
      c.motion.ailments.timers[kAilmentHeavy] = heavy ? 10.0f : 0.0f;
      Walk(c);
      const Vec4 d = c.motion.lastDisplacement;
      // Only one axis moves in each case, so the sum picks out that axis. Plain values are 0.1 x
      // 0.15 for the direction, 0.5 x 0.65 for the extra velocity and the drive unchanged; HEAVY
      // multiplies each by 0.45.
      EXPECT_NEAR(d.x + d.y, k.plain * (heavy ? 0.45f : 1.0f), 1e-6f) << "heavy " << heavy;
    }
  }
}

TEST_F(CharMoveTest, ExtraVelocityDriveAndFieldPushesAreCapped) {
  struct Case {
    const char* why;
    uint32_t kind;
    int16_t sizeClass;
    bool swimmer;
    Vec4 extra, drive, field;
    // Extra velocity is scaled before it is cut: 10 x 0.65 = 6.5 becomes 0.85. Field pushes are
    // scaled by 0.85 and cut to 2 before the size factor applies, since size class -1 moves 1.7 x
    // 1.75 = 2.975, beyond that cut.
    float x;  // the displacement's x this tick
  } const cases[] = {
      {"extra velocity at most 0.85", 2, 0, false, {10, 0, 0, 0}, {}, {}, 0.85f},
      {"drive at most 0.5", 2, 0, false, {}, {10, 0, 0, 0}, {}, 0.5f},
      {"a swimmer's drive at most 0.25", 1, 0, true, {}, {10, 0, 0, 0}, {}, 0.25f},
      {"field push of 3 cut to 2", 2, 0, false, {}, {}, {3.0f / 0.85f, 0, 0, 0}, 2.0f},
      {"field push of 1.7", 2, 0, false, {}, {}, {2.0f, 0, 0, 0}, 1.7f},
      {"monster of size class 2 ignores it", 4, 2, false, {}, {}, {2.0f, 0, 0, 0}, 0.0f},
      {"monster of size class 1", 4, 1, false, {}, {}, {2.0f, 0, 0, 0}, 1.7f * 0.3f},
      {"monster of size class -1", 4, -1, false, {}, {}, {2.0f, 0, 0, 0}, 1.7f * 1.75f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    MoverPlayer p;
    MoverChar c;
    CCharMgr& who = k.kind == 1 ? static_cast<CCharMgr&>(p) : c;
    Place(who, k.kind, {0, 0, 0, 1});
    who.status.sizeClass = k.sizeClass;
    who.status.hp = 10.0f;
    if (k.swimmer) who.motion.stateBits = move::kStateSwimming;
    who.motion.extraVelocity = k.extra;
    who.motion.driveVector = k.drive;
    who.motion.fieldPushVector = k.field;
    Walk(who);
    EXPECT_NEAR(who.motion.lastDisplacement.x, k.x, 1e-5f);
  }
}

TEST_F(CharMoveTest, ArmourAndTheSpeedModifierScaleAPlayersSpeed) {
  std::vector<ItemRecord> items(kItemRecordCount);
  items[3].levels[kItemLevelCount - 1] = 2;  // 1.025 + 0.05
  items[4].levels[kItemLevelCount - 1] = 0;
  game.items.records = items.data();
  struct Case {
    const char* why;
    int16_t armour;
    uint8_t modifier;
    int16_t count;
    uint32_t gameBits;
    // The factor multiplies the base of 0.15 a tick. An armour level of 0 gives exactly 1.0 and
    // not 1.025, and event bit 0x400 switches off both the armour and the modifier.
    float factor;
  } const cases[] = {
      {"nothing worn", -1, 0, 0, 0, 1.0f},      {"upgraded armour", 3, 0, 0, 0, 1.075f},
      {"plain armour", 4, 0, 0, 0, 1.0f},       {"modifier with a count", -1, 1, 2, 0, 1.1f},
      {"modifier without one", -1, 1, 0, 0, 0.75f}, {"not during events", 3, 1, 0, 0x400, 1.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    MemberBlock block = WearingBlock(-1, k.armour, -1, -1);
    MoverPlayer p;
    Place(p, 1, {0, 0, 0, 1});
    p.memberBlock = &block;
    p.motion.maxSpeed = 1.0f;
    // Full speed is reached in the first tick, so one Walk is enough to measure the factor.
    p.motion.acceleration = 1.0f;
    main.speedModifierFlag = k.modifier;
    main.speedModifierCount = k.count;
    game.EventStateBits = k.gameBits;
    p.SetMoveVector(0, -1, 0);
    Walk(p);
    EXPECT_NEAR(-p.motion.lastDisplacement.y, 0.15f * k.factor, 1e-6f);
  }
  game.EventStateBits = 0;
  // The records live in a local vector, so the game must not keep pointing at them after the test.
  game.items.records = nullptr;
}

TEST_F(CharMoveTest, APartyOnAShrinkingMapCoversJustOverTwoFifthsOfTheWay) {
  for (const float f : {1.0f, 0.3f}) {
    MoverPlayer p;
    Place(p, 1, {0, 0, 0, 1});
    // Membership comes first because the map scale is meant for party characters. At 0.3 the move
    // is 0.65 x 0.405, about 0.263.
    JoinParty(p);
    main.partyEffectScale = f;
    p.motion.extraVelocity = {1, 0, 0, 0};
    Walk(p);
    EXPECT_NEAR(p.motion.lastDisplacement.x, 0.65f * (f == 1.0f ? 1.0f : 0.405f), 1e-6f);
  }
}

TEST_F(CharMoveTest, APendingDisplacementMovesTheCharacterOnceWholeAndIsCleared) {
  // Added per tick by whoever pulls: neither the tick step nor the party's
  // map scale applies to it.
  for (const float f : {1.0f, 0.3f}) {
    MoverPlayer p;
    Place(p, 1, {0, 0, 0, 1});
    JoinParty(p);
    main.partyEffectScale = f;
    p.motion.pendingDisplacement = {0.3f, -0.5f, 0, 0};
    Walk(p);
    EXPECT_NEAR(p.motion.lastDisplacement.x, 0.3f, 1e-6f) << f;
    EXPECT_NEAR(p.motion.lastDisplacement.y, -0.5f, 1e-6f) << f;
    // Cleared by the move that used it; otherwise the second Walk would pull the character again.
    EXPECT_EQ(p.motion.pendingDisplacement.LengthSq3(), 0.0f);
    EXPECT_EQ(p.motion.displacementLock, 0u) << "the lock is given back";
    Walk(p);
    EXPECT_EQ(p.motion.lastDisplacement.LengthSq2(), 0.0f) << "taken once";
  }
}

TEST_F(CharMoveTest, MagnetModelsPullAndRepelAPlayerUnderTheMagnetItem) {
  // A wall 3 from the point 1.0 above the feet: 2 x (100 - 9) / 100 of
  // push along its normal, of which 0.85 is felt this tick.
  float moved[2] = {};
  const char* names[2] = {"@MNA_pole", "@MSA_pole"};
  for (int i = 0; i < 2; ++i) {
    // Lives for one pass only, so the two poles are never present together and cannot cancel each
    // other out.
    CollisionMap magnets(main.mapRecord);
    magnets.Add(names[i], WallFaces(3, -10, 10, -10, 10));
    MoverPlayer p;
    Place(p, 1, {0, 0, 0, 1});
    main.ActiveFieldItem = move::kFieldItemMagnet;
    Walk(p);
    moved[i] = p.motion.lastDisplacement.x;
    EXPECT_NEAR(std::fabs(moved[i]), 1.82f * 0.85f, 1e-4f) << names[i];
    EXPECT_FLOAT_EQ(p.motion.verticalSpeed, 0.0f) << "a level pull";
  }
  EXPECT_FLOAT_EQ(moved[0], -moved[1]) << "the two kinds push opposite ways";
  main.ActiveFieldItem = -1;
  CollisionMap magnets(main.mapRecord);
  magnets.Add(names[0], WallFaces(3, -10, 10, -10, 10));
  MoverPlayer p;
  Place(p, 1, {0, 0, 0, 1});
  Walk(p);
  EXPECT_FLOAT_EQ(p.motion.lastDisplacement.x, 0.0f) << "without the item";
}

TEST_F(CharMoveTest, TheFacingTurnsNoFasterThanItsRate) {
  struct Case {
    const char* why;
    uint32_t gameBits;
    float turnSpeed;
    float perTick;
  } const cases[] = {
      {"turn speed 0.1", 0, 0.1f, 0.1f},
      {"fixed rate with game bit 0x40", 0x40, 0.1f, 0.2618f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    game.EventStateBits = k.gameBits;
    MoverChar c;
    Place(c, 2, {0, 0, 0, 1});
    c.motion.runThreshold = 1.0f;
    c.motion.maxSpeed = 1.0f;
    c.motion.acceleration = 1.0f;
    c.motion.turnSpeed = k.turnSpeed;
    // From yaw 0 the target pi lies exactly half a turn away, so either direction of turning is
    // correct and the checks compare absolute values. Three ticks of 0.2618, about 15 degrees
    // each, stay well short of it.
    c.motion.yaw = 0.0f;
    // Walking along +y: the yaw of that direction is pi.
    for (int tick = 1; tick <= 3; ++tick) {
      c.SetMoveVector(0, 1, 0);
      Walk(c);
      EXPECT_NEAR(std::fabs(c.motion.yaw), k.perTick * static_cast<float>(tick), 1e-5f);
    }
    // The drawn yaw is already at the target while the turning yaw is still on its way.
    EXPECT_NEAR(std::fabs(c.motion.drawYaw), kPi, 1e-5f);
  }
  game.EventStateBits = 0;
}

TEST_F(CharMoveTest, ALayerPushWhoseRampOutIsItsWholeLengthIsSpentNotInfinite) {
  struct Case {
    int32_t duration, rampIn, rampOut;
    float elapsed;
    // Ramp in: 0.4 x 1 / 4 = 0.1. Ramp out: 0.4 x (10 - 8) / (10 - 4), about 0.133. When the ramp
    // out is as long as the push, that divisor is 0; the push then counts in full at time 0 and as
    // spent later. A ramp out of 12 is spent as well.
    float push;  // the length added to the velocity
  } const cases[] = {
      {10, 0, 0, 5, 0.4f},  {10, 4, 0, 1, 0.1f},  {10, 0, 4, 8, 0.4f * 2.0f / 6.0f},
      {10, 0, 10, 5, 0.0f}, {10, 0, 10, 0, 0.4f}, {10, 0, 12, 5, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.duration << " " << k.rampIn << " " << k.rampOut << " t " << k.elapsed);
    MoverChar c;
    Place(c, 2, {0, 0, 0, 1});
    PushRecord& push = c.layers[0].pushRecord;
    push.duration = k.duration;
    push.elapsed = k.elapsed;
    push.value[0] = 0.4f;
    push.value[1] = 0.0f;
    push.extra[0] = k.rampIn;
    push.extra[1] = k.rampOut;
    c.motion.extraVelocity = {0.5f, 0, 0, 0};  // the rest of the velocity stays
    Walk(c);
    const Vec4 d = c.motion.lastDisplacement;
    ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
    // The push runs along -y while the extra velocity runs along x, so each can be checked on its
    // own axis.
    EXPECT_NEAR(-d.y, k.push, 1e-5f);
    EXPECT_NEAR(d.x, 0.325f, 1e-6f);
  }
}

TEST_F(CharMoveTest, NoValueFromDataPutsANanIntoPositionSpeedOrYaw) {
  MoverPlayer p;
  Place(p, 1, {0, 0, 0, 1});
  p.motion.stateBits = move::kStateSwimming;
  p.motion.maxSpeed = 1.0f;
  p.motion.baseMaxSpeed = 0.0f;  // no base speed
  p.motion.acceleration = NAN;
  p.motion.turnSpeed = INFINITY;
  p.motion.fieldPushVector = {NAN, 1, 0, 0};
  p.motion.extraVelocity = {INFINITY, 0, 0, 0};
  p.motion.yaw = NAN;
  p.SetMoveVector(0, -1, 0);
  // Several ticks are needed because speed, yaw and position feed the next tick: a bad value
  // stored once would spread from there.
  for (int i = 0; i < 3; ++i) {
    Walk(p);
    Fall(p);
  }
  const Vec4& at = *p.GetPos();
  EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
  EXPECT_TRUE(std::isfinite(p.motion.currentSpeed));
  EXPECT_TRUE(std::isfinite(p.motion.verticalSpeed));
  EXPECT_TRUE(std::isfinite(p.motion.yaw) && std::isfinite(p.motion.drawYaw));
}

TEST_F(CharMoveTest, TheLeadersWalkQueuesAchievement18OnceAtTwoHundredThousandUnits) {
  MoverPlayer p;
  Place(p, 1, {0, 0, 0, 1});
  game.ControlledCharacter = &p;
  // Walked distance is counted in hundredths, so 200000 units are 20000000, and the counter starts
  // 10 short of it. The first Walk adds 5, the next one 65 and passes the mark.
  game.flags.words[kWalkedDistanceFlag] = 19999990;
  p.motion.extraVelocity = {0.05f / 0.65f, 0, 0, 0};  // 0.05 this tick: 5 hundredths
  Walk(p);
  EXPECT_EQ(game.flags.words[kWalkedDistanceFlag], 19999995u);
  EXPECT_EQ(game.achievementQueue[0], kAchievementQueueFree);
  for (int i = 0; i < 3; ++i) {
    p.motion.extraVelocity = {1.0f, 0, 0, 0};
    Walk(p);
  }
  EXPECT_GE(game.flags.words[kWalkedDistanceFlag], 20000000u);
  EXPECT_EQ(game.achievementQueue[0], 18);
  // Two more walks follow past the mark, and neither may queue the achievement again.
  EXPECT_EQ(game.achievementQueue[1], kAchievementQueueFree) << "queued once";

  game.flags.words[kWalkedDistanceFlag] = 999999990;
  p.motion.extraVelocity = {1.0f, 0, 0, 0};
  Walk(p);
  // 65 hundredths would take the counter beyond 999999999, so it stops there.
  EXPECT_EQ(game.flags.words[kWalkedDistanceFlag], 999999999u) << "capped";
}

TEST_F(CharMoveTest, APlayerOnASlopeSlidesDownhillAndStopsOnOrdinaryGround) {
  // A slope rising along x from z 0 at x -5 to z 5 at x 5, walkable and
  // slippery, and flat ground beyond its foot.
  map.Add("@CA_slope", SlopeFaces(-5, -10, 5, 10, 0, 5));
  map.Add("@CI_slope", SlopeFaces(-5, -10, 5, 10, 0, 5));
  map.Add("@CA_flat", FloorFaces(-30, -10, -5, 10, 0));
  MoverPlayer p;
  // The slope is 2.5 high at x = 0, and the rest height of 0.035 is added so that the player
  // starts standing on it.
  Place(p, 1, {0, 0, 2.535f, 1});
  p.motion.grounded = 1;
  for (int tick = 0; tick < 3; ++tick) {
    // The ground point is refreshed before Walk, so each move works with the ground under the
    // player's present position.
    p.UpdateGroundPoint(1);
    Walk(p);
    Fall(p);
  }
  EXPECT_NE(p.motion.stateBits & move::kStateSliding, 0u);
  EXPECT_LT(p.slideVelocity.x, 0.0f) << "downhill";
  EXPECT_LT(p.GetPos()->x, 0.0f);
  EXPECT_NEAR(p.slideVelocity.y, 0.0f, 1e-6f);
  // Ends as soon as the player is well past the foot at x = -5; the limit of 400 keeps a slide
  // that never gets there from looping forever.
  for (int tick = 0; tick < 400 && p.GetPos()->x > -8.0f; ++tick) {
    p.UpdateGroundPoint(1);
    Walk(p);
    Fall(p);
  }
  EXPECT_LT(p.GetPos()->x, -5.0f) << "off the slope";
  // A few more ticks on the flat ground give the slide time to end and reset its start flag.
  for (int tick = 0; tick < 5; ++tick) {
    p.UpdateGroundPoint(1);
    Walk(p);
    Fall(p);
  }
  EXPECT_EQ(p.motion.stateBits & move::kStateSliding, 0u) << "ordinary ground ends the slide";
  EXPECT_EQ(p.slideStarted, 0);
}

// ---------------------------------------------------------------- sweep

TEST_F(CharMoveTest, AMoveClimbsStepsUpToItsClimbHeight) {
  // The step's face lies 0.05 before the target, so the swept sphere meets
  // it at 95 % (and more for longer moves) of its climb.
  struct Case {
    float length;
    bool wading;
    float step;
    // Longer moves climb higher: 0.5 takes a step of 0.38 but not 0.45, while 2.0 takes 0.8 but
    // not 0.95. Wading lowers the limit, so a move of 2.0 stops at 0.5, and one of 6.0 takes 0.48
    // but not 0.56.
    bool climbs;
  } const cases[] = {
      {0.5f, false, 0.38f, true},  {0.5f, false, 0.45f, false}, {2.0f, false, 0.8f, true},
      {2.0f, false, 0.95f, false}, {2.0f, true, 0.38f, true},   {2.0f, true, 0.5f, false},
      {6.0f, true, 0.48f, true},   {6.0f, true, 0.56f, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << k.length << (k.wading ? " wading" : "") << " step " << k.step);
    CollisionMap steps(main.mapRecord);
    const float face = k.length - 0.05f;
    steps.Add("@CA_floor", FloorFaces(-10, -10, face, 10, 0));
    steps.Add("@CA_step", StepFaces(face, -10, face + 10, 10, 0, k.step));
    MoverChar c;
    Place(c, 2, {0, 0, 0.035f, 1});
    c.motion.grounded = 1;
    // Without this a blocked sweep would try turned directions, and the character might move along
    // the step instead of staying put.
    c.layers[0].actFlags = move::kActNoRetries;
    if (k.wading) c.motion.stateBits = move::kStateWading;
    SweepResults results;
    c.MoveSweep({k.length, 0, 0, 0}, 1, 1, 1, &results);
    if (k.climbs) {
      EXPECT_FLOAT_EQ(c.GetPos()->x, k.length);
      EXPECT_NEAR(c.GetPos()->z, k.step + 0.035f, 1e-4f);
    } else {
      EXPECT_FLOAT_EQ(c.GetPos()->x, 0.0f);
      EXPECT_FLOAT_EQ(c.GetPos()->z, 0.035f);
    }
  }
}

TEST_F(CharMoveTest, BlockedMovesAreRetriedTurnedByGrowingAngles) {
  ModelNode body{};
  body.m_world.SetIdentity();
  struct Case {
    const char* why;
    bool controlled;
    uint32_t act;
    int32_t retries;
    // The straight attempt comes first, then pairs of growing angle with the negative side ahead.
    // The controlled character turns in steps of 22.5 degrees up to 67.5, others by 45 and 90,
    // fine retries by 15 up to 75.
    std::vector<float> degrees;
  } const cases[] = {
      {"the leader", true, 0, 1, {0, -22.5f, 22.5f, -45, 45, -67.5f, 67.5f}},
      {"anyone else", false, 0, 1, {0, -45, 45, -90, 90}},
      {"retries off", false, 0, 0, {0}},
      {"no retries by act flag", true, move::kActNoRetries, 1, {0}},
      {"fine retries", false, move::kActFineRetries, 1, {0, -15, 15, -30, 30, -45, 45, -60, 60, -75, 75}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    MoverChar c;
    Place(c, 2, {0, 0, 0, 1});
    c.motion.model = &body;
    // Each attempt is answered as blocked, so the sweep runs through its whole list and tried
    // holds every angle.
    c.blockVelocity = 1;
    c.layers[0].actFlags = k.act;
    game.ControlledCharacter = k.controlled ? &c : nullptr;
    SweepResults results;
    c.MoveSweep({1, 0, 0, 0}, 1, 1, k.retries, &results);
    ASSERT_EQ(c.tried.size(), k.degrees.size());
    for (size_t i = 0; i < k.degrees.size(); ++i)
      EXPECT_NEAR(std::atan2(c.tried[i].y, c.tried[i].x) * 180.0f / kPi, k.degrees[i], 1e-3f) << "attempt " << i;
    EXPECT_FLOAT_EQ(c.GetPos()->x, 0.0f) << "blocked everywhere: it stays";
    // Counts the blocked move once, not once for each attempt.
    EXPECT_EQ(c.motion.wallCounter, 1);
    c.motion.model = nullptr;
  }
  game.ControlledCharacter = nullptr;
}

TEST_F(CharMoveTest, AFollowerBlockedEveryTickStepsBackAtTheNinthAndAgainLater) {
  ModelNode body{};
  body.m_world.SetIdentity();
  MoverPlayer f;
  Place(f, 1, {0, 0, 0, 1});
  f.status.hp = 10.0f;
  f.motion.model = &body;
  f.blockVelocity = 1;
  std::vector<int> stepBacks;
  for (int tick = 1; tick <= 16; ++tick) {
    const size_t before = f.started.size();
    SweepResults results;
    f.MoveSweep({1, 0, 0, 0}, 1, 1, 1, &results);
    if (f.started.size() != before) {
      EXPECT_EQ(f.started.back(), "ANI_STEP_B");
      stepBacks.push_back(tick);
    }
    if (tick == 8) { EXPECT_FLOAT_EQ(f.swayTime, 136.0f) << "17 a tick: 3 for each of four retries, 5 at the end"; }
    // The timer reaches 136 at tick 8; tick 9 goes over the limit, starts the step back and leaves
    // 77. Four more ticks bring it to 145, which is not yet enough, so the next step back comes at
    // tick 14.
    if (tick == 9) { EXPECT_FLOAT_EQ(f.swayTime, 77.0f); }
  }
  EXPECT_EQ(stepBacks, (std::vector<int>{9, 14}));
  EXPECT_EQ(f.swayOn, 1);
  EXPECT_NE(f.GetActFlags() & move::kActStepBack, 0u);
  EXPECT_EQ(f.motion.wallCounter, 16);

  // Not while the guest flag is clear: the timer only waits at the cap.
  MoverPlayer g;
  Place(g, 1, {0, 0, 0, 1});
  g.status.hp = 10.0f;
  g.motion.model = &body;
  g.blockVelocity = 1;
  for (int tick = 1; tick <= 12; ++tick) {
    SweepResults results;
    // The 0 is the guest flag. The timer gathers 17 a tick as before, but from tick 9 on it is
    // held at 145 and no step back starts.
    g.MoveSweep({1, 0, 0, 0}, 1, 0, 1, &results);
  }
  EXPECT_TRUE(g.started.empty());
  EXPECT_FLOAT_EQ(g.swayTime, 145.0f);
  f.motion.model = g.motion.model = nullptr;
}

TEST_F(CharMoveTest, WallsBlockUnlessTheCharacterWalksThroughThem) {
  map.Add("@CA_wall", WallFaces(0.6f, -10, 10, -5, 5));
  for (const bool through : {false, true}) {
    SCOPED_TRACE(through);
    MoverChar c;
    Place(c, 2, {0, 0, 0, 1});
    if (through) c.motion.stateBits = move::kStateKeepHeight;
    SweepResults results;
    // Retries are off, so the result shows the straight move alone: the wall at 0.6 lies inside a
    // move of 1.0 and stops it completely unless kStateKeepHeight is set.
    c.MoveSweep({1, 0, 0, 0}, 1, 1, 0, &results);
    EXPECT_FLOAT_EQ(c.GetPos()->x, through ? 1.0f : 0.0f);
  }
}

TEST_F(CharMoveTest, ADashingPartyRunsAlongDashWallsAndLeansToThem) {
  map.Add("@CD_wall", WallFaces(1.0f, -10, 10, -5, 5));
  MoverPlayer p;
  Place(p, 1, {0, 0, 0, 1});
  main.ActiveFieldItem = kFieldItemDash;
  main.dashPower = 150.0f;
  SweepResults results;
  // The move runs diagonally into the wall. Its x part is stopped about a radius of 0.5 before the
  // wall at 1.0, and the y part goes on along it.
  p.MoveSweep({0.8f, 0.8f, 0, 0}, 1, 1, 1, &results);
  EXPECT_TRUE(results.group3);
  EXPECT_TRUE(results.tiltSet);
  EXPECT_LT(p.GetPos()->x, 1.0f - 0.5f + 0.01f) << "kept off the wall";
  EXPECT_GT(p.GetPos()->y, 0.0f) << "along it";
  const Quat& tilt = p.slideTilt;
  // The w of a quaternion is the cosine of half its angle, so a quarter turn gives cos(45
  // degrees), about 0.707. The sign is dropped because a quaternion and its negative are the same
  // rotation.
  EXPECT_NEAR(std::fabs(tilt.w), std::cos(kPi / 4.0f), 1e-4f) << "a quarter turn toward the wall";

  // Without the dash the same wall is an ordinary one.
  main.dashPower = 0.0f;
  MoverPlayer q;
  Place(q, 1, {0, 0, 0, 1});
  SweepResults plain;
  q.MoveSweep({0.8f, 0.8f, 0, 0}, 1, 1, 0, &plain);
  EXPECT_FALSE(plain.group3);
}

}  // namespace
