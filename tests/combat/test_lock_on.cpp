// The lock-on target of the controlled character: the facing search and
// its keep rule, validation, the screen boxes, boss fights; and cycling the
// selected target.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actor/char_atari.h"
#include "actor/player.h"
#include "combat/lock_on.h"
#include "enemy/core/monster.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "render/sprite_math.h"
#include "shell/display.h"
#include "tests/actor/actor_fixture.h"
#include "tests/actor/contact_bodies.h"
#include "tests/support/played_sounds.h"
#include "ui/enemy_gauge.h"
#include "tests/support/point_at.h"

namespace {


// The leader at the origin facing -y; the camera 10 units south of the
// point it looks at, 0.5 radians up, with a 60 degree view of a 960 x 540
// screen.
class LockOnTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    width_ = GetScreenWidth();
    height_ = GetScreenHeight();
    SetScreenWidth(960);
    SetScreenHeight(540);
    CameraSystem& cam = main.camera;
    cam.Init(&main);
    cam.current.distance = 10.0f;
    cam.current.elevation = 0.5f;
    cam.current.direction = 0.0f;
    MakePerspective(&cam.blocks[0], 1.0471976f, 16.0f / 9.0f, 0.1f, 2000.0f);
    sounds = std::make_unique<PlayedSounds>(game.soundTable);
    leader.kind = 1;
    leader.status.hp = leader.status.maxHp = 100.0f;
    leader.SetPos(0.0f, 0.0f, 0.0f);
    game.ControlledCharacter = &leader;
  }
  void TearDown() override {
    game.ControlledCharacter = nullptr;
    game.currentBoss = nullptr;
    main.selectedTarget = nullptr;
    EnemyGaugeListReset(&main.enemyGauges);
    sounds.reset();
    SetScreenWidth(width_);
    SetScreenHeight(height_);
    ActorTest::TearDown();
  }

  // A monster with one targetable body volume; the object array owns it.
  CMonster* Monster(Vec4 at) {
    auto* m = new CMonster();
    m->kind = 4;
    ModelNode* v = GiveVolume(*m, kSphere, at, kMonsterClasses, 0x11 | 0x200);
    v->m_attr |= 0x100;
    m->BuildAtariList(0x11 | 0x200);
    m->status.hp = m->status.maxHp = 10.0f;
    return m;
  }
  void Gauge(int32_t row, CCharMgr* c) {
    EnemyGaugeEntry& e = main.enemyGauges.entries[row];
    e.character = c;
    e.state = 1;
    e.order = row;
    e.slide = -54.0f;
  }
  void Step(int32_t tick) {
    game.time.GameTicks = static_cast<float>(tick);
    LockOnStep(&leader);
  }
  CCharMgr*& Target() { return leader.motion.target; }

  CPlayer leader;
  std::unique_ptr<PlayedSounds> sounds;

private:
  int32_t width_ = 0, height_ = 0;
};

// A monster in front that is about as near as the current target (within
// 4.0 in squared, vertically scaled distance) does not take over.
TEST_F(LockOnTest, AFacingMonsterTakesOverOnlyWhenClearlyNearer) {
  struct Row {
    const char* what;
    bool current;  // a current target at (0, -5): r = 25
    float frontY;
    int32_t tick;
    bool takesOver;
  } const rows[] = {
      {"1.96 nearer", true, -4.8f, 5, false},
      {"3.84 nearer", true, -4.6f, 10, false},
      {"4.75 nearer", true, -4.5f, 5, true},
      {"no current target", false, -4.8f, 5, true},
      {"only on every fifth tick", true, -4.5f, 6, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CMonster* current = Monster(At(0.0f, -5.0f));
    CMonster* front = Monster(At(0.0f, r.frontY));
    Target() = r.current ? current : nullptr;
    Step(r.tick);
    EXPECT_EQ(Target(), r.takesOver ? front : (r.current ? current : nullptr));
    current->kind = front->kind = 0;  // out of the next rows
  }
}

TEST_F(LockOnTest, DeadUntouchableAndUntargetableTargetsAreDropped) {
  struct Row {
    const char* what;
    uint32_t kind;
    uint32_t stateBits;
    float hp;
    uint32_t entryFlags;
    float presence;
    uint8_t aiState;
    bool kept;
  } const rows[] = {
      {"a living monster", 4, 0, 10.0f, 0, 1.0f, 0, true},
      {"not a monster", 2, 0, 10.0f, 0, 1.0f, 0, false},
      {"untouchable", 4, 0x2000, 10.0f, 0, 1.0f, 0, false},
      {"dead", 4, 0, 0.5f, 0, 1.0f, 0, false},
      {"an entry that is no lock-on target", 4, 0, 10.0f, 0x1000, 1.0f, 0, false},
      {"no presence", 4, 0, 10.0f, 0, 0.0f, 0, false},
      {"a chanting leader keeps even a dead one", 4, 0, 0.5f, 0, 1.0f, 13, true},
      {"and so does state 14", 4, 0x2000, 10.0f, 0, 1.0f, 14, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CMonster* m = Monster(At(0.0f, -5.0f));
    m->kind = r.kind;
    m->motion.stateBits = r.stateBits;
    m->status.hp = r.hp;
    m->atariList[0]->flags |= r.entryFlags;
    m->motion.activityLevel = r.presence;
    leader.aiState = r.aiState;
    Target() = m;
    Step(1);
    EXPECT_EQ(Target() == m, r.kept);
    m->kind = 0;
  }
}

// Beyond 14 units a target stays while the view round the pair keeps it
// inside the wide box (x -10..490); a boss fight never drops it off
// screen. With the camera here a target at +x 20 shows at x -3, at 24 at
// x -52.
TEST_F(LockOnTest, AFarTargetStaysOnlyInsideTheWideBoxOutsideBossFights) {
  struct Row {
    const char* what;
    float x;
    bool boss;
    bool kept;
  } const rows[] = {
      {"14 units: no screen test", 14.0f, false, true},
      {"20 units: on screen", 20.0f, false, true},
      {"24 units: off screen", 24.0f, false, false},
      {"24 units in a boss fight", 24.0f, true, true},
      {"60 units in a boss fight", 60.0f, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CMonster* m = Monster(At(r.x, 0.0f));
    game.currentBoss = r.boss ? m : nullptr;
    Target() = m;
    Step(1);
    EXPECT_EQ(Target() == m, r.kept);
    m->kind = 0;
  }
}

// A new pick from the enemy gauges must be near (10 units, 999 in a boss
// fight) and land in the narrow box (x 96..384, y 48..168; in a boss fight
// x 48..440, y 24..192 seen from twice as far): here a monster at -y 9
// shows at y 211 (177 from twice as far), at +y 9 at y 95, at +x 24 from
// twice as far at x 53, at -y 20 from twice as far at y 268.
TEST_F(LockOnTest, ANewPickFromTheGaugesMustLandInTheNarrowBox) {
  struct Row {
    const char* what;
    Vec4 at;
    bool boss;
    int32_t tick;
    bool picked;
  } const rows[] = {
      {"in the box", At(0.0f, 9.0f), false, 3, true},
      {"below the box", At(0.0f, -9.0f), false, 3, false},
      {"beyond 10 units", At(24.0f, 0.0f), false, 3, false},
      {"a boss fight's box", At(0.0f, -9.0f), true, 3, true},
      {"a boss fight's range", At(24.0f, 0.0f), true, 3, true},
      {"below a boss fight's box", At(0.0f, -20.0f), true, 3, false},
      {"only on every third tick", At(0.0f, 9.0f), false, 4, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CMonster* m = Monster(r.at);
    Gauge(0, m);
    game.currentBoss = r.boss ? m : nullptr;
    Target() = nullptr;
    Step(r.tick);
    EXPECT_EQ(Target() == m, r.picked);
    m->kind = 0;
    EnemyGaugeListReset(&main.enemyGauges);
  }
}

// The facing search reaches 196 units outside a boss fight (its squared
// range taken as a distance) and 9999 in one.
TEST_F(LockOnTest, ABossFightsFirstFacingPickReachesFarther) {
  for (bool boss : {false, true}) {
    SCOPED_TRACE(boss);
    CMonster* m = Monster(At(0.0f, -300.0f));
    game.currentBoss = boss ? m : nullptr;
    Target() = nullptr;
    Step(5);
    EXPECT_EQ(Target() == m, boss);
    m->kind = 0;
  }
}

TEST_F(LockOnTest, CandidatesAreLivingPresentTargetableWholeMonsters) {
  CMonster* whole = Monster(At(1.0f, 0.0f));
  struct Row {
    const char* what;
    uint32_t kind;
    float hp;
    float presence;
    uint8_t untargetable;
    CCharMgr* parent;
    bool candidate;
  } const rows[] = {
      {"a monster", 4, 1.0f, 0.1f, 0, nullptr, true},
      {"no monster", 1, 1.0f, 1.0f, 0, nullptr, false},
      {"dead", 4, 0.9f, 1.0f, 0, nullptr, false},
      {"no presence", 4, 1.0f, 0.0f, 0, nullptr, false},
      {"untargetable", 4, 1.0f, 1.0f, 1, nullptr, false},
      {"a part of another", 4, 1.0f, 1.0f, 0, whole, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CCharMgr c;
    c.kind = r.kind;
    c.status.hp = r.hp;
    c.motion.activityLevel = r.presence;
    c.untargetable = r.untargetable;
    c.motion.parent = r.parent;
    EXPECT_EQ(IsLockOnCandidate(&c), r.candidate);
    c.motion.parent = nullptr;
  }
}

class CycleTest : public LockOnTest {
protected:
  void SetUp() override {
    LockOnTest::SetUp();
    m3 = Monster(At(3.0f, 0.0f));
    m6 = Monster(At(0.0f, 6.0f, 1.0f));
    m9 = Monster(At(-9.0f, 0.0f));
    far = Monster(At(30.0f, 0.0f));
    boss = Monster(At(0.0f, 40.0f));
    game.currentBoss = boss;
  }
  bool Sounded() {
    const std::vector<int32_t> ids = sounds->Ids();
    sounds->Tick();
    sounds->Clear();
    return ids == std::vector<int32_t>{9};
  }
  CMonster *m3 = nullptr, *m6 = nullptr, *m9 = nullptr, *far = nullptr, *boss = nullptr;
};

TEST_F(CycleTest, CyclingWrapsBothWaysAndRestartsAtTheNearest) {
  CMonster* const at[] = {m3, m6, m9, far, boss};
  enum { k3, k6, k9, kFar, kBoss, kNone };
  struct Row {
    const char* what;
    int32_t selected;
    int32_t direction;
    int32_t chosen;
  } const rows[] = {
      {"none selected: the nearest", kNone, 1, k3},
      {"next", k3, 1, k6},
      {"previous from the first: the boss, last and farthest", k3, -1, kBoss},
      {"next from the last: the first", kBoss, 1, k3},
      {"previous", k9, -1, k6},
      {"0: the nearest", k9, 0, k3},
      {"a selected target out of range: the nearest", kFar, 1, k3},
      {"another direction keeps it", k6, 2, k6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    main.selectedTarget = r.selected != kNone ? at[r.selected] : nullptr;
    CycleSelectedTarget(r.direction);
    EXPECT_EQ(main.selectedTarget, at[r.chosen]);
    EXPECT_TRUE(Sounded());
  }
}

TEST_F(CycleTest, OneMonsterStaysSelectedAndNoneChangesNothing) {
  for (CMonster* m : {m6, m9, boss}) m->kind = 0;
  game.currentBoss = nullptr;
  main.selectedTarget = m3;
  CycleSelectedTarget(1);
  EXPECT_EQ(main.selectedTarget, m3);
  EXPECT_TRUE(Sounded());
  CycleSelectedTarget(-1);
  EXPECT_EQ(main.selectedTarget, m3);
  EXPECT_TRUE(Sounded());

  m3->kind = 0;
  CycleSelectedTarget(1);
  EXPECT_EQ(main.selectedTarget, m3) << "an empty list changes nothing";
  EXPECT_FALSE(Sounded());

  game.ControlledCharacter = nullptr;
  m9->kind = 4;
  CycleSelectedTarget(1);
  EXPECT_EQ(main.selectedTarget, m3) << "no controlled character";
}

TEST_F(CycleTest, TheTargetListIsOrderedByDistance) {
  const TargetListEntry near{m3, 3.0f}, farther{m6, 3.5f};
  EXPECT_TRUE(CompareTargetDistance(near, farther));
  EXPECT_FALSE(CompareTargetDistance(farther, near));
  EXPECT_FALSE(CompareTargetDistance(near, near));
}

}  // namespace
