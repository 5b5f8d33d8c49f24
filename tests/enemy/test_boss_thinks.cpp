// Every boss driven through whole ticks against a target far off, close by
// and circling it: each acts and none is caught in one state. The bosses'
// motions have no scripts here; a stand-in plays their part: action motions
// outrank standing and moving about, as the kinds' definitions rank them; a
// motion plays a while with its process value counting the first frames and
// then gives way to one asked for meanwhile, or to standing; turning in
// place turns the boss as the turning motions do. A motion interrupted
// before its process value reaches 10 is one a boss must get over too. Each
// boss stands where its fight takes place: on its circle or ring, in its
// arena, or beside a rail laid out in the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <tuple>

#include "actor/move_common.h"
#include "enemy/boss2/mons_b004.h"
#include "enemy/boss2/mons_b0042.h"
#include "enemy/boss2/mons_b005.h"
#include "enemy/boss2/mons_b006.h"
#include "enemy/boss2/mons_b052.h"
#include "enemy/boss2/mons_b053.h"
#include "enemy/core/monster.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/collision_map.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/rail_map.h"

namespace {

enum class Target { kFar, kNear, kCircling };
const char* TargetName(Target t) { return t == Target::kFar ? "far" : t == Target::kNear ? "near" : "circling"; }

struct BossRow {
  uint32_t number;
  const char* name;
  Vec4 at;     // where its fight takes place; a floor lies just below
  bool rail;   // the map carries a boss rail
};
constexpr Vec4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
const BossRow kBosses[] = {
    {0x81, "B000", kOrigin, false},
    // On its swimming circle round (-350.927, 530.033), deep in the water.
    {0x82, "B001", {-350.927f, 489.877f, -58.925f, 1.0f}, false},
    {0x83, "B002", kOrigin, false},
    {0x84, "B003", kOrigin, false},
    {0x85, "B0032", {55.0f, 5.0f, 0.0f, 1.0f}, true},
    {0x86, "B0033", kOrigin, false},
    {0x88, "B004", kOrigin, false},
    {0x89, "B0042", kOrigin, false},
    {0x8a, "B005", kOrigin, false},
    {0x8b, "B006", kOrigin, false},
    {0x8c, "B007", kOrigin, false},
    {0x8d, "B008", kOrigin, false},
    // On its ring round (20.9, 109.21).
    {0x8e, "B050", {20.9f, 94.71f, -19.45f, 1.0f}, false},
    {0x94, "B052", kOrigin, false},
    {0x95, "B053", kOrigin, false},
    // In its arena round (0, 192).
    {0x96, "B054", {0.0f, 192.0f, 0.0f, 1.0f}, false},
    {0x97, "B055", kOrigin, false},
    {0x98, "B056", kOrigin, false},
    {0x99, "B057", kOrigin, false},
    {0x9b, "B900", kOrigin, false},
    {0x9c, "B901", kOrigin, false},
};

// The motions the bosses ask for by name.
const char* const kMotions[] = {
    "ANI_WAIT", "ANI_WALK", "ANI_RUN", "ANI_JUMP", "ANI_DEAD", "ANI_SWOON",
    "ANI_SWOON_S", "ANI_SWOON_E", "ANI_SWOON_CONTINUE", "ANI_KNOCKDOWN", "ANI_STEP_F", "ANI_STEP_B",
    "ANI_STEP_R", "ANI_STEP_L", "ANI_GUARD", "ANI_GUARD_END", "ANI_ATK1", "ANI_ATK1B",
    "ANI_ATK1_CRUSH", "ANI_ATK1B_CRUSH", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_ATK5",
    "ANI_ATK5B", "ANI_ATK5C", "ANI_ATK6", "ANI_ATK6_FAILED", "ANI_ATK7", "ANI_ATK7_1",
    "ANI_ATK8", "ANI_ATK9", "ANI_ATK9B", "ANI_ATK10", "ANI_ATK11", "ANI_ATK12",
    "ANI_ATK13", "ANI_ATK14", "ANI_UNI1", "ANI_UNI2", "ANI_UNI3", "ANI_UNI3C",
    "ANI_UNI3_2", "ANI_UNI3_3", "ANI_UNI4", "ANI_UNI4C", "ANI_MODECHANGE", "ANI_JUMP_1",
    "ANI_SWIM_DASH", "ANI_ATK1_C", "ANI_ATK3B", "ANI_ATK3C", "ANI_ATK3D", "ANI_ATK4B",
    "ANI_ATK1_R", "ANI_ATK1_L", "ANI_ATK2_R", "ANI_ATK2_L", "ANI_DISTANCE", "ANI_C_ATK1",
    "ANI_C_ATK2", "ANI_C_ATK3",
};

constexpr int32_t kTicks = 600;
// The stand-in's motions: the process value follows the frame up to this,
// and the motion ends after so many frames.
constexpr int32_t kLastCountedFrame = 9;
constexpr int32_t kMotionFrames = 40;

class EveryBossTest : public MonsterFixture {
protected:
  void TearDown() override {
    main.mapRecord.models[0] = nullptr;
    rail_.reset();
    MonsterFixture::TearDown();
  }
  CMonster* Boss(uint32_t number, Vec4 at = kOrigin) {
    CMonster* b = Spawn(number, at);
    if (b == nullptr) return nullptr;
    TestKind& kind = GiveMotions(*b, {});
    for (const char* name : kMotions) kind.Anim(name, Locomotion(name) ? 0 : 1);
    wait_ = kind.set->FindAnimeSet("ANI_WAIT");
    walk_ = kind.set->FindAnimeSet("ANI_WALK");
    run_ = kind.set->FindAnimeSet("ANI_RUN");
    b->CacheAnimIndices(kind.set);
    b->ai.settings.ruleMode = 1;  // thinks by its action queue
    // Hurt a little, as bosses are once a fight is under way.
    b->status.maxHp = 1000.0f;
    b->status.hp = 850.0f;
    // A kind's speeds as the sample data's monster has them.
    b->motion.maxSpeed = b->motion.baseMaxSpeed = 1.5f;
    b->motion.acceleration = 0.1f;
    b->motion.deceleration = 0.2f;
    b->motion.runThreshold = 0.5f;
    b->motion.runMul = 1.0f;
    b->motion.turnSpeed = b->motion.baseTurnSpeed = 0.15f;
    return b;
  }
  static bool Locomotion(const char* name) {
    return std::strcmp(name, "ANI_WAIT") == 0 || std::strcmp(name, "ANI_WALK") == 0 || std::strcmp(name, "ANI_RUN") == 0;
  }
  // A straight rail along x with the boss's place 5 units beside it, and
  // every 10 frames an attack flag (the aimed shot, the held strike, the
  // summons in turn) or a key without flags that moves the attack on.
  void LayRail() {
    rail_ = std::make_unique<RailMap>(true, false);
    rail_->Straight(200);
    const Vec4 flags[] = {{0, 0, 1, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    for (int32_t frame = 10, i = 0; frame < 200; frame += 10, ++i)
      RailMap::Keys(rail_->bossPos, 1, {{frame, flags[i % 6]}});
    main.mapRecord.models[0] = rail_->root;
  }
  // The leader where the target kind puts it at the tick: far off where
  // the fight began, 3 units from the boss and fidgeting, or circling it
  // 8 units away.
  void PlaceTarget(const CMonster& b, const Vec4& start, Target t, int32_t tick) {
    const Vec4& at = b.motion.position;
    const float a = 0.05f * static_cast<float>(tick);
    if (t == Target::kFar) {
      leader->SetPos(start.x, start.y + 40.0f, start.z);
    } else if (t == Target::kNear) {
      const float sway = 0.5f * std::sin(4.0f * a);
      leader->SetPos(at.x + 3.0f * std::sin(sway), at.y + 3.0f * std::cos(sway), at.z);
    } else {
      leader->SetPos(at.x + 8.0f * std::cos(a), at.y + 8.0f * std::sin(a), at.z);
    }
  }
  // The stand-in for the motion's script, once a tick after the update.
  void RunMotion(CMonster& b) {
    // Its scripts would let it move at full speed, and the turning motions'
    // scripts turn it in place toward the yaw it is asked to face.
    for (auto& layer : b.layers) layer.spdMul = layer.spdGain = layer.rSpd = 1.0f;
    CharMotion& mo = b.motion;
    if ((mo.locomotion & kLocoTurn) != 0) {
      const float turn = WrapAngle(mo.targetYaw - mo.yaw);
      mo.yaw = mo.drawYaw = WrapAngle(mo.yaw + std::clamp(turn, -mo.turnSpeed, mo.turnSpeed));
      if (mo.savedYawSet == 0) mo.savedYaw = mo.yaw;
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
    // At its end an action motion gives way to one asked for meanwhile,
    // else to standing; standing and moving about go on.
    if (frame_ >= kMotionFrames && Action(b) >= 0) {
      const int32_t requested = b.layers[0].requestAnim;
      b.ChangeAnimation(requested >= 0 && requested != now ? requested : wait_, -1, 1);
      playing_ = b.GetAnimation(-1);
      frame_ = 0;
    }
  }

  // An action's motion: none of standing and moving about.
  int32_t Action(CMonster& b) const {
    const int32_t now = b.GetAnimation(-1);
    return now == wait_ || now == walk_ || now == run_ ? -1 : now;
  }

  int32_t wait_ = -1, walk_ = -1, run_ = -1;
  int32_t playing_ = -1;
  int32_t frame_ = 0;

private:
  std::unique_ptr<RailMap> rail_;
};

TEST_F(EveryBossTest, EachBossQueuesActionsAndMovesOnAgainstAFarANearAndACirclingTarget) {
  FrameRate(30.0f);
  for (const BossRow& row : kBosses) {
    // A wide floor just below the boss, which monsters without ground
    // under them leave the scene.
    CollisionMap map(main.mapRecord);
    map.Add("@CA_floor", FloorFaces(-2000.0f, -2000.0f, 2000.0f, 2000.0f, row.at.z - 0.05f));
    if (row.rail) LayRail();
    for (const Target t : {Target::kFar, Target::kNear, Target::kCircling}) {
      SCOPED_TRACE(testing::Message() << row.name << " " << TargetName(t));
      crt::srand(kSeed);
      CMonster* b = Boss(row.number, row.at);
      ASSERT_NE(b, nullptr);
      playing_ = -1;
      int32_t queued = 0, started = 0;
      // What the boss was doing, tick by tick, over the second half.
      std::set<std::tuple<uint32_t, uint32_t, int32_t>> late;
      int32_t lastStart = -1;
      for (int32_t tick = 0; tick < kTicks; ++tick) {
        PlaceTarget(*b, row.at, t, tick);
        game.time.GameTicks += 1.0f;
        // A queue made afresh may hold as many entries as the one before:
        // its cursor starts again.
        const uint32_t before = b->work.queueCount;
        const uint32_t cursorBefore = b->work.queueCursor;
        // An action motion starts in the update, or at the end of the
        // motion it waited for.
        int32_t action = Action(*b);
        const auto saw = [&](int32_t now) {
          if (now != action && now >= 0) {
            ++started;
            lastStart = tick;
          }
          action = now;
        };
        b->Update(1, 1, 1);
        if (b->work.queueCount > before || (b->work.queueCount != 0 && b->work.queueCursor < cursorBefore)) ++queued;
        saw(Action(*b));
        RunMotion(*b);
        saw(Action(*b));
        if (tick >= kTicks / 2) late.emplace(b->work.queueCount, b->work.queueCursor, Action(*b));
      }
      EXPECT_GT(queued + started, 0) << "never acted";
      EXPECT_GE(lastStart, kTicks / 2) << "no action started in the second half";
      EXPECT_GT(late.size(), 1u) << "one state throughout the second half";
      // The next boss has the scene to itself.
      b->SetPos(-100000.0f, 0.0f, 0.0f);
      b->status.hp = 0.0f;
      if (game.currentBoss == b) game.currentBoss = nullptr;
    }
    main.mapRecord.models[0] = nullptr;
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
