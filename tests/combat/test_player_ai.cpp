// The party AI's tick: target choice and its pacing, the leash, item and
// object seeking, fetching and breaking, walking bonuses, the detour of a
// stuck member, and what the leader and the guest skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <string>
#include <vector>

#include "actor/char_atari.h"
#include "combat/attackable.h"
#include "combat/playable.h"
#include "combat/player_ai.h"
#include "core/math/math_constants.h"
#include "enemy/core/monster.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "shell/system_data.h"
#include "tests/actor/actor_fixture.h"
#include "tests/actor/contact_bodies.h"
#include "tests/combat/party_ai_fixture.h"
#include "tests/support/collision_map.h"

namespace {

using party_ai::Member;
using party_ai::PlayerAITest;
using party_ai::kWalkAnim;
using party_ai::kWaitAnim;
using party_ai::kJumpAnim;

// Outside following, a member further than the leash from the leader goes
// back to following unless it is attacking; a boss fight lets it roam.
TEST_F(PlayerAITest, TheLeashPullsAFarMemberBack) {
  struct Row {
    float distance;
    bool boss;
    int32_t attackFlag;
    uint8_t state;
  } const rows[] = {
      {15.0f, false, 0, AI_FIGHT},  {17.0f, false, 0, AI_FOLLOW}, {17.0f, false, 1, AI_FIGHT},
      {99.0f, true, 0, AI_FIGHT},   {101.0f, true, 0, AI_FOLLOW}, {17.0f, false, 0, AI_FOLLOW},
  };
  CMonster* boss = Monster(Vec4::Vec4XYZ(500.0f, 0.0f, 0.0f));
  // The member fights a monster beside it on an order of the game (which
  // keeps the seeking from sending it back), so that only the leash ends
  // the fight.
  CMonster* foe = Monster(Vec4::Vec4XYZ(500.0f, 0.0f, 0.0f));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.distance);
    game.currentBoss = r.boss ? boss : nullptr;
    Place(member, 0.0f, r.distance);
    foe->SetPos(0.0f, r.distance + 3.0f, 0.0f);
    member.motion.target = foe;
    member.fetchOrder = 1;
    member.aiState = AI_FIGHT;
    member.layers[0].attackFlag = r.attackFlag;
    member.attackFlagAny = static_cast<uint8_t>(r.attackFlag);
    member.AIStep(1);
    EXPECT_EQ(member.aiState, r.state);
  }
  // The base party character has no leash.
  CPlayer plain;
  plain.aiState = AI_FIGHT;
  plain.leaderDistSq = 17.0f * 17.0f;
  plain.CheckLeash();
  EXPECT_EQ(plain.aiState, AI_FIGHT);
}

// Target choice refuses in avoid mode, under flag 409 and while an item
// order runs; a counted engagement goes on even in avoid mode.
TEST_F(PlayerAITest, ChoiceRefusalsAndEngagement) {
  CMonster* foe = GaugeMonster(Vec4::Vec4XYZ(0.0f, -3.0f, 0.0f));
  main.stanceTimer2 = 30.0f;  // every roll succeeds
  struct Row {
    const char* what;
    uint8_t mode;
    bool flag409;
    uint8_t fetchOrder;
    bool chosen;
  } const rows[] = {
      {"attack mode chooses", 0, false, 0, true},
      {"avoid mode starts no fight", 1, false, 0, false},
      {"flag 409 switches choice off", 0, true, 0, false},
      {"an item order runs", 0, false, 1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    GetSystemData().SetByte(kSysCommandMode, r.mode);
    game.flags.words[409] = r.flag409 ? 1 : 0;
    member.fetchOrder = r.fetchOrder;
    member.motion.target = nullptr;
    member.aiState = AI_FOLLOW;
    member.engageCount = 0;
    member.ChooseTarget(1);
    EXPECT_EQ(member.motion.target, r.chosen ? foe : nullptr);
    EXPECT_EQ(member.aiState, r.chosen ? AI_FIGHT : AI_FOLLOW);
    EXPECT_EQ(member.engageCount, r.chosen ? 1 : 0);
  }
  game.flags.words[409] = 0;
  member.fetchOrder = 0;

  // Avoid mode: an engagement still counted brings the member back to its
  // fight from an item chase.
  GetSystemData().SetByte(kSysCommandMode, 1);
  member.motion.target = foe;
  member.engageCount = 1;
  member.aiState = AI_FETCH_ITEM;
  member.SeekItem();
  EXPECT_EQ(member.aiState, AI_FIGHT);
}

// An idle member rolls once per ten ticks of idle time; the chance is
// 10 x (HP ratio)^0.25 out of 10000 (0..p counts), 10000 x that while the
// leader's strikes keep the stance timer running.
TEST_F(PlayerAITest, TheIdleRollsPaceAndChance) {
  CMonster* foe = GaugeMonster(Vec4::Vec4XYZ(0.0f, -3.0f, 0.0f));
  struct Pace {
    float idle;
    uint8_t on;
    bool rolls;
  } const paces[] = {{9.9f, 1, false}, {10.0f, 1, true}, {15.0f, 1, false}, {20.5f, 1, true}, {20.0f, 0, false}};
  main.stanceTimer2 = 30.0f;
  for (const Pace& p : paces) {
    SCOPED_TRACE(p.idle);
    member.motion.target = nullptr;
    member.aiState = AI_FOLLOW;
    member.idleTime = p.idle;
    member.idleTimerOn = p.on;
    member.ChooseTarget(0);
    EXPECT_EQ(member.motion.target == foe, p.rolls);
  }

  struct Chance {
    float hp, maxHp, stance;
    int32_t threshold;  // the highest roll that succeeds
  } const chances[] = {
      {100.0f, 100.0f, 0.0f, 10},      // at most 11 in 10000 at full HP
      {6.25f, 100.0f, 0.0f, 5},        // 10 x 0.5
      {100.0f, 100.0f, 30.0f, 10000},  // always
      {100.0f, 0.0f, 0.0f, 10},        // a maximum of 0 counts as a full ratio
  };
  for (const Chance& c : chances) {
    SCOPED_TRACE(c.hp);
    main.stanceTimer2 = c.stance;
    constexpr int32_t kTrials = 20000;
    crt::srand(11);
    int32_t expected = 0;
    for (int32_t i = 0; i < kTrials; ++i) expected += crt::rand() % 10000 <= c.threshold ? 1 : 0;
    crt::srand(11);
    int32_t chosen = 0;
    for (int32_t i = 0; i < kTrials; ++i) {
      member.status.hp = c.hp;
      member.status.maxHp = c.maxHp;
      member.motion.target = nullptr;
      member.aiState = AI_FOLLOW;
      member.ChooseTarget(1);
      chosen += member.motion.target == foe ? 1 : 0;
    }
    EXPECT_EQ(chosen, expected);
    EXPECT_GT(chosen, 0);
  }
}

// Beyond 14 units from the leader nobody is searched for (any distance
// short of 100 in a boss fight); a full-HP boss-class foe met first gets a
// battle cry.
TEST_F(PlayerAITest, TheSearchStaysNearTheLeader) {
  CMonster* foe = GaugeMonster(Vec4::Vec4XYZ(0.0f, 13.0f, 0.0f));
  main.stanceTimer2 = 30.0f;
  for (const auto& [away, boss, found] : {std::tuple{13.9f, false, true}, std::tuple{14.0f, false, false},
                                          std::tuple{40.0f, true, true}}) {
    SCOPED_TRACE(away);
    game.currentBoss = boss ? foe : nullptr;
    member.leaderDistSq = away * away;
    member.motion.target = nullptr;
    member.aiState = AI_FOLLOW;
    member.ChooseTarget(1);
    EXPECT_EQ(member.motion.target == foe, found);
  }
}

// The first foe of a fight, of status word 2 and at least 95% of its HP,
// draws a battle cry (a voice of kind 3, which has its own chance).
TEST_F(PlayerAITest, ABattleCryForAFreshStrongFoe) {
  CMonster* foe = GaugeMonster(Vec4::Vec4XYZ(0.0f, -3.0f, 0.0f));
  main.stanceTimer2 = 30.0f;
  struct Row {
    const char* what;
    int16_t word;
    float hp, maxHp;
    bool remembered;
    bool cries;
  } const rows[] = {
      {"full HP", 2, 10.0f, 10.0f, false, true},        {"status word 1", 1, 10.0f, 10.0f, false, false},
      {"90% HP", 2, 9.0f, 10.0f, false, false},         {"95% HP", 2, 9.5f, 10.0f, false, true},
      {"a foe remembered", 2, 10.0f, 10.0f, true, false}, {"a maximum of 0", 2, 10.0f, 0.0f, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    foe->status.sizeClass = r.word;
    int32_t cries = 0;
    for (int32_t i = 0; i < 200; ++i) {
      foe->status.hp = r.hp;
      foe->status.maxHp = r.maxHp;
      member.lastFoe = r.remembered ? foe : nullptr;
      member.motion.target = nullptr;
      member.aiState = AI_FOLLOW;
      main.voiceCooldowns[1][3] = 0;
      member.ChooseTarget(1);
      ASSERT_EQ(member.motion.target, foe);
      cries += main.voiceCooldowns[1][3] > 0 ? 1 : 0;
    }
    EXPECT_EQ(cries > 0, r.cries) << cries;
  }
}

TEST_F(PlayerAITest, MonstersThePartyMayAttack) {
  CMonster* m = Monster(Vec4::Vec4XYZ(0.0f, -3.0f, 0.0f));
  EXPECT_EQ(IsAttackableMonster(&member, m), 1);
  struct Row {
    const char* what;
    void (*spoil)(CMonster&);
  } const rows[] = {
      {"parked", [](CMonster& c) { c.SetPos(-50001.0f, 0.0f, 0.0f); }},
      {"defence 9999", [](CMonster& c) { c.status.defence = 9999.0f; }},
      {"no target size", [](CMonster& c) { c.motion.activityLevel = 0.0f; }},
      {"state bit 0x2000", [](CMonster& c) { c.motion.stateBits |= 0x2000; }},
      {"act flag 0x40000000", [](CMonster& c) { c.layers[0].actFlags |= 0x40000000; }},
      {"entry without bit 9", [](CMonster& c) { c.atariList[0]->flags &= ~0x200u; }},
      {"entry with bit 12", [](CMonster& c) { c.atariList[0]->flags |= 0x1000; }},
      {"node not marked", [](CMonster& c) { c.atariList[0]->node->m_attr &= ~0x100u; }},
      {"node no body volume", [](CMonster& c) { c.atariList[0]->node->m_attr &= ~0xE00u; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CMonster* c = Monster(Vec4::Vec4XYZ(0.0f, -3.0f, 0.0f));
    r.spoil(*c);
    EXPECT_EQ(IsAttackableMonster(&member, c), 0);
  }
  member.status.hp = 1.5f;
  EXPECT_EQ(IsAttackableMonster(&member, m), 0) << "a member below 2 HP attacks nobody";
}

// Two members scanning in the same tick start at (clock + party slot) mod
// 5: with one item per index class and all at one distance from the
// leader, each takes the first of its own class.
TEST_F(PlayerAITest, MembersScanForItemsFromTheirOwnIndices) {
  CollisionMap map(main.mapRecord);
  std::vector<CArrangeBase*> items;
  for (int32_t i = 0; i < 5; ++i) items.push_back(Item(Vec4::Vec4XYZ(static_cast<float>(i) - 2.0f, -6.0f, 0.0f)));
  for (CArrangeBase* item : items) item->SetPos(item->GetPos()->x, std::sqrt(36.0f - item->GetPos()->x * item->GetPos()->x) * -1.0f, 0.0f);
  Tick(8.0f);
  auto indexOf = [](CArrangeBase* o) {
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i)
      if (GetArrangeObject(i) == o) return static_cast<int32_t>(i);
    return -1;
  };
  for (CPlayer* c : {static_cast<CPlayer*>(&member), static_cast<CPlayer*>(&second)}) c->SeekItem();
  ASSERT_EQ(member.aiState, AI_FETCH_ITEM);
  ASSERT_EQ(second.aiState, AI_FETCH_ITEM);
  auto* a = reinterpret_cast<CArrangeBase*>(member.motion.target);
  auto* b = reinterpret_cast<CArrangeBase*>(second.motion.target);
  EXPECT_NE(a, b);
  EXPECT_EQ(indexOf(a) % 5, (8 + 1) % 5);
  EXPECT_EQ(indexOf(b) % 5, (8 + 2) % 5);

  // Off the fourth tick, beyond the camera's reach of the leader, or more
  // than 4 units above it, nothing is sought.
  struct Row {
    const char* what;
    float clock;
    float memberAway;
    float itemHeight;
    bool wall;
  } const rows[] = {{"clock 9", 9.0f, 0.0f, 0.0f, false},
                    {"member 19 away", 8.0f, 19.0f, 0.0f, false},
                    {"items 4.5 up", 8.0f, 0.0f, 4.5f, false},
                    {"a wall in the line", 8.0f, 0.0f, 0.0f, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.wall) {
      map.Add("@CA_wall", WallFaces(5.0f, -10.0f, 0.0f, -5.0f, 10.0f));
      Place(member, 10.0f, -6.0f);
    }
    for (CArrangeBase* item : items) item->GetPos()->z = r.itemHeight;
    Tick(r.clock);
    member.aiState = AI_FOLLOW;
    member.motion.target = nullptr;
    member.leaderDistSqXY = r.memberAway * r.memberAway;
    member.SeekItem();
    EXPECT_EQ(member.aiState, AI_FOLLOW);
  }
}

// Fetching walks to the item faster than walking; a wall in the line gives
// up on the next fourth tick.
TEST_F(PlayerAITest, FetchingAnItemAndGivingUpOnABlockedLine) {
  CollisionMap map(main.mapRecord);
  CArrangeBase* item = Item(Vec4::Vec4XYZ(6.0f, 0.0f, 0.0f));
  Tick(8.0f);
  member.motion.target = reinterpret_cast<CCharMgr*>(item);
  member.aiState = AI_FETCH_ITEM;
  member.motion.yaw = -kPi / 2.0f;  // facing +x
  member.FetchItem();
  EXPECT_EQ(member.aiState, AI_FETCH_ITEM);
  EXPECT_NEAR(member.motion.moveVector.x, 1.0f, 1e-5f);
  EXPECT_NEAR(member.speedOverride, 0.1f * 1.2f, 1e-6f);

  map.Add("@CA_wall", WallFaces(3.0f, -5.0f, 5.0f, -5.0f, 10.0f));
  Tick(9.0f);
  member.FetchItem();
  EXPECT_EQ(member.aiState, AI_FETCH_ITEM) << "the line is tested every fourth tick";
  Tick(12.0f);
  member.FetchItem();
  EXPECT_EQ(member.aiState, AI_FOLLOW);
  EXPECT_EQ(member.motion.target, nullptr);
  EXPECT_NEAR(member.speedOverride, 0.1f, 1e-6f);
}

// A member strikes a breakable object once within its reach (2 + the
// sphere's radius); objects without hits left are passed over.
TEST_F(PlayerAITest, BreakingAnObjectWithinItsReach) {
  CollisionMap map(main.mapRecord);
  // One of each kind at every index class; the spent ones are nearer.
  for (int32_t i = 0; i < 5; ++i) {
    Breakable(Vec4::Vec4XYZ(-3.0f, 0.0f, 0.0f), 0);
    Breakable(Vec4::Vec4XYZ(5.0f, 0.0f, 0.0f), 2);
  }
  Tick(8.0f);
  member.SeekBreakable();
  ASSERT_EQ(member.aiState, AI_BREAK_OBJECT);
  auto* object = dynamic_cast<CHagitoriObj_BreakVer*>(member.motion.target);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->remaining, 2);

  // The sphere's radius is 1.0 x 0.578: the reach is 2.578.
  struct Row {
    float x;
    bool strikes;
  } const rows[] = {{5.0f - 2.6f, false}, {5.0f - 2.55f, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.x);
    Place(member, r.x, 0.0f);
    member.motion.yaw = -kPi / 2.0f + 0.5f;
    member.attacks = 0;
    member.layers[0].attackFlag = 0;
    member.BreakObject();
    EXPECT_EQ(member.attacks, r.strikes ? 1 : 0);
    EXPECT_EQ(member.GetActValue(), r.strikes ? 1 : 0);
    if (r.strikes) {
      EXPECT_NEAR(member.motion.yaw, -kPi / 2.0f, 1e-5f) << "facing +x";
      EXPECT_EQ(member.speedOverride, 0.0f);
    }
  }
  object->remaining = 0;
  member.BreakObject();
  EXPECT_EQ(member.aiState, AI_FOLLOW);
}

// A walking member earns experience on ticks that are multiples of
// ability 51, less while stuck and none when stuck past 120; ability 52 of
// 1 gives no walking SP.
TEST_F(PlayerAITest, WalkingBonuses) {
  member.status.level = 10;
  member.layers[0].curAnim = kWalkAnim;
  main.members[1].equipEffects[51] = 3;
  // The amounts go through the award's own scaling: compared with the
  // free walker's.
  auto earned = [&](float clock, float stuck) {
    Tick(clock);
    member.status.experience = 0.0f;
    member.blockedMoveCounter = stuck;
    member.motion.moveVector = Vec4{};
    member.AIStep(1);
    return member.status.experience;
  };
  const float free = earned(9.0f, 0.0f);
  EXPECT_GT(free, 0.0f);
  EXPECT_EQ(earned(10.0f, 0.0f), 0.0f) << "not a multiple of 3";
  EXPECT_NEAR(earned(12.0f, 50.0f), free / 3.0f, free * 1e-4f);
  EXPECT_NEAR(earned(12.0f, 30.0f), free, free * 1e-4f);
  EXPECT_EQ(earned(15.0f, 121.0f), 0.0f);
  member.layers[0].curAnim = kWaitAnim;
  EXPECT_EQ(earned(18.0f, 0.0f), 0.0f) << "standing still";
  member.layers[0].curAnim = kWalkAnim;

  struct Sp {
    int8_t ability;
    float clock;
    int32_t sp;
  } const sps[] = {{1, 8.0f, 0}, {4, 8.0f, 150}, {4, 9.0f, 0}, {6, 9.0f, 150}};
  for (const Sp& s : sps) {
    SCOPED_TRACE(s.ability);
    main.members[1].equipEffects[52] = s.ability;
    main.spGauge = 0;
    main.lastWalkSpTick = -1;
    Tick(s.clock);
    member.AIStep(1);
    EXPECT_EQ(main.spGauge, s.sp);
    member.AIStep(1);
    EXPECT_EQ(main.spGauge, s.sp) << "once a tick of the clock";
  }
}

// The guest never chooses, seeks or breaks and never holds its weapon
// drawn; the leader runs only the bookkeeping of the first steps.
TEST_F(PlayerAITest, TheGuestAndTheLeaderSkipTheChoices) {
  CollisionMap map(main.mapRecord);
  GaugeMonster(Vec4::Vec4XYZ(0.0f, -3.0f, 0.0f));
  Item(Vec4::Vec4XYZ(3.0f, 0.0f, 0.0f));
  main.stanceTimer2 = 30.0f;
  Tick(8.0f);
  for (CPlayer* c : {static_cast<CPlayer*>(&guest), static_cast<CPlayer*>(&leader)}) {
    c->idleTime = 9.0f;  // 10 once the tick counts it
    c->idleTimerOn = 1;
    c->motion.weaponDrawn = 1;
    c->gauge.hpBarTimer = 0.0f;
    c->dodgeCount = 0;
    c->AIStep(1);
    EXPECT_EQ(c->aiState, AI_FOLLOW);
    EXPECT_EQ(c->motion.target, nullptr);
  }
  EXPECT_EQ(guest.motion.weaponDrawn, 0);
  EXPECT_EQ(guest.gauge.hpBarTimer, 90.0f);
  EXPECT_EQ(guest.dodgeCount, 2) << "a member's dodge chain is held";
  EXPECT_EQ(leader.motion.weaponDrawn, 1);
  EXPECT_EQ(leader.gauge.hpBarTimer, 0.0f) << "the leader stops after the first steps";
  EXPECT_EQ(leader.dodgeCount, 0);
  EXPECT_EQ(leader.idleTime, 9.0f);

  member.idleTime = 9.0f;
  member.idleTimerOn = 1;
  member.AIStep(1);
  EXPECT_EQ(member.aiState, AI_FIGHT) << "an active member in the same place chooses";
}

// A member that keeps trying to move without getting anywhere takes a
// detour: after more than five stuck ticks it turns off its steering by
// up to a quarter turn for 5 to 14 ticks.
TEST_F(PlayerAITest, AStuckMemberDetours) {
  Place(member, 0.0f, 5.0f);
  member.smoothedPos = *member.GetPos();
  member.motion.targetYaw = 1.0f;
  auto stuckTick = [&] {
    member.motion.moveVector = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
    member.motion.lastVelocity = Vec4::Vec4XYZ(0.2f, 0.0f, 0.0f);
    member.AIStep(1);
  };
  for (int32_t t = 0; t < 5; ++t) {
    stuckTick();
    EXPECT_EQ(member.detourTicks, 0);
  }
  EXPECT_EQ(member.stuckCount, 5);
  EXPECT_NEAR(member.blockedMoveCounter, 5.0f, 1e-5f);
  stuckTick();
  EXPECT_EQ(member.stuckCount, 0);
  EXPECT_GE(member.detourTicks, 4);
  EXPECT_LE(member.detourTicks, 13);
  EXPECT_LE(std::fabs(member.dodgeYaw - 1.0f), kPi / 2.0f);

  // While the detour lasts the movement step of a moving member heads
  // toward it, turned by at most the tick's turn limit.
  CollisionMap map(main.mapRecord);
  for (const auto& [ticks, x] : {std::pair{int8_t{3}, -std::sin(0.75f)}, std::pair{int8_t{0}, 0.0f}}) {
    member.detourTicks = ticks;
    member.dodgeYaw = 2.0f;
    member.motion.yaw = member.motion.targetYaw = member.motion.drawYaw = 0.0f;
    member.motion.currentSpeed = 0.01f;
    member.motion.moveVector = member.motion.lastMoveVector = Vec4{};
    member.Move(0, 1);
    // The step keeps the move it made, slowed by 0.15 on the ground.
    EXPECT_NEAR(member.motion.lastMoveVector.x, x * 0.85f, 1e-5f);
  }
  member.detourTicks = 0;

  // Moving freely halves the stuck time.
  member.motion.moveVector = Vec4{};
  member.AIStep(1);
  EXPECT_NEAR(member.blockedMoveCounter, 3.0f, 1e-5f);
}

// A standing member's detour turns it toward the detour's heading by the
// tick's turn limit, and the turn stays: the move after it does not turn
// the member back.
TEST_F(PlayerAITest, AStandingMemberTurnsTowardItsDetourAndStaysTurned) {
  Place(member, 0.0f, 5.0f);
  CollisionMap map(main.mapRecord);
  member.detourTicks = 3;
  member.dodgeYaw = 2.0f;
  member.motion.yaw = member.motion.targetYaw = member.motion.drawYaw = 0.0f;
  member.motion.currentSpeed = 0.0f;
  member.motion.moveVector = member.motion.lastMoveVector = Vec4{};
  const float limit = std::fabs(member.GetSpeedScale() * member.motion.turnSpeed * member.timeScale);
  ASSERT_GT(limit, 0.0f);
  ASSERT_LT(limit, 1.0f);
  float yaw = 0.0f;
  for (int32_t tick = 0; tick < 2; ++tick) {
    member.Move(0, 1);
    yaw += limit;
    EXPECT_NEAR(member.motion.yaw, yaw, 1e-5f) << "tick " << tick;
    EXPECT_NEAR(member.motion.drawYaw, yaw, 1e-5f) << "tick " << tick;
  }
  member.detourTicks = 0;
}

// What every party character's tick keeps, the leader's included: the foe
// memory, sheathing after a calm wait, and the end of a player action.
TEST_F(PlayerAITest, TheLeadersBookkeeping) {
  CMonster* foe = Monster(Vec4::Vec4XYZ(0.0f, -3.0f, 0.0f));
  leader.motion.target = foe;
  leader.lastFoeMemory = 20.0f;
  leader.AIStep(1);
  EXPECT_EQ(leader.lastFoe, foe);
  EXPECT_EQ(leader.lastFoeMemory, 300.0f);
  leader.motion.target = nullptr;
  leader.AIStep(1);
  EXPECT_EQ(leader.lastFoeMemory, 299.0f) << "counted down while the foe can still be fought";
  foe->status.hp = 0.5f;
  leader.AIStep(1);
  EXPECT_EQ(leader.lastFoe, nullptr);
  EXPECT_EQ(leader.lastFoeMemory, 0.0f);

  struct Sheathe {
    uint8_t drawn;
    int32_t timed;
    float animTime, calm;
    bool disarms;
  } const sheathes[] = {
      {1, kWaitAnim, 90.5f, 90.0f, true},  {0, kWaitAnim, 90.5f, 90.0f, false}, {1, kWalkAnim, 90.5f, 90.0f, false},
      {1, kWaitAnim, 90.0f, 90.0f, false}, {1, kWaitAnim, 90.5f, 89.0f, false},
  };
  for (const Sheathe& r : sheathes) {
    SCOPED_TRACE(r.animTime);
    leader.changes.clear();
    leader.motion.weaponDrawn = r.drawn;
    leader.layers[0].timedAnim = r.timed;
    leader.layers[0].animTime = r.animTime;
    leader.calmTime = r.calm;
    leader.AIStep(1);
    EXPECT_EQ(leader.changes == std::vector<std::string>{"ANI_DISARM/-1"}, r.disarms);
  }

  struct Phase {
    int32_t phase, attackFlag;
    bool ends;
  } const phases[] = {{3, 0, true}, {3, 1, false}, {2, 0, false}};
  for (const Phase& r : phases) {
    leader.actionState = 4;
    leader.actionPhase = r.phase;
    leader.layers[0].attackFlag = r.attackFlag;
    main.skillChant = 1;
    leader.AIStep(1);
    EXPECT_EQ(leader.actionState, r.ends ? -1 : 4);
    EXPECT_EQ(leader.actionPhase, r.ends ? 0 : r.phase);
    EXPECT_EQ(main.skillChant, r.ends ? 0 : 1);
  }

  // A queued skill is dropped whether or not it could be used; a member in
  // its own skill keeps it.
  leader.layers[0].attackFlag = 0;
  leader.queuedSkill = 9;
  leader.queuedSkillObject = foe;
  leader.aiState = AI_SKILL;
  leader.AIStep(1);
  EXPECT_EQ(leader.queuedSkill, 9);
  leader.aiState = AI_FOLLOW;
  leader.AIStep(1);
  EXPECT_EQ(leader.queuedSkill, 0);
  EXPECT_EQ(leader.queuedSkillObject, nullptr);
}

// Layer 0 takes layer 1's animation while attacking; landing ends a jump.
TEST_F(PlayerAITest, LayerSyncAndLanding) {
  struct Row {
    float animTime;
    int32_t attackFlag;
    int32_t current;
    bool syncs;
  } const rows[] = {{2.0f, 2, kWalkAnim, true},
                    {2.0f, 1, kWaitAnim, true},
                    {2.0f, 1, kWalkAnim, false},
                    {1.0f, 2, kWalkAnim, false},
                    {2.0f, 0, kWaitAnim, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.attackFlag);
    member.requests.clear();
    member.layers[0].animTime = r.animTime;
    member.layers[0].attackFlag = r.attackFlag;
    member.layers[0].curAnim = r.current;
    member.layers[1].curAnim = 55;
    member.AIStep(1);
    // The fixture's kind has no animation entries, so WAIT is asked too.
    EXPECT_EQ(std::count(member.requests.begin(), member.requests.end(), 550) == 1, r.syncs);
  }

  member.layers[0].attackFlag = 0;
  for (const auto& [grounded, lands] : {std::pair{uint8_t{1}, true}, std::pair{uint8_t{0}, false}}) {
    member.changes.clear();
    member.motion.grounded = grounded;
    member.layers[0].curAnim = kJumpAnim;
    member.AIStep(1);
    EXPECT_EQ(member.changes == std::vector<std::string>{"ANI_WAIT/0"}, lands);
  }
}

// A point-move request takes the member to the point while the leader
// stays in the request's area, then it follows again.
TEST_F(PlayerAITest, APointMoveRequest) {
  member.pointMoveOn = 1;
  member.pointMoveTarget = Vec4::Vec4XYZ(0.0f, -4.0f, 0.0f);
  member.pointMoveCentre = Vec4::Vec4XYZ(0.0f, 0.0f, 0.0f);
  member.pointMoveRadiusSq = 25.0f;
  member.StartPointMove();
  EXPECT_EQ(member.aiState, AI_POINT_MOVE);
  member.PointMove();
  EXPECT_NEAR(member.motion.moveVector.y, -1.0f, 1e-5f);
  // 16 away: (16 - 10) x (1.5 x 0.1 - 0.1) x 0.025 + 0.1.
  EXPECT_NEAR(member.speedOverride, 0.1075f, 1e-6f);
  Place(member, 0.0f, -2.0f);
  member.PointMove();
  EXPECT_NEAR(member.speedOverride, 4.0f * 0.1f * 0.1f, 1e-6f) << "4 away, within 10";
  Place(member, 0.0f, -3.0f);
  member.PointMove();
  EXPECT_NEAR(member.speedOverride, 3.0f * 0.1f * 0.1f, 1e-6f) << "1 away is raised to 3";
  EXPECT_EQ(member.aiState, AI_POINT_MOVE);

  Place(member, 0.0f, -3.8f);  // within sqrt(0.075) of the point
  member.PointMove();
  EXPECT_EQ(member.changes, std::vector<std::string>{"request ANI_WAIT/-1"});
  Place(leader, 6.0f, 0.0f);  // out of the area: the request ends
  member.PointMove();
  EXPECT_EQ(member.pointMoveOn, 0);
  EXPECT_EQ(member.aiState, AI_FOLLOW);
}

}  // namespace
