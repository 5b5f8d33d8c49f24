// The arena-end boss: rests by tier, combinations by distance, its camera
// zones and presets, and the damage lines.
#include <gtest/gtest.h>

#include <vector>

#include "core/memory/mem_alloc.h"
#include "enemy/boss2/mons_b0042.h"
#include "game/scene/game.h"
#include "shell/global.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

// Spawns a boss with known HP and drives it by hand: a test writes the state a decision depends
// on, calls one step such as PlanActions, UpdateCamera, UpdateVoices or Think, then reads back the
// plan, camera, voice or displacement fields. Most tests walk a table of cases and build a new
// boss for each, so plan state doesn't carry over. The leader, `game` and `main` do outlive a
// case, so what a case changes there has to be set again or put back.
class B0042Test : public MonsterFixture {
protected:
  // HP is a round 1000 so that the percentage limits in the tests read directly as HP. The tier is
  // written after AISetup, and the leader becomes the controlled character.
  CMonsB0042* Boss(int32_t tier) {
    auto* b = dynamic_cast<CMonsB0042*>(Spawn(0x89, Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_NE(b, nullptr);
    b->status.maxHp = 1000.0f;
    b->status.hp = 1000.0f;
    b->work.activated = 1;
    b->AISetup();
    b->difficultyTier = tier;
    game.ControlledCharacter = leader;
    return b;
  }
  static std::vector<int> Opcodes(const CMonsB0042& b) {
    std::vector<int> out;
    for (uint32_t i = 0; i < b.work.queueCount; ++i) out.push_back(b.work.queue[i].rule.opcode);
    return out;
  }
};

TEST_F(B0042Test, ASecondAttackRestsByTierAndTheFirstOfACombinationRestsZero) {
  struct Case {
    int32_t mode, opcode;
    int32_t lowest[4];  // tiers -1, 0, 1, 2; the rest spans lowest .. lowest + 3
  };
  for (const Case& c : {Case{5, 10, {35, 25, 15, 5}}, Case{6, 12, {33, 25, 17, 9}}, Case{8, 14, {33, 25, 17, 9}},
                        Case{7, 13, {14, 10, 6, 2}}}) {
    for (int32_t tier = -1; tier <= 2; ++tier) {
      CMonsB0042* b = Boss(tier);
      b->planMode = c.mode;
      b->bossWork[1] = 1;  // the turn is done
      // Seeding twice with the same value lets the test take the draw first and PlanActions repeat
      // it. This holds as long as the rest is the first number PlanActions draws. Mode 5 at tier 0
      // then rests 25 + r, which is 25 to 28.
      crt::srand(31);
      const int32_t r = crt::rand() & 3;
      crt::srand(31);
      b->PlanActions();
      EXPECT_EQ(Opcodes(*b), std::vector<int>{c.opcode});
      EXPECT_EQ(b->work.restAfterQueue, static_cast<float>(c.lowest[tier + 1] + r)) << c.mode << " " << tier;
      EXPECT_EQ(b->planMode, 2);
    }
  }
  // A combination: the first attack turns, then queues with rest 0.
  CMonsB0042* b = Boss(0);
  // Each call moves the plan one step: 9 picks the first attack and goes to 3 for the turn, 3
  // hands over to turnNextMode 5, and 5 queues opcode 10 and returns to 9, where the second attack
  // is due. A lone attack returns to 2 instead.
  b->comboFirst = 5;
  b->comboSecond = 8;
  b->planMode = 9;
  b->bossWork[0] = 0;
  b->PlanActions();
  EXPECT_EQ(b->planMode, 3);
  EXPECT_EQ(b->turnNextMode, 5);
  b->PlanActions();
  EXPECT_EQ(b->planMode, 5);
  b->PlanActions();
  EXPECT_EQ(Opcodes(*b), std::vector<int>{10});
  EXPECT_EQ(b->work.restAfterQueue, 0.0f);
  EXPECT_EQ(b->planMode, 9);
}

TEST_F(B0042Test, TheCombinationComesFromTheTableOfItsDistanceBand) {
  struct Case {
    float distSq;
    int32_t draw, first, second;
  };
  // Distances are squared, so 300 is about 17.3 units. The draw is taken modulo the number of
  // pairs in the band: 5 below 300, 4 from 300 on. A changed table size needs the modulus below
  // changed with it.
  for (const Case c : {Case{51.0f, 0, 6, 5}, Case{10.0f, 1, 6, 7}, Case{51.0f, 4, 5, 6}, Case{52.0f, 0, 6, 5},
                       Case{100.0f, 3, 8, 5}, Case{299.0f, 4, 8, 6}, Case{300.0f, 0, 5, 5},
                       Case{900.0f, 3, 8, 6}}) {
    CMonsB0042* b = Boss(0);
    b->ruleTargetDistSqXY = c.distSq;
    const int32_t modulus = c.distSq < 300.0f ? 5 : 4;
    SeedWhere([&] { return crt::rand() % modulus == c.draw; });
    b->planMode = 2;
    b->PlanActions();
    EXPECT_EQ(b->comboFirst, c.first) << c.distSq;
    EXPECT_EQ(b->comboSecond, c.second) << c.distSq;
  }
}

TEST_F(B0042Test, TheCameraZoneHasADeadBandBetween6Point5And9Point5) {
  struct Case {
    int32_t from;
    float behind;  // boss y - character y
    int32_t to;
  };
  // Both limits are strict: zone 0 is left above 9.5 and zone 1 below 6.5. In between the old zone
  // stays, so 8.0 gives 0 or 1 depending on where it came from, and an unknown zone such as 5
  // settles on 1.
  for (const Case c : {Case{0, 9.5f, 0}, Case{0, 9.6f, 1}, Case{1, 6.5f, 1}, Case{1, 6.4f, 0}, Case{1, 8.0f, 1},
                       Case{0, 8.0f, 0}, Case{5, 8.0f, 1}}) {
    CMonsB0042* b = Boss(0);
    b->cameraZone = c.from;
    leader->SetPos(0.0f, -c.behind, 0.0f);
    b->UpdateCamera();
    EXPECT_EQ(b->cameraZone, c.to) << c.from << " " << c.behind;
  }
}

TEST_F(B0042Test, HpBelowOneTurnsTheCameraToPreset4BeforeDeath) {
  CMonsB0042* b = Boss(0);
  // Half a point is still above zero, so the preset is taken while the boss has HP left.
  b->status.hp = 0.5f;
  b->UpdateCamera();
  EXPECT_EQ(b->cameraPreset, 4);
  EXPECT_EQ(b->mode, 3);
  EXPECT_EQ(b->hold, 90);
  EXPECT_EQ(b->target[0], 14.0f);
}

TEST_F(B0042Test, TheDamageLineNeedsADropOfTenPerCentMorePerLineSpoken) {
  struct Case {
    int32_t spoken;
    float lastHp, hp;
    int32_t after;
  };
  // The drop is measured against lastHp, not maximum HP: 900 to 810 loses 90, just 10%, and with
  // one line spoken 800 to 640 loses the 20% needed. The last two cases drop by 90% and 50% and
  // still stay silent, so the size of the drop alone doesn't decide.
  for (const Case c : {Case{0, 900.0f, 810.0f, 1}, Case{0, 900.0f, 811.0f, 0}, Case{1, 800.0f, 640.0f, 2},
                       Case{1, 800.0f, 641.0f, 1}, Case{0, 100.0f, 10.0f, 0}, Case{2, 300.0f, 150.0f, 2}}) {
    CMonsB0042* b = Boss(0);
    b->voiceFlags = 0x2 | 0x10;  // the HP lines are spoken
    b->damageVoiceCount = c.spoken;
    b->lastHp = c.lastHp;
    b->status.hp = c.hp;
    b->UpdateVoices();
    EXPECT_EQ(b->damageVoiceCount, c.after) << c.lastHp << " " << c.hp;
    // lastHp follows even when no line is spoken, so small losses over several updates don't add
    // up to one large drop.
    EXPECT_EQ(b->lastHp, c.hp);
  }
}

TEST_F(B0042Test, OnlyAnEngagedMemberWithAnActionRunningCountsActionTicks) {
  struct Case {
    int32_t actionState;
    int32_t memberState;  // 2 leader, 0 not engaged
    int32_t ticks;
  };
  // "No action" is -1; any other action state is an action running.
  for (const Case c : {Case{-1, 2, 0}, Case{0, 2, 1}, Case{5, 2, 1}, Case{5, 0, 0}}) {
    CMonsB0042* b = Boss(0);
    // Bit 0x8 starts set so that its clearing shows when no ticks are counted. Equal lastHp and HP
    // keep the damage line out of the case.
    b->voiceFlags = 0x2 | 0x10 | 0x8;
    b->lastHp = b->status.hp;
    leader->actionState = c.actionState;
    main.MemberState[0] = c.memberState;  // the leader is member 0 in active slot 0
    b->UpdateVoices();
    main.MemberState[0] = 0;
    EXPECT_EQ(b->partyActionTicks, c.ticks) << c.actionState << " " << c.memberState;
    EXPECT_EQ((b->voiceFlags & 0x8) != 0, c.ticks != 0) << c.actionState;
  }
  leader->actionState = -1;
}

TEST_F(B0042Test, TheGlobalFlagBitsOneAndTwoHoldBackTheLines) {
  CGLOBAL* global = GetGlobalObject();
  ASSERT_NE(global, nullptr);
  struct Case {
    uint8_t flags;
    bool spoken;
  };
  for (const Case c : {Case{0x0, true}, Case{0x1, false}, Case{0x2, false}, Case{0x3, false}, Case{0x4, true}}) {
    CMonsB0042* b = Boss(0);
    global->flags = c.flags;
    b->lastHp = 1000.0f;
    b->status.hp = 400.0f;  // below half: the first line
    b->UpdateVoices();
    EXPECT_EQ((b->voiceFlags & 0x2) != 0, c.spoken) << int{c.flags};
    // While held back, lastHp keeps its old 1000, so the loss isn't used up unheard.
    EXPECT_EQ(b->lastHp, c.spoken ? 400.0f : 1000.0f) << int{c.flags};
  }
  global->flags = 0;
}

TEST_F(B0042Test, PartDamageOfSevenAndAHalfPerCentForcesTheBlastWhichClearsIt) {
  struct Case {
    float damage0, damage1;
    int32_t mode;
  };
  // Maximum HP 1000: the line lies at 75; a negative total counts as none.
  for (const Case c : {Case{40.0f, 35.0f, 7}, Case{40.0f, 34.0f, 9}, Case{80.0f, -10.0f, 7}, Case{-80.0f, 74.0f, 9}}) {
    CMonsB0042* b = Boss(0);
    CCharMgr* parts[2] = {AddChar(1), AddChar(1)};
    b->motion.parts = static_cast<CCharMgr**>(MemAlloc(2 * sizeof(CCharMgr*), "salist"));
    b->motion.parts[0] = parts[0];
    b->motion.parts[1] = parts[1];
    b->motion.partCount = 2;
    parts[0]->totalDamage = c.damage0;
    parts[1]->totalDamage = c.damage1;
    b->planMode = 2;
    b->PlanActions();
    // Either way the attack turns first.
    EXPECT_EQ(b->planMode, 3);
    EXPECT_EQ(b->turnNextMode == 7, c.mode == 7) << c.damage0 << " " << c.damage1;
    if (c.mode != 7) continue;
    b->PlanActions();  // the turn ends at once
    b->PlanActions();
    EXPECT_EQ(Opcodes(*b), std::vector<int>{13});
    EXPECT_EQ(parts[0]->totalDamage, 0.0f);
    EXPECT_EQ(parts[1]->totalDamage, 0.0f);
  }
}

TEST_F(B0042Test, TheAimedShotWritesItsPitchFromAPointAheadOfTheBoss) {
  struct Case {
    float x, y, pitch;
  };
  // The boss faces -y; the point 2 ahead is (0, -2), 9 units above the aim.
  for (const Case c : {Case{0.0f, -11.0f, -45.0f}, Case{9.0f, -2.0f, -45.0f}, Case{0.0f, 10.0f, -90.0f},
                       Case{9.0f, 10.0f, -45.0f}}) {
    CMonsB0042* b = Boss(0);
    GiveMotions(*b, {"ANI_WAIT", "ANI_ATK12"});
    b->AISetup();
    b->motion.yaw = 0.0f;
    b->layers[0].curAnim = 1;
    leader->SetPos(c.x, c.y, 0.0f);
    b->Think();
    ScriptValue v{};
    b->GetInfo(&v, 29);
    EXPECT_NEAR(v.f, c.pitch, 1e-3f) << c.x << " " << c.y;
  }
}

TEST_F(B0042Test, TheBlastShovesOnlyMembersBehindTheBossAtProcessValueOne) {
  struct Case {
    const char* motion;
    int32_t process;
    float behind;  // pending y added per tick to the member behind the boss
  };
  TickChar* ahead = AddMember(1, 1);
  ahead->SetPos(0.0f, -5.0f, 0.0f);
  // A guest in an active slot is no member in the fight.
  TickChar* guest = AddMember(2, 2);
  guest->SetPos(0.0f, 5.0f, 0.0f);
  main.MemberState[0] = kMemberLeader;
  main.MemberState[1] = kMemberInParty;
  main.MemberState[2] = kMemberGuest;
  for (const Case c : {Case{"ANI_ATK13", 1, -0.5f}, Case{"ANI_ATK13", 0, 0.0f}, Case{"ANI_ATK13", 2, 0.0f},
                       Case{"ANI_ATK12", 1, 0.0f}}) {
    CMonsB0042* b = Boss(0);
    GiveMotions(*b, {"ANI_WAIT", c.motion});
    b->AISetup();
    b->layers[0].curAnim = 1;
    b->layers[0].label = c.process;
    // The characters are shared by the cases, so an earlier shove would otherwise be added to this
    // one. Two Think calls then show that the push builds up per tick, to -1.0 in the first case.
    leader->motion.pendingDisplacement = ahead->motion.pendingDisplacement = guest->motion.pendingDisplacement = Vec4{};
    b->Think();
    b->Think();
    EXPECT_FLOAT_EQ(leader->motion.pendingDisplacement.y, 2.0f * c.behind) << c.motion << " " << c.process;
    EXPECT_EQ(leader->motion.pendingDisplacement.x, 0.0f);
    EXPECT_EQ(leader->motion.displacementLock, 0u);
    EXPECT_EQ(ahead->motion.pendingDisplacement.y, 0.0f) << "a member ahead of the boss stays";
    EXPECT_EQ(guest->motion.pendingDisplacement.y, 0.0f) << "the guest behind the boss stays";
  }
}

TEST_F(B0042Test, SetUpShowsTheBossGaugeAtCountOne) {
  // Starting from -3 shows that the count is set outright; an increment would leave -2.
  game.bossBarCount = -3;
  Boss(0);
  EXPECT_EQ(game.bossBarCount, 1);
}

}  // namespace
