// Monsters in the game scene for a test of their work: a party with its
// controlled character, monsters the object factory makes by their monster
// number, character kinds whose motion names come from the object-set
// builder, a frame step the test sets, the process's generator seeded, and
// recorders of what a monster asks for: the motions it requests or changes
// to, its movement order and facing, the special camera block and the sounds
// played.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actor/object_factory.h"
#include "enemy/core/monster.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/motion_recorder.h"
#include "tests/support/object_set_builder.h"
#include "tests/support/place_monster.h"
#include "tests/support/played_sounds.h"

// A monster of the class that keeps what it is asked: motions by name
// ("#n" for a request by index), the hooks of its queue, and which layer
// plays what (the test sets curAnim to play one).
template <class Base>
class Recorded : public MotionRecorder<Base> {
public:
  void OnQueueDone() override { ++queuesDone; }
  void OnActionStart() override { ++actionsStarted; }
  void PlanActions() override {
    ++plans;
    if (onPlan) onPlan(*this);
  }

  int32_t queuesDone = 0;
  int32_t actionsStarted = 0;
  int32_t plans = 0;
  std::function<void(Recorded&)> onPlan;
};

// What a monster's action may change of itself, compared as a whole.
struct OrderRecord {
  MovementOrder order;
  uint32_t locomotion;
  FacingMode facingMode;
  uint32_t facingTimer;
  uint8_t stance;
  CCharMgr* target;
  int32_t targetHold;
  Vec4 position;
  float yaw, maxSpeed, turnSpeed, fade, fadeTarget, fadeRate;
  int32_t chantSkill;

  static OrderRecord Of(const CMonster& m) {
    return {m.thinkState.order, m.motion.locomotion, m.thinkState.facingMode, m.thinkState.facingTimer,
            m.thinkState.hookSelector, m.motion.target, m.work.targetHold, m.motion.position, m.motion.yaw,
            m.motion.maxSpeed, m.motion.turnSpeed, m.motion.easedValue, m.motion.alphaTarget, m.motion.alphaStep,
            m.chantSkill};
  }
  bool operator==(const OrderRecord& o) const {
    const auto same = [](const Vec4& a, const Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    bool p = true;
    for (int k = 0; k < 4; ++k) p = p && order.p[k] == o.order.p[k];
    return p && order.code == o.order.code && order.defaultCode == o.order.defaultCode &&
           order.timer == o.order.timer && order.subState == o.order.subState &&
           same(order.destination, o.order.destination) && order.facingHeading == o.order.facingHeading &&
           order.walkFlag == o.order.walkFlag && locomotion == o.locomotion && facingMode == o.facingMode &&
           facingTimer == o.facingTimer && stance == o.stance && target == o.target && targetHold == o.targetHold &&
           same(position, o.position) && yaw == o.yaw && maxSpeed == o.maxSpeed && turnSpeed == o.turnSpeed &&
           fade == o.fade && fadeTarget == o.fadeTarget && fadeRate == o.fadeRate && chantSkill == o.chantSkill;
  }
};

class MonsterFixture : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    crt::srand(kSeed);
    leader = AddLeader();
    leader->SetPos(0.0f, 10.0f, 0.0f);
  }
  void TearDown() override {
    kinds_.clear();
    GameSceneTest::TearDown();
  }

  // The factory's monster of the number, set up as the arrangement sets
  // one up, alive at the place.
  CMonster* Spawn(uint32_t number, Vec4 at = Vec4{0.0f, 0.0f, 0.0f, 1.0f}) {
    auto* m = dynamic_cast<CMonster*>(ObjectFactory(kMonsterCodeBase + number));
    EXPECT_NE(m, nullptr);
    if (m == nullptr) return nullptr;
    Place(*m, number, at);
    return m;
  }
  // A recording monster of the class.
  template <class T = CMonsSAI>
  Recorded<T>* SpawnRecorded(uint32_t number = 1, Vec4 at = Vec4{0.0f, 0.0f, 0.0f, 1.0f}) {
    auto* m = new Recorded<T>();
    Place(*m, number, at);
    return m;
  }
  // A kind with the motions, bound to the monster.
  TestKind& GiveMotions(CMonster& m, std::initializer_list<const char*> names) {
    kinds_.push_back(std::make_unique<TestKind>(game, "e_test", "monster"));
    TestKind& kind = *kinds_.back();
    for (const char* name : names) kind.Anim(name);
    m.motion.objectSetIndex = kind.kind;
    m.objectSetTable = &game.objectSets;
    return kind;
  }
  // Party member `member` (not in an active slot) with the HP.
  TickChar* Member(int32_t member, float hp) {
    TickChar* c = AddMember(member, -1);
    c->status.hp = hp;
    return c;
  }
  // The tick step: 1.0 at 30 frames a second, 0.5 at 60.
  static void FrameRate(float rate) { SetMeasuredFrameRate(rate); }
  // The in-game hour, through the clock flag.
  void Hour(float h) {
    game.flags.words[kClockFlag] = static_cast<uint32_t>(static_cast<int32_t>(std::lround((h - 8.0f) * 900.0f)));
  }

  // What the camera was given last.
  const SpecialCameraBlock& CameraBlock() const { return main.camera.specialParams; }

  static constexpr uint32_t kSeed = 12345;
  TickChar* leader = nullptr;
  PlayedSounds sounds{game.soundTable};

  // Set up as the arrangement sets a monster up, alive at the place;
  // active round the clock unless the test gives it hours.
  static void Place(CMonster& m, uint32_t number, Vec4 at) {
    PlaceMonster(m, static_cast<int32_t>(kMonsterCodeBase + number), at);
  }

private:
  std::vector<std::unique_ptr<TestKind>> kinds_;
};
