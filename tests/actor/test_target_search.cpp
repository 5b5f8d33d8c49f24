#include <gtest/gtest.h>

#include <cmath>

#include "actor/actor_services.h"
#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "enemy/core/monster.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "shell/system_data.h"
#include "tests/actor/actor_fixture.h"
#include "tests/actor/contact_bodies.h"
#include "tests/support/collision_map.h"
#include "tests/support/point_at.h"

namespace {


// A searcher whose attack element the test sets.
class Searcher : public CCharMgr {
public:
  int32_t GetAttackAttribute() override { return attack; }
  int32_t attack = 0;
};

class TargetSearchTest : public ActorTest {
protected:
  void TearDown() override {
    GetSystemData().SetByte(1, 0);
    ActorTest::TearDown();
  }

  // Objects live in the object array; the pools delete what is left.
  template <class T = CCharMgr>
  T* Place(uint32_t kind, Vec4 at) {
    T* c = new T();
    c->kind = kind;
    c->SetPos(at.x, at.y, at.z);
    c->motion.activityLevel = 1.0f;
    c->status.hp = 10.0f;
    return c;
  }
  // A monster that party characters may attack: a targetable body volume.
  CMonster* Monster(Vec4 at) {
    auto* m = Place<CMonster>(4, at);
    ModelNode* v = GiveVolume(*m, kSphere, at, kMonsterClasses, 0x11);
    v->m_attr |= 0x100;
    m->BuildAtariList(0x11);
    return m;
  }
  EnemyGaugeEntry& Row(int32_t row, CCharMgr* c) {
    EnemyGaugeEntry& e = main.enemyGauges.entries[row];
    e.character = c;
    e.state = 1;
    e.order = row;
    e.slide = -54.0f;
    return e;
  }
  void ClearRows() { EnemyGaugeListReset(&main.enemyGauges); }
};

TEST_F(TargetSearchTest, MasksStartsAndStepsThatFindNothing) {
  Searcher s;
  s.SetPos(0, 0, 0);
  CCharMgr* m = Place(4, At(0, -3));
  Row(0, m);
  EXPECT_EQ(main.FindFacingTarget(&s, 196.0f, 0.7f, 2.0f, 0x2, 0, 1), nullptr);
  const Vec4 origin = At(0, 0);
  EXPECT_EQ(main.FindTargetInAngles(&origin, 0.0f, 196.0f, 0.7f, 2.0f, 0x8, 0, 1), nullptr);
  EXPECT_EQ(main.FindNearChar(&s, 196.0f, 0x10000, 0, 1, 1), nullptr);
  EXPECT_EQ(main.FindNearestGaugeEnemy(&s, 196.0f, 0x2), nullptr);
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 196.0f, 0x8, 0, 1), nullptr);
  const uint32_t count = GetArrangeObjectCount();
  for (int32_t start : {static_cast<int32_t>(count), static_cast<int32_t>(count) + 4, -1}) {
    EXPECT_EQ(main.FindFacingTarget(&s, 196.0f, 0.7f, 2.0f, 4, start, 1), nullptr) << start;
    EXPECT_EQ(main.FindNearChar(&s, 196.0f, 4, start, 1, 0), nullptr) << start;
  }
  EXPECT_EQ(main.FindNearChar(&s, 196.0f, 4, 0, 0, 0), nullptr) << "a step of 0 walks nowhere";
  // The same searches with the right mask find it.
  EXPECT_EQ(main.FindFacingTarget(&s, 196.0f, 0.7f, 2.0f, 4, 0, 1), m);
  EXPECT_EQ(main.FindNearChar(&s, 196.0f, 4, 0, 1, 0), m);
  EXPECT_EQ(main.FindNearestGaugeEnemy(&s, 196.0f, 4), m);
  // Every fifth object from the start: index 0 is the monster.
  Place(4, At(0, -2));
  EXPECT_EQ(main.FindNearChar(&s, 196.0f, 4, 0, 5, 0), m);
  EXPECT_NE(main.FindNearChar(&s, 196.0f, 4, 1, 5, 0), m);
}

// The range is a box: a candidate exactly at the range on any axis is out.
TEST_F(TargetSearchTest, ACandidateExactlyAtTheRangeIsNotFound) {
  Searcher s;
  s.SetPos(1, 1, 1);
  const Vec4 offsets[] = {At(10, 0), At(0, -10), At(0, 0, 10)};
  for (const Vec4& o : offsets) {
    CCharMgr* m = Place(4, At(1 + o.x, 1 + o.y, 1 + o.z));
    Row(0, m);
    EXPECT_EQ(main.FindNearChar(&s, 10.0f, 4, 0, 1, 0), nullptr);
    EXPECT_EQ(main.FindTargetInAngles(s.GetPos(), 0.0f, 10.0f, -30.0f, -90.0f, 4, 0, 1), nullptr);
    EXPECT_EQ(main.FindNearestGaugeEnemy(&s, 10.0f, 4), nullptr);
    EXPECT_EQ(main.FindNearChar(&s, 10.01f, 4, 0, 1, 0), m);
    m->kind = 0;  // out of the next rounds
  }
}

// Yaw 0 faces -y. Outside the cone a target scores its squared distance
// (height weighed by a quarter) times 201 with cosLow 2.0, or a factor
// growing from 1 at cosLow to 101 at cosHigh with cosLow 0.5.
TEST_F(TargetSearchTest, FacingScoresWeighTheAngle) {
  Searcher s;
  s.SetPos(0, 0, 0);
  struct Case {
    const char* what;
    float cosLow;
    Vec4 front, side;
    bool sideWins;
  } cases[] = {
      {"behind at 201 x 1.69 beats 400 in front", 2.0f, At(0, -20), At(0, 1.3f), true},
      {"behind at 201 x 2.25 loses to 400", 2.0f, At(0, -20), At(0, 1.5f), false},
      {"height counts a quarter", 2.0f, At(0, -20), At(0, 1.3f, 4.0f), false},
      {"c = 0.6 scores 51 x 1 against 51.84", 0.5f, At(0, -7.2f), At(0.8f, -0.6f), true},
      {"c = 0.6 scores 51 x 1 against 50.41", 0.5f, At(0, -7.1f), At(0.8f, -0.6f), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCharMgr* front = Place(4, c.front);
    CCharMgr* side = Place(4, c.side);
    CArrangeBase* found = main.FindFacingTarget(&s, 196.0f, 0.7f, c.cosLow, 4, 0, 1);
    EXPECT_EQ(found, c.sideWins ? side : front);
    front->kind = side->kind = 0;
  }
  // Alone outside the cone: found only within 196 / sqrt(201) (13.82).
  CCharMgr* behind = Place(4, At(13.7f, 0));
  EXPECT_EQ(main.FindFacingTarget(&s, 196.0f, 0.7f, 2.0f, 4, 0, 1), behind);
  behind->SetPos(13.84f, 0, 0);
  EXPECT_EQ(main.FindFacingTarget(&s, 196.0f, 0.7f, 2.0f, 4, 0, 1), nullptr);
}

TEST_F(TargetSearchTest, TargetsInAnglesFromAPointAndYaw) {
  const Vec4 point = At(5, 5);
  CCharMgr* behind = Place(4, At(5, 5 + 5.0f));
  CCharMgr* front = Place(4, At(5, 5 - 6.0f));
  // cosHigh -30: every direction is inside, the nearest wins.
  EXPECT_EQ(main.FindTargetInAngles(&point, 0.0f, 90.0f, -30.0f, -90.0f, 4, 0, 1), behind);
  // cosHigh 0, cosLow 1: behind scores 201 x 25 against 36.
  EXPECT_EQ(main.FindTargetInAngles(&point, 0.0f, 30.0f, 0.0f, 1.0f, 4, 0, 1), front);
  behind->SetPos(5, 5.4f, 0);  // 201 x 0.16 = 32.2
  EXPECT_EQ(main.FindTargetInAngles(&point, 0.0f, 30.0f, 0.0f, 1.0f, 4, 0, 1), behind);
  // A halted candidate is passed over by the facing search only.
  Searcher s;
  s.SetPos(5, 5, 0);
  behind->motion.ailments.timers[kAilmentHalt] = 3.0f;
  EXPECT_EQ(main.FindFacingTarget(&s, 30.0f, 0.0f, 1.0f, 4, 0, 1), front);
  EXPECT_EQ(main.FindTargetInAngles(&point, 0.0f, 30.0f, 0.0f, 1.0f, 4, 0, 1), behind);
}

// Every contact entry must be targetable (flags & 0x1201 == 0x201); the
// facing search also asks for the volume's targetable mark. A character
// without entries passes.
TEST_F(TargetSearchTest, UntargetableEntriesHideACharacterFromTheFirstFourSearches) {
  Searcher s;
  s.SetPos(0, 0, 0);
  struct Case {
    const char* what;
    uint32_t flags;  // 0: no entries
    uint32_t volumeAttrs;
    bool found, facingFound;
  } cases[] = {
      {"no entries", 0, 0, true, true},
      {"targetable", 0x201, 0x100, true, true},
      {"targetable without the volume mark", 0x201, 0, true, false},
      {"excluded by 0x1000", 0x1201, 0x100, false, false},
      {"without 0x200", 0x1, 0x100, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearRows();
    CMonster* m = Place<CMonster>(4, At(0, -3));
    if (c.flags != 0) {
      ModelNode* v = GiveVolume(*m, kSphere, At(0, -3), kMonsterClasses, 0x11);
      v->m_attr = (v->m_attr & ~0x180u) | c.volumeAttrs;
      m->BuildAtariList(0x11);
      m->atariList[0]->flags = c.flags;
    }
    Row(0, m);
    EXPECT_EQ(main.FindNearChar(&s, 20.0f, 4, 0, 1, 0) == m, c.found);
    EXPECT_EQ(main.FindTargetInAngles(s.GetPos(), 0.0f, 20.0f, 0.7f, 2.0f, 4, 0, 1) == m, c.found);
    EXPECT_EQ(main.FindNearestGaugeEnemy(&s, 20.0f, 4) == m, c.found);
    EXPECT_EQ(main.FindFacingTarget(&s, 20.0f, 0.7f, 2.0f, 4, 0, 1) == m, c.facingFound);
    m->kind = 0;
  }
}

TEST_F(TargetSearchTest, NearCharIncludesReturningMonstersAndBreakablesWithACountLeft) {
  Searcher s;
  s.SetPos(0, 0, 0);
  auto* fallen = Place<CMonster>(4, At(2, 0));
  fallen->status.hp = 0.0f;
  fallen->resurrectionCount = 1;
  fallen->motion.deathFade = 0.1f;
  EXPECT_EQ(main.FindNearChar(&s, 5.0f, 4, 0, 1, 1), fallen);
  EXPECT_EQ(main.FindNearChar(&s, 5.0f, 4, 0, 1, 0), nullptr) << "without include the fallen are passed over";
  fallen->motion.deathFade = 0.09f;
  EXPECT_EQ(main.FindNearChar(&s, 5.0f, 4, 0, 1, 1), nullptr) << "faded too far";
  fallen->motion.deathFade = 1.0f;
  fallen->resurrectionCount = 0;
  EXPECT_EQ(main.FindNearChar(&s, 5.0f, 4, 0, 1, 1), nullptr) << "no returns left";
  fallen->kind = 0;

  auto* rock = Place<CHagitoriObj_BreakVer>(8, At(3, 0));
  rock->remaining = 2;
  EXPECT_EQ(main.FindNearChar(&s, 5.0f, 4, 0, 1, 1), rock) << "a breakable joins with include";
  EXPECT_EQ(main.FindNearChar(&s, 5.0f, 4, 0, 1, 0), nullptr);
  rock->remaining = 0;
  EXPECT_EQ(main.FindNearChar(&s, 5.0f, 4, 0, 1, 1), nullptr);
  // A count flag replaces the byte: its low byte counts.
  rock->remaining = 5;
  rock->countFlag = 700;
  SetFlag(700, 0x300);
  EXPECT_EQ(main.FindNearChar(&s, 5.0f, 4, 0, 1, 1), nullptr) << "the flag holds 0";
  SetFlag(700, 0x102);
  EXPECT_EQ(main.FindNearChar(&s, 5.0f, 4, 0, 1, 1), rock);
  SetFlag(700, 0);
}

TEST_F(TargetSearchTest, NearestGaugeEnemyWalksTheRowsInOrder) {
  Searcher s;
  s.SetPos(0, 0, 0);
  CCharMgr* far = Place(4, At(6, 0));
  CCharMgr* near = Place(4, At(0, 4));
  CCharMgr* hidden = Place(4, At(1, 0));
  hidden->motion.stateBits = 0x2000;
  Row(0, far);
  Row(1, near);
  Row(2, hidden);
  Row(3, &s);
  main.enemyGauges.entries[4] = main.enemyGauges.entries[0];
  main.enemyGauges.entries[4].order = 9;  // a row after a gap is never reached
  main.enemyGauges.entries[4].character = Place(4, At(0.5f, 0));
  EXPECT_EQ(main.FindNearestGaugeEnemy(&s, 196.0f, 4), near);
  EXPECT_EQ(main.FindNearestGaugeEnemy(&s, 5.0f, 4), near);
  EXPECT_EQ(main.FindNearestGaugeEnemy(&s, 3.9f, 4), nullptr);
}

// Setting byte 1 at 0: the last visible candidate in gauge order; not 0:
// the nearest, where a nearer hidden one still narrows the search.
TEST_F(TargetSearchTest, VisibleGaugeEnemyByTheSettingBehindWallsAndTheFallback) {
  CollisionMap map(main.mapRecord);
  Searcher s;
  s.SetPos(0, 0, 0);
  s.status.hp = 10.0f;
  CMonster* a = Monster(At(0, -3));
  CMonster* b = Monster(At(0, -6));
  CMonster* c = Monster(At(3, 0));
  Row(0, a);
  Row(1, b);
  Row(2, c);

  GetSystemData().SetByte(1, 0);
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), c) << "the last in gauge order";
  GetSystemData().SetByte(1, 1);
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), a) << "the nearest";

  // A wall between the searcher (its eye 5 up) and c.
  map.Add("@CA_wall", WallFaces(1.5f, -1.0f, 1.0f, 0.0f, 10.0f));
  GetSystemData().SetByte(1, 0);
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), b) << "the last one seen";
  // Nearest first, with c moved nearest of all behind the wall.
  c->SetPos(2.0f, 0, 0);
  GetSystemData().SetByte(1, 1);
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), a) << "hidden c is never returned";
  Row(0, c);  // the hidden one first: it narrows the bound, so a and b no longer qualify
  Row(1, a);
  Row(2, b);
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), nullptr);

  // A hidden gauge (slide 0) is not considered.
  ClearRows();
  Row(0, a).slide = 0.0f;
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), nullptr);

  // Nothing qualifies: the controlled character's target when it is a
  // monster, even out of range.
  CCharMgr leader;
  game.ControlledCharacter = &leader;
  CMonster* distant = Monster(At(500, 0));
  leader.motion.target = distant;
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), distant);
  distant->kind = 4 | 0x100;
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), nullptr) << "kind bits not exactly 4";
  game.ControlledCharacter = nullptr;
}

// Monsters weak to the searcher's attack element are preferred while the
// setting takes the last candidate in gauge order; lock-on targets rank as
// any other candidate.
TEST_F(TargetSearchTest, VisibleGaugeEnemyPrefersMonstersWeakToTheAttack) {
  Searcher s;
  s.SetPos(0, 0, 0);
  s.status.hp = 10.0f;
  CMonster* weak = Monster(At(0, -3));
  weak->status.attrs[2] = {24, 50};
  CMonster* plain = Monster(At(0, -4));
  CMonster* allWeak = Monster(At(0, -5));
  allWeak->status.attrs[0] = {60, 1};
  Row(0, weak);
  Row(1, plain);
  GetSystemData().SetByte(1, 0);
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), plain) << "no element: the last";
  s.attack = 24;
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), weak);
  s.attack = 25;
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), plain) << "weak to another element";
  Row(1, allWeak);
  Row(2, plain);
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), allWeak) << "code 60 is weak to all";
  weak->status.hp = 0.5f;  // fallen: no element set, and not attackable

  // With the nearest setting the rule does not apply and a lock-on target
  // gets no rank of its own.
  GetSystemData().SetByte(1, 1);
  s.attack = 24;
  CCharMgr leader;
  game.ControlledCharacter = &leader;
  leader.motion.target = allWeak;
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), plain);
  game.ControlledCharacter = nullptr;
}

TEST_F(TargetSearchTest, VisibleGaugeEnemyAimsAtTheFirstTargetablePartOfAnUnattackableCharacter) {
  Searcher s;
  s.SetPos(0, 0, 0);
  s.status.hp = 10.0f;
  auto* body = Place<CMonster>(4, At(0, -3));
  body->motion.stateBits = 0x10;  // not attackable itself
  CSubAtari* parts[3] = {};
  CCharMgr* list[3] = {};
  for (int i = 0; i < 3; ++i) {
    parts[i] = Place<CSubAtari>(4, At(1.0f + i, -3));
    GiveVolume(*parts[i], kSphere, At(1.0f + i, -3), kMonsterClasses, 0x211);
    parts[i]->hpAbsolute = 1;
    list[i] = parts[i];
  }
  parts[0]->hpAbsolute = 0;            // HP per mille of the parent
  parts[1]->motion.stateBits = 0x2000;  // out of play
  body->motion.parts = list;
  body->motion.partCount = 3;
  Row(0, body);
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), parts[2]);
  parts[2]->atariList[0]->flags |= 0x1000;
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), nullptr);
  Row(0, parts[1]);  // a part listed itself is passed over
  EXPECT_EQ(main.FindVisibleGaugeEnemy(&s, 14.0f, 4, 0, 1), nullptr);
  body->motion.parts = nullptr;
  body->motion.partCount = 0;
}

}  // namespace
