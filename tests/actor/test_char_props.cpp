/*
 * Sets fields on character objects by hand, calls one routine and reads the fields it left,
 * covering script properties, turning, lights, colour pulses, poses, camera framing and touch
 * regions. The characters are locals, while `main` and `game` stand for the shared scene that the
 * camera, party, gauges and balloons hang from. A test that stores a local's address in that scene
 * also clears it or checks that it was cleared. ScreenTest adds a fixed screen size and identity
 * camera matrices, and puts screen size and settings back afterwards. The aliases give the same
 * fixture classes separate suite names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/math/math_constants.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "effect/emotion_balloon.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/touch_gesture.h"
#include "model/model_node.h"
#include "script/expr/script_value.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/system_data.h"
#include "tests/actor/actor_fixture.h"
#include "ui/enemy_gauge.h"

namespace {

// Records the animations it is asked to play.
class AnimCharacter : public CCharMgr {
public:
  // Overrides the base without calling it, so a request leaves one text entry, such as "ANI_WAIT
  // -1 1" for name, layer and blend, and starts nothing. The 1 returned tells the caller that the
  // animation was taken.
  int ChangeAnimationByName(const char* name, int32_t layer, int32_t blend) override {
    played.push_back(std::string(name) + " " + std::to_string(layer) + " " + std::to_string(blend));
    return 1;
  }
  // Requests in call order, so a test can check sequence as well as content.
  std::vector<std::string> played;
};

using CharPropsTest = ActorTest;

// SetInfo takes a pointer to its value, so the tests keep the result in a named variable; the
// address of a temporary could not be passed.
ScriptValue Int(int32_t v) { return ScriptValue{}.SetInt(v); }
ScriptValue Float(float v) { return ScriptValue{}.SetFloat(v); }

TEST_F(CharPropsTest, SetInfoRefusesUnknownAndForeignIndicesWithoutChange) {
  CCharMgr c;
  c.kind = 4;  // a monster
  const CharStatus before = c.status;
  const CharMotion motionBefore = c.motion;
  const ScriptValue v = Int(7);
  EXPECT_EQ(c.SetInfo(&v, 57), 0);
  // Index 9 is a valid property for a party member with a member block, as
  // SetInfoMemberFieldsOnlyForParty shows. Here the kind is 4, so it has to be refused.
  EXPECT_EQ(c.SetInfo(&v, 9), 0);
  EXPECT_EQ(c.SetInfo(&v, 56), 0);
  // Comparing raw bytes catches a stray write to whichever field it lands in, which checks on
  // chosen fields would miss.
  EXPECT_EQ(std::memcmp(&before, &c.status, sizeof before), 0);
  EXPECT_EQ(std::memcmp(&motionBefore, &c.motion, sizeof motionBefore), 0);
}

TEST_F(CharPropsTest, SetInfoStoresPropertiesWhereTheyBelong) {
  CCharMgr c;
  const ScriptValue two = Int(2), half = Float(2.5f);
  EXPECT_EQ(c.SetInfo(&two, 0), 1);
  EXPECT_EQ(c.SetInfo(&two, 2), 1);
  EXPECT_EQ(c.motion.propByte, 2);
  EXPECT_EQ(c.SetInfo(&half, 3), 1);
  EXPECT_EQ(c.motion.propWord3, 3);  // a float rounds half away from zero
  EXPECT_EQ(c.SetInfo(&two, 4), 1);
  // The property is a truth value kept as one bit: 2 sets bit 0x80 just as 1 would, and 0 clears
  // it.
  EXPECT_NE(c.motion.stateBits & 0x80u, 0u);
  const ScriptValue zero = Int(0);
  c.SetInfo(&zero, 4);
  EXPECT_EQ(c.motion.stateBits & 0x80u, 0u);
  EXPECT_EQ(c.SetInfo(&two, 26), 1);
  EXPECT_EQ(c.motion.propWordA[1], 2);
  EXPECT_EQ(c.SetInfo(&half, 32), 1);
  EXPECT_EQ(c.motion.propFloat[3], 2.5f);
  EXPECT_EQ(c.SetInfo(&two, 36), 1);
  EXPECT_EQ(c.motion.propWordB[3], 2);
  EXPECT_EQ(c.SetInfo(&half, 42), 1);
  EXPECT_EQ(c.objFlags.revivePos.y, 2.5f);
  // A result of 0 does not mean that nothing happened: index 24 returns 0 yet stores its value in
  // the shared scene object rather than in the character. Indices 52, 9 and 11 also store and
  // return 0 in later tests.
  EXPECT_EQ(c.SetInfo(&two, 24), 0);
  EXPECT_EQ(main.propertyByte, 2);

  // The weapon stays sheathed while the game locks weapons.
  const ScriptValue one = Int(1);
  // Under the lock the call still returns 1, so a caller can't tell from the result that the
  // weapon stayed sheathed. The same call draws it once the lock is cleared.
  game.weaponLock = 1;
  EXPECT_EQ(c.SetInfo(&one, 1), 1);
  EXPECT_EQ(c.motion.weaponDrawn, 0);
  game.weaponLock = 0;
  c.SetInfo(&one, 1);
  EXPECT_EQ(c.motion.weaponDrawn, 1);

  // The move speed only ever grows.
  c.layers[0].moveSpeed = 3.0f;
  // The new value is compared with the one in layer 0: 2 against 3.0 leaves 3.0, and 5 further
  // down replaces it.
  c.SetInfo(&two, 23);
  EXPECT_EQ(c.layers[0].moveSpeed, 3.0f);
  const ScriptValue five = Int(5);
  c.SetInfo(&five, 23);
  EXPECT_EQ(c.layers[0].moveSpeed, 5.0f);
}

TEST_F(CharPropsTest, SetInfo52ReplacesTheMonsterElementPairs) {
  CCharMgr c;
  c.kind = 4;
  c.status.attrs[0] = {25, 50};
  c.status.attrs[1] = {3, 10};
  const ScriptValue five = Int(5);
  // Value 5 yields attributes 24 and 26 at 100 apiece. The old pair 25 is removed, which frees
  // slot 0 for 24; pair 3 is no element pair and keeps slot 1; 26 goes to the next free slot, 2.
  // Attribute 0 marks a slot as free.
  EXPECT_EQ(c.SetInfo(&five, 52), 0);
  EXPECT_EQ(c.status.attrs[0].attr, 24);
  EXPECT_EQ(c.status.attrs[0].value, 100);
  EXPECT_EQ(c.status.attrs[1].attr, 3);
  EXPECT_EQ(c.status.attrs[2].attr, 26);
  EXPECT_EQ(c.status.attrs[2].value, 100);
  EXPECT_EQ(c.status.attrs[3].attr, 0);

  // Six pairs in use: nothing fits.
  for (int i = 0; i < 6; ++i) c.status.attrs[i] = {static_cast<uint8_t>(i + 1), 1};
  // None of the attributes 1 to 6 counts as an element pair, so no slot is freed and the new pairs
  // are dropped instead of pushing out a pair in use.
  const ScriptValue seven = Int(7);
  c.SetInfo(&seven, 52);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.status.attrs[i].attr, i + 1);
  EXPECT_EQ(c.status.bonus[0], 0u);  // nothing written past the six pairs

  // Not a monster: unchanged.
  CCharMgr other;
  other.kind = 2;
  other.SetInfo(&five, 52);
  EXPECT_EQ(other.status.attrs[0].attr, 0);
}

TEST_F(CharPropsTest, SetParamRoundsTheLevelHalfAwayFromZero) {
  CCharMgr c;
  // The level is a whole number, so the float is rounded on the way in: 2.5 becomes 3 and -2.5
  // becomes -3. Truncation would give 2 and -2. Hit points and money are floats, and 12.5 is kept
  // as it is.
  c.SetParam(0, 2.5f, 0, 1);
  EXPECT_EQ(c.status.level, 3);
  c.SetParam(0, -2.5f, 0, 1);
  EXPECT_EQ(c.status.level, -3);
  c.SetParamInt(0, 7);
  EXPECT_EQ(c.status.level, 7);
  c.SetParamFloat(1, 12.5f);
  EXPECT_EQ(c.status.hp, 12.5f);
  c.SetParamInt(16, 900);
  EXPECT_EQ(c.status.money, 900.0f);
  // Four different values are stored before any is checked, so two indices that landed in each
  // other's field would show.
  c.SetParamInt(4, 40);
  c.SetParamInt(7, 8);
  c.SetParamInt(8, 9);
  c.SetParamInt(15, 10);
  EXPECT_EQ(c.status.maxHp, 40.0f);
  EXPECT_EQ(c.status.strength, 8.0f);
  EXPECT_EQ(c.status.defence, 9.0f);
  EXPECT_EQ(c.status.experience, 10.0f);
}

TEST_F(CharPropsTest, JumpStartsOnlyFromTheGround) {
  CCharMgr c;
  // In the air the call returns 0 and must leave the falling speed of -1.0 alone; otherwise a
  // second jump could start in mid-air.
  c.motion.grounded = 0;
  c.motion.verticalSpeed = -1.0f;
  EXPECT_EQ(c.Jump(3.0f), 0);
  EXPECT_EQ(c.motion.verticalSpeed, -1.0f);
  c.motion.grounded = 1;
  // A jump from the ground also lifts the character by 0.2 at once, from 1.0 to 1.2, besides
  // setting the upward speed and clearing the grounded flag.
  c.motion.position.z = 1.0f;
  EXPECT_EQ(c.Jump(3.0f), 1);
  EXPECT_EQ(c.motion.verticalSpeed, 3.0f);
  EXPECT_EQ(c.motion.grounded, 0);
  EXPECT_FLOAT_EQ(c.motion.position.z, 1.2f);
}

// std::fmod keeps the sign of its first argument, so a yaw of -pi / 4 stays negative and needs a
// full turn added to become 7 pi / 4. The caller can then compare yaws without caring which of the
// two forms was stored.
float Mod2Pi(float a) {
  a = std::fmod(a, 2.0f * kPi);
  return a < 0 ? a + 2.0f * kPi : a;
}

TEST_F(CharPropsTest, TurnToDirTakesTheShorterWay) {
  CCharMgr c;
  c.motion.yaw = 1.0f;
  // The last argument is the share of the remaining turn to make: 1.0 goes all the way from yaw
  // 1.0 to 0, and 0.5 stops halfway at 0.5. Direction (0, -1) is yaw 0.
  c.TurnToDir(0.0f, -1.0f, 1.0f);
  // Sine and cosine are compared rather than the yaw itself, since 0 and 2 pi are the same facing
  // and either may be stored.
  EXPECT_NEAR(std::sin(c.motion.yaw), 0.0f, 1e-5f);
  EXPECT_NEAR(std::cos(c.motion.yaw), 1.0f, 1e-5f);
  EXPECT_EQ(c.motion.drawYaw, c.motion.yaw);
  c.motion.yaw = 1.0f;
  c.TurnToDir(0.0f, -1.0f, 0.5f);
  EXPECT_NEAR(c.motion.yaw, 0.5f, 1e-5f);
  // (1, 0) faces 3 pi / 2; from yaw 0 the shorter way is down by pi / 2.
  c.motion.yaw = 0.0f;
  c.TurnToDir(1.0f, 0.0f, 0.5f);
  EXPECT_NEAR(Mod2Pi(c.motion.yaw), 2.0f * kPi - kPi / 4.0f, 1e-5f);
}

TEST_F(CharPropsTest, TurnMoveVectorLimitsTheTurnAndKeepsTheLength) {
  // The turn of 0.1 expected below is for one call at a frame step of 1, so with another step the
  // test stops here.
  ASSERT_EQ(GetFrameStep(), 1.0);
  CCharMgr c;
  c.motion.yaw = 0.0f;  // facing (0, -1)
  c.motion.speedScale = 1.0f;
  c.motion.turnSpeed = 0.1f;
  // A zero vector has no direction or length to divide by; it must come back as zero and not as
  // NaN.
  c.motion.moveVector = {0.0f, 0.0f, 0.0f, 0.0f};
  c.TurnMoveVector();
  EXPECT_EQ(c.motion.moveVector.x, 0.0f);
  EXPECT_EQ(c.motion.moveVector.y, 0.0f);

  c.motion.moveVector = {0.0f, 2.0f, 0.0f, 0.0f};  // straight behind
  c.TurnMoveVector();
  // The facing is (0, -1), so its dot product with the move vector divided by the length 2 is -y /
  // 2, and acos of that is the angle turned. The angle has no sign: with the goal straight behind,
  // a turn to either side passes.
  const Vec4& v = c.motion.moveVector;
  EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 2.0f, 1e-5f);
  // Turned 0.1 away from the facing direction (0, -1).
  EXPECT_NEAR(std::acos(-v.y / 2.0f), 0.1f, 1e-4f);
  // The facing is the reference for the limit and is only read; turning the body is left to other
  // code such as TurnToDir.
  EXPECT_EQ(c.motion.yaw, 0.0f);
}

TEST_F(CharPropsTest, ResetMotionDisarmsUnlessForced) {
  AnimCharacter c;
  c.kind = 1;
  c.motion.weaponDrawn = 1;
  // With 0 the drawn flag is still set when the call returns; with 1 it is cleared within the
  // call.
  c.ResetMotion(0);
  EXPECT_EQ(c.motion.weaponDrawn, 1);
  c.ResetMotion(1);
  EXPECT_EQ(c.motion.weaponDrawn, 0);
  c.motion.stateBits = 0x80000;  // swimming
  c.ResetMotion(1);
  // The list is checked once at the end and covers the three calls in order. The last entry shows
  // that the swimming bit selects the swim animation in place of the waiting one.
  EXPECT_EQ(c.played, (std::vector<std::string>{"ANI_DISARM -1 1", "ANI_WAIT -1 1", "ANI_SWIM_S -1 1"}));
}

TEST_F(CharPropsTest, ResetMoveStateTakesThePendingYaw) {
  CCharMgr c;
  c.motion.moveVector = {1, 2, 3, 0};
  c.motion.pushVector = {1, 0, 0, 0};
  c.motion.currentSpeed = 4.0f;
  c.motion.verticalSpeed = 2.0f;
  c.motion.yaw = 1.0f;
  c.motion.savedYaw = 2.0f;
  // The flag marks savedYaw as pending. The reset copies it into both yaw and drawYaw, so the
  // drawn model doesn't lag behind, and clears the flag so that the saved yaw is used up.
  c.motion.savedYawSet = 1;
  c.ResetMoveState(0);
  EXPECT_EQ(c.motion.moveVector.y, 0.0f);
  EXPECT_EQ(c.motion.pushVector.x, 0.0f);
  EXPECT_EQ(c.motion.currentSpeed, 0.0f);
  EXPECT_EQ(c.motion.verticalSpeed, 0.0f);
  EXPECT_EQ(c.motion.yaw, 2.0f);
  EXPECT_EQ(c.motion.drawYaw, 2.0f);
  EXPECT_EQ(c.motion.savedYawSet, 0);
}

// Value initialisation leaves the swings and rates at zero, so UpdateLightWobble has nothing to
// add and any change of brightness comes from the hour or the switches.
LightSetCalc SteadyLight(float brightness) {
  LightSetCalc l{};
  l.state = 1;
  l.baseBrightness = l.brightness = brightness;
  l.baseRadius = 2.0f;
  return l;
}

TEST_F(CharPropsTest, LightsFollowTheHour) {
  // The flicker takes its sine from a lookup table, which has to be filled before
  // UpdateLightWobble runs.
  InitSinCosTable();
  struct Row {
    float hour;
    int32_t state, dayIndependent, lightsOn;
    float brightness;
  } rows[] = {
      {19.0f, 1, 0, 0, 0.5f}, {12.0f, 1, 0, 0, 0.0f}, {6.0f, 1, 0, 0, 0.0f}, {5.0f, 1, 0, 0, 0.5f},
      {2.0f, 1, 0, 0, 1.0f},  {21.0f, 1, 0, 0, 1.0f}, {12.0f, 1, 1, 0, 1.0f}, {12.0f, 1, 0, 1, 1.0f},
      {2.0f, 0, 1, 1, 0.0f},
  };
  ModelNode* someNode = reinterpret_cast<ModelNode*>(&rows);  // only tested for null
  // The brightness fades instead of switching: it is half at 5:00 and 19:00, nothing at 6:00 and
  // noon, full at 2:00 and 21:00. At noon either dayIndependent or lightsOn is enough to give full
  // brightness, but state 0 keeps the light dark even with both set.
  for (const Row& r : rows) {
    LightSetCalc l = SteadyLight(1.0f);
    l.node = someNode;
    SetCharLightState(&l, r.state, r.dayIndependent);
    UpdateLightWobble(&l, 1.0f, r.hour, r.lightsOn);
    EXPECT_FLOAT_EQ(l.brightness, r.brightness) << "hour " << r.hour;
    EXPECT_EQ(l.clock, 1.0f);
  }
}

TEST_F(CharPropsTest, FlickerSwingsAboutTheBaseOnTheTable) {
  InitSinCosTable();
  LightSetCalc l = SteadyLight(1.0f);
  l.node = reinterpret_cast<ModelNode*>(&l);
  // The update below runs at noon, when a light bound to the hour would be dark and the swing
  // could not be seen.
  l.dayIndependent = 1;
  // The arguments are base, swing and rate, and the result is base + swing * sin(rate * clock).
  // The update advances the clock from 0 to 1.0, so the radius is 2 + 1 * sin(pi / 2) = 3.
  SetCharLightRadius(&l, 2.0f, 1.0f, kPi / 2.0f);
  SetCharLightAttenuation(&l, 3.0f, 0.5f, kPi);
  SetCharLightBrightness(&l, 1.0f, 0.25f, kPi / 2.0f);
  UpdateLightWobble(&l, 1.0f, 12.0f, 0);
  EXPECT_NEAR(l.radius, 3.0f, 1e-3f);       // sin(pi / 2) = 1
  // The sine is steepest at pi, where a small error in the table index shows most, hence the wider
  // tolerance. At pi / 2 it is flat and 1e-3 is enough.
  EXPECT_NEAR(l.attenuation, 3.0f, 2e-2f);  // sin(pi) = 0 (to the table's step)
  EXPECT_NEAR(l.brightness, 1.25f, 1e-3f);
  // Without a node the values stay as they were.
  LightSetCalc bare = SteadyLight(0.7f);
  bare.dayIndependent = 1;
  SetCharLightBrightness(&bare, 1.0f, 0.25f, kPi / 2.0f);
  UpdateLightWobble(&bare, 1.0f, 12.0f, 0);
  // The setter changed the base to 1.0, but the visible brightness is written by the update, and
  // that leaves a light without a node alone.
  EXPECT_EQ(bare.brightness, 0.7f);
}

TEST_F(CharPropsTest, LightColourAndLookup) {
  LightSetCalc l{};
  // The bytes are kept as given, while the vector holds them as fractions of 255 times one half:
  // 51 / 255 * 0.5 = 0.1. The fourth component is 1.0 and is not halved.
  SetCharLightColor(&l, 255, 0, 51);
  EXPECT_EQ(l.colour[0], 255);
  EXPECT_FLOAT_EQ(l.colourVector.x, 0.5f);
  EXPECT_FLOAT_EQ(l.colourVector.y, 0.0f);
  EXPECT_FLOAT_EQ(l.colourVector.z, 0.1f);
  EXPECT_FLOAT_EQ(l.colourVector.w, 1.0f);

  CCharMgr c;
  EXPECT_EQ(c.FindLight(3), nullptr);
  LightSetCalc lights[3]{};
  lights[0].id = 1;
  lights[1].id = 3;
  lights[2].id = 3;
  c.motion.lights = lights;
  c.motion.lightCount = 3;
  // Two lights share id 3, and the search returns the first of them.
  EXPECT_EQ(c.FindLight(3), &lights[1]);
  EXPECT_EQ(c.FindLight(4), nullptr);
  // The array is a local declared after the character and so is destroyed before it. Unhooking it
  // keeps the character's destructor from seeing a dangling pointer.
  c.motion.lights = nullptr;
  c.motion.lightCount = 0;
}

TEST_F(CharPropsTest, NightFactor) {
  // The factor is a step with two values and no fade. Both 4.0 and 18.0 still count as day.
  EXPECT_EQ(GetNightFactor(3.9f), 0.3f);
  EXPECT_EQ(GetNightFactor(4.0f), 0.0f);
  EXPECT_EQ(GetNightFactor(18.0f), 0.0f);
  EXPECT_EQ(GetNightFactor(18.5f), 0.3f);
}

TEST_F(CharPropsTest, ColourPulsesScaleUnlessFlagged) {
  ColorFade f{};
  ResetColorFade(&f, 0);
  EXPECT_EQ(f.current.x, 0.0f);
  // After a reset with 0 the red, green and blue parts are stored at three quarters, so 1.0
  // becomes 0.75 and 0.2 becomes 0.15. This form takes no alpha and sets it to 1.0.
  SetColorFade(&f, 1.0f, 0.5f, 0.2f, 0.4f, 0.8f, 1.0f, 2.0f, 3.0f, 4.0f);
  EXPECT_FLOAT_EQ(f.colourA.x, 0.75f);
  EXPECT_FLOAT_EQ(f.colourA.y, 0.375f);
  EXPECT_FLOAT_EQ(f.colourA.z, 0.15f);
  EXPECT_FLOAT_EQ(f.colourA.w, 1.0f);
  EXPECT_FLOAT_EQ(f.colourB.x, 0.3f);
  EXPECT_FLOAT_EQ(f.colourB.z, 0.75f);
  EXPECT_EQ(f.fadeIn, 2.0f);
  EXPECT_EQ(f.hold, 3.0f);
  EXPECT_EQ(f.fadeOut, 4.0f);

  // The reset wipes the colours as well as choosing the mode, so it must come before the colours
  // are set. After a reset with 1 the red 1.0 below is stored whole.
  ResetColorFade(&f, 1);
  EXPECT_EQ(f.current.w, 1.0f);
  EXPECT_EQ(f.colourA.x, 0.0f);
  // A clock left running must go back to 0 when new colours are set, or the new pulse would start
  // partway through its fade.
  f.clock = 5.0f;
  SetColorFadeEx(&f, 1.0f, 0.5f, 0.2f, 0.3f, 0.4f, 0.8f, 1.0f, 0.6f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(f.colourA.x, 1.0f);
  EXPECT_EQ(f.colourA.w, 0.3f);
  EXPECT_EQ(f.colourB.w, 0.6f);
  EXPECT_EQ(f.clock, 0.0f);
  ResetColorFade(&f, 0);
  SetColorFadeEx(&f, 1.0f, 1.0f, 1.0f, 0.3f, 1.0f, 1.0f, 1.0f, 0.6f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(f.colourA.w, 0.3f);  // alphas are never scaled
}

TEST_F(CharPropsTest, EvalCharSymbolBoundsALongSymbol) {
  CCharMgr c;
  const std::string longText(1000, 'A');
  // The result starts as a float 9.0, so both the type and the value have to be overwritten for
  // the integer 0 to show. The overlong symbol still reports 1.
  ScriptValue out = Float(9.0f);
  EXPECT_EQ(EvalCharSymbol(longText.c_str(), 1000, &out, &c), 1);
  EXPECT_EQ(out.isFloat, 0u);
  EXPECT_EQ(out.i, 0);
}

TEST_F(CharPropsTest, ForgettingClearsEveryPointerToTheObject) {
  CCharMgr gone, other;
  other.motion.target = other.motion.linked = other.motion.parent = &gone;
  // The address does not belong to a real node, so ForgetObject must clear the pointer without
  // reading through it.
  other.motion.parentNode = reinterpret_cast<ModelNode*>(&gone);
  other.lastAttacker = other.aiTarget = &gone;
  other.xform.lookTarget = &gone;
  other.xform.partnerNode = reinterpret_cast<ModelNode*>(&gone);
  other.ForgetObject(&gone);
  EXPECT_EQ(other.motion.target, nullptr);
  EXPECT_EQ(other.motion.linked, nullptr);
  EXPECT_EQ(other.motion.parent, nullptr);
  EXPECT_EQ(other.motion.parentNode, nullptr);
  EXPECT_EQ(other.lastAttacker, nullptr);
  EXPECT_EQ(other.aiTarget, nullptr);
  EXPECT_EQ(other.xform.lookTarget, nullptr);
  EXPECT_EQ(other.xform.partnerNode, nullptr);
}

TEST_F(CharPropsTest, DetachingDropsTheCameraFollowAndTheBoss) {
  CCharMgr c, keep;
  main.camera.SetFollowPoint(&c.motion.position, &c);
  game.currentBoss = &c;
  DetachObjectEverywhere(&c);
  EXPECT_EQ(main.camera.followChar, nullptr);
  EXPECT_EQ(main.camera.followPoint, nullptr);
  EXPECT_EQ(game.currentBoss, nullptr);
  // Another character is left followed.
  main.camera.SetFollowPoint(&keep.motion.position, &keep);
  // The follow is cleared by comparing the followed character with the one detached; clearing it
  // regardless would lose the camera's subject whenever some other character went away.
  DetachObjectEverywhere(&c);
  EXPECT_EQ(main.camera.followChar, &keep);
  // The followed character is a local, so the camera has to let go of it before the test ends.
  main.camera.SetFollowPoint(nullptr, nullptr);
}

TEST_F(CharPropsTest, DetachingLeavesNoMarkerGaugeTapOrZoomPointingAtIt) {
  CCharMgr c, keep;
  const Vec4 at{4.0f, 5.0f, 6.0f, 1.0f};
  // Markers and balloons are added in pairs, one for the character that goes and one for the
  // character that stays, so clearing too much fails as surely as clearing too little.
  main.AddTimedMarker(2, 10, 0.0f, 0.0f, 1.0f, 1.0f, &at, &c, 1.0f, 1.0f, 1.0f, 1.0f);
  main.AddTimedMarker(2, 10, 0.0f, 0.0f, 1.0f, 1.0f, &at, &keep, 1.0f, 1.0f, 1.0f, 1.0f);
  EnemyGaugeListReset(&main.enemyGauges);
  main.enemyGauges.entries[3] = {.character = &c, .state = 1, .shownRatio = 1.0f,
      .lastRatio = 0.0f, .holdTimer = 0.0f, .removeTimer = 0.0f, .slide = 0.0f, .rowOffset = 0.0f,
      .order = 0, .isBoss = 0u, .distSq = 0.0f};
  main.fieldTouch.tapTarget = &c;
  main.focusObject = &c;
  main.zoomTarget = &c;
  main.camera.zoom = 0.7f;
  EmoBalloonInit(&main.balloons, &game);
  EmoBalloonSet(&main.balloons, &c, 0.0f, 0.0f, 0, 1, 5, 0, 0, 1.0f, 1, 0);
  EmoBalloonSet(&main.balloons, &keep, 0.0f, 0.0f, 0, 1, 5, 0, 0, 1.0f, 1, 0);
  DetachObjectEverywhere(&c);
  int32_t gone = 0, kept = 0;
  for (const EmoBalloon& b : main.balloons.balloons) {
    // A free slot may still carry the owner of an earlier balloon, so slots are counted by state
    // first and owner second.
    if (b.state == kEmoFree) continue;
    gone += b.owner == &c ? 1 : 0;
    kept += b.owner == &keep ? 1 : 0;
  }
  EXPECT_EQ(gone, 0);
  EXPECT_EQ(kept, 1);
  // The release comes after the count, as the balloons have to be inspected while they are still
  // in place.
  EmoBalloonRelease(&main.balloons);
  EXPECT_EQ(main.timedMarkers.entries[0].owner, nullptr);
  EXPECT_EQ(main.timedMarkers.entries[1].owner, &keep);
  EXPECT_EQ(main.enemyGauges.entries[3].character, nullptr);
  EXPECT_EQ(main.fieldTouch.tapTarget, nullptr);
  EXPECT_EQ(main.focusObject, nullptr);
  EXPECT_EQ(main.zoomTarget, nullptr);
  // The zoom amount is dropped together with its target; left at 0.7, the camera would stay zoomed
  // with nothing to zoom on.
  EXPECT_EQ(main.camera.zoom, 0.0f);
}

}  // namespace

namespace {

// Builds a node in raw zeroed memory with a unit box centred on the origin. No constructor runs,
// so InitModelNode does the set-up and the caller gives the block back with MemFree. Characters
// pointing at it should have those pointers cleared first.
ModelNode* BoxModel() {
  auto* node = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "chrfrm"));
  std::memset(static_cast<void*>(node), 0, sizeof(ModelNode));
  InitModelNode(node);
  node->m_bbox[0] = {-0.5f, -0.5f, -0.5f, 1.0f};
  node->m_bbox[1] = {0.5f, 0.5f, 0.5f, 1.0f};
  return node;
}

using PoseTest = ActorTest;

TEST_F(PoseTest, DistantCharactersAreAnimatedOnTheirFrames) {
  struct Row {
    float distance;
    int32_t id;
    uint32_t frame;
    int drawn;
  } rows[] = {
      {120.0f, 5, 1, 1}, {120.0f, 5, 3, 1}, {120.0f, 5, 2, 2}, {200.0f, 6, 2, 1},
      {200.0f, 6, 6, 1}, {200.0f, 6, 3, 2}, {200.0f, 6, 0, 2}, {50.0f, 6, 3, 1},
  };
  // A drawn value of 1 means animated in this frame and 2 means skipped, though UpdatePose returns
  // 1 for both. At distance 120, id 5 is animated on odd frames. At 200, id 6 is animated on
  // frames 2 and 6 but not on 0 or 3, a rate of one in four. At 50 there is no skipping. Using the
  // id spreads distant characters over different frames.
  for (const Row& r : rows) {
    CCharMgr c;
    c.kind = 4;
    ModelNode* model = BoxModel();
    c.motion.model = c.motion.boundsSource = model;
    c.arrangeId = r.id;
    c.motion.position = {r.distance, 0.0f, 0.0f, 1.0f};
    // With the look-at point at the origin, the x position is the distance itself.
    main.camera.lookAt = {};
    game.time.GameTicks = static_cast<float>(r.frame) + 0.5f;  // the tick clock's whole part
    EXPECT_EQ(c.UpdatePose(0), 1);
    EXPECT_EQ(c.motion.drawn, r.drawn) << r.distance << " id " << r.id << " frame " << r.frame;
    c.motion.model = c.motion.boundsSource = nullptr;
    MemFree(model);
  }
}

// The model is animated at layer 0's motion frame: the frame its motion
// stands at, -1.0 (the blend's start pose) while a blend runs, and the
// first frame before any motion played; never the ticks the animation has
// run, which would walk the model through every motion of its kind.
TEST_F(PoseTest, TheModelTakesLayerZerosMotionFrame) {
  struct Row {
    int32_t motionIndex;
    float motionFrame, blendLeft, animTime, expected;
  } rows[] = {
      {2, 37.0f, 0.0f, 90.0f, 37.0f},  // a motion, its frame held at its end
      {2, -1.0f, 3.0f, 4.0f, -1.0f},   // blending, two ticks into five
      {-1, 0.0f, 0.0f, 40.0f, 0.0f},   // no motion yet
  };
  for (const Row& r : rows) {
    CCharMgr c;
    c.kind = 4;
    ModelNode* model = BoxModel();
    c.motion.model = c.motion.boundsSource = model;
    main.camera.lookAt = {};
    // In these rows the motion frame differs from animTime (37 against 90, -1 against 4, 0 against
    // 40), so handing over the wrong one of the two shows in the model's time.
    AnimLayer& l = c.layers[0];
    l.motionIndex = r.motionIndex;
    l.motionFrame = r.motionFrame;
    l.blendLeft = r.blendLeft;
    l.blendFrames = 5;
    l.animTime = r.animTime;
    ASSERT_EQ(c.UpdatePose(1), 1);
    EXPECT_EQ(model->m_time, r.expected) << "motion " << r.motionIndex << " frame " << r.motionFrame;
    c.motion.model = c.motion.boundsSource = nullptr;
    MemFree(model);
  }
}

TEST_F(PoseTest, WorldMatrixCornersAndScales) {
  CCharMgr c;
  c.kind = 4;
  EXPECT_EQ(c.UpdatePose(1), 0);  // no model
  EXPECT_EQ(c.motion.drawn, 0);

  ModelNode* model = BoxModel();
  c.motion.model = c.motion.boundsSource = model;
  c.motion.position = {10.0f, 0.0f, 0.0f, 1.0f};
  c.motion.modelScaleH = c.motion.modelScaleV = 1.0f;
  // Looking straight at the character makes the distance 0, so the pose is computed in full on
  // whatever frame this is.
  main.camera.lookAt = {10.0f, 0.0f, 0.0f, 0.0f};
  ASSERT_EQ(c.UpdatePose(0), 1);
  // Both start far outside the box, so the first corner replaces them. The unit box at x = 10 must
  // then span 9.5 to 10.5.
  float lo = 1e9f, hi = -1e9f;
  for (const Vec4& p : c.corners) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
  }
  EXPECT_FLOAT_EQ(lo, 9.5f);
  EXPECT_FLOAT_EQ(hi, 10.5f);
  EXPECT_FLOAT_EQ(c.motion.worldRows[0].x, 1.0f);
  EXPECT_FLOAT_EQ(c.motion.position.x, 10.0f);

  // The horizontal scale acts on x and y and the vertical scale on z, giving 2, 2 and 1. The
  // translation is not scaled, so the position stays at 10.
  c.motion.modelScaleH = 2.0f;
  c.UpdatePose(0);
  EXPECT_FLOAT_EQ(c.motion.worldRows[0].x, 2.0f);
  EXPECT_FLOAT_EQ(c.motion.worldRows[1].y, 2.0f);
  EXPECT_FLOAT_EQ(c.motion.worldRows[2].z, 1.0f);
  EXPECT_FLOAT_EQ(c.motion.position.x, 10.0f);

  // A part takes its parent node's matrix whole.
  CCharMgr part;
  part.kind = 4;
  ModelNode* partModel = BoxModel();
  part.motion.model = partModel;
  part.motion.parent = &c;
  part.motion.parentNode = model;
  // The matrix is set by hand after the parent's last UpdatePose, which would write it again. Its
  // x scale 3 and x translation 7 must both reach the part, whose own position is overwritten with
  // 7.
  model->m_world.SetIdentity();
  model->m_world.m[0] = 3.0f;
  model->m_world.m[12] = 7.0f;
  ASSERT_EQ(part.UpdatePose(0), 1);
  EXPECT_EQ(part.motion.worldRows[0].x, 3.0f);
  EXPECT_EQ(part.motion.position.x, 7.0f);
  part.motion.model = nullptr;
  part.motion.parent = nullptr;
  c.motion.model = c.motion.boundsSource = nullptr;
  MemFree(partModel);
  MemFree(model);
}

}  // namespace

namespace {

// A 960 x 540 screen and a camera whose view and projection are the
// identity: a world point (x, y) lies at virtual (240 (x + 1), 135 (1 - y)).
class ScreenTest : public ActorTest {
protected:
  // The old screen size is read before the new one is set, since TearDown needs it. The settings
  // are copied whole, so a test may change any of them freely.
  void SetUp() override {
    ActorTest::SetUp();
    width_ = GetScreenWidth();
    height_ = GetScreenHeight();
    SetScreenWidth(960);
    SetScreenHeight(540);
    for (Mat44& block : main.camera.blocks) block.SetIdentity();
    settings_ = GetSystemData();
  }
  void TearDown() override {
    GetSystemData() = settings_;
    SetScreenWidth(width_);
    SetScreenHeight(height_);
    ActorTest::TearDown();
  }

private:
  int32_t width_ = 0, height_ = 0;
  SystemData settings_{};
};

using FramingTest = ScreenTest;

TEST_F(FramingTest, TrackedHeightEasesOnTheGroundAndWaitsInTheAir) {
  CCharMgr c;
  c.motion.grounded = 1;
  c.motion.position = {0.0f, 0.05185f, 10.0f, 1.0f};  // on the reference line
  c.motion.cameraSpeed = 5.0f;
  // On the ground the height covers a fifth of the way to the feet, from 0 to 2.0 of 10, and a
  // leftover speed is dropped.
  c.UpdateCameraFraming(0);
  EXPECT_EQ(c.motion.cameraSpeed, 0.0f);
  EXPECT_FLOAT_EQ(c.motion.cameraHeight, 2.0f);

  // In the air near the reference line only the speed's decay moves it.
  c.motion.grounded = 0;
  c.motion.cameraHeight = 2.0f;
  c.motion.cameraSpeed = 1.0f;
  // The feet are still at 10 but no longer pull. The speed of 1.0 adds 0.01 to the height and
  // itself decays to 0.81.
  c.UpdateCameraFraming(0);
  EXPECT_FLOAT_EQ(c.motion.cameraHeight, 2.01f);
  EXPECT_FLOAT_EQ(c.motion.cameraSpeed, 0.81f);

  // Snap puts it at the feet whatever it was.
  c.UpdateCameraFraming(1);
  EXPECT_FLOAT_EQ(c.motion.cameraHeight, 10.0f);
  EXPECT_EQ(c.motion.cameraSpeed, 0.0f);
}

TEST_F(FramingTest, FixedModesRelaxTheFactorAndClearTheZoom) {
  CCharMgr c;
  c.motion.grounded = 1;
  game.ControlledCharacter = &c;
  // The inputs are written again on every pass because the call changes them; otherwise the second
  // mode would start from the first one's results.
  for (uint8_t mode : {0, 1}) {
    main.camera.forcedType = static_cast<int8_t>(mode);
    main.camera.distanceFactor = 0.6f;
    main.camera.targetDistanceFactor = 0.5f;
    main.camera.zoom = 0.5f;
    c.UpdateCameraFraming(0);
    EXPECT_EQ(main.camera.zoom, 0.0f) << int{mode};
    EXPECT_FLOAT_EQ(main.camera.targetDistanceFactor, 0.8f) << int{mode};
  }
  // A zoom change below 0.0001 is not taken.
  main.camera.FilterValue(0.00005f);
  EXPECT_EQ(main.camera.zoom, 0.0f);
  game.ControlledCharacter = nullptr;
}

TEST_F(FramingTest, AFarTargetWidensTheViewAndMayBeLetGo) {
  main.camera.current.distance = 10.0f;
  CCharMgr boss;
  struct Row {
    uint32_t targetKind;
    float targetX;
    bool bossFight;
    float factor;  // the target factor after the call
    bool kept;
  } rows[] = {
      {4, 0.6f, false, 0.78f, true},    // near enough for the widest framing
      {4, 0.6f, true, 0.5f, true},      // a boss fight widens further
      {4, 80.0f, false, 0.78f, false},  // too far even for the widest framing
      {1, 80.0f, false, 0.78f, true},   // a party member is never let go
  };
  // A smaller factor means a wider view. Starting from 1.0, a plain target brings the goal to 0.78
  // and a boss fight to 0.5. At distance 80 the goal is still 0.78, but the monster is let go
  // while the kind 1 target stays.
  for (const Row& r : rows) {
    CCharMgr c, target;
    c.motion.grounded = 1;
    c.motion.position = {0.0f, 0.05185f, 0.0f, 1.0f};
    target.kind = r.targetKind;
    target.motion.position = {r.targetX, 0.05185f, 0.0f, 1.0f};
    c.motion.target = &target;
    // The boss pointer is what marks a boss fight; the boss need not be the target.
    game.currentBoss = r.bossFight ? &boss : nullptr;
    main.camera.distanceFactor = 0.6f;
    main.camera.targetDistanceFactor = 1.0f;
    c.FrameLeaderCamera(-1);
    EXPECT_FLOAT_EQ(main.camera.targetDistanceFactor, r.factor) << r.targetX << " " << r.bossFight;
    EXPECT_EQ(c.motion.target == &target, r.kept) << r.targetX << " kind " << r.targetKind;
  }
  game.currentBoss = nullptr;

  // Within 80 x 48 of the reference point the factor eases back out.
  CCharMgr c, target;
  target.kind = 4;
  c.motion.position = target.motion.position = {0.0f, 0.05185f, 0.0f, 1.0f};
  c.motion.target = &target;
  main.camera.distanceFactor = 0.6f;
  main.camera.targetDistanceFactor = 0.5f;
  // Both stand on the same spot, so no widening is needed, and the factor moves from 0.5 to 0.75
  // in one call rather than jumping to 1.0.
  c.FrameLeaderCamera(-1);
  EXPECT_FLOAT_EQ(main.camera.targetDistanceFactor, 0.75f);

  // A target gone inactive is dropped.
  target.kind = 0x100;
  c.FrameLeaderCamera(-1);
  EXPECT_EQ(c.motion.target, nullptr);
}

TEST_F(FramingTest, FollowModeEasesTheZoomAndTheTilt) {
  CCharMgr c;
  main.camera.zoom = 0.5f;
  main.camera.pitchOffset = 0.0f;
  main.camera.distanceOffset = 0.04f;
  // The zoom loses a tenth, 0.5 to 0.45. The tilt then covers a twentieth of the way to a goal
  // computed from that new zoom, so the zoom has to be eased first.
  c.FrameLeaderCamera(2);
  EXPECT_FLOAT_EQ(main.camera.zoom, 0.45f);
  EXPECT_FLOAT_EQ(main.camera.pitchOffset, 0.05f * (0.10472f * 0.45f - 0.03491f));
  // A change below 0.0025 is not worth making.
  EXPECT_FLOAT_EQ(main.camera.distanceOffset, 0.04f);
  // The offset shrinks by a twentieth per call. From 0.04 that would be 0.002, below the limit, so
  // nothing moved; from 0.1 it is 0.005, giving 0.095.
  main.camera.distanceOffset = 0.1f;
  c.FrameLeaderCamera(2);
  EXPECT_FLOAT_EQ(main.camera.distanceOffset, 0.095f);
}

using TouchRegionTest = ScreenTest;

TEST_F(TouchRegionTest, RegionFollowsTheBoxOnScreen) {
  TouchGesture& gesture = GetGlobalObject()->gesture;
  CCharMgr c;
  c.arrangeId = 3;
  // The region's id is 2000 plus the arrangement id. It has to be registered beforehand, since the
  // update below looks it up by that id.
  ASSERT_EQ(gesture.AddTouchRegion(2003), 2003);
  // Two corners 0.1 apart: 24 units wide, widened to 40 about its centre.
  for (Vec4& corner : c.corners) corner = {0.0f, 0.0f, 0.5f, 1.0f};
  // The corners land at (240, 135) and (264, 67.5), so the centre is x = 252 and the widened
  // region runs from 232 to 272. The height of 67.5 already exceeds 40 and is kept.
  c.corners[1] = {0.1f, 0.5f, 0.5f, 1.0f};
  UpdateTouchRegion(&c);
  const TouchRegion* r = gesture.FindTouchRegion(2003);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->x1, 252.0f - 20.0f);
  EXPECT_FLOAT_EQ(r->x2, 252.0f + 20.0f);
  EXPECT_FLOAT_EQ(r->y1, 67.5f);
  EXPECT_FLOAT_EQ(r->y2, 135.0f);
  EXPECT_NE(r->enabled, 0);

  // Behind the camera (depth below -0.35) nothing counts.
  for (Vec4& corner : c.corners) corner.z = -1.0f;
  UpdateTouchRegion(&c);
  // The region stays registered but is moved off the screen, where no touch can hit it.
  EXPECT_EQ(r->x1, -100.0f);
  EXPECT_EQ(r->y2, -100.0f);

  // No arrangement id, or an event holding the field: left alone.
  for (Vec4& corner : c.corners) corner.z = 0.5f;
  // The corners are in front of the camera again, so a region still at -100 proves that the update
  // was held back by the event. The event is then cleared so that the missing id is tested alone.
  game.EventStateBits = kStateEvent;
  UpdateTouchRegion(&c);
  EXPECT_EQ(r->x1, -100.0f);
  game.EventStateBits = 0;
  c.arrangeId = kNoArrangeId;
  UpdateTouchRegion(&c);
  EXPECT_EQ(r->x1, -100.0f);
  // The gesture object is global and outlives the test, so the region has to be removed here.
  gesture.ClearTouchRegions();
}

TEST_F(CharPropsTest, SetInfoMemberFieldsOnlyForParty) {
  CPlayer p;
  p.kind = 1;
  MemberBlock block{};
  p.memberBlock = &block;
  const ScriptValue five = Int(5), f = Float(1.5f);
  EXPECT_EQ(p.SetInfo(&five, 9), 0);
  // The word holds the level minus one, so level 5 is stored as 4.
  EXPECT_EQ(block.MemberLevelWord, 4u);
  EXPECT_EQ(p.SetInfo(&f, 11), 0);
  float combat = 0.0f;
  // The bonus array holds unsigned words, and this one carries the bits of a float. Copying the
  // bytes reads it back without converting the number.
  std::memcpy(&combat, &p.status.bonus[2], sizeof combat);
  EXPECT_EQ(combat, 1.5f);
  EXPECT_EQ(p.status.bonus[0], 0u);  // the level bonus stays
}

// A live member's level word takes and gives any 32-bit level, also those
// at the ends of the range that a script or a save can hold.
TEST_F(CharPropsTest, TheLevelWordRoundTripsAtTheEndsOfTheRange) {
  CPlayer p;
  p.kind = 1;
  MemberBlock block{};
  p.memberBlock = &block;
  // The word is level - 1 in unsigned 32-bit arithmetic, which wraps: 0 gives 0xFFFFFFFF and
  // INT32_MIN gives 0x7FFFFFFF. The same subtraction on a signed value would overflow at
  // INT32_MIN, which is undefined.
  const struct {
    int32_t level;
    uint32_t word;
  } cases[] = {{INT32_MIN, 0x7FFFFFFFu}, {0, 0xFFFFFFFFu}, {INT32_MAX, 0x7FFFFFFEu}};
  for (const auto& c : cases) {
    const ScriptValue level = Int(c.level);
    p.SetInfo(&level, 9);
    EXPECT_EQ(block.MemberLevelWord, c.word) << c.level;
    ScriptValue back{};
    p.GetInfo(&back, 9);
    EXPECT_EQ(GetArgInt(back), c.level);
  }
  block.MemberLevelWord = 0x7FFFFFFFu;  // as a save may hold it
  ScriptValue read{};
  // Reading adds the one back: 0x7FFFFFFF + 1 is 0x80000000, which is INT32_MIN as a signed level.
  // This addition has to be unsigned too.
  p.GetInfo(&read, 9);
  EXPECT_EQ(GetArgInt(read), INT32_MIN);
}

TEST_F(PoseTest, PartyScaleShakeAndAfterimages) {
  CPlayer p;
  p.kind = 1;
  ModelNode* model = BoxModel();
  p.motion.model = p.motion.boundsSource = model;
  p.motion.position = {1.0f, 2.0f, 3.0f, 1.0f};

  // The party scale needs a filled party slot.
  main.partyEffectScale = 0.3f;
  ASSERT_EQ(p.UpdatePose(0), 1);
  EXPECT_FLOAT_EQ(p.motion.worldRows[0].x, 1.0f);
  // The party slot holds an index into the character table, so both the slot and table entry 2
  // must be filled before the member is recognised and the scale of 0.3 applies.
  main.ActiveParty[0] = 2;
  game.partyChars.entries[2].character = &p;
  p.UpdatePose(0);
  EXPECT_FLOAT_EQ(p.motion.worldRows[0].x, 0.3f);
  EXPECT_FLOAT_EQ(p.motion.worldRows[2].z, 0.3f);
  EXPECT_FLOAT_EQ(p.motion.position.x, 1.0f);

  // A shake moves only what is animated, not the world matrix itself.
  p.motion.ailments.timers[1] = 1.0f;
  p.motion.globalTimer = 3.5f;  // x moves by 0, y by -0.02 (halving toward zero)
  p.UpdatePose(0);
  EXPECT_FLOAT_EQ(p.motion.position.y, 2.0f);
  // The shake appears in the node's matrix while the character's position stays at 2.0. Were it
  // written to the position, the offsets would add up from call to call.
  EXPECT_FLOAT_EQ(model->m_world.m[12], 1.0f);
  EXPECT_FLOAT_EQ(model->m_world.m[13], 1.98f);
  p.motion.globalTimer = 0.0f;  // both by 0.02
  p.UpdatePose(0);
  EXPECT_FLOAT_EQ(model->m_world.m[12], 1.02f);
  EXPECT_FLOAT_EQ(model->m_world.m[13], 2.02f);
  p.motion.ailments.timers[1] = 0.0f;

  // An afterimage request snapshots every third tick.
  p.afterimageRequest = 6;
  // The first call takes an image at once into slot 0 with the requested life of 6 and sets the
  // timer to 3. The next two calls count down and the fourth takes the image for slot 1.
  p.UpdatePose(0);
  EXPECT_EQ(p.afterimageLife[0], 6.0f);
  EXPECT_EQ(p.afterimageTimer, 3.0f);
  EXPECT_EQ(p.nextAfterimage, 1);
  p.UpdatePose(0);
  EXPECT_EQ(p.afterimageLife[0], 5.0f);
  EXPECT_EQ(p.nextAfterimage, 1);
  p.UpdatePose(0);
  p.UpdatePose(0);
  EXPECT_EQ(p.nextAfterimage, 2);
  // The leader under a speed override leaves ten-tick images.
  p.afterimageRequest = 0;
  game.ControlledCharacter = &p;
  main.speedOverride = 1.5f;
  // The timer stands at 3 after the last image, so the first two calls count down and the third
  // fills slot 2. Its life is still the full 10 because it was taken in that very call.
  for (int i = 0; i < 3; ++i) p.UpdatePose(0);
  EXPECT_EQ(p.afterimageLife[2], 10.0f);
  game.ControlledCharacter = nullptr;
  main.speedOverride = 0.0f;
  main.ActiveParty[0] = -1;
  game.partyChars.entries[2].character = nullptr;
  p.motion.model = p.motion.boundsSource = nullptr;
  MemFree(model);
}

TEST_F(PoseTest, WidestActivityRangeKeepsFarCharactersAtFullRate) {
  // This fixture does not restore the settings, so the test does it itself. The checks that follow
  // are EXPECTs, which carry on after a failure and let the restore run.
  const SystemData saved = GetSystemData();
  CCharMgr c;
  c.kind = 4;
  ModelNode* model = BoxModel();
  c.motion.model = model;
  c.arrangeId = 1;
  c.motion.position = {5000.0f, 0.0f, 0.0f, 1.0f};
  main.camera.lookAt = {};
  game.time.GameTicks = 0.0f;  // even: id 1 is skipped at rates 2 and 4
  GetSystemData().SetByte(kSysActivityRange, 1);
  c.UpdatePose(0);
  EXPECT_EQ(c.motion.drawn, 2);
  GetSystemData().SetByte(kSysActivityRange, 3);
  // Nothing but the setting changes between the two calls: the distance of 5000, the id and the
  // tick are the same, so being animated now is due to the wider range alone.
  c.UpdatePose(0);
  EXPECT_EQ(c.motion.drawn, 1);
  GetSystemData() = saved;
  c.motion.model = nullptr;
  MemFree(model);
}

}  // namespace
