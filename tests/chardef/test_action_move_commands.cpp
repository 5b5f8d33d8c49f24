// Movement commands: lunges homing on a target or following the stick,
// turns, the layers' speed values, jumps and lifts, the eased push.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "enemy/core/monster.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/action_call.h"
#include "tests/support/action_char.h"
#include "tests/chardef/action_codes.h"

namespace {

// In these tests a step of length d at yaw a is (-d sin a, -d cos a): yaw 0 goes along -y, yaw
// pi/2 along -x, yaw -pi/2 along +x. The expected vectors below all follow from this.
constexpr float kHalfPi = 1.5707963f;
// Directions pass through float sines and cosines, so a component meant to be 0 comes out as a
// tiny number and exact comparison would fail.
constexpr float kNear = 1e-5f;

// Each test builds characters, sets the motion fields a command depends on, issues the command
// through `call` with a layer index and its script arguments, and reads the outcome back from the
// motion or layer fields. The controlled character, the game state bits and the held stick are
// shared state outside the character, so rows and tests have to put them back.
class MoveCommandTest : public ActionCharTest {
protected:
  void SetUp() override {
    ActionCharTest::SetUp();
    // The stick is read relative to the camera. With both yaws at 0 a held "Right" means +x; any
    // other camera yaw would rotate the expected vectors.
    main.camera.current.direction = 0.0f;
    main.camera.autoYaw = 0.0f;
  }
  void TearDown() override {
    // Tests store the address of a local character here, which is gone once the test body ends, so
    // the pointer is cleared before the base class tears down.
    game.ControlledCharacter = nullptr;
    game.EventStateBits = 0;
    ActionCharTest::TearDown();
  }
  // A character in the object array, active and alive.
  template <class T = CCharMgr>
  T* Place(uint32_t kind, float x, float y) {
    // The caller owns the result and deletes it. One left alive could be found as a target by a
    // later search.
    T* c = new T();
    c->kind = kind;
    c->SetPos(x, y, 0.0f);
    c->motion.activityLevel = 1.0f;
    c->status.hp = 10.0f;
    return c;
  }
  static void ExpectVec(const Vec4& v, float x, float y) {
    EXPECT_NEAR(v.x, x, kNear);
    EXPECT_NEAR(v.y, y, kNear);
    // The height is compared exactly: these commands work in the ground plane and must leave z at
    // 0.
    EXPECT_EQ(v.z, 0.0f);
  }
  ActionCall call;
};

// A target 10 units along +x: facing it is yaw -pi/2, and a lunge of 2
// toward it is (2, 0); straight ahead at yaw 0 it is (0, -2).
TEST_F(MoveCommandTest, DashHomesOnTheTargetAndScalesTheTurnByTheStick) {
  struct Case {
    const char* name;
    uint16_t op;
    // First script argument: -1 accepts whichever layer runs the command, another number must
    // equal that layer. The rows run on layer 0, so 1 is the mismatch.
    int32_t layerArg;
    bool controlled;
    uint32_t gameState;
    const char* stick;  // held direction, or null
    bool targetOnSpot;
    // Dash writes extraVelocity and ForceDash writes pushVector. Each row gives both, so a command
    // that wrote to the wrong one would fail.
    float yaw, dashX, dashY, pushX, pushY;
  };
  // Half the turn ends at yaw -pi/4, where a lunge of 2 has 2 x 0.7071 = 1.41421 on each axis.
  const float r = std::sqrt(2.0f);
  // With no stick held the turn is taken whole. With one held, its agreement with the target's
  // direction sets the share: "Right" points at the target and gives half of -pi/2, while "Up" and
  // "Left" give none.
  const Case cases[] = {
      {"homing", kDash, -1, false, 0, nullptr, false, -kHalfPi, 2.0f, 0.0f, 0, 0},
      {"layer mismatch: no speed, still turning", kDash, 1, false, 0, nullptr, false, -kHalfPi, 0, 0, 0, 0},
      {"game state 0x400: straight ahead", kDash, -1, false, 0x400, nullptr, false, 0.0f, 0.0f, -2.0f, 0, 0},
      {"game state 0x001: straight ahead", kDash, -1, true, 0x001, nullptr, false, 0.0f, 0.0f, -2.0f, 0, 0},
      {"stick away from the target: no turn", kDash, -1, true, 0, "Left", false, 0.0f, 0.0f, -2.0f, 0, 0},
      {"stick at the target: half the turn", kDash, -1, true, 0, "Right", false, -kHalfPi / 2, r, -r, 0, 0},
      {"stick across: no share of the turn", kDash, -1, true, 0, "Up", false, 0.0f, 0.0f, -2.0f, 0, 0},
      {"target on the own spot: no turn", kDash, -1, false, 0, nullptr, true, 0.0f, 0.0f, -2.0f, 0, 0},
      {"ForceDash of another character: no homing", kForceDash, -1, false, 0, nullptr, false, 0.0f, 0, 0, 0.0f,
       -2.0f},
      {"ForceDash of the controlled one", kForceDash, -1, true, 0, nullptr, false, -kHalfPi, 0, 0, 2.0f, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CCharMgr* target = Place(4, k.targetOnSpot ? 0.0f : 10.0f, 0.0f);
    CCharMgr c;
    c.kind = 1;
    // The target is handed over directly. At 10 units it lies beyond the five-unit search tested
    // further down, so homing here can't come from a search.
    c.motion.target = target;
    game.ControlledCharacter = k.controlled ? &c : nullptr;
    game.EventStateBits = k.gameState;
    if (k.stick != nullptr) Press(k.stick);
    // The result is 2 for every row, the layer mismatch included, so it doesn't tell whether the
    // lunge took place.
    EXPECT_EQ(call(k.op, c, 0, {k.layerArg, 2.0f}), 2);
    EXPECT_NEAR(c.motion.yaw, k.yaw, kNear);
    EXPECT_EQ(c.motion.targetYaw, c.motion.yaw);
    ExpectVec(c.motion.extraVelocity, k.dashX, k.dashY);
    ExpectVec(c.motion.pushVector, k.pushX, k.pushY);
    delete target;
    // Rows without a stick follow rows with one, so the input is polled again before the next row
    // starts.
    PollInput();
  }
}

// No target is set beforehand, so the command has to find one. The first call has only a kind 1
// character at distance 3 and a kind 4 one at 5.5, and neither qualifies; the one added at
// distance 4 along +x then gives yaw -pi/2.
TEST_F(MoveCommandTest, TheControlledCharacterSearchesATargetWithinFiveUnits) {
  CCharMgr c;
  c.kind = 1;
  game.ControlledCharacter = &c;
  CCharMgr* party = Place(1, 0.0f, 3.0f);  // not of the searched kind
  CCharMgr* far = Place(4, 5.5f, 0.0f);
  call(kDash, c, 0, {-1, 1.0f});
  EXPECT_EQ(c.motion.yaw, 0.0f) << "nothing of kind 4 within 5.0";
  CCharMgr* near = Place(4, 4.0f, 0.0f);
  call(kDash, c, 0, {-1, 1.0f});
  EXPECT_NEAR(c.motion.yaw, -kHalfPi, kNear);
  // A character that is not controlled searches nothing.
  CCharMgr other;
  other.kind = 1;
  // The character at distance 4 still stands there, so a yaw of 0 shows that no search was made
  // rather than that nothing was in range.
  call(kDash, other, 0, {-1, 1.0f});
  EXPECT_EQ(other.motion.yaw, 0.0f);
  delete near;
  delete far;
  delete party;
}

// The direction is the yaw minus the angle. From yaw pi/2, 90 degrees leads to 0 and the lunge is
// (0, -2); from a saved yaw of 0 it leads to -pi/2 and the lunge is (2, 0).
TEST_F(MoveCommandTest, Dash2GoesAtTheAngleFromTheHeldYaw) {
  CCharMgr c;
  c.motion.yaw = kHalfPi;
  // Differs from the yaw on purpose, so the result shows which of the two the command starts from.
  c.motion.targetYaw = 0.3f;
  call(kDash2, c, 0, {-1, 2.0f, 90.0f});
  ExpectVec(c.motion.extraVelocity, 0.0f, -2.0f);  // the angle undoes the yaw
  EXPECT_EQ(c.motion.yaw, kHalfPi);
  EXPECT_EQ(c.motion.targetYaw, 0.3f);
  c.motion.extraVelocity = Vec4{};
  // While this flag is set, savedYaw takes the place of the current yaw, which is still pi/2 here.
  c.motion.savedYawSet = 1;
  c.motion.savedYaw = 0.0f;
  call(kDash2, c, 0, {-1, 2.0f, 90.0f});
  ExpectVec(c.motion.extraVelocity, 2.0f, 0.0f);
  c.motion.extraVelocity = Vec4{};
  call(kDash2, c, 0, {1, 2.0f, 90.0f});
  ExpectVec(c.motion.extraVelocity, 0.0f, 0.0f);
}

// Stick right at camera yaw 0 steers along +x (yaw 3pi/2); without the
// stick the lunge goes at target yaw + angle.
TEST_F(MoveCommandTest, KeyDashesFollowTheStickOfTheCharactersItSteers) {
  struct Case {
    const char* name;
    uint16_t op;
    bool controlled;
    uint32_t kind;
    float dashX, dashY, pushX, pushY, targetYaw;
  };
  // The 90 degree angle points the unsteered lunge at yaw pi/2, giving (-3, 0), the exact opposite
  // of the stick's (3, 0). The sign of x alone tells which source was used. DashKey2 also stores
  // the yaw it went along, unwrapped: 3pi/2 stays 4.712389.
  const Case cases[] = {
      {"DashKey, controlled", kDashKey, true, 1, 3.0f, 0.0f, 0, 0, 0.0f},
      {"DashKey, a party member run by the AI", kDashKey, false, 1, -3.0f, 0.0f, 0, 0, 0.0f},
      {"DashKey2, controlled: the target yaw follows", kDashKey2, true, 1, 3.0f, 0.0f, 0, 0, 4.712389f},
      {"DashKey2, AI: target yaw plus the angle", kDashKey2, false, 1, -3.0f, 0.0f, 0, 0, kHalfPi},
      {"ForceDashKeyAll steers an AI party member", kForceDashKeyAll, false, 1, 0, 0, 3.0f, 0.0f, 0.0f},
      {"ForceDashKeyAll, a monster", kForceDashKeyAll, false, 4, 0, 0, -3.0f, 0.0f, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CCharMgr c;
    c.kind = k.kind;
    game.ControlledCharacter = k.controlled ? &c : nullptr;
    // The stick is held for the unsteered rows too, since they must ignore it.
    Press("Right");
    call(k.op, c, 0, {-1, 3.0f, 90.0f});
    ExpectVec(c.motion.extraVelocity, k.dashX, k.dashY);
    ExpectVec(c.motion.pushVector, k.pushX, k.pushY);
    EXPECT_NEAR(c.motion.targetYaw, k.targetYaw, kNear);
    EXPECT_EQ(c.motion.yaw, 0.0f);
    PollInput();
  }
}

TEST_F(MoveCommandTest, LookNearCharTurnsAtMostTheClampedTurn) {
  struct Case {
    const char* name;
    float targetX, targetY, range;
    int32_t layerArg;
    uint32_t gameState;
    float targetYaw;
  };
  // The most it may turn is 0.1 x 0.5 x 10 = 0.5. A target at (0, 3) is pi away and is cut to 0.5;
  // one at (3, 0.2) needs about -1.64 and is cut to -0.5; one at (-0.3, -3) needs atan(0.1) =
  // 0.0996687, which fits.
  const Case cases[] = {
      {"right behind: clamped to 0.1 x 0.5 x 10", 0.0f, 3.0f, 10.0f, -1, 0, 0.5f},
      {"behind, turning the other way", 3.0f, 0.2f, 10.0f, -1, 0, -0.5f},
      {"a small turn is taken whole", -0.3f, -3.0f, 10.0f, -1, 0, 0.0996687f},
      {"out of range", 0.0f, 3.0f, 2.0f, -1, 0, 0.0f},
      {"layer mismatch", 0.0f, 3.0f, 10.0f, 1, 0, 0.0f},
      {"game state 0x001", 0.0f, 3.0f, 10.0f, -1, 0x001, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CCharMgr* target = Place(4, k.targetX, k.targetY);
    CCharMgr c;
    // Not the controlled character and given no target, yet this command still finds the one
    // placed nearby, unlike Dash.
    c.kind = 1;
    c.motion.turnSpeed = 0.1f;
    c.motion.speedScale = 0.5f;
    game.EventStateBits = k.gameState;
    call(kLookNearChar, c, 0, {k.layerArg, k.range});
    EXPECT_NEAR(c.motion.targetYaw, k.targetYaw, kNear);
    EXPECT_EQ(c.motion.yaw, 0.0f);
    delete target;
  }
}

TEST_F(MoveCommandTest, ForceTurnWrapsTheFacing) {
  // Results stay within -pi to pi: 270 degrees is 4.712389, less 2pi gives -pi/2; -3 less pi/2 is
  // -4.570796, plus 2pi gives 1.712389.
  const struct {
    float from, degrees, yaw;
  } cases[] = {{0.0f, 270.0f, -kHalfPi}, {3.0f, 90.0f, 3.0f + 1.570797f - 6.283186f}, {-3.0f, -90.0f, 1.712389f}};
  for (const auto& k : cases) {
    CCharMgr c;
    c.motion.yaw = k.from;
    call(kForceTurn, c, 0, {-1, k.degrees});
    EXPECT_NEAR(c.motion.yaw, k.yaw, 1e-4f) << k.from << " + " << k.degrees;
    EXPECT_EQ(c.motion.targetYaw, c.motion.yaw);
  }
}

TEST_F(MoveCommandTest, AddJumpLiftsByTheRisingAndFallingRules) {
  struct Case {
    const char* name;
    float power, speed;
    uint8_t grounded;
    uint32_t state;
    int16_t tool;
    int32_t layerArg;
    float after;
  };
  // Speed 3 above power 2 gains a quarter of the power: 3 + 0.5 = 3.5. With the power cut to 1.5
  // that is 3.375, with 1.8 it is 3.45. A fall of -4 becomes -2 before the power is added, one of
  // -0.5 becomes -0.25. The row with both state bits set shows that 0x4000000 wins over 0x2000000.
  const Case cases[] = {
      {"rising faster than the power", 2.0f, 3.0f, 0, 0, -1, -1, 3.5f},
      {"rising slower", 2.0f, 1.0f, 0, 0, -1, -1, 2.5f},
      {"falling fast: the fall cut to its root", 2.0f, -4.0f, 0, 0, -1, -1, 0.0f},
      {"falling slowly: the fall halved", 2.0f, -0.5f, 0, 0, -1, -1, 1.75f},
      {"a negative power pulls down", -1.0f, 3.0f, 0, 0, -1, -1, 2.0f},
      {"state 0x4000000: three quarters", 2.0f, 3.0f, 0, 0x6000000, -1, -1, 3.375f},
      {"state 0x2000000: nine tenths", 2.0f, 3.0f, 0, 0x2000000, -1, -1, 3.45f},
      {"tool 738 keeps the whole power", 2.0f, 3.0f, 0, 0x4000000, 738, -1, 3.5f},
      {"grounded: nothing", 2.0f, 0.0f, 1, 0, -1, -1, 0.0f},
      {"grounded with 0x8000000", 2.0f, 0.0f, 1, 0x8000000, -1, -1, 2.0f},
      {"layer mismatch", 2.0f, 3.0f, 0, 0, -1, 1, 3.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CCharMgr c;
    c.motion.verticalSpeed = k.speed;
    c.motion.grounded = k.grounded;
    c.motion.stateBits = k.state;
    main.ActiveFieldItem = k.tool;
    call(kAddJump, c, 0, {k.layerArg, k.power});
    EXPECT_NEAR(c.motion.verticalSpeed, k.after, kNear);
  }
  main.ActiveFieldItem = -1;
}

TEST_F(MoveCommandTest, JumpOnlyFromTheGroundAndForceJumpAlways) {
  struct Case {
    const char* name;
    uint16_t op;
    uint8_t grounded;
    bool jumps;
  };
  const Case cases[] = {
      {"Jump on the ground", kJump, 1, true},
      {"Jump in the air", kJump, 0, false},
      {"ForceJump in the air", kForceJump, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CCharMgr c;
    c.SetPos(0.0f, 0.0f, 1.0f);
    c.motion.grounded = k.grounded;
    c.motion.verticalSpeed = -0.3f;
    c.motion.downHitCount = 4;
    call(k.op, c, 0, {-1, 0.8f});
    // The power replaces the speed: adding it to the fall of -0.3 would give 0.5. A jump also
    // raises the character by 0.2 at once, from 1.0 to 1.2.
    EXPECT_EQ(c.motion.verticalSpeed, k.jumps ? 0.8f : -0.3f);
    EXPECT_EQ(c.motion.grounded, 0);
    EXPECT_NEAR(c.motion.position.z, k.jumps ? 1.2f : 1.0f, kNear);
    // Only ForceJump clears the count; a plain Jump keeps the 4 even when it takes off.
    EXPECT_EQ(c.motion.downHitCount, k.op == kForceJump ? 0 : 4);
  }
}

TEST_F(MoveCommandTest, SpeedValuesReachAnInactiveSecondLayerOnly) {
  struct Case {
    const char* name;
    uint16_t op;
    int32_t layerArg, layer;
    bool layer1Active;
    float l0, l1, scale;
  };
  // The value is copied to layer 1 only if the argument is -1, the command runs on layer 0 and
  // layer 1 is inactive. Wherever a layer took the value, the scale becomes 0.5; the mismatch
  // keeps the stale 2.0.
  const Case cases[] = {
      {"any layer from 0, layer 1 active", kSetRSpd, -1, 0, true, 0.5f, 1.0f, 0.5f},
      {"any layer from 0, layer 1 inactive", kSetRSpd, -1, 0, false, 0.5f, 0.5f, 0.5f},
      {"layer 0 named: no copy", kSetRSpd, 0, 0, false, 0.5f, 1.0f, 0.5f},
      {"any layer from 1", kSetRSpd, -1, 1, true, 1.0f, 0.5f, 0.5f},
      {"mismatch", kSetRSpd, 1, 0, false, 1.0f, 1.0f, 2.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CCharMgr c;
    Bind(c, k.layer1Active);
    c.motion.speedFactor = 1.0f;
    c.motion.speedScale = 2.0f;  // stale: a change computes it again
    call(k.op, c, k.layer, {k.layerArg, 0.5f});
    EXPECT_EQ(c.layers[0].rSpd, k.l0);
    EXPECT_EQ(c.layers[1].rSpd, k.l1);
    EXPECT_EQ(c.motion.speedScale, k.scale);
  }
  CCharMgr c;
  Bind(c, false);
  c.motion.speedScale = 2.0f;
  call(kSetSpdMul, c, 0, {-1, 0.25f});
  EXPECT_EQ(c.layers[0].spdMul, 0.25f);
  EXPECT_EQ(c.layers[1].spdMul, 0.25f);
  EXPECT_EQ(c.motion.speedScale, 2.0f) << "the multiplier leaves the scale alone";
}

// The argument is inverted: 0 enables turning and 1 disables it. When EnableTurn disables it, the
// target yaw is also set to the current yaw, so no unfinished turn is left over.
TEST_F(MoveCommandTest, EnableTurnWordsAndTheCombinedValue) {
  CCharMgr c;
  c.motion.yaw = 1.0f;
  c.motion.targetYaw = 2.0f;
  call(kEnableTurn2, c, 0, {-1, 0});
  EXPECT_EQ(c.layers[0].turnEnabled, 1);
  EXPECT_EQ(c.turnEnabledAny, 1);
  EXPECT_EQ(c.motion.targetYaw, 2.0f);
  call(kEnableTurn, c, 0, {-1, 1});
  EXPECT_EQ(c.layers[0].turnEnabled, 0);
  EXPECT_EQ(c.motion.targetYaw, 1.0f);
  // Set directly on the layer, so turnEnabledAny can only become 1 if the next call combines both
  // layers again.
  c.layers[1].turnEnabled = 1;
  c.motion.targetYaw = 2.0f;
  call(kEnableTurn, c, 0, {1, 0});  // mismatch: only the combined value again
  EXPECT_EQ(c.layers[0].turnEnabled, 0);
  EXPECT_EQ(c.turnEnabledAny, 1);
  EXPECT_EQ(c.motion.targetYaw, 2.0f);
}

TEST_F(MoveCommandTest, DodgeYawPushesAndTheMonstersMoveMode) {
  CPlayer p;
  p.kind = 1;
  p.motion.yaw = 0.5f;
  p.motion.targetYaw = 0.25f;
  call(kSetObjR2, p, 0, {-1, 90.0f});
  EXPECT_EQ(p.dodgeYaw, 0.0f) << "only while game state 0x001 or 0x400";
  game.EventStateBits = 0x400;
  call(kSetObjR2, p, 0, {-1, 90.0f});
  // Built from the yaw of 0.5, not from the target yaw of 0.25.
  EXPECT_NEAR(p.dodgeYaw, 0.5f + kHalfPi, kNear);
  p.dodgeYaw = kHalfPi;
  call(kForceDash3, p, 0, {-1, 2.0f});
  ExpectVec(p.motion.pushVector, -2.0f, 0.0f);
  call(kForceDash3, p, 0, {1, 2.0f});
  ExpectVec(p.motion.pushVector, -2.0f, 0.0f);  // a mismatch does nothing
  // A plain character has no dodge yaw, so the same command pushes it along its target yaw.
  CCharMgr other;
  other.motion.targetYaw = kHalfPi;
  call(kForceDash3, other, 0, {-1, 2.0f});
  ExpectVec(other.motion.pushVector, -2.0f, 0.0f);

  // Runs on layer 1, and the record belongs to that layer; layer 0 must keep its empty one. The
  // second value is an angle that isn't converted, unlike the degrees of the turn commands.
  call(kPushContinue, other, 1, {-1, 0.3f, 1.5f, 12, 1, 2, 3});
  const PushRecord& r = other.layers[1].pushRecord;
  EXPECT_EQ(r.value[0], 0.3f);
  EXPECT_EQ(r.value[1], 1.5f) << "radians as given";
  EXPECT_EQ(r.elapsed, 0.0f);
  EXPECT_EQ(r.duration, 12);
  EXPECT_EQ(r.endOnChange, 1);
  EXPECT_EQ(r.extra[0], 2);
  EXPECT_EQ(r.extra[1], 3);
  EXPECT_EQ(other.layers[0].pushRecord.duration, 0);

  CMonster m;
  m.kind = 4;
  // Only the low byte is kept: 0x102 gives 2. The first argument is the mode itself, with no layer
  // before it.
  call(kSetAIMoveMode, m, 0, {0x102});
  EXPECT_EQ(m.aiMoveMode, 2);
  m.kind = 5;
  call(kSetAIMoveMode, m, 0, {1});
  EXPECT_EQ(m.aiMoveMode, 2) << "only a monster of kind 4";
}

}  // namespace
