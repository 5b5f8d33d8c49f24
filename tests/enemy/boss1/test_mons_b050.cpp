// The ring boss: its slots taken from free parts, the weighted plan with
// its idle-only entries and the exclusion of the last entry, the reposition
// walk's first point, the warp and the turn toward the centre, parts that
// break as the HP falls, the camera and the head's pitch goal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/math/math_constants.h"
#include "enemy/boss1/mons_b050.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "tests/support/collision_map.h"
#include "tests/support/defined_effects.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

using Boss = Recorded<CMonsB050>;

// Centre of the ring that the position checks measure from. The ring's radius is 14.5 and bearing
// 0 points along minus y, so the default spawn in Fresh, y 94.71 = 109.21 - 14.5, already stands
// on the ring.
const Vec4 kCentre{20.9f, 109.21f, -19.45f, 1.0f};

// The values serve as motion numbers, so their order must stay that of the name list handed to
// GiveMotions in Fresh.
enum : int32_t { kWait, kRotL, kRotR, kAtk2, kAtk3, kAtk4, kUni1, kUni3, kUni4, kOther };

// The tests drive the boss by hand: they set the playing motion and the timers, run one plan, one
// queue step or one tick, and then read back the chosen entry, the queue or the moved fields.
class MonsB050Test : public MonsterFixture {
protected:
  // Sets up a boss ready to plan. The cached wait and turn motions are in place before AISetup
  // runs, and the boss is marked active after it. The recording class is the default; the warp
  // test asks for the plain CMonsB050 because it runs the queue itself.
  template <class T = Boss>
  T* Fresh(Vec4 at = Vec4{20.9f, 94.71f, -19.45f, 1.0f}) {
    T* b = new T();
    Place(*b, 0x8e, at);
    GiveMotions(*b, {"ANI_WAIT", "ANI_ROTATE_L", "ANI_ROTATE_R", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_UNI1",
                     "ANI_UNI3", "ANI_UNI4", "ANI_OTHER"});
    b->cachedAnims[kAnimWait] = kWait;
    b->cachedAnims[kAnimRotateL] = kRotL;
    b->cachedAnims[kAnimRotateR] = kRotR;
    b->AISetup();
    b->work.activated = 1;
    return b;
  }
  // One plan while the motion plays, with cool-downs running on the
  // entries listed.
  static int32_t Plan(Boss& b, int32_t playing, std::initializer_list<int32_t> cooling, int32_t last = -1) {
    b.layers[0].curAnim = playing;
    // All timers are cleared first, so an entry cools only if this call lists it and nothing
    // carries over from an earlier plan on the same boss.
    for (float& t : b.work.countdowns) t = 0.0f;
    for (int32_t i : cooling) b.work.countdowns[i] = 1.0f;
    b.lastEntry = last;
    // The qualified name runs CMonsB050's own plan whatever a derived class overrides. The plan
    // leaves its choice in lastEntry, which is why the exclusion has to be written just before and
    // the result read just after.
    b.CMonsB050::PlanActions();
    return b.lastEntry;
  }
  // Only actions still queued show up here. One that starts during the plan leaves no opcode,
  // which is why entry 4 is expected with an empty list.
  static std::vector<int32_t> Opcodes(const CMonster& b) {
    std::vector<int32_t> ops;
    for (uint32_t i = 0; i < b.work.queueCount; ++i) ops.push_back(b.work.queue[i].rule.opcode);
    return ops;
  }
};

// Ten parts with two already claimed leave exactly eight for the eight slots, so the slot numbers
// run on past the gaps at 2 and 5. A claim is marked by hpAbsolute = 1 on the part, and that mark
// is also what empties the slots on a second set-up.
TEST_F(MonsB050Test, SetUpTakesSlotsFromFreePartsAndBecomesTheCurrentBoss) {
  ModelNode* root = model_tree::Root();
  CSubAtari parts[10];
  CCharMgr* list[10] = {};
  for (int32_t i = 0; i < 10; ++i) {
    list[i] = &parts[i];
    parts[i].motion.parentNode = model_tree::Child(root, ("n" + std::to_string(i)).c_str());
  }
  parts[2].hpAbsolute = 1;
  parts[5].hpAbsolute = 1;
  // A count other than 0, so that the 0 expected below shows that the set-up resets it.
  game.bossBarCount = 3;
  Boss* b = new Boss();
  Place(*b, 0x8e, kCentre);
  b->motion.parts = list;
  b->motion.partCount = 10;
  b->AISetup();
  const int32_t taken[8] = {0, 1, 3, 4, 6, 7, 8, 9};
  for (int32_t s = 0; s < 8; ++s) {
    EXPECT_EQ(b->slotParts[s], taken[s]) << s;
    EXPECT_EQ(b->slotNodes[s], parts[taken[s]].motion.parentNode) << s;
    EXPECT_EQ(parts[taken[s]].hpAbsolute, 1);
    EXPECT_EQ(parts[taken[s]].motion.deathEffect, 2050050);
    EXPECT_EQ(parts[taken[s]].motion.weakPointEffect, 2050050);
  }
  EXPECT_EQ(game.currentBoss, b);
  EXPECT_EQ(game.bossBarCount, 0);
  EXPECT_EQ(b->work.queueRestTimer, 90.0f);
  EXPECT_EQ(b->thinkState.order.defaultCode, 2);
  EXPECT_EQ(b->lastEntry, -1);
  EXPECT_EQ(b->CanMoveInAction(), 1);
  // A second set-up finds every part taken: the slots stay empty.
  b->AISetup();
  for (int32_t s = 0; s < 8; ++s) EXPECT_EQ(b->slotParts[s], -1) << s;
  // The parts and their list are locals of this test while the boss is allocated with new, so it
  // must let go of them before they disappear.
  b->motion.parts = nullptr;
  b->motion.partCount = 0;
  model_tree::Free(root);
}

// Entry 0 is the walk, taken when no weighted entry is left. Outside the wait and turn motions
// only entry 4 has weight, so cooling 4 alone is enough while kOther plays, and with kAtk2 playing
// it is enough that 4 was the last entry.
TEST_F(MonsB050Test, NoWeightLeftWalksToANewRingPoint) {
  Boss* b = Fresh();
  const struct {
    int32_t playing;
    std::initializer_list<int32_t> cooling;
    int32_t last;
  } rows[] = {{kWait, {1, 2, 3, 4, 5}, -1}, {kRotL, {1, 2, 3, 4, 5}, 0}, {kOther, {4}, -1}, {kAtk2, {}, 4}};
  for (const auto& row : rows) {
    EXPECT_EQ(Plan(*b, row.playing, row.cooling, row.last), 0) << row.playing;
    EXPECT_EQ(Opcodes(*b), (std::vector<int32_t>{47, 1, 53, 47, 44})) << row.playing;
    EXPECT_EQ(b->work.queue[2].words[2], 7.5f);
    EXPECT_EQ(b->work.queue[1].followUp, 1u);
    EXPECT_EQ(b->work.restAfterQueue, 0.0f);
    EXPECT_EQ(b->thinkState.facingTimer, 999999u);
    EXPECT_EQ(b->thinkState.order.timer, 5u);
  }
}

// Each row leaves at most one entry to draw, so no seed is needed. With 3, 4 and 5 cooling, 1 and
// 2 remain, and the last one used gives way to the other. If the only entry left was also the
// last, as with 4 in the sixth row, the walk is taken. A last entry of 0 excludes nothing.
TEST_F(MonsB050Test, TheLastEntryIsLeftOutUnlessItWasTheWalk) {
  Boss* b = Fresh();
  const struct {
    int32_t playing;
    std::initializer_list<int32_t> cooling;
    int32_t last, chosen;
  } rows[] = {{kOther, {}, -1, 4},        {kOther, {}, 0, 4},       {kOther, {}, 4, 0},
              {kWait, {3, 4, 5}, 1, 2},   {kWait, {3, 4, 5}, 2, 1}, {kWait, {1, 2, 3, 5}, 4, 0},
              {kRotR, {1, 2, 3, 4}, 5, 0}};
  for (const auto& row : rows) EXPECT_EQ(Plan(*b, row.playing, row.cooling, row.last), row.chosen) << row.last;
}

// The five weights add up to 600 while the boss waits. The rows sit on borders of the ranges: 99
// still gives entry 1 and 100 gives entry 2, 399 gives entry 3 and 400 gives entry 4, and 599 is
// the top of entry 5.
TEST_F(MonsB050Test, TheDrawPicksEntriesByWeightAndStartsTheirCoolDowns) {
  Boss* b = Fresh();
  const struct {
    int32_t pick;  // the draw modulo 600
    int32_t entry;
    float cooldown;            // -1: 600 on an odd first draw, else 0
    std::vector<int32_t> ops;  // queued (a stand runs at once)
  } rows[] = {{99, 1, 90.0f, {47, 2}},
              {100, 2, 90.0f, {47, 3}},
              {399, 3, 90.0f, {4}},
              {400, 4, 600.0f, {}},
              {599, 5, -1.0f, {27, 50, 28, 47}}};
  for (const auto& row : rows) {
    // One boss serves all rows, so the queue and the movement order of the row before are cleared
    // first.
    b->ClearActions();
    b->thinkState.order = MovementOrder{};
    bool odd = false;
    // The plan makes two draws, and the predicate must make them in the same order: first the one
    // whose parity sets entry 5's cool-down, then the weighted pick. The flag is rewritten for
    // each seed tried, so it ends with the parity of the accepted seed.
    SeedWhere([&] {
      odd = (crt::rand() & 1) != 0;
      return crt::rand() % 600 == row.pick;
    });
    EXPECT_EQ(Plan(*b, kWait, {}), row.entry) << row.pick;
    EXPECT_EQ(b->work.countdowns[row.entry], row.cooldown >= 0.0f ? row.cooldown : odd ? 600.0f : 0.0f);
    EXPECT_EQ(Opcodes(*b), row.ops) << row.pick;
  }
}

TEST_F(MonsB050Test, TheWalksFirstPointKeepsOffTheSectorFromMinus35To11Degrees) {
  // The boss on the ring at bearing pi from the centre faces the centre at
  // bearing 0; a target at bearing theta from the boss asks for twice that
  // (at most 30 degrees each way) on the ring.
  const Vec4 at = Vec4::Vec4XYZW(kCentre.x, kCentre.y + 14.5f, kCentre.z, 1.0f);
  const struct {
    float theta;
    float faceDegrees;             // the first turn's word: minus the bearing to the point
  } rows[] = {{0.0f, -5.50009f},   // pushed to 11 degrees
              {-0.1f, -5.50009f},  // -0.2 lies on the upper side: 11 degrees
              {-0.2f, 17.50012f},  // -0.4: pushed to -35 degrees
              {0.1f, -5.72956f},   // 0.2 is outside
              {-1.0f, 30.00006f},  // the limit of 30 degrees twice
              {1.0f, -30.00006f}};
  for (const auto& row : rows) {
    Boss* b = Fresh(at);
    leader->SetPos(at.x + 10.0f * std::sin(row.theta), at.y - 10.0f * std::cos(row.theta), at.z);
    // With kOther playing and entry 4 cooling the walk is the only choice, so the result doesn't
    // hang on a draw.
    EXPECT_EQ(Plan(*b, kOther, {4}), 0);
    EXPECT_NEAR(b->work.queue[0].words[0], row.faceDegrees, 1e-3f) << row.theta;
  }
}

TEST_F(MonsB050Test, AWarpTurnsTheBossToTheCentreWhenItArrives) {
  auto* b = Fresh<CMonsB050>(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  b->layers[0].curAnim = kWait;
  // Entries 1 to 4 are cooling and the rest timer is 0, so the first queue run has to plan and can
  // draw only entry 5.
  for (int32_t i : {1, 2, 3, 4}) b->work.countdowns[i] = 100.0f;
  b->work.queueRestTimer = 0.0f;
  b->RunActionQueue();
  ASSERT_EQ(b->lastEntry, 5);
  // A copy, so the destination can still be compared after the queue has moved on.
  const MonsterActionEntry warp = b->work.queue[1];
  ASSERT_EQ(warp.rule.opcode, 50);
  const Vec4 p3 = Vec4::Vec4XYZW(warp.words[0], warp.words[1], warp.words[2], 1.0f);
  EXPECT_NEAR(std::hypot(p3.x - kCentre.x, p3.y - kCentre.y), 14.5f, 1e-3f);
  b->RunActionQueue();  // "ANI_UNI3"
  b->RunActionQueue();  // the warp of parameter 0: there at once
  EXPECT_EQ(b->motion.position.x, p3.x);
  EXPECT_EQ(b->motion.position.y, p3.y);
  EXPECT_EQ(b->thinkState.order.code, 0);
  // All three yaws are set to 0 after the arrival, so the facing checked below can come only from
  // the next queue step.
  b->motion.yaw = b->motion.savedYaw = b->motion.targetYaw = 0.0f;
  b->RunActionQueue();  // "ANI_UNI4": facing the centre
  const float yaw = b->motion.yaw;
  const float dx = kCentre.x - p3.x, dy = kCentre.y - p3.y, len = std::hypot(dx, dy);
  // Yaw 0 faces minus y, so the facing direction is (-sin, -cos). Comparing it with the unit
  // vector to the centre avoids trouble with angles a full turn apart. The saved and target yaws
  // must match too, or the boss would still have a turn to make.
  EXPECT_NEAR(-std::sin(yaw), dx / len, 1e-4f);
  EXPECT_NEAR(-std::cos(yaw), dy / len, 1e-4f);
  EXPECT_EQ(b->motion.savedYaw, yaw);
  EXPECT_EQ(b->motion.targetYaw, yaw);
}

// With 90 HP a ninth is 10, and the tested limits lie 1 above a multiple of it: 81 keeps all eight
// parts and 80.9 breaks one, 71 keeps seven and 70.9 breaks a second, and 10.9 breaks the last.
TEST_F(MonsB050Test, PartsBreakOnePerTickBelowEachNinthOfTheHp) {
  DefinedEffects effects(game.efx, {2050050});
  ModelNode* root = model_tree::Root();
  CSubAtari parts[8];
  CCharMgr* list[8] = {};
  for (int32_t i = 0; i < 8; ++i) {
    list[i] = &parts[i];
    parts[i].motion.parentNode = model_tree::Child(root, ("n" + std::to_string(i)).c_str());
  }
  const struct {
    float hp;
    int32_t broken;  // after ten ticks
  } rows[] = {{81.0f, 0}, {80.9f, 1}, {71.0f, 1}, {70.9f, 2}, {11.0f, 7}, {10.9f, 8}, {1.0f, 8}};
  for (const auto& row : rows) {
    // The parts are shared by the rows. A claim left from the row before would keep the new boss
    // from taking them, and a hidden bit left on a node would count as a break.
    for (CSubAtari& p : parts) {
      p.hpAbsolute = 0;
      p.motion.parentNode->m_attr = 0;
    }
    Boss* b = new Boss();
    Place(*b, 0x8e, kCentre);
    b->motion.parts = list;
    b->motion.partCount = 8;
    b->AISetup();
    b->work.activated = 1;
    b->status.maxHp = 90.0f;
    b->status.hp = row.hp;
    int32_t before = 8;
    // Ten ticks are more than the eight breaks possible at one a tick, so the count has settled by
    // the end.
    for (int32_t tick = 0; tick < 10; ++tick) {
      b->Update(0, 0, 1);
      int32_t hidden = 0;
      for (CSubAtari& p : parts) hidden += (p.motion.parentNode->m_attr & 0x20) != 0 ? 1 : 0;
      EXPECT_LE(hidden - (8 - before), 1) << "one a tick";
      before = 8 - hidden;
    }
    EXPECT_EQ(8 - before, row.broken) << row.hp;
    b->Update(0, 0, 1);
    EXPECT_EQ(b->liveSlots, 8 - row.broken) << row.hp;
    b->motion.parts = nullptr;
    b->motion.partCount = 0;
  }
  EXPECT_EQ(effects.OwnerOf(2050050) != nullptr, true);
  for (int32_t id : sounds.Ids()) EXPECT_EQ(id, 441);
  EXPECT_FALSE(sounds.Ids().empty());
  model_tree::Free(root);
}

// The target follows the boss's offset from the leader's look-at point within limits: x within 10
// each way, y from -4 to 0, and z fixed at 1 above. So an offset of (20, 5) gives (10, 0), while
// (4, -3) passes unchanged.
TEST_F(MonsB050Test, TheCameraFollowsUnlessTheGameHoldsIt) {
  const Vec4 l = *leader->GetLookAtPoint();
  const struct {
    Vec4 off;  // the boss from the leader's look-at point
    bool held;
    Vec4 target;  // from the look-at point
  } rows[] = {{{20, 5, 3, 0}, false, {10, 0, 1, 0}},
              {{-20, -8, 0, 0}, false, {-10, -4, 1, 0}},
              {{4, -3, 7, 0}, false, {4, -3, 1, 0}},
              {{4, -3, 7, 0}, true, {0, 0, 0, 0}}};
  for (const auto& row : rows) {
    main.camera.ClearSpecialMode();
    // A clean block for each row. Otherwise the held row would still find the focus pointer of the
    // row before and could not show that none was set.
    main.camera.specialParams = SpecialCameraBlock{};
    game.EventStateBits = row.held ? 0x4u : 0u;
    Boss* b = Fresh(Vec4::Vec4XYZW(l.x + row.off.x, l.y + row.off.y, l.z + row.off.z, 1.0f));
    b->Update(0, 0, 1);
    if (row.held) {
      EXPECT_EQ(CameraBlock().p31, nullptr);
      EXPECT_EQ(b->liveSlots, 0) << "the rest of the update runs";
      continue;
    }
    EXPECT_EQ(main.camera.specialMode, 3);
    EXPECT_EQ(CameraBlock().p[0].f, 12.0f);
    EXPECT_EQ(CameraBlock().p[1].f, 0.87266f);
    EXPECT_EQ(CameraBlock().p[2].f, 0.17453f);
    EXPECT_EQ(CameraBlock().p[8].i, 3);
    // The camera holds a pointer into the boss, not a copy, so later changes to cameraTarget reach
    // it directly.
    ASSERT_EQ(CameraBlock().p31, &b->cameraTarget);
    EXPECT_NEAR(b->cameraTarget.x - l.x, row.target.x, 1e-4f);
    EXPECT_NEAR(b->cameraTarget.y - l.y, row.target.y, 1e-4f);
    EXPECT_NEAR(b->cameraTarget.z - l.z, row.target.z, 1e-4f);
  }
  game.EventStateBits = 0;
}

// Atk4 at process 1 adds one to work variable 34 and moves the process on to 2. At process 2
// nothing is added, so a hit is counted once however long the motion stays there. Uni1 and the
// other motion leave the boss off the ring.
TEST_F(MonsB050Test, ItDriftsOntoTheRingCountsAtk4HitsAndRisesFromTheGround) {
  // 20 units out at bearing 0, the ring point 14.5 out: a fortieth of the
  // 5.5 between them a tick while it waits, turns or attacks.
  const struct {
    int32_t playing;
    int32_t process;
    float y;  // from the centre after a tick
    int32_t hits;
    int32_t processAfter;
  } rows[] = {{kWait, 0, -19.8625f, 0, 0}, {kAtk2, 1, -19.8625f, 0, 1}, {kAtk4, 1, -19.8625f, 1, 2},
              {kAtk4, 2, -19.8625f, 0, 2}, {kUni1, 0, -20.0f, 0, 0},    {kOther, 1, -20.0f, 0, 1}};
  for (const auto& row : rows) {
    Boss* b = Fresh(Vec4::Vec4XYZW(kCentre.x, kCentre.y - 20.0f, kCentre.z, 1.0f));
    b->SetWorkVariable(34, 0);
    b->layers[0].curAnim = row.playing;
    b->layers[0].label = row.process;
    b->Update(0, 0, 1);
    EXPECT_NEAR(b->motion.position.y - kCentre.y, row.y, 1e-3f) << row.playing;
    EXPECT_NEAR(b->motion.position.x, kCentre.x, 1e-4f);
    EXPECT_EQ(b->WorkVariable(34), row.hits) << row.playing;
    EXPECT_EQ(b->layers[0].label, row.processAfter) << row.playing;
  }
  // A floor above: the ground level lies 1.12 below the ground found.
  CollisionMap ground(main.mapRecord);
  ground.Add("@WL_floor", FloorFaces(-100.0f, -100.0f, 100.0f, 200.0f, 0.0f));
  Boss* b = Fresh(Vec4{0.0f, 0.0f, -5.0f, 1.0f});
  const Vec4 at = b->motion.position;
  const float floor = main.GetGroundHeight(&at);
  // Makes sure that the map's floor near 0 was really found before the level is compared with it.
  ASSERT_GT(floor, -1.0f);
  b->layers[0].curAnim = kOther;
  b->Update(0, 0, 1);
  EXPECT_NEAR(b->groundLevel, floor - 1.12f, 1e-5f);
}

// The head is 2 up and the leader 10 away, so the aim is atan(2 / 10) = 0.1974 and the goal after
// one step is half of it, 0.0987. Mode 2 turns the sign, and with slot 0 as the last live one the
// slope is halved: atan(1 / 10) / 2 = 0.0498. The transform already turns by the goal while
// headPitch still reads 0.
TEST_F(MonsB050Test, TheHeadPitchesTowardItsGoal) {
  const struct {
    int32_t mode;  // property 35
    int32_t lastLive;
    float goal;  // after one step from 0: half the aim
  } rows[] = {{0, 7, 0.0f}, {1, 7, 0.0986978f}, {2, 7, -0.0986978f}, {2, 0, -0.0498344f}};
  ModelNode* root = model_tree::Root();
  ModelNode* head = model_tree::Child(root, "Bone_head");
  head->m_local.SetIdentity();
  head->m_local.m[14] = 2.0f;
  for (const auto& row : rows) {
    Boss* b = Fresh(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    b->motion.worldCopy.SetIdentity();
    b->xform.headNode = head;
    b->headPitch = b->headPitchGoal = 0.0f;
    b->lastLiveSlot = row.lastLive;
    b->SetWorkVariable(35, row.mode);
    leader->SetPos(0.0f, -10.0f, 0.0f);
    b->UpdateHeadLook();
    EXPECT_NEAR(b->headPitch, 0.0f, 1e-6f);
    EXPECT_NEAR(b->headPitchGoal, row.goal, 1e-5f) << row.mode << " " << row.lastLive;
    EXPECT_EQ(head->m_override, &b->headTransform);
    EXPECT_NEAR(b->headTransform.m[0], std::cos(row.goal), 1e-5f);
    // Another boss current: the transform rests at the identity.
    game.currentBoss = leader;
    // A spoiled entry shows that the matrix is really written back to the identity. The set-up in
    // the next row makes its own boss current again.
    b->headTransform.m[1] = 0.5f;
    b->UpdateHeadLook();
    EXPECT_EQ(b->headTransform.m[1], 0.0f);
    EXPECT_EQ(b->headTransform.m[0], 1.0f);
    // The node is shared by the rows and its override points into this boss, so both links are cut
    // before the next boss takes it and before the tree is freed.
    b->xform.headNode = nullptr;
    head->m_override = nullptr;
  }
  model_tree::Free(root);
}

}  // namespace
