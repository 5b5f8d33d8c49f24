// Monsters for the think-step tests: a watcher that looks at the leader and
// walls for the map tests.
#pragma once

#include <vector>

#include "effect/emotion_balloon.h"
#include "tests/support/collision_map.h"
#include "tests/support/monster_fixture.h"

// A wall from (x0, y0) to (x1, y1), from below the floor to well above
// every test segment, seen from both sides.
inline std::vector<CollisionFace> Wall(float x0, float y0, float x1, float y1) {
  const Vec4 a{x0, y0, -5, 1}, b{x1, y1, -5, 1}, c{x1, y1, 30, 1}, d{x0, y0, 30, 1};
  return {CollisionFace{{a, b, c}}, CollisionFace{{a, c, d}}, CollisionFace{{a, c, b}}, CollisionFace{{a, d, c}}};
}

inline constexpr float kFacingUpY = 3.14159265f;  // the yaw that looks along +y

class ThinkStepTest : public MonsterFixture {
protected:
  // A monster at the point, watching along +y (the leader stands at
  // (0, 10, 0)), holding its position, on its sight-test update.
  Recorded<CMonster>* Watcher(Vec4 at = Vec4{0.0f, 0.0f, 0.0f, 1.0f}) {
    auto* m = SpawnRecorded<CMonster>(1, at);
    CharMotion& mo = m->motion;
    mo.yaw = kFacingUpY;
    mo.viewAngle = 1.0f;
    mo.reactionDistance = 20.0f;
    mo.actionRange = 5.0f;
    mo.loseSightDistance = 15.0f;
    mo.blindAngle = 2.0f;
    mo.loseSightTime = 3;
    mo.propByte = 1;
    m->homePoint = at;
    m->thinkState.alertState = kAlertIdle;
    m->thinkState.updateCounter = m->thinkPhase;
    return m;
  }
  // The kind's first nine animations are the cached ones in their order
  // (the dying ones, run, the two turns, walk, wait), and layer 0 runs.
  void GiveLocomotion(CMonster& m) {
    TestKind& kind = GiveMotions(m, {"ANI_DEAD", "ANI_DEAD2", "ANI_DEAD_WEAK", "ANI_DEAD_KNOCK", "ANI_RUN",
                                     "ANI_ROTATE_R", "ANI_ROTATE_L", "ANI_WALK", "ANI_WAIT"});
    m.CacheAnimIndices(game.objectSets.GetObjectSet(kind.kind));
    m.layers[0].curAnim = m.cachedAnims[4];
  }
  // The balloon the owner shows, or null.
  const EmoBalloon* BalloonOf(const CArrangeBase* owner) const {
    for (const EmoBalloon& b : main.balloons.balloons)
      if (b.owner == owner && b.state != kEmoFree) return &b;
    return nullptr;
  }
};

// Engaged monsters carrying out movement orders, off their periodic map
// tests unless a test asks for them.
class MovementOrderTest : public ThinkStepTest {
protected:
  Recorded<CMonster>* Engaged(Vec4 at, int32_t code, uint32_t timer = 100) {
    auto* m = Watcher(at);
    m->motion.blindAngle = 4.0f;
    m->motion.loseSightDistance = 1000.0f;
    m->thinkState.alertState = kAlertEngaged;
    m->thinkState.updateCounter = m->thinkPhase + 1;
    m->thinkState.order.code = code;
    m->thinkState.order.timer = timer;
    m->motion.turnSpeed = m->motion.baseTurnSpeed = 0.2f;
    m->motion.maxSpeed = m->motion.baseMaxSpeed = 1.0f;
    m->motion.speedScale = 1.0f;
    GiveLocomotion(*m);
    return m;
  }
};
