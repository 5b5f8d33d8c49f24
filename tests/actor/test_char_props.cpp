#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "model/model_node.h"
#include "script/expr/script_value.h"
#include "shell/frame_step.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "tests/actor/actor_fixture.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Records the animations it is asked to play.
class AnimCharacter : public CCharMgr {
public:
  int ChangeAnimationByName(const char* name, int32_t layer, int32_t blend) override {
    played.push_back(std::string(name) + " " + std::to_string(layer) + " " + std::to_string(blend));
    return 1;
  }
  std::vector<std::string> played;
};

using CharPropsTest = ActorTest;

ScriptValue Int(int32_t v) { return ScriptValue{}.SetInt(v); }
ScriptValue Float(float v) { return ScriptValue{}.SetFloat(v); }

TEST_F(CharPropsTest, SetInfoRefusesUnknownAndForeignIndicesWithoutChange) {
  CCharMgr c;
  c.kind = 4;  // a monster
  const CharStatus before = c.status;
  const CharMotion motionBefore = c.motion;
  const ScriptValue v = Int(7);
  EXPECT_EQ(c.SetInfo(&v, 57), 0);
  EXPECT_EQ(c.SetInfo(&v, 9), 0);
  EXPECT_EQ(c.SetInfo(&v, 56), 0);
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
  EXPECT_EQ(c.SetInfo(&two, 24), 0);
  EXPECT_EQ(main.propertyByte, 2);

  // The weapon stays sheathed while the game locks weapons.
  const ScriptValue one = Int(1);
  game.weaponLock = 1;
  EXPECT_EQ(c.SetInfo(&one, 1), 1);
  EXPECT_EQ(c.motion.weaponDrawn, 0);
  game.weaponLock = 0;
  c.SetInfo(&one, 1);
  EXPECT_EQ(c.motion.weaponDrawn, 1);

  // The move speed only ever grows.
  c.layers[0].moveSpeed = 3.0f;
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
  EXPECT_EQ(c.SetInfo(&five, 52), 0);
  EXPECT_EQ(c.status.attrs[0].attr, 24);
  EXPECT_EQ(c.status.attrs[0].value, 100);
  EXPECT_EQ(c.status.attrs[1].attr, 3);
  EXPECT_EQ(c.status.attrs[2].attr, 26);
  EXPECT_EQ(c.status.attrs[2].value, 100);
  EXPECT_EQ(c.status.attrs[3].attr, 0);

  // Six pairs in use: nothing fits.
  for (int i = 0; i < 6; ++i) c.status.attrs[i] = {static_cast<uint8_t>(i + 1), 1};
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
  c.motion.grounded = 0;
  c.motion.verticalSpeed = -1.0f;
  EXPECT_EQ(c.Jump(3.0f), 0);
  EXPECT_EQ(c.motion.verticalSpeed, -1.0f);
  c.motion.grounded = 1;
  c.motion.position.z = 1.0f;
  EXPECT_EQ(c.Jump(3.0f), 1);
  EXPECT_EQ(c.motion.verticalSpeed, 3.0f);
  EXPECT_EQ(c.motion.grounded, 0);
  EXPECT_FLOAT_EQ(c.motion.position.z, 1.2f);
}

float Mod2Pi(float a) {
  a = std::fmod(a, 2.0f * kPi);
  return a < 0 ? a + 2.0f * kPi : a;
}

TEST_F(CharPropsTest, TurnToDirTakesTheShorterWay) {
  CCharMgr c;
  c.motion.yaw = 1.0f;
  c.TurnToDir(0.0f, -1.0f, 1.0f);
  EXPECT_NEAR(std::sin(c.motion.yaw), 0.0f, 1e-5f);
  EXPECT_NEAR(std::cos(c.motion.yaw), 1.0f, 1e-5f);
  EXPECT_EQ(c.motion.drawnYaw, c.motion.yaw);
  c.motion.yaw = 1.0f;
  c.TurnToDir(0.0f, -1.0f, 0.5f);
  EXPECT_NEAR(c.motion.yaw, 0.5f, 1e-5f);
  // (1, 0) faces 3 pi / 2; from yaw 0 the shorter way is down by pi / 2.
  c.motion.yaw = 0.0f;
  c.TurnToDir(1.0f, 0.0f, 0.5f);
  EXPECT_NEAR(Mod2Pi(c.motion.yaw), 2.0f * kPi - kPi / 4.0f, 1e-5f);
}

TEST_F(CharPropsTest, TurnMoveVectorLimitsTheTurnAndKeepsTheLength) {
  ASSERT_EQ(GetFrameStep(), 1.0);
  CCharMgr c;
  c.motion.yaw = 0.0f;  // facing (0, -1)
  c.motion.speedScale = 1.0f;
  c.motion.turnSpeed = 0.1f;
  c.motion.moveVector = {0.0f, 0.0f, 0.0f, 0.0f};
  c.TurnMoveVector();
  EXPECT_EQ(c.motion.moveVector.x, 0.0f);
  EXPECT_EQ(c.motion.moveVector.y, 0.0f);

  c.motion.moveVector = {0.0f, 2.0f, 0.0f, 0.0f};  // straight behind
  c.TurnMoveVector();
  const Vec4& v = c.motion.moveVector;
  EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 2.0f, 1e-5f);
  // Turned 0.1 away from the facing direction (0, -1).
  EXPECT_NEAR(std::acos(-v.y / 2.0f), 0.1f, 1e-4f);
  EXPECT_EQ(c.motion.yaw, 0.0f);
}

TEST_F(CharPropsTest, ResetMotionDisarmsUnlessForced) {
  AnimCharacter c;
  c.kind = 1;
  c.motion.weaponDrawn = 1;
  c.ResetMotion(0);
  EXPECT_EQ(c.motion.weaponDrawn, 1);
  c.ResetMotion(1);
  EXPECT_EQ(c.motion.weaponDrawn, 0);
  c.motion.stateBits = 0x80000;  // swimming
  c.ResetMotion(1);
  EXPECT_EQ(c.played, (std::vector<std::string>{"ANI_DISARM -1 1", "ANI_WAIT -1 1", "ANI_SWIM_S -1 1"}));
}

TEST_F(CharPropsTest, ResetMoveStateTakesThePendingYaw) {
  CCharMgr c;
  c.motion.moveVector = {1, 2, 3, 0};
  c.motion.pushVector = {1, 0, 0, 0};
  c.motion.currentSpeed = 4.0f;
  c.motion.verticalSpeed = 2.0f;
  c.motion.yaw = 1.0f;
  c.motion.pendingYaw = 2.0f;
  c.motion.pendingYawFlag = 1;
  c.ResetMoveState(0);
  EXPECT_EQ(c.motion.moveVector.y, 0.0f);
  EXPECT_EQ(c.motion.pushVector.x, 0.0f);
  EXPECT_EQ(c.motion.currentSpeed, 0.0f);
  EXPECT_EQ(c.motion.verticalSpeed, 0.0f);
  EXPECT_EQ(c.motion.yaw, 2.0f);
  EXPECT_EQ(c.motion.drawnYaw, 2.0f);
  EXPECT_EQ(c.motion.pendingYawFlag, 0);
}

LightSetCalc SteadyLight(float brightness) {
  LightSetCalc l{};
  l.state = 1;
  l.baseBrightness = l.brightness = brightness;
  l.baseRadius = 2.0f;
  return l;
}

TEST_F(CharPropsTest, LightsFollowTheHour) {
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
  for (const Row& r : rows) {
    LightSetCalc l = SteadyLight(1.0f);
    l.node = someNode;
    SetCharLightState(&l, r.state, r.dayIndependent);
    UpdateLightFlicker(&l, 1.0f, r.hour, r.lightsOn);
    EXPECT_FLOAT_EQ(l.brightness, r.brightness) << "hour " << r.hour;
    EXPECT_EQ(l.clock, 1.0f);
  }
}

TEST_F(CharPropsTest, FlickerSwingsAboutTheBaseOnTheTable) {
  InitSinCosTable();
  LightSetCalc l = SteadyLight(1.0f);
  l.node = reinterpret_cast<ModelNode*>(&l);
  l.dayIndependent = 1;
  SetCharLightRadius(&l, 2.0f, 1.0f, kPi / 2.0f);
  SetCharLightAttenuation(&l, 3.0f, 0.5f, kPi);
  SetCharLightBrightness(&l, 1.0f, 0.25f, kPi / 2.0f);
  UpdateLightFlicker(&l, 1.0f, 12.0f, 0);
  EXPECT_NEAR(l.radius, 3.0f, 1e-3f);       // sin(pi / 2) = 1
  EXPECT_NEAR(l.attenuation, 3.0f, 2e-2f);  // sin(pi) = 0 (to the table's step)
  EXPECT_NEAR(l.brightness, 1.25f, 1e-3f);
  // Without a node the values stay as they were.
  LightSetCalc bare = SteadyLight(0.7f);
  bare.dayIndependent = 1;
  SetCharLightBrightness(&bare, 1.0f, 0.25f, kPi / 2.0f);
  UpdateLightFlicker(&bare, 1.0f, 12.0f, 0);
  EXPECT_EQ(bare.brightness, 0.7f);
}

TEST_F(CharPropsTest, LightColourAndLookup) {
  LightSetCalc l{};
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
  EXPECT_EQ(c.FindLight(3), &lights[1]);
  EXPECT_EQ(c.FindLight(4), nullptr);
  c.motion.lights = nullptr;
  c.motion.lightCount = 0;
}

TEST_F(CharPropsTest, NightFactor) {
  EXPECT_EQ(GetNightFactor(3.9f), 0.3f);
  EXPECT_EQ(GetNightFactor(4.0f), 0.0f);
  EXPECT_EQ(GetNightFactor(18.0f), 0.0f);
  EXPECT_EQ(GetNightFactor(18.5f), 0.3f);
}

TEST_F(CharPropsTest, ColourPulsesScaleUnlessFlagged) {
  ColorFade f{};
  ResetColorFade(&f, 0);
  EXPECT_EQ(f.current.x, 0.0f);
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

  ResetColorFade(&f, 1);
  EXPECT_EQ(f.current.w, 1.0f);
  EXPECT_EQ(f.colourA.x, 0.0f);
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
  ScriptValue out = Float(9.0f);
  EXPECT_EQ(EvalCharSymbol(longText.c_str(), 1000, &out, &c), 1);
  EXPECT_EQ(out.isFloat, 0u);
  EXPECT_EQ(out.i, 0);
}

TEST_F(CharPropsTest, ForgettingClearsEveryPointerToTheObject) {
  CCharMgr gone, other;
  other.motion.target = other.motion.linked = other.motion.parent = &gone;
  other.motion.parentNode = reinterpret_cast<ModelNode*>(&gone);
  other.lastAttacker = other.aiTarget = &gone;
  other.xform.partner = &gone;
  other.xform.partnerNode = reinterpret_cast<ModelNode*>(&gone);
  other.ForgetObject(&gone);
  EXPECT_EQ(other.motion.target, nullptr);
  EXPECT_EQ(other.motion.linked, nullptr);
  EXPECT_EQ(other.motion.parent, nullptr);
  EXPECT_EQ(other.motion.parentNode, nullptr);
  EXPECT_EQ(other.lastAttacker, nullptr);
  EXPECT_EQ(other.aiTarget, nullptr);
  EXPECT_EQ(other.xform.partner, nullptr);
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
  DetachObjectEverywhere(&c);
  EXPECT_EQ(main.camera.followChar, &keep);
  main.camera.SetFollowPoint(nullptr, nullptr);
}

}  // namespace

namespace {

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
  for (const Row& r : rows) {
    CCharMgr c;
    c.kind = 4;
    ModelNode* model = BoxModel();
    c.motion.model = c.motion.boundsSource = model;
    c.arrangeId = r.id;
    c.motion.position = {r.distance, 0.0f, 0.0f, 1.0f};
    main.camera.lookAt = {};
    game.frameCounter = r.frame;
    EXPECT_EQ(c.UpdatePose(0), 1);
    EXPECT_EQ(c.motion.drawn, r.drawn) << r.distance << " id " << r.id << " frame " << r.frame;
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
  main.camera.lookAt = {10.0f, 0.0f, 0.0f, 0.0f};
  ASSERT_EQ(c.UpdatePose(0), 1);
  float lo = 1e9f, hi = -1e9f;
  for (const Vec4& p : c.corners) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
  }
  EXPECT_FLOAT_EQ(lo, 9.5f);
  EXPECT_FLOAT_EQ(hi, 10.5f);
  EXPECT_FLOAT_EQ(c.motion.worldRows[0].x, 1.0f);
  EXPECT_FLOAT_EQ(c.motion.position.x, 10.0f);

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
