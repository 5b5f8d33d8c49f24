// A monster's death on the manual clock: the rewards once, the downed body,
// the timeline that brings it home again or keeps it dead, a boss letting go
// of the current boss; and the death attacks that count down, break or fire.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/char_atari.h"
#include "core/memory/mem_alloc.h"
#include "effect/effect_pools.h"
#include "effect/target_sight.h"
#include "game/maps/engine_message.h"
#include "game/maps/spawn_object.h"
#include "shell/global.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/collision_map.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/test_game.h"

namespace {

// A recorded monster that keeps the death-attack hooks it was given.
template <class Base>
class Dying : public Recorded<Base> {
public:
  // The attack number is stored and 0 returned without a call to Base, so a class's own reaction
  // to a fired attack does not run here.
  int DeathAttackHook(int32_t attack) override {
    hooks.push_back(attack);
    return 0;
  }
  // In firing order. The numbers count from one: the record in deathAttacks[2] arrives as 3.
  std::vector<int32_t> hooks;
};

// Tests step ProcessDeath or DeathAttack by hand on monsters from Dead(), then read what was
// queued through Drain(), which must run between cases because the queue and its scratch memory
// are shared.
class MonsterDeathTest : public MonsterFixture {
protected:
  void SetUp() override {
    MonsterFixture::SetUp();
    Scratch().Init(kAtodeImmediateScratchBytes, nullptr);
    ASSERT_NE(Scratch().base, nullptr);
    ASSERT_TRUE(TargetSightPool.Create(kTargetSightCapacity, "CTargetSight", kPoolBack));
  }
  // Drain comes first because it resets the scratch memory and lowers a count in the fixture's
  // main; both must still exist. The base tear-down therefore goes last.
  void TearDown() override {
    Drain();
    TargetSightPool.Clear();
    MemFree(Scratch().buffer);
    Scratch().lock.Delete();
    MonsterFixture::TearDown();
  }
  // The slot must be the one Drain walks, kAtodeImmediateSlot, so that the queue and its memory
  // are emptied together.
  static VFMemory& Scratch() { return GetGlobalObject()->scratch[kAtodeImmediateSlot]; }

  // A dead monster of the class at (1, 1, 0) with its home at (4, 5, 0):
  // time scale 1, no motion playing, one contact entry that can be hit.
  template <class T = CMonsSAI>
  Dying<T>* Dead() {
    auto* m = new Dying<T>();
    m->Init();
    m->kind = 4;
    m->typeCode = static_cast<int32_t>(kMonsterCodeBase + 0x50);
    m->SetPos(1, 1, 0);
    m->homePoint = Vec4{4, 5, 0, 1};
    m->status.maxHp = 100.0f;
    // No HP makes it dead from the start; the death-attack tests raise this to 100 again to step a
    // living monster.
    m->status.hp = 0.0f;
    m->timeScale = m->timeScale2 = 1.0f;
    m->motion.speedFactor = 1.0f;
    // With -1 everywhere no death pose is known or playing. A test that wants the body lying sets
    // cachedAnims[kAnimDead2] and layers[0].curAnim to the same index.
    for (int32_t& a : m->cachedAnims) a = -1;
    m->layers[0].curAnim = m->layers[1].curAnim = -1;
    auto* entry = static_cast<CharAtari*>(CharAtariPool.Add(sizeof(CharAtari), "CharAtari"));
    entry->owner = m;
    // Bit 0x1 is the one Hittable reads, so a death step that clears it shows up as a body that
    // can no longer be hit.
    entry->flags = 0x1;
    entries_[m] = entry;
    return m;
  }
  // at() throws for a monster that did not come from Dead(), since no entry was stored for it.
  bool Hittable(const CCharMgr* m) { return (entries_.at(m)->flags & 0x1) != 0; }

  // The drop pieces queued since the last drain, by kind; the queue is
  // emptied.
  std::map<int32_t, int32_t> Drain() {
    std::map<int32_t, int32_t> kinds;
    CGLOBAL* global = GetGlobalObject();
    // A kind of 0 ends the queue. Each entry is set to 0 as it is passed, so a second drain
    // straight after finds nothing.
    for (int32_t i = 0; global->atode_kinds[kAtodeImmediateSlot][i] != 0; ++i) {
      if (global->atode_kinds[kAtodeImmediateSlot][i] == kMsgDropPiece) {
        const auto* block = reinterpret_cast<const DropBlock*>(global->atode_values[kAtodeImmediateSlot][i]);
        ++kinds[block->itemId];
        // The message is discarded here instead of being carried out, so the count of live pieces
        // is lowered by hand.
        LowerLiveDebrisCount(&main);
      }
      global->atode_kinds[kAtodeImmediateSlot][i] = 0;
    }
    // Reset only after the loop has read the last block.
    Scratch().Reset();
    return kinds;
  }
  // The money among the pieces: coins of kinds 660 to 667.
  static int32_t Money(const std::map<int32_t, int32_t>& kinds) {
    // Indexed by kind - 660: two pieces of kind 663 and one of 661 make 2 * 50 + 5 = 105.
    const int32_t coins[] = {1, 5, 10, 50, 100, 500, 1000, 5000};
    int32_t sum = 0;
    for (const auto& [kind, n] : kinds)
      if (kind >= 660 && kind < 668) sum += coins[kind - 660] * n;
    return sum;
  }
  // The map is taken by value, so erasing the coins leaves the caller's map whole for Money.
  static std::map<int32_t, int32_t> Items(std::map<int32_t, int32_t> kinds) {
    for (int32_t k = 660; k < 668; ++k) kinds.erase(k);
    return kinds;
  }
  int32_t Played(int32_t id) const {
    int32_t n = 0;
    for (int32_t s : sounds.Ids()) n += s == id ? 1 : 0;
    return n;
  }
  // A reference, so a test can preset the count as well as read it.
  uint32_t& Defeated() { return game.flags.words[528]; }

  // Returns the first sight in the pool with that name, or null if there is none.
  const TargetSight* Sight(const char* name) const {
    for (uint32_t i = 0; i < TargetSightPool.count; ++i) {
      const auto* s = static_cast<const TargetSight*>(TargetSightPool.items[i]);
      if (std::strcmp(s->name, name) == 0) return s;
    }
    return nullptr;
  }

private:
  std::map<const CCharMgr*, CharAtari*> entries_;
};

TEST_F(MonsterDeathTest, TheRewardsComeOnceOnTheFirstDeadTick) {
  game.flags.words[404] = 0x4;  // difficulty 1: money and experience x 1.5
  MemberBlock leaderBlock = WearingBlock(5, -1, -1, -1);
  leaderBlock.equipEffects[33] = 20;  // 20 per cent more money
  leader->memberBlock = &leaderBlock;
  leader->typeCode = 1;
  // The type code equals the one Dead() gives, so this death counts towards the trigger and takes
  // 3 down to 2.
  main.killTrigger = KillTrigger{5, static_cast<int32_t>(kMonsterCodeBase + 0x50), 3, "quest:done"};
  // One short of 2000, so this single death reaches the count that queues achievement 19.
  Defeated() = 1999;
  std::memset(game.achievementQueue, kAchievementQueueFree, sizeof game.achievementQueue);

  auto* m = Dead();
  // The striker decides who is paid: the leader's experience rises and the leader's 20 per cent
  // applies to the money.
  m->lastHpSource = leader;
  m->status.money = 1000;
  m->status.experience = 40.0f;
  // The values are item kind, chance, maximum, minimum; the maximum comes before the minimum. This
  // first entry's range also sets the hits the body takes.
  m->drops[0] = ItemDrop{700, 100, 3, 3};    // three for the body to take, one draw
  m->drops[1] = ItemDrop{701, 0, 5, 5};     // chance 0: never
  m->drops[2] = ItemDrop{702, 100, 1, 2};   // minimum above maximum: nothing, no draw
  m->drops[3] = ItemDrop{703, 100, -1, -3}; // a negative count: nothing
  m->drops[4] = ItemDrop{704, 100, 1, 1};
  // The same seed is set again after the step, so the test can replay the draws and work out the
  // exact amount of money.
  crt::srand(77);
  m->ProcessDeath(0);

  // The draws: the downed hits, then per entry the chance and, where the
  // range is valid, the count; then the money.
  crt::srand(77);
  // Nine draws precede the money's: one for the hits and eight for the drop entries. Adding or
  // removing a draw in the death step shifts the money and breaks this sum.
  for (int32_t d = 0; d < 9; ++d) crt::rand();
  const int32_t r = crt::rand();
  // 950 is 95 per cent of the value 1000 and the spread is 2 * s = 200, so v runs from 850 to
  // 1049.
  const int32_t v = r % 200 + 950 - 100;           // s = 100
  // Difficulty is applied and rounded before the bonus, and the bonus is truncated. For v = 850:
  // 1275, plus 255, gives 1530. For v = 1049: 1573.5 rounds to 1574, plus 314, gives 1888.
  const int32_t base = static_cast<int32_t>(std::lround(1.5 * v));
  const int32_t amount = base + base * 20 / 100;

  const auto pieces = Drain();
  EXPECT_EQ(Items(pieces), (std::map<int32_t, int32_t>{{700, 3}, {704, 1}}));
  EXPECT_EQ(Money(pieces), amount);
  EXPECT_EQ(m->downedHits, 3);
  // The paying step leaves the timer at 5, and a step that starts at 5 pays nothing; this is what
  // keeps the rewards to one tick.
  EXPECT_EQ(m->motion.deathTimer, 5.0f);
  EXPECT_EQ(Played(170), 1);
  EXPECT_GT(leader->status.experience, 0.0f);
  EXPECT_EQ(Defeated(), 2000u);
  EXPECT_EQ(QueuedAchievements(game), std::vector<int>{19});
  EXPECT_EQ(main.killTrigger.remaining, 2) << "the kill counted once";

  const float exp = leader->status.experience;
  // Forty more ticks carry the death well past its first step; every reward must stay as it was.
  for (int32_t tick = 0; tick < 40; ++tick) {
    sounds.Tick();
    m->ProcessDeath(0);
  }
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Played(170), 1);
  EXPECT_EQ(leader->status.experience, exp);
  EXPECT_EQ(Defeated(), 2000u);
  EXPECT_EQ(main.killTrigger.remaining, 2);
}

// The hits the body takes are its drop rolls: one draw, first of all, from
// the common drop's count range.
TEST_F(MonsterDeathTest, TheBodysHitsAreDrawnFirstFromTheCommonDropsCountRange) {
  // The span counts both ends: 2 to 7 has six values, so a first draw of 8 gives 2 + 8 % 6 = 4.
  // Where span is 0 the expected hits do not depend on the draw: 0 for a reversed range, 127 for
  // 130.
  const struct {
    const char* what;
    int16_t minimum, maximum;
    int32_t money;
    int32_t low, span;  // hits = low + the first draw mod span; span 0: low, no draw
  } rows[] = {
      {"a range of 2 to 7", 2, 7, 0, 2, 6},
      {"before a money drop", 2, 7, 500, 2, 6},
      {"one count", 4, 4, 0, 4, 1},
      {"a minimum above the maximum", 5, 3, 0, 0, 0},
      {"past a signed byte", 130, 130, 0, 127, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = Dead();
    m->status.money = r.money;
    m->drops[0] = ItemDrop{700, 0, r.maximum, r.minimum};  // chance 0: no item at death
    m->statusWork[3] = m->statusWork[4] = 9;  // status words the hits are not taken from
    crt::srand(5);
    m->ProcessDeath(0);
    crt::srand(5);
    // Seeded again with 5, the generator repeats the number that the death step drew first.
    const int32_t first = crt::rand();
    EXPECT_EQ(m->downedHits, r.span == 0 ? r.low : r.low + first % r.span);
    Drain();
  }
}

TEST_F(MonsterDeathTest, MoneyFollowsTheValueWithAFloorOfTwoAndNoBonusForOthers) {
  // s is a tenth of the value but at least 10, which is why a value of 2 still spreads over twenty
  // draws. The member's bonus is truncated: 85 + 42 = 127 at the bottom, 104 + 52 = 156 at the
  // top.
  const struct {
    const char* what;
    int32_t money;
    bool partyStriker;
    int8_t bonus;
    int32_t low, high;  // the amount's range over every draw
  } rows[] = {
      {"no value", 0, true, 50, 0, 0},
      {"a negative value", -40, true, 50, 0, 0},
      // s = 10: v = 0..19 + 1 - 10, at least 2.
      {"a small value", 2, false, 0, 2, 10},
      // s = 10: v = 0..19 + 95 - 10 = 85..104; a member's 50 per cent.
      {"a member's bonus", 100, true, 50, 127, 156},
      {"a monster's blow", 100, false, 50, 85, 104},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    MemberBlock block{};
    // The leader wears the bonus in every row, so the last row shows that it counts by who struck
    // and not by who is in the party.
    block.equipEffects[33] = r.bonus;
    leader->memberBlock = &block;
    auto* m = Dead();
    m->status.money = r.money;
    m->lastHpSource = r.partyStriker ? static_cast<CCharMgr*>(leader) : Dead();
    m->ProcessDeath(0);
    const int32_t amount = Money(Drain());
    EXPECT_GE(amount, r.low);
    EXPECT_LE(amount, r.high);
  }
}

TEST_F(MonsterDeathTest, ADeathWhoseTimerStartsAtFiveGivesNoRewards) {
  auto* m = Dead();
  m->status.money = 500;
  m->drops[0] = ItemDrop{700, 100, 2, 2};
  m->motion.deathTimer = 5.0f;
  for (int32_t tick = 0; tick < 30; ++tick) m->ProcessDeath(0);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Played(170), 0);
  EXPECT_EQ(Defeated(), 0u);
  EXPECT_TRUE(Hittable(m)) << "nor is the body made unhittable";
}

TEST_F(MonsterDeathTest, TheDownedBodyAndItsHitsComeFromTheKindsValues) {
  // Either value being nonzero makes the body downed. The hits are drawn even when it is not, as
  // the first row shows, and are held between 0 and 127.
  const struct {
    const char* what;
    uint32_t enableA, enableB;
    int32_t minimum, maximum;
    bool downed;
    int32_t hitsLow, hitsHigh;
  } rows[] = {
      {"no downed values", 0, 0, 3, 3, false, 3, 3},
      {"the first value", 1, 0, 3, 3, true, 3, 3},
      {"the second value", 0, 7, 2, 5, true, 2, 5},
      {"minimum above maximum", 1, 0, 4, 2, true, 0, 0},
      {"a negative range", 1, 0, -3, -1, true, 0, 0},
      {"beyond a byte", 1, 0, 200, 200, true, 127, 127},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = Dead();
    m->statusWork[0] = r.enableA;
    m->statusWork[1] = r.enableB;
    m->drops[0] = ItemDrop{700, 0, static_cast<int16_t>(r.maximum), static_cast<int16_t>(r.minimum)};
    m->ProcessDeath(0);
    EXPECT_EQ(Hittable(m), r.downed);
    // corpseHold is the other mark of a downed body: nonzero while it can still be hit, 0 once the
    // hold is over or was not begun.
    EXPECT_EQ(m->motion.corpseHold != 0.0f, r.downed);
    EXPECT_GE(m->downedHits, r.hitsLow);
    EXPECT_LE(m->downedHits, r.hitsHigh);
  }
}

TEST_F(MonsterDeathTest, ADownedBodyStaysHittableAndSeenForUpTo1200Ticks) {
  auto* m = Dead();
  m->statusWork[0] = 1;
  m->drops[0] = ItemDrop{700, 0, 3, 3};
  // Stops one tick before the hold ends, so the next call alone shows the change.
  for (int32_t tick = 1; tick <= 1199; ++tick) m->ProcessDeath(0);
  EXPECT_TRUE(Hittable(m));
  EXPECT_EQ(m->motion.deathFade, 1.0f) << "it blinks instead of fading";
  EXPECT_FLOAT_EQ(m->motion.colourPulse.colourB.x, 0.4f * 0.75f) << "towards grey";
  // The timer runs on past 20, where an ordinary body has already faded out, so the hold and not
  // the timer keeps this one visible.
  EXPECT_GT(m->motion.deathTimer, 20.0f);

  m->ProcessDeath(0);
  EXPECT_FALSE(Hittable(m));
  EXPECT_EQ(m->motion.corpseHold, 0.0f);
  EXPECT_EQ(m->motion.deathFade, 1.0f);
  // Its death starts over from 5: it fades out from 10 to 20.
  EXPECT_EQ(m->motion.deathTimer, 6.0f);
  // Fourteen ticks take the timer from 6 to 20, the end of the fade.
  for (int32_t tick = 0; tick < 14; ++tick) m->ProcessDeath(0);
  EXPECT_EQ(m->motion.deathFade, 0.0f);
}

TEST_F(MonsterDeathTest, BitTwoHundredHexHoldsTheTimerAndReportsTheBodyGoneOnceFaded) {
  auto* m = Dead();
  // The lying motion is known as 3 but layer 0 plays -1, so the body does not count as lying and
  // the step keeps answering 0 even after the fade.
  m->cachedAnims[kAnimDead2] = 3;
  m->motion.stateBits |= 0x200;
  // 5000 ticks would reach the return home at 3850; the held timer is what prevents it.
  for (int32_t tick = 0; tick < 5000; ++tick) m->ProcessDeath(0);
  // Held at 100, then this tick's advance.
  EXPECT_EQ(m->motion.deathTimer, 101.0f);
  EXPECT_EQ(m->status.hp, 0.0f);
  EXPECT_EQ(m->ProcessDeath(0), 0) << "not lying in its second death motion";

  // The answer is 1 only with all three together: the bit, layer 0 in the second death motion, and
  // a fade of 0. Each later row breaks one of them.
  const struct {
    const char* what;
    uint32_t bits;
    int32_t playing;
    float fade;
    int result;
  } rows[] = {
      {"lying, faded", 0x200, 3, 0.0f, 1},
      {"still seen", 0x200, 3, 0.5f, 0},
      {"another motion", 0x200, 2, 0.0f, 0},
      {"without the bit", 0, 3, 0.0f, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto* d = Dead();
    d->cachedAnims[kAnimDead2] = 3;
    d->motion.deathTimer = 50.0f;
    d->motion.stateBits = r.bits;
    d->layers[0].curAnim = r.playing;
    d->motion.deathFade = r.fade;
    // The base death step reports its end from 20 on, before any fade.
    EXPECT_EQ(d->ProcessDeath(0), r.result);
  }

  // Lying in that motion with the bit ends a downed body at once.
  auto* d = Dead();
  d->cachedAnims[kAnimDead2] = 3;
  d->layers[0].curAnim = 3;
  d->motion.stateBits = 0x200;
  // This would make the body downed, yet the hold is already 0 after one step because the lying
  // pose and the bit take precedence.
  d->statusWork[0] = 1;
  d->ProcessDeath(0);
  EXPECT_EQ(d->motion.corpseHold, 0.0f);
  EXPECT_FALSE(Hittable(d));
}

TEST_F(MonsterDeathTest, AMonsterComesBackHomeAtThirtyEightFiftyUnlessTheStateBitKeepsItDead) {
  auto* m = Dead();
  // Any nonzero value will do; coming back to life must clear it.
  m->statusWork[2] = 9;
  float returnedFrom = -1.0f;
  float wholeFrom = -1.0f;
  std::vector<float> fadeIns;
  for (int32_t tick = 0; tick < 5000 && wholeFrom < 0.0f; ++tick) {
    // The times below are those at the start of a tick, before the step advances the timer.
    const float before = m->motion.deathTimer;
    // Cleared each tick, so a resurrect motion found afterwards was started by this very step.
    m->motions.clear();
    m->ProcessDeath(0);
    if (!m->motions.empty() && m->motions.back() == "change ANI_RESURRECT") {
      returnedFrom = before;
      EXPECT_EQ(m->GetPos()->x, 4.0f);
      EXPECT_EQ(m->GetPos()->y, 5.0f);
      EXPECT_FALSE(Hittable(m));
    }
    // The end values fit (before - 4050) / 20: 4052 gives 2 / 20 = 0.1 and 4070 gives 20 / 20 = 1.
    // HP returns on the tick after, from 4071.
    if (before > 4050.0f && before <= 4070.0f) fadeIns.push_back(m->motion.deathFade);
    if (m->status.hp >= 1.0f) wholeFrom = before;
  }
  EXPECT_EQ(returnedFrom, 3851.0f) << "the first tick above 3850";
  ASSERT_EQ(fadeIns.size(), 19u);  // 4052 .. 4070
  EXPECT_FLOAT_EQ(fadeIns.front(), 0.1f);
  EXPECT_FLOAT_EQ(fadeIns.back(), 1.0f);
  EXPECT_EQ(wholeFrom, 4071.0f);
  EXPECT_EQ(m->status.hp, 100.0f) << "full HP";
  EXPECT_TRUE(Hittable(m));
  EXPECT_EQ(m->motion.deathTimer, 0.0f) << "alive again";
  EXPECT_EQ(m->statusWork[2], 0u);
  EXPECT_EQ(m->GetPos()->x, 4.0f);

  // With the game's state bit 0 set it stays dead where it fell.
  game.EventStateBits |= 0x1;
  auto* d = Dead();
  for (int32_t tick = 0; tick < 5000; ++tick) d->ProcessDeath(0);
  // The timer is held at 20 and so does not reach 3850, where the return home would begin.
  EXPECT_EQ(d->motion.deathTimer, 20.0f);
  EXPECT_EQ(d->status.hp, 0.0f);
  EXPECT_TRUE(d->motions.empty() || d->motions.back() != "change ANI_RESURRECT");
  EXPECT_EQ(d->GetPos()->x, 1.0f);
}

TEST_F(MonsterDeathTest, ABossLetsGoOfTheCurrentBossAfterTwentyTicksUnderAFinishedCoveringFade) {
  struct Fade {
    int32_t mode;
    float count, total;
  };
  // Three things are needed together: fade mode 2, a count that has reached its total, and a state
  // bit of the group, which holds 0x1 and 0x100 but not 0x8. Twenty ticks pass and the 21st
  // releases.
  const struct {
    const char* what;
    Fade fade;
    uint32_t bits;
    int32_t releasedAt;  // the tick, 0 never (within 100 ticks)
  } rows[] = {
      {"covered", {2, 10, 10}, 0x1, 21},
      {"covered, another bit of the group", {2, 10, 10}, 0x100, 21},
      {"a bit outside the group", {2, 10, 10}, 0x8, 0},
      {"still fading", {2, 5, 10}, 0x1, 0},
      {"not covering", {0, 0, 0}, 0x1, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto* boss = Dead<CBossSAI>();
    // Set again for each row, since the row before either cleared it or left its own boss there.
    game.currentBoss = boss;
    game.EventStateBits = r.bits;
    game.sceneFade.mode = r.fade.mode;
    game.sceneFade.count = r.fade.count;
    game.sceneFade.total = r.fade.total;
    // A nonzero mode to start from, so the release can be seen to clear it.
    main.camera.specialMode = 2;
    int32_t released = 0;
    for (int32_t tick = 1; tick <= 100 && released == 0; ++tick) {
      // The answer stays 0 even on the releasing tick: letting go of the current boss does not
      // report the body gone.
      EXPECT_EQ(boss->ProcessDeath(0), 0);
      if (tick == 1) {
        EXPECT_FALSE(Hittable(boss)) << "no longer hit";
      }
      if (game.currentBoss == nullptr) released = tick;
    }
    EXPECT_EQ(released, r.releasedAt);
    EXPECT_EQ(main.camera.specialMode, released != 0 ? 0 : 2) << "the boss camera ends with it";
  }
}

TEST_F(MonsterDeathTest, TwoArmedDeathAttacksCountDownApartAndTheFirstOutFiresAndEndsTheStep) {
  auto* m = Dead();
  m->status.hp = 100.0f;
  m->work.deathAttackFires = 2;
  DeathAttackRecord& a = m->work.deathAttacks[2];
  DeathAttackRecord& b = m->work.deathAttacks[5];
  // The first value is the time left, the third the damage threshold, the fourth the hits needed,
  // the fifth the part (-1 for the monster itself) and the last the armed flag.
  a = DeathAttackRecord{3, 3, 1000, 1, -1, 1};
  b = DeathAttackRecord{5, 5, 1000, 1, -1, 1};
  m->lastArmedDeathAttack = &b;
  // Both lose 1 a step: 3 goes to 0 and 5 to 2. Reaching 0 does not fire; the attack fires on the
  // next step, which starts with no time left.
  for (int32_t tick = 0; tick < 3; ++tick) EXPECT_EQ(m->DeathAttack(nullptr), 0);
  EXPECT_EQ(a.timeLeft, 0.0f);
  EXPECT_EQ(b.timeLeft, 2.0f);
  EXPECT_EQ(m->gauge.statusC, 90) << "counting";
  EXPECT_EQ(m->gauge.timedMax, 1000);
  // The gauge shows the second record's 2, not the 0 of the first.
  EXPECT_EQ(m->gauge.timedLeft, 2);

  EXPECT_EQ(m->DeathAttack(nullptr), 1);
  EXPECT_EQ(m->motions, std::vector<std::string>{"ANI_DEATHATK3"});
  EXPECT_EQ(m->hooks, std::vector<int32_t>{3});
  EXPECT_EQ(a.armed, 0);
  EXPECT_EQ(a.damageThreshold, 0);
  EXPECT_EQ(b.timeLeft, 2.0f) << "the step ended before the second";
  // Cleared although it pointed at the second record, which is still armed and was not the one
  // that fired.
  EXPECT_EQ(m->lastArmedDeathAttack, nullptr);
  EXPECT_EQ(m->work.deathAttackFires, 3);
  EXPECT_EQ(m->gauge.statusB, 90) << "fired";
  EXPECT_EQ(m->gauge.statusC, 0);

  // The second record still had 2 left: two steps bring it to 0 and the third fires it.
  EXPECT_EQ(m->DeathAttack(nullptr), 0);
  EXPECT_EQ(m->DeathAttack(nullptr), 0);
  EXPECT_EQ(m->DeathAttack(nullptr), 1);
  EXPECT_EQ(m->hooks, (std::vector<int32_t>{3, 6}));
  EXPECT_EQ(m->motions.back(), "ANI_DEATHATK6");
  EXPECT_EQ(m->DeathAttack(nullptr), 0) << "nothing armed";

  // A fire count of -1 stays.
  m->work.deathAttackFires = -1;
  // With no time left at the start it fires on its first step.
  m->work.deathAttacks[0] = DeathAttackRecord{0, 9, 10, 1, -1, 1};
  EXPECT_EQ(m->DeathAttack(nullptr), 1);
  EXPECT_EQ(m->work.deathAttackFires, -1);
}

TEST_F(MonsterDeathTest, BreakingNeedsDamageAboveAndHitsAtLeastTheThresholdsOrASwoon) {
  TickChar* part = AddChar(4, 7.0f);
  // A local array, so each row takes it off the monster again at its end; the monster outlives
  // this function.
  CCharMgr* parts[1] = {part};
  const struct {
    const char* what;
    int8_t partIndex;
    float damage;
    int32_t hits;
    float stun;
    const char* motion;
    bool broken;
  } rows[] = {
      {"above and at", -1, 100.5f, 3, 0, nullptr, true},
      {"at the damage", -1, 100.0f, 5, 0, nullptr, false},
      {"one hit short", -1, 500.0f, 2, 0, nullptr, false},
      {"swooning", -1, 0.0f, 0, 4.0f, nullptr, true},
      {"with a motion", -1, 101.0f, 3, 0, "ANI_BREAK", true},
      {"a part's record", 0, 101.0f, 3, 0, nullptr, true},
      {"a part short", 0, 99.0f, 3, 0, nullptr, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = Dead();
    m->status.hp = 100.0f;
    m->motion.parts = parts;
    m->motion.partCount = 1;
    // The part is shared by all rows while the monster is new in each, so the part's totals and
    // timers are reset by hand.
    part->totalDamage = part->hitCount = 0;
    part->motion.partTimers[0] = part->motion.partTimers[1] = 0;
    // Damage and hits are read from whichever body the record names: the monster for -1, otherwise
    // the part at that index.
    CCalc& record = r.partIndex == -1 ? static_cast<CCalc&>(*m) : static_cast<CCalc&>(*part);
    record.totalDamage = r.damage;
    record.hitCount = r.hits;
    m->motion.stunTimers[0] = r.stun;
    m->motion.stunResistance = 250;
    // Thresholds of 100 damage and 3 hits. The damage must be above 100 but the hits need only
    // reach 3, so 100.0 with 5 hits holds and 100.5 with 3 breaks.
    m->work.deathAttacks[1] = DeathAttackRecord{30.5f, 60, 100, 3, r.partIndex, 1};
    m->lastArmedDeathAttack = &m->work.deathAttacks[1];
    // Breaking answers 0, just as counting does; 1 is kept for an attack that fires.
    EXPECT_EQ(m->DeathAttack(r.motion), 0);
    const DeathAttackRecord& d = m->work.deathAttacks[1];
    EXPECT_EQ(d.armed, r.broken ? 0 : 1);
    EXPECT_EQ(m->lastArmedDeathAttack, r.broken ? nullptr : &d);
    const bool swoon = r.broken && r.motion == nullptr;
    EXPECT_EQ(m->motion.stunPoints, swoon ? 250 : 0) << "the full threshold, direct";
    // Broken by the given motion, else by a stun that fills the gauge and
    // starts the swoon.
    const std::vector<std::string> played = !r.broken      ? std::vector<std::string>{}
                                            : r.motion != nullptr ? std::vector<std::string>{"change ANI_BREAK"}
                                                                  : std::vector<std::string>{"change ANI_SWOON_S"};
    EXPECT_EQ(m->motions, played);
    if (r.partIndex == -1) {
      EXPECT_EQ(m->gauge.statusA, r.broken ? 90 : 0);
      EXPECT_EQ(m->gauge.statusC, r.broken ? 0 : 90);
      if (!r.broken) {
        EXPECT_EQ(m->gauge.timedMax, 100);
        // The rest is not held at zero: 500 damage with only 2 hits leaves -400 while the attack
        // is still armed.
        EXPECT_EQ(m->gauge.timedCurrent, 100 - static_cast<int32_t>(r.damage));
        EXPECT_EQ(m->gauge.timedLeft, 29) << "30.5 less one tick, truncated";
      }
    } else {
      EXPECT_EQ(int{part->motion.partTimers[0]}, r.broken ? 90 : 0);
      EXPECT_EQ(int{part->motion.partTimers[1]}, r.broken ? 0 : 90);
    }
    const TargetSight* sight = Sight("beathatk");
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(sight->kind, 4);
    m->motion.parts = nullptr;
    m->motion.partCount = 0;
  }
}

TEST_F(MonsterDeathTest, DeathAttacksCountThroughTheMonsterFreezeButStopForTheTimeStop) {
  // A step takes 30 / rate * timeScale2 from the time left: 1 at 30 frames, 0.5 at 60 or at half
  // scale. The time stop takes nothing.
  const struct {
    const char* what;
    float rate;
    float unfrozen;
    uint8_t timeStop;
    float left;
  } rows[] = {
      {"a tick", 30.0f, 1.0f, 0, 9.0f},
      {"at 60 frames", 60.0f, 1.0f, 0, 9.5f},
      {"slowed", 30.0f, 0.5f, 0, 9.5f},
      {"the time stop", 30.0f, 1.0f, 1, 10.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    FrameRate(r.rate);
    main.freezeFlag = r.timeStop;
    auto* m = Dead();
    m->status.hp = 100.0f;
    // timeScale plays no part in the countdown; if it did, the first three rows would stay at 10.
    m->timeScale = 0.0f;  // the monsters stand frozen
    m->timeScale2 = r.unfrozen;
    m->work.deathAttacks[0] = DeathAttackRecord{10, 10, 100, 1, -1, 1};
    m->DeathAttack(nullptr);
    EXPECT_EQ(m->work.deathAttacks[0].timeLeft, r.left);
  }
}

TEST_F(MonsterDeathTest, TheQueueGivesUpItsStepWhenADeathAttackFires) {
  auto* m = Dead();
  m->status.hp = 100.0f;
  m->work.deathAttacks[4] = DeathAttackRecord{0, 30, 100, 1, -1, 1};
  EXPECT_EQ(m->RunActionQueue(), 0);
  EXPECT_EQ(m->motions, std::vector<std::string>{"ANI_DEATHATK5"});
  // The fired attack ends the queue's step before the class is asked for its next sequence.
  EXPECT_EQ(m->plans, 0);
}

// In play: a monster brought below 1 HP runs its death in the scene's own
// update pass and leaves the object array once its fade is over.
using MonsterRemovalTest = MonsterFixture;

TEST_F(MonsterRemovalTest, AMonsterBelowOneHPLeavesTheArrayAfterItsFade) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-20.0f, -20.0f, 20.0f, 20.0f, 0.0f));
  CMonster* m = Spawn(0x50, Vec4{3.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_NE(m, nullptr);
  TestKind& kind = GiveMotions(*m, {"ANI_WAIT", "ANI_DEAD2"});
  // The death motion's script: 50 ticks, then its lying pose.
  constexpr uint16_t kWait = 0xC001, kChange = 0xC027;
  kind.Anim("ANI_DEAD", 0, ActionScriptWriter().Word(kWait).Int(50).Word(kChange).Text("ANI_DEAD2").End());
  // Must follow the adding of ANI_DEAD, so that its index can be found along with the others.
  m->CacheAnimIndices(kind.set);
  m->ChangeAnimationByName("ANI_WAIT", -1, 1);
  // Compares addresses without reading the monster, so it can still be asked after the monster has
  // been deleted.
  const auto inArray = [&] {
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i)
      if (GetArrangeObject(i) == static_cast<CArrangeBase*>(m)) return true;
    return false;
  };
  ASSERT_TRUE(inArray());
  m->motion.stateBits |= 0x200;  // beaten for good: no return home
  // Below 1 counts as dead, even though some HP is left.
  m->status.hp = 0.5f;
  // A monster's statements are paced by the measured frame time: one tick a
  // frame.
  SetMeasuredFrameTime(33334);
  // The deferred deletion reaches the object through the engine's messages,
  // as the game object installs them.
  game.global->engine_message = EngineMessageProc;

  // The camera follows the spot, so the monster stays within its near range.
  const Vec4 spot{3.0f, 0.0f, 0.0f, 1.0f};
  // Given the address of a local, so the follow point is cleared again before the test returns.
  main.camera.SetFollowPoint(&spot, nullptr);

  int32_t goneAt = 0;
  bool faded = false;
  for (int32_t frame = 1; frame <= 400 && goneAt == 0; ++frame) {
    Frame();
    // The frame's deferred work runs once the frame count has moved on.
    ++game.global->kernel.frame_counter;
    game.global->AtodeFlush(0);
    // Asked before the fade is read: once the monster has left the array, m must not be
    // dereferenced.
    if (!inArray()) {
      goneAt = frame;
      break;
    }
    if (m->motion.deathFade == 0.0f) faded = true;
  }
  EXPECT_TRUE(faded) << "faded out before it went";
  // 50 + 9 + 10 = 69 ticks, so the 70th frame is the first to end without it.
  EXPECT_EQ(goneAt, 70) << "the death motion's 50 ticks, 9 more and 10 of fade";
  main.camera.SetFollowPoint(nullptr, nullptr);
  // The fixture's tear-down finds the arena as it was before the monster.
}

}  // namespace
