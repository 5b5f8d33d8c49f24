// The swallowing boss and the enemy built on it: rests by tier, the
// swallow, hold, swap and release of party members, the escape watch, the
// choice bounds, helpers at arena points and the camera's variant band.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/boss2/mons_b052.h"
#include "enemy/enemies/mons_e0211.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/motion_clip.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/model_writer.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

// Drives the swallowing boss one call at a time instead of running a whole fight. A test spawns a
// boss through Boss(), writes the plan state, sub-step, mouth state or timers by hand, calls a
// single entry point such as PlanActions, UpdateMouth or Think, and reads the fields it changed.
// Hold() stands in for a successful bite, so release and swap can be tested without one. The
// leader, the main record and the game record outlive each boss spawned in a loop, so cases must
// reset what they leave there. Random results are checked by seeding crt::srand and drawing the
// same number first.
class B052Test : public MonsterFixture {
protected:
  CMonsB052* Boss(int32_t tier, uint32_t number = 0x94, ModelNode* model = nullptr) {
    auto* b = dynamic_cast<CMonsB052*>(Spawn(number, Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_NE(b, nullptr);
    GiveMotions(*b, {"ANI_WAIT", "ANI_ATK1", "ANI_ATK1B", "ANI_UNI1", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_ATK5",
                     "ANI_SWOON", "ANI_KNOCKDOWN", "ANI_DEAD"});
    b->status.maxHp = 1000.0f;
    b->status.hp = 1000.0f;
    b->work.activated = 1;
    // A test that passes a model keeps ownership of the tree: it has to set this pointer back to
    // null before freeing the nodes.
    b->motion.model = model;
    main.MemberState[0] = kMemberLeader;
    b->AISetup();
    // Written after AISetup, so the tests work with exactly this tier. Tiers run from -1 to 2
    // here, which the rest table counts as difficulty 1 to 4.
    b->difficultyTier = tier;
    b->motion.target = leader;
    return b;
  }
  // A party member in the active slot, in the party.
  TickChar* Active(int32_t member, int32_t slot) {
    TickChar* c = AddMember(member, slot);
    c->status.maxHp = c->status.hp = 100.0f;
    main.MemberState[member] = kMemberInParty;
    return c;
  }
  // Puts the boss in the state a successful catch leaves: the members listed in order, each with
  // the 3.0 halt that OnHitVictim also gives. Order matters, because the index in captured decides
  // where at the jaw a member hangs.
  static void Hold(CMonsB052* b, std::initializer_list<CCharMgr*> members) {
    b->mouth = CMonsB052::kMouthHolding;
    b->capturedCount = 0;
    for (CCharMgr* c : members) {
      b->captured[b->capturedCount++] = c;
      c->motion.ailments.timers[kAilmentHalt] = 3.0f;
    }
    // UpdateMouth can notice a swapped member only against an earlier picture of the party, so the
    // snapshot is taken now, before a test changes the slots.
    GetActiveParty(b->partySnapshot);
  }
  static std::vector<int> Opcodes(const CMonsB052& b) {
    std::vector<int> out;
    // Only the first queueCount entries are read; slots past that are not part of the plan.
    for (uint32_t i = 0; i < b.work.queueCount; ++i) out.push_back(b.work.queue[i].rule.opcode);
    return out;
  }
  void SetUp() override {
    // The base set-up has to run first, since the next line already uses the leader.
    MonsterFixture::SetUp();
    leader->status.maxHp = leader->status.hp = 100.0f;
  }
};

TEST_F(B052Test, RestsEscapeCounterAndSummonIntervalFollowTheDifficultyRow) {
  struct Row {
    int32_t difficulty, attack, spit, escape, summon;  // the lowest of each span
  };
  for (const Row r : {Row{1, 40, 20, 450, 150}, Row{2, 30, 15, 600, 120}, Row{3, 20, 10, 750, 90},
                      Row{4, 10, 5, 900, 60}}) {
    // The difficulty is the tier plus 2, so row 1 is tier -1 and row 4 is tier 2.
    CMonsB052* b = Boss(r.difficulty - 2);

    // The swallow opens the mouth with the attack rest.
    crt::srand(77);
    // Draws the number that the boss is about to draw; seeding again with 77 replays it. Masking
    // with 7 adds 0 to 7, so row 1 rests 40 to 47. This holds only while the rest is the first
    // draw PlanActions makes here, so an extra draw before it would break the check. The three
    // blocks below work alike, with spans of 0 to 63, 0 to 3 and 0 to 15.
    const int32_t a = crt::rand() & 7;
    crt::srand(77);
    b->planState = CMonsB052::kSwallow;
    b->bossWork[1] = 1;
    b->PlanActions();
    EXPECT_EQ(b->mouth, CMonsB052::kMouthOpen);
    EXPECT_EQ(b->mouthRest, r.attack + a) << r.difficulty;
    EXPECT_EQ(b->work.queueRestTimer, static_cast<float>(r.attack + a));

    // Caught at process 2: holding, with the escape counter.
    b->captured[0] = leader;
    b->capturedCount = 1;
    // Any nonzero damage would do; it lets the check below see the record being cleared when the
    // hold begins.
    b->totalDamage = 40.0f;
    b->layers[0].label = 2;
    crt::srand(78);
    const int32_t e = crt::rand() & 63;
    crt::srand(78);
    b->UpdateMouth();
    EXPECT_EQ(b->mouth, CMonsB052::kMouthHolding);
    EXPECT_EQ(b->bossTimer[2], static_cast<float>(r.escape + e)) << r.difficulty;
    EXPECT_EQ(b->totalDamage, 0.0f) << "the damage record starts again";

    // The spit.
    crt::srand(79);
    const int32_t s = crt::rand() & 3;
    crt::srand(79);
    b->planState = CMonsB052::kSpit;
    b->PlanActions();
    EXPECT_EQ(b->mouthRest, r.spit + s) << r.difficulty;
    EXPECT_EQ(b->mouth, CMonsB052::kMouthReleasing);

    // The summon timer.
    crt::srand(80);
    const int32_t i = crt::rand() & 15;
    crt::srand(80);
    // A summon timer at zero has run out, so this one call to UpdateHelpers sets it anew and the
    // drawn interval can be read at once.
    b->bossTimer[0] = 0.0f;
    b->UpdateHelpers();
    EXPECT_EQ(b->bossTimer[0], static_cast<float>(r.summon + i)) << r.difficulty;
  }
}

TEST_F(B052Test, SummonPointsInUseGrowWithTheTier) {
  struct Case {
    int32_t tier, living;  // helpers living in records 0 .. living - 1
    bool reserved;
    Vec4 point;
  };
  // The tier sets the limit, not the six records: three living helpers stop tier -1, while tier 2
  // still places a sixth. The place depends on the tier as well as on the number living, as (-9,
  // 19) comes up with two living at tier -1 and with four at tier 1.
  for (const Case c : {Case{-1, 0, true, {13.0f, 4.0f, 0.0f, 1.0f}}, Case{-1, 2, true, {-9.0f, 19.0f, 0.0f, 1.0f}},
                       Case{-1, 3, false, {}}, Case{0, 3, true, {-12.0f, 4.0f, 0.0f, 1.0f}},
                       Case{1, 4, true, {-9.0f, 19.0f, 0.0f, 1.0f}}, Case{2, 5, true, {10.0f, 20.0f, 0.0f, 1.0f}},
                       Case{2, 6, false, {}}}) {
    CMonsB052* b = Boss(c.tier);
    ASSERT_EQ(b->summon.capacity, 6);
    for (int32_t k = 0; k < c.living; ++k) {
      auto* h = SpawnRecorded(0xa3, Vec4{50.0f + k, 0.0f, 0.0f, 1.0f});
      h->status.maxHp = h->status.hp = 100.0f;
      // A living helper is entered twice, in its summon record and in the boss's own helper list,
      // to match the state after a real summon.
      b->summon.Adopt(b->summon.records[k], h, h->motion.position);
      b->helpers[k].monster = h;
    }
    b->bossTimer[0] = 0.0f;
    b->UpdateHelpers();
    for (int32_t k = 0; k < c.living; ++k) b->helpers[k].monster->status.hp = 0.0f;  // not adopted by the next boss
    const SummonRecord* reserved = nullptr;
    // A new summon may be left either reserved or already waiting, so both states count as a point
    // taken. Adopted records are in neither state and are passed over.
    for (int32_t k = 0; k < 6; ++k)
      if (b->summon.records[k].state == kSummonReserved || b->summon.records[k].state == kSummonWaiting)
        reserved = &b->summon.records[k];
    ASSERT_EQ(reserved != nullptr, c.reserved) << c.tier << " " << c.living;
    if (reserved != nullptr) {
      EXPECT_EQ(reserved->position.x, c.point.x) << c.tier << " " << c.living;
      EXPECT_EQ(reserved->position.y, c.point.y) << c.tier << " " << c.living;
    }
  }
}

TEST_F(B052Test, NobodyFreeOrEnoughDamageMakesTheNextChoiceSpit) {
  struct Case {
    bool freeMember;  // a second member, not held, alive
    float damage;
    bool spits;
  };
  // Either reason is enough alone. With the second member halted nobody is free, and the boss
  // spits at zero damage; with that member free it takes 500 damage against a maxHp of 1000, and
  // 499 is still too little.
  for (const Case c : {Case{false, 0.0f, true}, Case{true, 0.0f, false}, Case{true, 500.0f, true},
                       Case{true, 499.0f, false}}) {
    CMonsB052* b = Boss(0);
    TickChar* other = Active(1, 1);
    if (!c.freeMember) other->motion.ailments.timers[kAilmentHalt] = 3.0f;
    Hold(b, {leader});
    b->bossTimer[2] = 500.0f;
    b->totalDamage = c.damage;
    b->planState = CMonsB052::kChoose;
    b->PlanActions();
    EXPECT_EQ(b->mouth == CMonsB052::kMouthReleasing, c.spits) << c.freeMember << " " << c.damage;
    EXPECT_EQ(b->GetAnimationName(-1) == std::string("ANI_UNI1"), c.spits);
    // The spit clears the escape counter as it is chosen. Otherwise the 500 stays whole, because
    // PlanActions itself does not count it down.
    EXPECT_EQ(b->bossTimer[2], c.spits ? 0.0f : 500.0f);
  }
}

TEST_F(B052Test, AMemberSwappedOutWhileHeldIsPutAwayAndTheNewOneHeldInItsPlace) {
  CMonsB052* b = Boss(0);
  b->motion.position = Vec4{2.0f, 3.0f, 1.0f, 1.0f};
  // Must come before the swap: it records the leader in slot 0, and the change to member 1 is
  // found by comparing with that.
  Hold(b, {leader});
  // The player brings member 1 in for the leader.
  TickChar* in = Active(1, 0);
  main.MemberState[0] = 0;
  main.MemberState[1] = kMemberLeader;
  b->UpdateMouth();
  // The member who was swapped out is parked far outside the arena and loses the halt, so nothing
  // of the hold stays on them.
  EXPECT_EQ(leader->motion.position.x, -100000.0f);
  EXPECT_EQ(leader->motion.ailments.timers[kAilmentHalt], 0.0f);
  EXPECT_EQ(b->captured[0], in);
  EXPECT_EQ(b->capturedCount, 1);
  EXPECT_EQ(in->motion.ailments.timers[kAilmentHalt], 3.0f);
  // Without a jaw node the boss's own position holds: offset (-0.5, 0, 0).
  EXPECT_EQ(in->motion.position.x, 1.5f);
  EXPECT_EQ(in->motion.position.y, 3.0f);
  EXPECT_EQ(in->motion.position.z, 1.0f);
}

TEST_F(B052Test, MembersAreHeldAtTheJawByCaptureOrder) {
  ModelNode* model = model_tree::Root("chr");
  ModelNode* jaw = model_tree::Child(model, "Bone_ago");
  jaw->m_world.SetIdentity();
  // Elements 12 to 14 are the translation of the world matrix, so the jaw stands at (1, 2, 3)
  // while the boss stays at the origin. The first member hangs at offset (-0.5, 0, 0), giving x
  // 0.5, and the second at (0.5, 0, 0.2), giving (1.5, 2, 3.2).
  jaw->m_world.m[12] = 1.0f;
  jaw->m_world.m[13] = 2.0f;
  jaw->m_world.m[14] = 3.0f;
  CMonsB052* b = Boss(0, 0x94, model);
  TickChar* second = Active(1, 1);
  Hold(b, {leader, second});
  b->UpdateMouth();
  EXPECT_EQ(leader->motion.position.x, 0.5f);
  EXPECT_EQ(leader->motion.position.z, 3.0f);
  EXPECT_EQ(second->motion.position.x, 1.5f);
  EXPECT_EQ(second->motion.position.y, 2.0f);
  EXPECT_FLOAT_EQ(second->motion.position.z, 3.2f);
  // Cleared before the tree is freed, so the boss is not left pointing at deleted nodes.
  b->motion.model = nullptr;
  model_tree::Free(model);
}

TEST_F(B052Test, KnockDownOrDeathWhileHoldingReleasesAtOnceWithTheWeakPush) {
  struct Case {
    const char* motion;
    float hp;
    const char* pouch;
  };
  // Each of the three motions ends the hold in a single UpdateMouth, without the wait for process
  // 1 that the spit has. Death alone leaves the pouch on its "stop" clip; the other two put it
  // back to "default".
  for (const Case c : {Case{"ANI_KNOCKDOWN", 500.0f, "default"}, Case{"ANI_DEAD", 0.0f, "stop"},
                       Case{"ANI_SWOON", 500.0f, "default"}}) {
    ModelNode* model = model_tree::Root("chr");
    ModelNode* pouch = model_tree::Child(model, "Bone_agofukuro");
    MotionControllerSpec spec;
    spec.clips = {{"default", 0, 10, 0}, {"eat_e", 10, 20, 0}, {"stop", 20, 30, 0}};
    spec.queue = {0};
    std::vector<uint8_t> controller = WriteMotionController(spec);
    pouch->m_plugtag[6] = kMotionControllerTag;
    // The node only borrows these bytes from the local vector, so the pointer and its tag are
    // cleared again before the tree is freed and the vector goes away.
    pouch->m_plugdata[6] = controller.data();
    CMonsB052* b = Boss(0, 0x94, model);
    b->motion.yaw = 0.0f;  // facing -y
    Hold(b, {leader});
    b->bossTimer[2] = 300.0f;
    b->status.hp = c.hp;
    b->ChangeAnimationByName(c.motion, -1, 1);
    b->UpdateMouth();
    EXPECT_EQ(b->mouth, CMonsB052::kMouthEmpty) << c.motion;
    EXPECT_EQ(b->capturedCount, 0);
    EXPECT_EQ(b->bossTimer[2], 0.0f);
    EXPECT_EQ(leader->motion.ailments.timers[kAilmentHalt], 0.0f);
    EXPECT_GE(leader->motion.ailments.timers[kAilmentPoison], 1800.0f);
    EXPECT_LT(leader->motion.ailments.timers[kAilmentPoison], 2700.0f);
    // At yaw 0 the boss faces -y, so a push of 1.25 straight ahead is (0, -1.25). The spit pushes
    // with 3.0 instead.
    EXPECT_NEAR(leader->motion.pushVector.y, -1.25f, 1e-6f) << c.motion;
    EXPECT_NEAR(leader->motion.pushVector.x, 0.0f, 1e-6f);
    const char* name = "";
    GetPlayingClipName(pouch, &name);
    EXPECT_STREQ(name, c.pouch) << c.motion;
    pouch->m_plugdata[6] = nullptr;
    pouch->m_plugtag[6] = 0;
    b->motion.model = nullptr;
    model_tree::Free(model);
  }
}

TEST_F(B052Test, TheSpitReleasesAtProcessOneWithTheStrongPushAndPoisonLessenedByTheArmour) {
  std::vector<ItemRecord> records(kItemRecordCount);
  // Only item 300 carries a poison level; item 301 keeps zero and so gives no help.
  records[300].levels[kLevelPoison] = 5;
  game.items.records = records.data();
  struct Case {
    uint16_t immunity;
    int16_t armour;
    float low, high;  // the poison time drawn
  };
  // Poison lasts 1800 to 2700. Level 5 halves it to 900 to 1350, wearing nothing or item 301
  // leaves it whole, and immunity bit 0x4 prevents it altogether, whatever is worn.
  for (const Case c : {Case{0, -1, 1800.0f, 2700.0f}, Case{0, 301, 1800.0f, 2700.0f}, Case{0, 300, 900.0f, 1350.0f},
                       Case{0x4, 300, 0.0f, 0.0f}}) {
    CMonsB052* b = Boss(0);
    main.members[0].equipIds[1] = c.armour;
    b->motion.yaw = 1.5707964f;  // facing -x
    leader->ailmentImmuneMask = c.immunity;
    // The leader is shared by all four cases. Without this reset the immune case would still show
    // the poison of the case before it.
    leader->motion.ailments.timers[kAilmentPoison] = 0.0f;
    Hold(b, {leader});
    // Hold() sets the mouth to holding, so the change to releasing has to follow it.
    b->mouth = CMonsB052::kMouthReleasing;
    b->ChangeAnimationByName("ANI_UNI1", -1, 1);
    b->layers[0].label = 0;
    b->UpdateMouth();
    EXPECT_EQ(b->capturedCount, 1) << "still held before process 1";
    b->layers[0].label = 1;
    b->UpdateMouth();
    EXPECT_EQ(b->capturedCount, 0);
    EXPECT_NEAR(leader->motion.pushVector.x, -3.0f, 1e-5f);
    EXPECT_GE(leader->motion.ailments.timers[kAilmentPoison], c.low) << c.armour;
    EXPECT_LE(leader->motion.ailments.timers[kAilmentPoison], c.high) << c.armour;
  }
  main.members[0].equipIds[1] = -1;
  // The records are local to this test, so the game must not keep a pointer to them once it ends.
  game.items.records = nullptr;
}

TEST_F(B052Test, ALandedHitOfTheBiteCatchesThroughTheHitCallback) {
  CMonsB052* b = Boss(0);
  // The hook is a plain function pointer that is handed its owner as the first argument, so it has
  // to check for itself that the owner is this kind of boss before it catches anyone.
  ASSERT_NE(b->onHitHook, nullptr);
  b->mouth = CMonsB052::kMouthOpen;
  b->layers[0].label = 1;
  b->onHitHook(b, leader);
  EXPECT_EQ(b->capturedCount, 1);
  EXPECT_EQ(b->captured[0], leader);
  // Another boss's callback on a plain character does nothing.
  TickChar* other = AddChar(1);
  b->onHitHook(other, leader);
  EXPECT_EQ(b->capturedCount, 1);
}

TEST_F(B052Test, TheEatPullsTheHelperTowardThePointAheadOfTheFoot) {
  struct Case {
    int32_t step;
    const char* motion;
    int32_t process;
    float pulled;  // the length of the pending displacement
  };
  // At step 20 the helper is drawn in by 0.05 a call. At step 30 the pull is 0.025 and needs both
  // ANI_ATK5 and process 0; once process 1 begins, or in another motion, it stops.
  for (const Case c : {Case{20, "ANI_WAIT", -1, 0.05f}, Case{30, "ANI_ATK5", 0, 0.025f},
                       Case{30, "ANI_ATK5", 1, 0.0f}, Case{30, "ANI_WAIT", 0, 0.0f}}) {
    CMonsB052* b = Boss(0);  // no foot node: the foot is the boss's place, the origin, facing -y
    auto* h = SpawnRecorded(0xa3, Vec4{5.0f, 0.0f, 0.0f, 1.0f});
    h->status.maxHp = h->status.hp = 100.0f;
    b->planState = CMonsB052::kEatHelper;
    b->eatTarget = h;
    b->bossTimer[1] = 30.0f;
    b->bossWork[1] = c.step;
    b->ChangeAnimationByName(c.motion, -1, 1);
    b->layers[0].label = c.process;
    b->Think();
    const Vec4 d = h->motion.pendingDisplacement;
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), c.pulled, 1e-6f) << c.step << " " << c.process;
    // Skips the cases without a pull, where the slope below would be zero divided by zero.
    if (c.pulled > 0.0f) {
      // Toward (0, -1.75): along (-5, -1.75).
      EXPECT_NEAR(d.y / d.x, 0.35f, 1e-5f);
      // The slope alone cannot tell toward from away, as both give 0.35; the sign of x settles it.
      EXPECT_LT(d.x, 0.0f);
    }
    EXPECT_EQ(d.z, 0.0f);
    EXPECT_EQ(h->motion.displacementLock, 0u);
    h->status.hp = 0.0f;
  }
}

TEST_F(B052Test, AnOpenMouthCatchesAtProcessOneUpToFourOnceEach) {
  CMonsB052* b = Boss(0);
  b->mouth = CMonsB052::kMouthOpen;
  // The last two have slot -1 instead of an active one. Number 3 is caught all the same, so the
  // catch does not depend on holding a slot.
  std::vector<TickChar*> party{leader, Active(1, 1), Active(2, 2), Active(3, -1), Active(4, -1)};
  b->layers[0].label = 0;
  b->OnHitVictim(party[0]);
  EXPECT_EQ(b->capturedCount, 0) << "only at process 1";
  b->layers[0].label = 1;
  for (TickChar* c : party) b->OnHitVictim(c);
  b->OnHitVictim(party[0]);
  EXPECT_EQ(b->capturedCount, 4);
  EXPECT_EQ(b->captured[3], party[3]);
  EXPECT_EQ(party[2]->motion.ailments.timers[kAilmentHalt], 3.0f);
  // The fifth member finds the list full and is turned away before the halt is given, so they can
  // go on acting.
  EXPECT_EQ(party[4]->motion.ailments.timers[kAilmentHalt], 0.0f);
}

TEST_F(B052Test, TheEscapeWatchShrinksByOnePerTick) {
  CMonsB052* b = Boss(0);
  b->Update(1, 1, 1);  // the clock starts
  // Set after the first update, so the three that follow must read exactly 99, 98 and 97.
  b->bossTimer[2] = 100.0f;
  for (int32_t tick = 1; tick <= 3; ++tick) {
    b->Update(1, 1, 1);
    EXPECT_EQ(b->bossTimer[2], 100.0f - tick);
  }
}

TEST_F(B052Test, SeventeenIsNearAndTwoHundredSixtyWithinReach) {
  struct Case {
    float distSq;
    int opcode;
  };
  // The bound belongs to the near side: a squared distance of 17, about 4.12 units, still queues
  // opcode 3, and 17.01 already queues opcode 2.
  for (const Case c : {Case{17.0f, 3}, Case{17.01f, 2}}) {
    CMonsB052* b = Boss(0);
    b->ruleTargetDistSqXY = c.distSq;
    b->planState = CMonsB052::kStrike;
    b->strikeChoice = 2;
    b->bossWork[1] = 1;
    b->PlanActions();
    EXPECT_EQ(Opcodes(*b), std::vector<int>{c.opcode}) << c.distSq;
  }
  // Within reach and facing, the choice always starts an attack; beyond
  // it, failed draws send the boss toward the target.
  for (const float d : {260.0f, 260.01f}) {
    CMonsB052* b = Boss(0);
    b->ruleTargetDistSqXY = d;
    b->ruleTargetBearing = 0.0f;
    // Looks for a seed whose first three draws out of 100 are all 50 or more, so that each chance
    // fails. It comes after Boss(), so that nothing drawn during the spawn can use up those
    // numbers.
    SeedWhere([] { return crt::rand() % 100 >= 50 && crt::rand() % 100 >= 50 && crt::rand() % 100 >= 50; });
    b->planState = CMonsB052::kChoose;
    b->PlanActions();
    EXPECT_EQ(b->planState == CMonsB052::kChoose, d > 260.0f) << d;
    // Order code 1 is the walk toward the target. It is given only beyond 260, about 16.12 units,
    // where the plan also stays at choosing so that the boss tries again.
    EXPECT_EQ(b->thinkState.order.code == 1, d > 260.0f) << d;
  }
}

TEST_F(B052Test, ThePlainEnemyNeverEatsNorSummonsAndKeepsItsSize) {
  auto* e = dynamic_cast<CMonsE0211*>(Spawn(0x1f));
  ASSERT_NE(e, nullptr);
  e->status.maxHp = 1000.0f;
  e->status.hp = 400.0f;
  e->work.activated = 1;
  // The scale, immunity mask and gauge count get unusual values before AISetup, so that any write
  // the main boss's set-up makes to them would show afterwards.
  e->motion.modelScaleH = 1.5f;
  e->motion.modelScaleV = 0.75f;
  e->ailmentImmuneMask = 0x5;
  game.bossBarCount = 7;
  e->AISetup();
  EXPECT_EQ(e->mainBoss, 0);
  EXPECT_EQ(e->motion.modelScaleH, 1.5f);
  EXPECT_EQ(e->motion.modelScaleV, 0.75f);
  EXPECT_EQ(e->ailmentImmuneMask, 0x5);
  EXPECT_EQ(game.bossBarCount, 7);
  EXPECT_EQ(e->summon.capacity, 0);
  EXPECT_EQ(e->footPoint, nullptr);
  // The largest float stands for "no helper", so every test for a helper within some distance
  // fails without a special case.
  EXPECT_EQ(e->NearestHelperDistSq(), 3.4028235e+38f);
  EXPECT_EQ(e->waitRequest, 0);
  e->PlanActions();
  EXPECT_EQ(e->waitRequest, 30) << "a shorter opening";
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    crt::srand(seed);
    // Odd seeds put the target at 10 units and even seeds at 20, on either side of the 260 squared
    // reach.
    e->ruleTargetDistSqXY = (seed % 2) ? 100.0f : 400.0f;
    e->ruleTargetBearing = 0.0f;
    e->planState = CMonsB052::kChoose;
    e->PlanActions();
    EXPECT_NE(e->planState, CMonsB052::kEatHelper) << seed;
    EXPECT_NE(e->planState, CMonsB052::kEatCombo) << seed;
    // A combination can also be waiting as the state to come back to, so looking at planState
    // alone would miss it.
    EXPECT_NE(e->returnState, CMonsB052::kEatCombo) << seed;
  }
}

TEST_F(B052Test, TheMainBossSetsTheBossGaugeWordToZero) {
  // Has to be nonzero and set before Boss(), because AISetup runs inside it and is what clears the
  // count.
  game.bossBarCount = 3;
  CMonsB052* b = Boss(0);
  EXPECT_EQ(b->mainBoss, 1);
  EXPECT_EQ(game.bossBarCount, 0);
  EXPECT_EQ(b->cameraPreset, 1);
  EXPECT_EQ(b->target[0], 14.0f);
}

TEST_F(B052Test, TheCameraVariantChangesOnlyWhenTheBossLeavesTheBand) {
  struct Case {
    int32_t from;
    float ahead;  // boss y - leader y, the camera looking along +y
    int32_t to;
  };
  // Variant 0 gives way below -3 and variant 1 above 1, with both bounds still inside. Between
  // them the current variant stays, which keeps the camera from flipping back and forth on small
  // moves. A variant out of range is first brought to the nearer valid one: 5 becomes 1 and -2
  // becomes 0.
  for (const Case c : {Case{0, -3.0f, 0}, Case{0, -3.01f, 1}, Case{1, 1.0f, 1}, Case{1, 1.01f, 0},
                       Case{1, -2.0f, 1}, Case{0, 0.5f, 0}, Case{5, 0.0f, 1}, Case{-2, -2.0f, 0}}) {
    CMonsB052* b = Boss(0);
    b->cameraVariant = c.from;
    b->motion.position = Vec4{0.0f, 10.0f + c.ahead, 0.0f, 1.0f};
    b->UpdateCameraTarget();
    EXPECT_EQ(b->cameraVariant, c.to) << c.from << " " << c.ahead;
  }
}

TEST_F(B052Test, TheEatTakesTheNearestHelperWithinReachOfTheFoot) {
  struct Case {
    float at;  // the helper's x; the boss (no foot node) stands at the origin; 150 is 12.247 squared
    int32_t step;  // the sub-step after choosing and one more step
    int32_t order;
  };
  // Squared, 12.3 is 151.29 and out of reach, so the eat goes to its closing step 90. 12.2 is
  // 148.84 and within reach, so the boss walks up with order 3 at step 20. 1.6 is already close
  // enough to skip the walk and go to step 30.
  for (const Case c : {Case{12.3f, 90, 0}, Case{12.2f, 20, 3}, Case{1.6f, 30, 0}}) {
    CMonsB052* b = Boss(0);
    auto* h = SpawnRecorded(0xa3, Vec4{c.at, 0.0f, 0.0f, 1.0f});
    h->status.maxHp = h->status.hp = 100.0f;
    b->summon.Adopt(b->summon.records[0], h, h->motion.position);
    b->planState = CMonsB052::kEatHelper;
    b->returnState = CMonsB052::kChoose;
    b->eatRest = 9;
    b->bossWork[1] = 10;
    b->Think();
    // The first Think picks the helper. Clearing the order here makes sure that the code read
    // below was given by the second.
    b->thinkState.order.code = 0;
    b->Think();
    EXPECT_EQ(b->bossWork[1], c.step) << c.at;
    EXPECT_EQ(b->thinkState.order.code, c.order) << c.at;
    EXPECT_EQ(b->eatTarget, c.step == 90 ? nullptr : h) << c.at;
    if (c.step == 90) {
      b->Think();
      EXPECT_EQ(b->planState, CMonsB052::kChoose);
      // Although eatRest is 9, that rest is paid only for a real eat; with no helper the boss
      // returns to returnState at once.
      EXPECT_EQ(b->work.queueRestTimer, 0.0f) << "no helper: no rest";
    }
    h->status.hp = 0.0f;
  }
}

TEST_F(B052Test, DeathTurnsTheCameraToPresetFourOnce) {
  CMonsB052* b = Boss(0);
  // Nonzero, so the check below can tell that death changes the preset but leaves the variant
  // alone.
  b->cameraVariant = 1;
  b->motion.deathTimer = 0.0f;
  b->ProcessDeath(1);
  EXPECT_EQ(b->cameraPreset, 4);
  EXPECT_EQ(b->cameraVariant, 1);
  EXPECT_EQ(b->mode, 3);
  EXPECT_EQ(b->extraOn, 1);
  EXPECT_EQ(b->target[0], 11.0f);
  EXPECT_EQ(b->rate, 1.0f);
}

TEST_F(B052Test, CombinationsComeBackToThemselvesUntilTheirStepsAreUsed) {
  // Two fourth attacks: the first without rest, each after its turn.
  CMonsB052* b = Boss(0);
  b->comboFirst = b->comboSecond = CMonsB052::kAttack4;
  b->planState = CMonsB052::kAttack4Twice;
  std::vector<float> rests;
  // Seven calls are more than the two attacks need; the limit keeps a plan that never returns to
  // choosing from looping forever.
  for (int32_t call = 0; call < 7 && b->planState != CMonsB052::kChoose; ++call) {
    const uint32_t before = b->work.queueCount;
    b->PlanActions();
    // The rest is a single value that the next attack overwrites, so it is read right after each
    // call that queued something. Nothing runs the queue here, which is why both opcodes are still
    // in it at the end.
    if (b->work.queueCount > before) rests.push_back(b->work.restAfterQueue);
  }
  EXPECT_EQ(Opcodes(*b), (std::vector<int>{4, 4}));
  ASSERT_EQ(rests.size(), 2u);
  EXPECT_EQ(rests[0], 0.0f);
  EXPECT_GE(rests[1], 30.0f);
  EXPECT_EQ(b->planState, CMonsB052::kChoose);

  // An eat combination without a helper near: the bite, or a strike while
  // the mouth is full, and then a fresh choice.
  struct Case {
    int32_t mouth, next;
  };
  for (const Case c : {Case{CMonsB052::kMouthEmpty, CMonsB052::kSwallow},
                       Case{CMonsB052::kMouthHolding, CMonsB052::kStrike}}) {
    CMonsB052* e = Boss(0);
    e->mouth = c.mouth;
    // Starts at 0, so the 2 expected for a full mouth must have been written by the combination.
    e->strikeChoice = 0;
    e->planState = CMonsB052::kEatCombo;
    e->PlanActions();
    // The follow-up does not start directly. The boss turns first, with the attack kept in
    // stateAfterWait and the fresh choice in returnState.
    EXPECT_EQ(e->planState, CMonsB052::kTurnWait);
    EXPECT_EQ(e->stateAfterWait, c.next);
    EXPECT_EQ(e->returnState, CMonsB052::kChoose);
    if (c.next == CMonsB052::kStrike) { EXPECT_EQ(e->strikeChoice, 2); }
  }
}

}  // namespace
