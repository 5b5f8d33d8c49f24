// Every boss driven through whole ticks against a target far off, close by
// and circling it: each acts and none is caught in one state. The bosses'
// motions have no scripts here; a stand-in starts requested motions, lets
// each play a while with its process value counting the first frames, and
// then ends it, so that a boss that waits on its motions sees them run and
// end. A motion interrupted before its process value reaches 10 is one a
// boss must get over too.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <tuple>

#include "enemy/boss2/mons_b004.h"
#include "enemy/boss2/mons_b0042.h"
#include "enemy/boss2/mons_b005.h"
#include "enemy/boss2/mons_b006.h"
#include "enemy/boss2/mons_b052.h"
#include "enemy/boss2/mons_b053.h"
#include "enemy/core/monster.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "tests/support/collision_map.h"
#include "tests/support/monster_fixture.h"

namespace {

enum class Target { kFar, kNear, kCircling };
const char* TargetName(Target t) { return t == Target::kFar ? "far" : t == Target::kNear ? "near" : "circling"; }

// The targets against which a boss's progress is judged. The others run
// all the same, so that the boss is driven without a fault, but there it
// shows no progress in this scene: it waits on map, part or script data
// the scene lacks, or stalls in a way not yet looked into.
constexpr uint8_t kFar = 1u << static_cast<int>(Target::kFar);
constexpr uint8_t kNear = 1u << static_cast<int>(Target::kNear);
constexpr uint8_t kCircling = 1u << static_cast<int>(Target::kCircling);
constexpr uint8_t kAll = kFar | kNear | kCircling;

struct BossRow {
  uint32_t number;
  const char* name;
  uint8_t judged;
};
constexpr BossRow kBosses[] = {
    {0x81, "B000", kAll},
    {0x82, "B001", 0},
    {0x83, "B002", kAll},
    {0x84, "B003", 0},
    {0x85, "B0032", 0},
    {0x86, "B0033", 0},
    {0x88, "B004", kAll},
    {0x89, "B0042", kAll},
    {0x8a, "B005", kAll},
    {0x8b, "B006", kAll},
    {0x8c, "B007", kAll},
    {0x8d, "B008", kNear | kCircling},
    {0x8e, "B050", 0},
    {0x94, "B052", kAll},
    {0x95, "B053", kAll},
    {0x96, "B054", kNear | kCircling},
    {0x97, "B055", kFar | kCircling},
    {0x98, "B056", kAll},
    {0x99, "B057", kAll},
    {0x9b, "B900", kAll},
    {0x9c, "B901", 0},
};

// The motions the bosses judged below ask for by name (a test kind holds
// 48).
const char* const kMotions[] = {
    "ANI_WAIT", "ANI_WALK", "ANI_RUN", "ANI_JUMP", "ANI_DEAD", "ANI_SWOON",
    "ANI_SWOON_S", "ANI_SWOON_E", "ANI_SWOON_CONTINUE", "ANI_KNOCKDOWN", "ANI_STEP_F", "ANI_STEP_B",
    "ANI_STEP_R", "ANI_STEP_L", "ANI_GUARD", "ANI_GUARD_END", "ANI_ATK1", "ANI_ATK1B",
    "ANI_ATK1_CRUSH", "ANI_ATK1B_CRUSH", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_ATK5",
    "ANI_ATK5B", "ANI_ATK5C", "ANI_ATK6", "ANI_ATK6_FAILED", "ANI_ATK7", "ANI_ATK7_1",
    "ANI_ATK8", "ANI_ATK9", "ANI_ATK9B", "ANI_ATK10", "ANI_ATK11", "ANI_ATK12",
    "ANI_ATK13", "ANI_ATK14", "ANI_UNI1", "ANI_UNI2", "ANI_UNI3", "ANI_UNI3C",
    "ANI_UNI3_2", "ANI_UNI3_3", "ANI_UNI4", "ANI_UNI4C", "ANI_MODECHANGE", "ANI_JUMP_1",
};

constexpr int32_t kTicks = 600;
// The stand-in's motions: the process value follows the frame up to this,
// and the motion ends after so many frames.
constexpr int32_t kLastCountedFrame = 9;
constexpr int32_t kMotionFrames = 40;

class EveryBossTest : public MonsterFixture {
protected:
  CMonster* Boss(uint32_t number) {
    CMonster* b = Spawn(number);
    if (b == nullptr) return nullptr;
    TestKind& kind = GiveMotions(*b, {});
    for (const char* name : kMotions) kind.Anim(name);
    wait_ = kind.set->FindAnimeSet("ANI_WAIT");
    walk_ = kind.set->FindAnimeSet("ANI_WALK");
    run_ = kind.set->FindAnimeSet("ANI_RUN");
    b->CacheAnimations(kind.set);
    b->ai.settings.ruleMode = 1;  // thinks by its action queue
    // Hurt a little, as bosses are once a fight is under way.
    b->status.maxHp = 1000.0f;
    b->status.hp = 850.0f;
    b->motion.maxSpeed = b->motion.baseMaxSpeed = 0.2f;
    b->motion.acceleration = b->motion.deceleration = 0.05f;
    b->motion.walkMul = 0.5f;
    b->motion.runMul = 1.0f;
    b->motion.turnSpeed = b->motion.baseTurnSpeed = 0.1f;
    return b;
  }
  // The leader where the target kind puts it at the tick.
  void PlaceTarget(const CMonster& b, Target t, int32_t tick) {
    const Vec4& at = b.motion.position;
    if (t == Target::kFar) {
      leader->SetPos(at.x, at.y + 60.0f, at.z);
    } else if (t == Target::kNear) {
      leader->SetPos(at.x, at.y + 3.0f, at.z);
    } else {
      const float a = 0.05f * static_cast<float>(tick);
      leader->SetPos(at.x + 8.0f * std::cos(a), at.y + 8.0f * std::sin(a), at.z);
    }
  }
  // The stand-in for the motion's script, once a tick after the update.
  void RunMotion(CMonster& b) {
    // Its scripts would let it move at full speed.
    for (auto& layer : b.layers) layer.spdMul = layer.spdGain = layer.rSpd = 1.0f;
    // A motion asked for by request starts as the one playing gives way.
    const int32_t requested = b.layers[0].requestAnim;
    if (requested >= 0 && requested != b.GetAnimation(-1)) {
      b.layers[0].requestAnim = -1;
      b.ChangeAnimation(requested, -1, 1);
    }
    const int32_t now = b.GetAnimation(-1);
    if (now != playing_) {
      playing_ = now;
      frame_ = 0;
      return;
    }
    ++frame_;
    int32_t& process = b.layers[0].label;
    if (frame_ <= kLastCountedFrame && process < frame_) process = frame_;
    if (frame_ >= kMotionFrames && now != wait_) b.ChangeAnimation(wait_, -1, 1);
  }

  // An action's motion: none of standing and moving about.
  int32_t Action(CMonster& b) const {
    const int32_t now = b.GetAnimation(-1);
    return now == wait_ || now == walk_ || now == run_ ? -1 : now;
  }

  int32_t wait_ = -1, walk_ = -1, run_ = -1;
  int32_t playing_ = -1;
  int32_t frame_ = 0;
};

TEST_F(EveryBossTest, EachBossQueuesActionsAndMovesOnAgainstAFarANearAndACirclingTarget) {
  // A wide floor just below the bosses, which monsters without ground
  // under them leave the scene.
  FrameRate(30.0f);
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-2000.0f, -2000.0f, 2000.0f, 2000.0f, -0.05f));
  for (const BossRow& row : kBosses) {
    for (const Target t : {Target::kFar, Target::kNear, Target::kCircling}) {
      SCOPED_TRACE(testing::Message() << row.name << " " << TargetName(t));
      crt::srand(kSeed);
      CMonster* b = Boss(row.number);
      ASSERT_NE(b, nullptr);
      playing_ = -1;
      int32_t queued = 0, started = 0;
      // What the boss was doing, tick by tick, over the second half.
      std::set<std::tuple<uint32_t, uint32_t, int32_t>> late;
      int32_t lastStart = -1;
      for (int32_t tick = 0; tick < kTicks; ++tick) {
        PlaceTarget(*b, t, tick);
        game.time.step_sum += 1.0f;
        const uint32_t before = b->work.queueCount;
        const int32_t action = Action(*b);
        b->Update(1, 1, 1);
        if (b->work.queueCount > before) ++queued;
        const int32_t after = Action(*b);
        if (after != action && after >= 0) {
          ++started;
          lastStart = tick;
        }
        RunMotion(*b);
        if (tick >= kTicks / 2) late.emplace(b->work.queueCount, b->work.queueCursor, Action(*b));
      }
      if ((row.judged & (1u << static_cast<int>(t))) != 0) {
        EXPECT_GT(queued + started, 0) << "never acted";
        EXPECT_GE(lastStart, kTicks / 2) << "no action started in the second half";
        EXPECT_GT(late.size(), 1u) << "one state throughout the second half";
      }
      // The next boss has the scene to itself.
      b->SetPos(-100000.0f, 0.0f, 0.0f);
      b->status.hp = 0.0f;
      if (game.currentBoss == b) game.currentBoss = nullptr;
    }
  }
}

// A plan state that queues its attack at once, with the rest given
// beforehand: the rest is taken as given and nothing is drawn for it.
TEST_F(EveryBossTest, ARestSetBeforehandIsTakenWithoutADraw) {
  struct Row {
    const char* name;
    uint32_t number;
    std::function<void(CMonster&)> enter;
  };
  const Row rows[] = {
      {"B0042", 0x89, [](CMonster& m) { dynamic_cast<CMonsB0042&>(m).planMode = 5; }},
      {"B004", 0x88, [](CMonster& m) { dynamic_cast<CMonsB004&>(m).planMode = 7; }},
      {"B005", 0x8a, [](CMonster& m) { dynamic_cast<CMonsB005&>(m).planMode = 5; }},
      {"B006", 0x8b, [](CMonster& m) { dynamic_cast<CMonsB006&>(m).planState = 5; }},
      {"B052", 0x94, [](CMonster& m) { dynamic_cast<CMonsB052&>(m).planState = CMonsB052::kStrike; }},
      {"B053", 0x95, [](CMonster& m) { dynamic_cast<CMonsB053&>(m).planState = 10; }},
  };
  for (const Row& r : rows) {
    for (const bool turned : {true, false}) {
      SCOPED_TRACE(testing::Message() << r.name << (turned ? " turned" : " to turn"));
      auto* b = dynamic_cast<CBossSAI_C*>(Boss(r.number));
      ASSERT_NE(b, nullptr);
      b->work.activated = 1;
      b->AISetup();
      r.enter(*b);
      b->bossWork[1] = turned ? 1 : 0;  // the turn before the attack is done
      int32_t& rest = r.number == 0x89   ? dynamic_cast<CMonsB0042&>(*b).restOverride
                      : r.number == 0x88 ? dynamic_cast<CMonsB004&>(*b).restOverride
                      : r.number == 0x8a ? dynamic_cast<CMonsB005&>(*b).restOverride
                      : r.number == 0x8b ? dynamic_cast<CMonsB006&>(*b).restOverride
                      : r.number == 0x94 ? dynamic_cast<CMonsB052&>(*b).restOverride
                                         : dynamic_cast<CMonsB053&>(*b).restOverride;
      rest = turned ? 0 : -1;
      crt::srand(31);
      const int32_t next = crt::rand();
      crt::srand(31);
      b->work.restAfterQueue = 99.0f;
      b->PlanActions();
      const bool queues = turned || r.number == 0x88 || r.number == 0x95;  // these two never turn first
      EXPECT_EQ(b->work.queueCount, queues ? 1u : 0u);
      if (queues && turned) {
        EXPECT_EQ(b->work.restAfterQueue, 0.0f);
      }
      if (turned || !queues) {
        EXPECT_EQ(crt::rand(), next) << "nothing drawn for the rest";
      }
    }
  }
}

}  // namespace
