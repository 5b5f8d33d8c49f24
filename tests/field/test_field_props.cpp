// Event targets, check objects, staying props, lights and sub-hit parts.
#include <gtest/gtest.h>

#include <cmath>

#include "combat/cached_anims.h"
#include "model/model_node.h"
#include "tests/field/field_object_scene.h"
#include "tests/support/queued_deletions.h"

namespace {

using PropTest = FieldObjectScene;
using Strings = std::vector<std::string>;

// Drives field props and parts riding on a parent by calling their update, death and hit methods
// directly, then reads back HP, motion fields, played motions and requested events. Zero HP stands
// in for a killing blow, so no combat has to run. Events pile up in the scene for the length of a
// test, which is why some checks count only the increase. The part tests link a part to its parent
// through pointers and cover following, passing hits on and losing the parent.
TEST_F(PropTest, AnEventTargetStruckTwiceStartsItsEventTwiceAndStays) {
  auto* target = Make<CEventAtariObj>(271);
  for (int strike = 0; strike < 2; ++strike) {
    // ProcessDeath puts HP back to 100, so it must be zeroed again before each strike or the
    // second pass would test a healthy target.
    target->status.hp = 0.0f;
    EXPECT_EQ(target->ProcessDeath(0), 0);
    EXPECT_EQ(target->status.hp, 100.0f);
  }
  EXPECT_EQ(Events(), (Strings{"ev:obj", "ev:obj"}));
  EXPECT_TRUE(target->played.empty());
}

TEST_F(PropTest, ACheckObjectRequestsItsEventEveryThirtyTicksAndNotWhenStruck) {
  auto* check = Make<CEventCheckObj>(277);
  std::vector<int> at;
  for (int t = 0; t <= 61; ++t) {
    // The half tick shows that fractions are dropped: 30.5 counts as tick 30 and requests the
    // event there.
    game.time.GameTicks = static_cast<double>(t) + 0.5;  // whole ticks count
    const size_t before = Events().size();
    check->AIStep(1);
    if (Events().size() != before) at.push_back(t);
  }
  EXPECT_EQ(at, (std::vector<int>{0, 30, 60}));
  check->status.hp = 0.0f;
  EXPECT_EQ(check->ProcessDeath(0), 0);
  EXPECT_EQ(check->status.hp, 100.0f);
  // The three events are those of ticks 0, 30 and 60, so the kill added none.
  EXPECT_EQ(Events().size(), 3u);
}

TEST_F(PropTest, PlainAndLightPropsDieOnceAndStayFullyVisible) {
  std::vector<CCharMgr*> props;
  auto* basic = Make<CBasicObj>(263);
  auto* light = Make<CLightObj>(280);
  for (CCharMgr* prop : std::vector<CCharMgr*>{basic, light}) {
    SCOPED_TRACE(prop->typeCode);
    // The first prop's event is still listed when the second prop is tested, so only the
    // difference belongs to this one.
    const size_t before = Events().size();
    prop->status.hp = 0.0f;
    // HP is zeroed once before the loop, so forty calls run over a single death and must yield one
    // event and one ANI_DEAD.
    for (int tick = 0; tick < 40; ++tick) {
      EXPECT_EQ(prop->ProcessDeath(0), 0) << "never handed to the release at tick " << tick;
      EXPECT_EQ(prop->motion.deathFade, 1.0f);
    }
    EXPECT_EQ(Events().size() - before, 1u);
  }
  EXPECT_EQ(basic->played, Strings{"ANI_DEAD"});
  EXPECT_EQ(light->played, Strings{"ANI_DEAD"});
}

TEST_F(PropTest, ALightIsActiveNearTheLookAtPointAndSleepsOtherwise) {
  struct Case {
    const char* why;
    float x;
    int32_t forced;
    float hold;
    uint8_t inactive;
    float activity;
  } const cases[] = {
      {"near", 5.0f, 0, 0.0f, 0, 4.0f},
      {"far", 500.0f, 0, 0.0f, 1, 3.0f},
      {"far but forced", 500.0f, 1, 0.0f, 0, 4.0f},
      {"near but held", 5.0f, 0, 20.0f, 1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto* light = Make<CLightObj>(280, c.x);
    // Starting from 3 tells the outcomes apart: 4 was raised, 3 was left alone and 0 was cleared
    // by the halt timer.
    light->motion.activityLevel = 3.0f;
    light->motion.ailments.timers[kAilmentHalt] = c.hold;
    light->motion.easedValue = 0.0f;
    light->motion.alphaTarget = 1.0f;
    // One update moves the value from 0 towards 1 by this step, giving 0.25 even for a sleeping
    // light.
    light->motion.alphaStep = 0.25f;
    EXPECT_EQ(light->Update(1, 1, c.forced), 1);
    EXPECT_EQ(light->motion.inactive, c.inactive);
    EXPECT_EQ(light->motion.activityLevel, c.activity);
    EXPECT_EQ(light->motion.easedValue, 0.25f) << "the opacity moves whatever the activity";
    delete light;
  }
}

// A parent that records the reaction a part passes on and its HP change.
class Parent : public CCharMgr {
public:
  // The base method is not called, so the parent plays no motion and its HP changes only through
  // AddHP below.
  void ReactToHit(const HitParams*, int32_t damageAnim, int32_t knockDownAnim, uint32_t, Vec4*, int32_t, float,
                  float, int32_t, CCharMgr*) override {
    reactions.emplace_back(damageAnim, knockDownAnim);
  }
  void AddHP(float delta, int32_t, CCharMgr*) override {
    hpChanges.push_back(delta);
    status.hp += delta;
  }
  std::vector<std::pair<int32_t, int32_t>> reactions;
  std::vector<float> hpChanges;
};

TEST_F(PropTest, AFollowingPartMakesItsParentReactFromThePartsSideAndLoseWhatItLost) {
  struct Case {
    const char* why;
    float ox, oy;
    float yaw;
    int32_t side;  // front, right, left, back
  } const cases[] = {
      // Facing -y at yaw 0: the right hand is towards -x.
      {"in front", 0.0f, -1.0f, 0.0f, 0},
      {"right", -1.0f, 0.0f, 0.0f, 1},
      {"left", 1.0f, 0.0f, 0.0f, 2},
      {"behind", 0.0f, 1.0f, 0.0f, 3},
      {"right of a turned parent", -1.0f, 0.0f, 1.5707964f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Parent parent;
    for (int32_t s = 0; s < 4; ++s) {
      // The hundreds digit tells the kind of motion and the last digit the side, so the recorded
      // pair shows which cached entries were picked: 101 and 201 mean right.
      parent.cachedAnims[kAnimDamageF + s] = 100 + s;
      parent.cachedAnims[kAnimKnockDownF + s] = 200 + s;
    }
    parent.status.hp = parent.status.maxHp = 500.0f;
    parent.motion.yaw = c.yaw;
    CSubAtari part;
    part.motion.parent = &parent;
    part.motion.yaw = c.yaw;
    // The side comes from this offset in the parent's own frame. The last case turns parent and
    // part alike and still expects the right side.
    part.offset = Vec4{c.ox, c.oy, 0.0f, 0.0f};
    part.status.maxHp = 100.0f;
    part.status.hp = 70.0f;
    Vec4 push{};
    part.ReactToHit(nullptr, 0, 0, 0, &push, 0, 0.0f, 0.0f, 0, nullptr);
    ASSERT_EQ(parent.reactions.size(), 1u);
    EXPECT_EQ(parent.reactions[0], std::make_pair(100 + c.side, 200 + c.side));
    // The part stood at 70 of 100, so the parent loses the missing 30. Refilling the part
    // afterwards keeps the same loss from being charged twice.
    EXPECT_EQ(parent.hpChanges, std::vector<float>{-30.0f});
    EXPECT_EQ(part.status.hp, 100.0f) << "whole again";
  }
}

TEST_F(PropTest, APartWhoseParentWentRemovesItselfAtItsNextUpdate) {
  for (uint32_t kind : {4u, 0u}) {
    SCOPED_TRACE(kind == 0 ? "a part not active" : "an active part");
    auto* parent = new Parent;
    auto* part = new CSubAtari;
    part->kind = kind;
    ModelNode node{};
    part->motion.parent = parent;
    part->boundNode = &node;
    part->linkedObjects[0] = parent;
    // Deleting the parent must clear all three links before the part runs again. The node is a
    // local that still exists, so its link is dropped because of the parent alone.
    delete parent;
    EXPECT_EQ(part->motion.parent, nullptr);
    EXPECT_EQ(part->boundNode, nullptr);
    EXPECT_EQ(part->linkedObjects[0], nullptr);

    EXPECT_EQ(part->Update(1, 1, 0), 0);
    EXPECT_EQ(QueuedDeletions(part), 1);
    // The update only queues the part, which keeps it readable for the checks above; the flush has
    // to come after them.
    game.global->AtodeFlush(1);
  }
}

TEST_F(PropTest, APartFollowsItsNodeOrParentWithItsOffsetTurnedAndIsParkedOutOfPlay) {
  // The value is pi / 2 radians, a quarter of a full circle.
  constexpr float kHalfTurn = 1.5707964f;
  struct Case {
    const char* why;
    bool node;
    bool parentPosed;
    float parentX;
    float yaw;
    int32_t partMode;
    float partHp;
    Vec4 expected;
  } const cases[] = {
      {"at the node", true, true, 10.0f, 0.0f, 0, 50.0f, {4.0f, 4.0f, 5.5f, 0.0f}},
      {"at the parent, turned with it", false, true, 10.0f, kHalfTurn, 0, 50.0f, {10.0f, -1.0f, 0.5f, 0.0f}},
      {"an unposed parent without a node", false, false, 10.0f, 0.0f, 0, 50.0f, {-100000.0f, 0.0f, 0.0f, 0.0f}},
      {"a parent out of play", true, true, -60000.0f, 0.0f, 0, 50.0f, {-100000.0f, 0.0f, 0.0f, 0.0f}},
      {"a broken part with no boss about", true, true, 10.0f, 0.0f, 0, 0.0f, {-100000.0f, 0.0f, 0.0f, 0.0f}},
      {"a part mode of its own stays", true, true, 10.0f, 0.0f, 1, 50.0f, {7.0f, 7.0f, 7.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Parent parent;
    parent.SetPos(c.parentX, 0.0f, 0.0f);
    parent.motion.yaw = c.yaw;
    parent.motion.drawn = c.parentPosed ? 1 : 0;
    ModelNode node{};
    node.m_world.SetIdentity();
    node.m_world.SetTranslation(Vec4{3.0f, 4.0f, 5.0f, 0.0f});
    CSubAtari part;
    part.kind = 4;
    part.motion.parent = &parent;
    part.boundNode = c.node ? &node : nullptr;
    // At the node this gives (3+1, 4+0, 5+0.5) = (4, 4, 5.5). On the turned parent at x 10 the
    // offset's x of 1 swings to y -1, giving (10, -1, 0.5).
    part.offset = Vec4{1.0f, 0.0f, 0.5f, 0.0f};
    part.partMode = c.partMode;
    part.status.maxHp = 100.0f;
    part.status.hp = c.partHp;
    // A start away from the node, the parent and the parking place at x -100000 shows whether the
    // update moved the part at all.
    part.SetPos(7.0f, 7.0f, 7.0f);
    EXPECT_EQ(part.Update(1, 1, 0), 0);
    EXPECT_NEAR(part.motion.position.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(part.motion.position.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(part.motion.position.z, c.expected.z, 1e-4f);
    EXPECT_EQ(QueuedDeletions(&part), 0);
    // The bit is expected in every case, whether the part follows, is parked or keeps its place.
    EXPECT_NE(part.motion.stateBits & 0x20u, 0u);
  }
}

TEST_F(PropTest, APartPassesAHitsPushAndLiftToItsParent) {
  struct Case {
    const char* why;
    int32_t launchKind;
    uint32_t parentState;
    float lift;
    float pushX;
  } const cases[] = {
      {"no launch: no push", 0, 0, 0.0f, 0.0f},
      {"kind 2", 2, 0, 0.2f, 0.5f},
      {"kind 1", 1, 0, 0.1375f, 0.5f},
      {"an unshakable parent", 2, 0x1, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Parent parent;
    parent.motion.stateBits = c.parentState;
    // The parent starts on the ground, so the flag drops to 0 only in the cases where the hit
    // gives it an upward speed.
    parent.motion.grounded = 1;
    CSubAtari part;
    part.motion.parent = &parent;
    Vec4 push{0.5f, 0.0f, 0.0f, 0.0f};
    part.PushByHit(nullptr, 0, &push, c.launchKind, nullptr);
    EXPECT_NEAR(parent.motion.verticalSpeed, c.lift, 1e-6f);
    EXPECT_EQ(parent.motion.pushVector.x, c.pushX);
    EXPECT_EQ(parent.motion.grounded, c.lift > 0.0f ? 0 : 1);
  }
}

}  // namespace
