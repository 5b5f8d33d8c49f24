// Summoning, splitting and merging by reviving monsters the map placed, and
// the claims that keep two groups from taking the same monster.
#include <gtest/gtest.h>

#include <vector>

#include "enemy/monster_classes.h"
#include "tests/support/monster_fixture.h"

namespace {

// Exercises monsters that bring other monsters into play by reviving ones already placed far
// outside the map. An x below -50000 means parked and free, and revival is seen as x rising above
// it. RuleCondition19 looks for a free reserve and for partners in reach and claims them through
// motion.parent. CustomBehaviour1 and Think then carry the group through its states until the
// process value swaps it for the reserve, or a failure releases every claim. AISetup has to run
// before the condition is asked.
constexpr Vec4 kParked{-100000.0f, 0.0f, 0.0f, 1.0f};

// The helpers only spawn the monsters; a test still calls AISetup on those it drives. Ownership
// passes to the test, which hands the group to Free or deletes the monsters one by one, but must
// not do both.
class SummonerTest : public MonsterFixture {
protected:
  // A gathering leader at the origin with two members of its kind in
  // reach, and the monster they merge into parked as its reserve.
  struct Gathering {
    CMonster* reserve;
    CMonsE5650* leader;
    CMonsE5650* a;  // at (3, 0)
    CMonsE5650* b;  // at (0, 3)
  };
  Gathering Gather() {
    CMonster* reserve = Spawn(0x66, kParked);
    auto* leader = dynamic_cast<CMonsE5650*>(Spawn(0x6b, Vec4{0, 0, 0, 1}));
    auto* a = dynamic_cast<CMonsE5650*>(Spawn(0x6b, Vec4{3, 0, 0, 1}));
    auto* b = dynamic_cast<CMonsE5650*>(Spawn(0x6b, Vec4{0, 3, 0, 1}));
    return {reserve, leader, a, b};
  }
  // Takes the struct whole, which is why tests keep it beside the names they unpack from it.
  static void Free(const Gathering& g) {
    delete g.b;
    delete g.a;
    delete g.leader;
    delete g.reserve;
  }

  // A merger at the origin with its partner on the x axis and the monster
  // the pair turns into parked as its reserve.
  struct Merging {
    CMonster* reserve;
    CMonsE5600* merger;
    CMonster* partner;
  };
  Merging Merge(float partnerX) {
    CMonster* reserve = Spawn(0x69, kParked);
    auto* merger = dynamic_cast<CMonsE5600*>(Spawn(0x64, Vec4{0, 0, 0, 1}));
    CMonster* partner = Spawn(0x68, Vec4{partnerX, 0, 0, 1});
    return {reserve, merger, partner};
  }
  static void Free(const Merging& m) {
    delete m.partner;
    delete m.merger;
    delete m.reserve;
  }
};

TEST_F(SummonerTest, TheSummonerMaySummonMoreAsItsHpFallsButNeverAFifthTime) {
  auto* m = dynamic_cast<CMonsE0114*>(Spawn(0x10, Vec4{0, 0, 0, 1}));
  ASSERT_NE(m, nullptr);
  m->AISetup();
  // Nothing has been summoned yet, so the refusal can only come from the lack of a parked helper.
  EXPECT_EQ(m->RuleCondition19(), 0);  // no free helper anywhere
  CMonster* helper = Spawn(0x0f, kParked);
  struct Row {
    float hp;
    int32_t made;
    int expected;
  };
  // Each further summon needs lower hit points: the second is refused at 70 and allowed at 60, the
  // third refused at 40 and allowed at 30, the fourth refused at 30 and allowed at 1. After four
  // the answer is 0 even at 1.
  const Row rows[] = {
      {100, 0, 1}, {100, 1, 0}, {70, 1, 0}, {60, 1, 1}, {40, 2, 0}, {30, 2, 1}, {30, 3, 0}, {1, 3, 1}, {1, 4, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.hp << " " << r.made);
    m->status.hp = r.hp;
    m->summonsMade = r.made;
    EXPECT_EQ(m->RuleCondition19(), r.expected);
  }
  delete helper;
}

TEST_F(SummonerTest, OneStanceCountsOneSummon) {
  auto* m = dynamic_cast<CMonsE0114*>(Spawn(0x10, Vec4{0, 0, 0, 1}));
  m->AISetup();
  m->status.hp = 1.0f;
  std::vector<CMonster*> helpers;
  for (int32_t i = 0; i < 3; ++i) helpers.push_back(Spawn(0x0f, kParked));
  ASSERT_EQ(m->RuleCondition19(), 1);
  // Starting at tick 1 with the present motion as the watched one skips the motion request, so the
  // stance does not end for want of a motion change.
  m->stanceTicks = 1;  // past the motion request
  m->watchedMotion = m->GetAnimation(-1);
  // The first number after seeding is noted and the seed set again. If the 29 calls draw nothing,
  // the next draw gives that same number; one draw among them would shift the sequence.
  crt::srand(9);
  const int32_t next = crt::rand();
  crt::srand(9);
  for (int32_t t = 1; t < 30; ++t) EXPECT_EQ(m->CustomBehaviour1(), 1);
  EXPECT_EQ(crt::rand(), next) << "nothing drawn before the stance may summon";
  EXPECT_LT(helpers[0]->motion.position.x, -50000.0f);
  // The helper appears 10 units above the summoner, which stands at height 0. The stance runs on
  // for 170 ticks in all with three helpers free at the start, and still only one summon is
  // counted.
  for (int32_t t = 30; t < 200; ++t) m->CustomBehaviour1();
  EXPECT_GT(helpers[0]->motion.position.x, -50000.0f);  // revived at tick 30
  EXPECT_EQ(helpers[0]->motion.position.z, 10.0f);
  EXPECT_EQ(m->summonsMade, 1);
  for (CMonster* h : helpers) delete h;
}

TEST_F(SummonerTest, ADeathSplitsInTwoUnlessItWasAWeakDeath) {
  for (bool weak : {false, true}) {
    SCOPED_TRACE(weak);
    auto* m = dynamic_cast<CMonsE5202*>(Spawn(0x4b, Vec4{2, 2, 0, 1}));
    ASSERT_NE(m, nullptr);
    m->AISetup();
    GiveMotions(*m, {"ANI_WAIT", "ANI_DEAD_WEAK"});
    CMonster* a = Spawn(0x4e, kParked);
    CMonster* b = Spawn(0x4e, kParked);
    m->status.hp = 0.0f;
    // The weak motion plays during an earlier call at timer 0, so ProcessDeath can note the kind
    // of death before the call at timer 6 in which the split happens.
    if (weak) {
      m->layers[0].curAnim = 1;
      m->motion.deathTimer = 0.0f;
      m->ProcessDeath(1);
    }
    m->motion.deathTimer = 6.0f;
    m->ProcessDeath(1);
    // Both bodies must agree: a normal death revives the two of them, a weak one leaves both
    // parked.
    EXPECT_EQ(a->motion.position.x > -50000.0f, !weak);
    EXPECT_EQ(b->motion.position.x > -50000.0f, !weak);
    delete a;
    delete b;
    delete m;
  }
}

TEST_F(SummonerTest, AClaimHoldsForTheFirstClaimerOnlyAndIsReleasedOnlyByIt) {
  CMonster* leaderA = Spawn(0x6b);
  CMonster* leaderB = Spawn(0x6b);
  CMonster* m = Spawn(0x6b);
  EXPECT_TRUE(ClaimMonster(m, leaderA));
  EXPECT_FALSE(ClaimMonster(m, leaderB));
  EXPECT_EQ(m->motion.parent, leaderA);
  // A release by anyone but the holder is ignored. Otherwise a leader whose claim had failed could
  // free a monster that another group still relies on.
  ReleaseClaim(m, leaderB);
  EXPECT_EQ(m->motion.parent, leaderA);
  ReleaseClaim(m, leaderA);
  EXPECT_EQ(m->motion.parent, nullptr);
  delete m;
  delete leaderB;
  delete leaderA;
}

TEST_F(SummonerTest, TwoGatheringLeadersInOneTickNeverHoldTheSameMonster) {
  std::vector<CMonster*> all;
  // There are two reserves, so a shortage cannot be the reason why the second leader ends up
  // without one.
  for (int32_t i = 0; i < 2; ++i) all.push_back(Spawn(0x66, kParked));
  auto* a = dynamic_cast<CMonsE5650*>(Spawn(0x6b, Vec4{0, 0, 0, 1}));
  auto* b = dynamic_cast<CMonsE5650*>(Spawn(0x6b, Vec4{1, 0, 0, 1}));
  for (int32_t i = 0; i < 3; ++i) all.push_back(Spawn(0x6b, Vec4{0.5f, 1.0f + i, 0, 1}));
  a->AISetup();
  b->AISetup();
  // The order matters: a asks first and takes b as one of its members, so b is already held when
  // it asks in the same tick.
  a->RuleCondition19();
  b->RuleCondition19();
  std::vector<CCharMgr*> held;
  // Members and reserves of both leaders go into one list, and no pointer may occur in it twice.
  for (CMonsE5650* l : {a, b}) {
    for (CCharMgr* mm : l->members)
      if (mm != nullptr) held.push_back(mm);
    if (l->reserve != nullptr) held.push_back(l->reserve);
  }
  for (size_t i = 0; i < held.size(); ++i)
    for (size_t j = i + 1; j < held.size(); ++j) EXPECT_NE(held[i], held[j]);
  // The second searched as a member already held: it leads nothing.
  EXPECT_EQ(b->motion.parent, a);
  EXPECT_EQ(b->leaderFlag, 0);
  EXPECT_EQ(b->reserve, nullptr);
  for (CMonster* m : all) delete m;
  delete b;
  delete a;
}

TEST_F(SummonerTest, AGathererWithOneMemberInReachLetsGoAndCoolsDown) {
  CMonster* reserve = Spawn(0x66, kParked);
  auto* l = dynamic_cast<CMonsE5650*>(Spawn(0x6b, Vec4{0, 0, 0, 1}));
  CMonster* near = Spawn(0x6b, Vec4{3, 0, 0, 1});
  // 3 units is in reach and 9 is not, which leaves one member where a group needs two.
  CMonster* far = Spawn(0x6b, Vec4{9, 0, 0, 1});
  l->AISetup();
  EXPECT_EQ(l->RuleCondition19(), 0);
  // 100 or more marks the cool-down, with a small spread. The claims made during the search are
  // undone, so the near monster and the reserve are free for other leaders.
  EXPECT_GE(l->gatherState, 100);
  EXPECT_LE(l->gatherState, 103);
  EXPECT_EQ(l->leaderFlag, 0);
  EXPECT_EQ(near->motion.parent, nullptr);
  EXPECT_EQ(reserve->motion.parent, nullptr);
  EXPECT_EQ(l->CountLiving(), 0);
  delete far;
  delete near;
  delete l;
  delete reserve;
}

TEST_F(SummonerTest, AMergeIsAbortedWhenThePartnerDies) {
  const Merging pair = Merge(3.0f);
  auto [reserve, m, partner] = pair;
  m->work.activated = 1;
  m->AISetup();
  ASSERT_EQ(m->RuleCondition19(), 1);
  EXPECT_EQ(m->partner, partner);
  EXPECT_EQ(partner->motion.parent, m);
  // The first two calls of the stance lead to state 2, where the pair is under way but not yet
  // merging.
  EXPECT_EQ(m->CustomBehaviour1(), 1);
  EXPECT_EQ(m->CustomBehaviour1(), 1);
  EXPECT_EQ(m->mergeState, 2);
  // 0.5 hit points count as dead, and the next Think calls the merge off: state 99, the partner
  // and the reserve both released. The merger itself stays on the map and its stance ends.
  partner->status.hp = 0.5f;
  m->Think();
  EXPECT_EQ(m->mergeState, 99);
  EXPECT_EQ(m->partner, nullptr);
  EXPECT_EQ(partner->motion.parent, nullptr);
  EXPECT_EQ(reserve->motion.parent, nullptr);
  EXPECT_EQ(m->CustomBehaviour1(), 0);
  EXPECT_GT(m->motion.position.x, -50000.0f);
  Free(pair);
}

TEST_F(SummonerTest, AfterAFailedTryTheGathererWaitsOutItsCoolDownBeforeTryingAgain) {
  CMonster* reserve = Spawn(0x66, kParked);
  auto* l = dynamic_cast<CMonsE5650*>(Spawn(0x6b, Vec4{0, 0, 0, 1}));
  CMonster* a = Spawn(0x6b, Vec4{3, 0, 0, 1});
  l->AISetup();
  ASSERT_EQ(l->RuleCondition19(), 0);
  // The number of refused calls follows from the state: 100 gives one and 103 gives four. After
  // them the state is 0, and only the call after that searches again.
  const int32_t wait = l->gatherState - 99;
  // The second member arrives during the cool-down, so the refusals that follow are due to the
  // wait and not to a missing member.
  CMonster* b = Spawn(0x6b, Vec4{0, 3, 0, 1});  // a second member in reach now
  for (int32_t i = 0; i < wait; ++i) EXPECT_EQ(l->RuleCondition19(), 0) << i;
  EXPECT_EQ(l->gatherState, 0);
  EXPECT_EQ(a->motion.parent, nullptr);
  EXPECT_EQ(l->RuleCondition19(), 1);
  EXPECT_EQ(l->leaderFlag, 1);
  EXPECT_EQ(a->motion.parent, l);
  EXPECT_EQ(b->motion.parent, l);
  EXPECT_EQ(a->thinkState.alertState, kAlertNoticed);
  EXPECT_EQ(l->CountLiving(), 2);
  // This condition holds for a member held by a leader, not for the leader itself.
  EXPECT_EQ(b->RuleCondition20(), 1);
  EXPECT_EQ(l->RuleCondition20(), 0);
  l->ReleaseGroup();
  EXPECT_EQ(a->motion.parent, nullptr);
  EXPECT_EQ(reserve->motion.parent, nullptr);
  EXPECT_EQ(l->leaderFlag, 0);
  delete b;
  delete a;
  delete l;
  delete reserve;
}

TEST_F(SummonerTest, WithoutAFreeMonsterOfTheWantedTypeNothingHappens) {
  // Living monsters of every wanted type stand by, none free.
  std::vector<CMonster*> busy;
  // One living monster of each wanted type: 0x0f for the summoner, 0x2e for the caller, 0x4e for
  // the splitter, and 0x66 and 0x69 as the reserves of gatherer and merger. None is parked, so
  // none may be taken.
  for (uint32_t number : {0x0fu, 0x2eu, 0x4eu, 0x66u, 0x69u}) busy.push_back(Spawn(number, Vec4{40, 40, 0, 1}));
  auto* summoner = dynamic_cast<CMonsE0114*>(Spawn(0x10));
  summoner->AISetup();
  EXPECT_EQ(summoner->RuleCondition19(), 0);

  auto* caller = dynamic_cast<CMonsE0601*>(Spawn(0x2d));
  GiveMotions(*caller, {"ANI_WAIT", "ANI_UNI1"});
  caller->work.activated = 1;
  caller->AISetup();
  caller->layers[0].curAnim = 1;
  caller->layers[0].label = 1;
  // 60 ticks are longer than the random wait of under 35, so a summon would have come due in this
  // time.
  for (int32_t t = 0; t < 60; ++t) {
    caller->motion.globalTimer = static_cast<float>(t);
    EXPECT_EQ(caller->Think(), 1);
  }
  EXPECT_EQ(caller->summonsMade, 0);

  auto* splitter = dynamic_cast<CMonsE5202*>(Spawn(0x4b));
  splitter->AISetup();
  splitter->status.hp = 0.0f;
  splitter->motion.deathTimer = 6.0f;
  splitter->ProcessDeath(1);
  // The split counts as done even though nothing was there to revive.
  EXPECT_EQ(splitter->splitDone, 1);

  auto* merger = dynamic_cast<CMonsE5600*>(Spawn(0x64));
  merger->AISetup();
  EXPECT_EQ(merger->RuleCondition19(), 0);
  EXPECT_GE(merger->mergeState, 100);
  auto* gatherer = dynamic_cast<CMonsE5650*>(Spawn(0x6b));
  gatherer->AISetup();
  EXPECT_EQ(gatherer->RuleCondition19(), 0);
  EXPECT_EQ(gatherer->leaderFlag, 0);

  for (CMonster* m : busy) {
    // The bystanders were neither moved nor claimed by any of the five attempts.
    EXPECT_EQ(m->motion.position.x, 40.0f);
    EXPECT_EQ(m->motion.parent, nullptr);
    delete m;
  }
  delete gatherer;
  delete merger;
  delete splitter;
  delete caller;
  delete summoner;
}

TEST_F(SummonerTest, TheCallerSummonsFromItsMotionAfterARandomWait) {
  CMonster* helper = Spawn(0x2e, kParked);
  auto* m = dynamic_cast<CMonsE0601*>(Spawn(0x2d, Vec4{1, 1, 0, 1}));
  GiveMotions(*m, {"ANI_WAIT", "ANI_UNI1"});
  m->work.activated = 1;
  m->AISetup();
  m->layers[0].curAnim = 1;
  m->layers[0].label = 1;
  m->motion.globalTimer = 100.0f;
  m->Think();
  // The wait is drawn once, 15 up to just under 35 ticks from the present time of 100. The due
  // time is read back, so the test holds for whatever was drawn.
  EXPECT_GE(m->summonTime, 115.0f);
  EXPECT_LT(m->summonTime, 135.0f);
  const float due = m->summonTime;
  m->motion.globalTimer = due - 1.0f;
  m->Think();
  EXPECT_LT(helper->motion.position.x, -50000.0f);
  m->motion.globalTimer = due;
  m->Think();
  EXPECT_EQ(m->summonsMade, 1);
  EXPECT_EQ(helper->motion.position.x, 1.0f);
  EXPECT_EQ(helper->motion.position.z, 10.0f);
  // After the summon -1 takes the place of the due time.
  EXPECT_EQ(m->summonTime, -1.0f);
  delete m;
  delete helper;
}

TEST_F(SummonerTest, AGatheredGroupMeetsAtItsPointAndMergesAtTheLeadersProcessValue) {
  const Gathering group = Gather();
  auto [reserve, l, a, b] = group;
  for (CMonsE5650* m : {l, a, b}) {
    m->work.activated = 1;
    m->AISetup();
  }
  ASSERT_EQ(l->RuleCondition19(), 1);
  EXPECT_EQ(a->CustomBehaviour1(), 0);  // a held member has no stance of its own
  // The first two calls of the leader's stance bring the group to state 2, the walk to the meeting
  // point.
  EXPECT_EQ(l->CustomBehaviour1(), 1);
  EXPECT_EQ(l->CustomBehaviour1(), 1);
  ASSERT_EQ(l->gatherState, 2);
  // Everyone is sent to the point; once all stand within 5 units of it they
  // start merging.
  l->gatherPoint = Vec4{6, 0, 0, 1};  // one member there, two not
  l->Think();
  EXPECT_EQ(l->gatherState, 2);
  EXPECT_EQ(a->thinkState.order.code, 7);
  EXPECT_EQ(a->thinkState.order.destination.x, 6.0f);
  EXPECT_EQ(a->thinkState.order.p[0], 2.5f);
  // The point is moved instead of the monsters. All three are now within 5 units of it, the leader
  // at about 1.4 and the members at about 2.2, and the state goes on to 3.
  l->gatherPoint = Vec4{1, 1, 0, 1};
  l->Think();
  EXPECT_EQ(l->gatherState, 3);
  l->Think();  // facing the point, no process value yet
  EXPECT_EQ(l->gatherState, 3);
  // The process value on the leader's own layer triggers the swap: the reserve appears at the
  // meeting point, the three others are parked and the claims are dropped, which leaves the
  // reserve free to act by itself.
  l->layers[0].label = 1;
  l->Think();
  EXPECT_EQ(l->gatherState, 99);
  EXPECT_EQ(reserve->motion.position.x, 1.0f);
  for (CMonster* m : {static_cast<CMonster*>(l), static_cast<CMonster*>(a), static_cast<CMonster*>(b)})
    EXPECT_LT(m->motion.position.x, -50000.0f);
  EXPECT_EQ(a->motion.parent, nullptr);
  EXPECT_EQ(reserve->motion.parent, nullptr);
  EXPECT_EQ(l->leaderFlag, 0);
  Free(group);
}

TEST_F(SummonerTest, AMemberWhoseLeaderDiedLetsTheWholeGroupGo) {
  const Gathering group = Gather();
  auto [reserve, l, a, b] = group;
  for (CMonsE5650* m : {l, a, b}) m->AISetup();
  ASSERT_EQ(l->RuleCondition19(), 1);
  l->status.hp = 0.0f;
  a->work.activated = 1;
  // A single member notices the death and frees everyone, including b, which has not had a Think
  // of its own, and the reserve.
  a->Think();
  EXPECT_EQ(a->motion.parent, nullptr);
  EXPECT_EQ(b->motion.parent, nullptr);
  EXPECT_EQ(reserve->motion.parent, nullptr);
  EXPECT_EQ(l->leaderFlag, 0);
  Free(group);
}

TEST_F(SummonerTest, AMergeTurnsThePairIntoTheReserveAtTheProcessValue) {
  const Merging pair = Merge(4.0f);
  auto [reserve, m, partner] = pair;
  m->work.activated = 1;
  m->AISetup();
  ASSERT_EQ(m->RuleCondition19(), 1);
  // Jumping straight to state 3 skips the approach, so only the merging itself is tested.
  m->mergeState = 3;
  m->Think();
  EXPECT_EQ(m->motion.stateBits & 0x4040u, 0x4040u);
  // The partner stands at x = 4, so a push away from it points to negative x.
  EXPECT_LT(m->motion.extraVelocity.x, 0.0f);  // away from the partner, at most 0.25
  EXPECT_GE(m->motion.extraVelocity.x, -0.25f);
  EXPECT_LT(reserve->motion.position.x, -50000.0f);
  // With the process value set, the reserve takes the partner's place at x = 4, and both halves of
  // the pair are parked.
  m->layers[0].label = 1;
  m->Think();
  EXPECT_EQ(m->mergeState, 99);
  EXPECT_EQ(reserve->motion.position.x, 4.0f);
  EXPECT_LT(partner->motion.position.x, -50000.0f);
  EXPECT_LT(m->motion.position.x, -50000.0f);
  EXPECT_EQ(partner->motion.parent, nullptr);
  EXPECT_EQ(reserve->motion.parent, nullptr);
  Free(pair);
}

TEST_F(SummonerTest, AGroupMemberOrPartnerThatGoesIsForgotten) {
  // The monsters are deleted one at a time below, so the struct is not kept for Free.
  auto [reserve, l, a, b] = Gather();
  l->AISetup();
  ASSERT_EQ(l->RuleCondition19(), 1);
  ASSERT_EQ(l->CountLiving(), 2);
  // Groups hold plain pointers, so a monster that is deleted has to vanish from its leader's list
  // and from the reserve, or the next Think would follow a dangling pointer. The same goes the
  // other way when the leader is deleted.
  delete a;
  EXPECT_EQ(l->CountLiving(), 1);
  for (CCharMgr* m : l->members) EXPECT_NE(m, static_cast<CCharMgr*>(a));
  delete reserve;
  EXPECT_EQ(l->reserve, nullptr);
  delete l;
  EXPECT_EQ(b->motion.parent, nullptr);  // its leader went
  delete b;

  // The same rule for a pair: partner and reserve are each cleared from the merger when they are
  // deleted.
  auto [merged, m, partner] = Merge(3.0f);
  m->AISetup();
  ASSERT_EQ(m->RuleCondition19(), 1);
  delete partner;
  EXPECT_EQ(m->partner, nullptr);
  delete merged;
  EXPECT_EQ(m->reserve, nullptr);
  delete m;
}

}  // namespace
