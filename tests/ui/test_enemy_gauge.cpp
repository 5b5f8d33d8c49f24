/*
 * Checks the list of enemy gauges by placing monsters at chosen distances from a leader and
 * stepping the list tick by tick. Monsters get into the list in two ways: the stepped scan finds
 * them, or a test adds them with a distance of its own choosing. The tests then read back the
 * rows, the index of the current row and its timer. Every step writes the game time first, so a
 * test's timing is counted in calls of Step. A removed row stays in use for a while after its
 * character pointer is cleared, which several tests depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "actor/char_atari.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/game_scene_fixture.h"
#include "ui/enemy_gauge.h"

namespace {

// Object set index shared by the monsters here; SetUp gives that set a name and TearDown blanks it
// again.
constexpr int32_t kKindNo = 3;

class EnemyGaugeTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    leader = AddLeader();
    std::strcpy(game.objectSets.GetObjectSet(kKindNo)->kindName, "slime");
    EnemyGaugeListReset(&list());
  }
  void TearDown() override {
    // The monsters' contact lists point at a member of this fixture that they don't own, so the
    // pointers are dropped before the base class tears the scene down.
    for (CCharMgr* m : monsters) {
      m->atariList = nullptr;
      m->atariCount = 0;
      m->motion.objectSetIndex = -1;
    }
    game.objectSets.GetObjectSet(kKindNo)->kindName[0] = '\0';
    game.currentBoss = nullptr;
    GameSceneTest::TearDown();
  }

  EnemyGaugeList& list() { return main.enemyGauges; }

  // A monster x units from the leader, targetable through one contact entry.
  CCharMgr* Monster(float x) {
    TickChar* m = AddChar(4, x);
    m->motion.objectSetIndex = kKindNo;
    m->motion.activityLevel = 10.0f;
    // The list is an array of pointers, here with the single element entryList, and every monster
    // made here shares it.
    m->atariList = &entryList;
    m->atariCount = 1;
    monsters.push_back(m);
    return m;
  }
  // One tick of ordinary play at the tick counter's value.
  void Step(int32_t scan = 1) {
    // The counter moves on after its value is used, so the first step of a test runs at time 0.
    game.time.GameTicks = static_cast<float>(tick++);
    EnemyGaugeListStep(&list(), scan);
  }
  void Steps(int32_t n) {
    for (int32_t i = 0; i < n; ++i) Step();
  }
  // Finds a live row by its character. A row that is being removed keeps state 1 but has a null
  // character, so it is not found here.
  EnemyGaugeEntry* EntryOf(const CCharMgr* c) {
    for (EnemyGaugeEntry& e : list().entries)
      if (e.state == 1 && e.character == c) return &e;
    return nullptr;
  }

  TickChar* leader = nullptr;
  std::vector<CCharMgr*> monsters;
  CharAtari entry{0x201, nullptr, nullptr, {}};
  CharAtari* entryList = &entry;
  int32_t tick = 0;
};

TEST_F(EnemyGaugeTest, MonstersInRangeAreListedWithinSevenTicks) {
  // The distances bracket the two limits by 0.1: 12 units in ordinary play and 100 units while
  // there is a current boss.
  const struct {
    float distance;
    bool boss;
    bool listed;
  } cases[] = {{11.9f, false, true}, {12.1f, false, false}, {99.9f, true, true}, {100.1f, true, false}};
  for (const auto& c : cases) {
    EnemyGaugeListReset(&list());
    CCharMgr* m = Monster(c.distance);
    CCharMgr boss;
    // The boss is local to this iteration, so the pointer has to be cleared before the iteration
    // ends.
    game.currentBoss = c.boss ? &boss : nullptr;
    Steps(7);
    EXPECT_EQ(EntryOf(m) != nullptr, c.listed) << c.distance;
    m->status.hp = 0.0f;  // out of the next cases' scans
    game.currentBoss = nullptr;
  }
}

TEST_F(EnemyGaugeTest, AHitMonsterIsCurrentFor300TicksRenewedByEachChange) {
  CCharMgr* m = Monster(5.0f);
  Steps(7);
  ASSERT_NE(EntryOf(m), nullptr);
  EnemyGaugeListFocus(m);
  // The current row is kept as an index into entries, with -1 for none, hence the pointer
  // subtraction.
  EXPECT_EQ(list().current, static_cast<int32_t>(EntryOf(m) - list().entries));
  EXPECT_EQ(list().currentTimer, 300.0f);
  Steps(100);
  EXPECT_EQ(list().currentTimer, 200.0f);
  m->status.hp = 90.0f;
  Step();
  EXPECT_EQ(list().currentTimer, 300.0f) << "a change of health renews it";
  // The renewing step left the timer at 300, so 299 more leave 1 and the row is still current; the
  // step after that reaches 0.
  Steps(299);
  EXPECT_NE(list().current, -1);
  Step();
  EXPECT_EQ(list().current, -1);
}

TEST_F(EnemyGaugeTest, TheDrawnRatioDrainsByTwoHundredthsATickAndHealsAtOnce) {
  CCharMgr* m = Monster(5.0f);
  Steps(7);
  EnemyGaugeEntry* e = EntryOf(m);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->shownRatio, 1.0f);
  m->status.hp = 50.0f;
  // Half the health is gone, and the drawn ratio follows by 0.02 a tick: 1 - 24 * 0.02 = 0.52, and
  // the 25th tick lands on 0.5.
  Steps(24);
  EXPECT_NEAR(e->shownRatio, 0.52f, 1e-4f);
  Step();
  EXPECT_NEAR(e->shownRatio, 0.5f, 1e-4f) << "25 ticks";
  // A rise isn't smoothed: one tick takes the ratio from 0.5 straight to 0.8.
  m->status.hp = 80.0f;
  Step();
  EXPECT_EQ(e->shownRatio, 0.8f);
}

TEST_F(EnemyGaugeTest, ARemovedMonstersRowGoesAndTheNextRowGlidesUp) {
  CCharMgr* rows[3] = {Monster(3.0f), Monster(4.0f), Monster(5.0f)};
  // Add returns the index of the row it filled; an empty list fills from row 0 upwards.
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(EnemyGaugeListAdd(&list(), rows[i], 9.0f + i), i);
  EXPECT_EQ(list().entries[2].order, 2);
  EXPECT_EQ(list().entries[2].slide, 5.0f);
  rows[1]->status.hp = 0.0f;  // gone from play: no scan lists it again
  EnemyGaugeListRemove(&list(), rows[1]);
  EXPECT_EQ(list().entries[1].character, nullptr);
  int32_t ticks = 0;
  // The row outlives the call that removed it, so the loop counts the ticks until its state
  // changes. The bound of 200 ends the loop if that never happens.
  while (list().entries[1].state == 1 && ticks < 200) {
    Step();
    ++ticks;
  }
  EXPECT_EQ(ticks, 122) << "removal counts 1 up past 120";
  EXPECT_EQ(list().entries[2].order, 1);
  // The first offset is read before another step, so it belongs to the tick in which the row above
  // vanished. From -13 the row glides 4 a tick, and the last step stops at 0 where -1 + 4 would
  // overshoot.
  std::vector<float> offsets = {list().entries[2].rowOffset};
  for (int32_t i = 0; i < 4; ++i) {
    Step();
    offsets.push_back(list().entries[2].rowOffset);
  }
  EXPECT_EQ(offsets, (std::vector<float>{-13.0f, -9.0f, -5.0f, -1.0f, 0.0f}));
  // A null entry asks for the first row; from row 0 the walk passes over the vacated row 1.
  EXPECT_EQ(EnemyGaugeListNext(&list(), nullptr), &list().entries[0]);
  EXPECT_EQ(EnemyGaugeListNext(&list(), &list().entries[0]), &list().entries[2]);
}

TEST_F(EnemyGaugeTest, NoRowReadsAMonsterFreedAfterItsRemoval) {
  // On the ordinary heap, so that the sanitizers see every read after it.
  void* memory = ::operator new(sizeof(CCharMgr));
  CCharMgr* going = ::new (memory) CCharMgr;
  going->motion.objectSetIndex = kKindNo;
  going->status.hp = going->status.maxHp = 100.0f;
  ASSERT_EQ(EnemyGaugeListAdd(&list(), going, 4.0f), 0);
  // With the focus on it, the row is also the current one, so the removal has to cope with both
  // uses of the character.
  EnemyGaugeListFocus(going);
  // Removal comes before the destructor: from here on the pointer may serve for comparison but not
  // for reading.
  EnemyGaugeListRemove(&list(), going);
  going->~CCharMgr();
  EXPECT_EQ(EnemyGaugeListFindNth(&list(), going, 0, 0), nullptr);
  ::operator delete(memory);
  // Longer than the 122 ticks that a removed row remains.
  Steps(130);
  EXPECT_EQ(list().entries[0].state, -1) << "the row went";
  EXPECT_EQ(list().current, -1);
}

TEST_F(EnemyGaugeTest, WithACurrentBossFarMonstersStayListed) {
  CCharMgr boss;
  game.currentBoss = &boss;
  // 80 units lies between the two listing limits, 12 without a boss and 100 with one.
  CCharMgr* m = Monster(80.0f);
  Steps(7);
  ASSERT_NE(EntryOf(m), nullptr);
  Steps(200);
  EXPECT_NE(EntryOf(m), nullptr) << "not dropped for distance";
  game.currentBoss = nullptr;
  Steps(32);
  // The row is still found by its character while the removal timer runs, so leaving the range
  // starts a countdown and does not drop the row at once.
  EXPECT_GT(EntryOf(m)->removeTimer, 0.0f) << "without the boss 80 units is out of range";
}

TEST_F(EnemyGaugeTest, AFullListKeepsThe32Nearest) {
  // The characters all stand at 1 unit, but Add goes by the distance it is given: rows 0 to 31 get
  // 10 to 41, which makes row 31 the farthest.
  for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(EnemyGaugeListAdd(&list(), Monster(1.0f), 10.0f + i), i);
  EXPECT_EQ(EnemyGaugeListAdd(&list(), Monster(1.0f), 50.0f), -1) << "no listed monster is farther";
  CCharMgr* near = Monster(1.0f);
  // 5 is nearer than row 31's 41, so the newcomer takes over that row. It also takes its place in
  // the order, last, although it is the nearest.
  EXPECT_EQ(EnemyGaugeListAdd(&list(), near, 5.0f), 31) << "the farthest row gives way";
  EXPECT_EQ(list().entries[31].character, near);
  EXPECT_EQ(list().entries[31].order, 31);
  EXPECT_EQ(EnemyGaugeListAdd(&list(), near, 1.0f), -1) << "listed already";
  CCharMgr* unknown = Monster(1.0f);
  unknown->motion.objectSetIndex = -1;
  // The list is emptied first, so that the refusal can't come from a full list.
  EnemyGaugeListReset(&list());
  EXPECT_EQ(EnemyGaugeListAdd(&list(), unknown, 1.0f), -1) << "no object set";
}

TEST_F(EnemyGaugeTest, SecondaryHitAreasInModeOneReadTheirParent) {
  CCharMgr* parent = Monster(1.0f);
  parent->status.hp = 25.0f;
  auto* area = new CSubAtari;
  area->kind = 4;
  area->motion.parent = parent;
  area->motion.objectSetIndex = kKindNo;
  area->status.hp = area->status.maxHp = 100.0f;
  monsters.push_back(area);
  // With follow at 1 the ratio comes from the parent, at 25 health a quarter; with 0 it is the
  // area's own 100 / 100.
  const struct {
    uint32_t mode;
    float shown;
    bool foundModeOne;
  } cases[] = {{1, 0.25f, true}, {0, 1.0f, false}};
  for (const auto& c : cases) {
    EnemyGaugeListReset(&list());
    area->follow = c.mode;
    ASSERT_EQ(EnemyGaugeListAdd(&list(), area, 1.0f), 0);
    EXPECT_EQ(list().entries[0].shownRatio, c.shown) << c.mode;
    // Searching for the parent with a last argument of 1 finds the area's row only if the area
    // follows it; with 0 the row is found either way. The third argument counts matches from 0, so
    // 1 asks for a second one, which doesn't exist.
    EXPECT_EQ(EnemyGaugeListFindNth(&list(), parent, 0, 1) != nullptr, c.foundModeOne) << c.mode;
    EXPECT_EQ(EnemyGaugeListFindNth(&list(), parent, 0, 0), &list().entries[0]) << c.mode;
    EXPECT_EQ(EnemyGaugeListFindNth(&list(), parent, 1, 0), nullptr) << c.mode;
  }
}

}  // namespace
