/*
 * Brings monsters into play from dead or parked ones: by summoning, by splitting on death, or by
 * merging several into one. Summoners stop at kMaxSummons. Mergers claim a free monster for the
 * merged form and then their partners, move mergeState or gatherState from 0 to 3 and on to 99,
 * revive the reserve and park the participants. RuleCondition19 sets up a merge, CustomBehaviour1
 * advances the state to 2 and Think does the rest, so claims must be released on success, failure
 * and death alike.
 */
#include <atomic>
#include <cmath>
#include <cstring>

#include "actor/arrange_base.h"
#include "core/math/vector.h"
#include "core/table/number.h"
#include "enemy/enemies/enemies.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr int32_t kE0114Helper = 0x10000f;
constexpr int32_t kE0601Helper = 0x10002e;
constexpr int32_t kE5600Partner = 0x100068;
constexpr int32_t kE5600Merged = 0x100069;
constexpr int32_t kE5650Merged = 0x100066;
constexpr int32_t kMaxSummons = 4;
constexpr int32_t kFinished = 99;
constexpr uint32_t kMergeStateBits = 0x4040;

bool Alive(const CCharMgr* c) { return c != nullptr && c->status.hp >= 1.0f; }

int32_t CoolDown() { return 100 + (crt::rand() & 3); }

// A merge or gather state in its cool-down counts down one a check.
bool CountDown(int32_t& state) {
  // States up to 99 are left alone. A cool-down of 102 becomes 101, 100, then 0, so it blocks
  // three checks.
  if (state <= kFinished) return false;
  --state;
  if (state < 100) state = 0;
  return true;
}

void LetGo(CCharMgr*& monster, CCharMgr* releaser) {
  ReleaseClaim(monster, releaser);
  monster = nullptr;
}

}  // namespace

void CMonsE0114::AISetup() { summonsMade = 0; }

int CMonsE0114::RuleCondition19() {
  const float maxHp = GetParam(1);
  const float lost = maxHp > 0.0f ? 1.0f - status.hp / maxHp : 0.0f;
  // More summons are allowed as health falls: full health gives ceil(0.05) = 1, half gives
  // ceil(1.55) = 2, and 99 percent lost gives ceil(3.02) = 4.
  const int32_t allowed = static_cast<int32_t>(std::ceil(3.0f * lost + 0.05f));
  if (summonsMade >= kMaxSummons || summonsMade >= allowed) return 0;
  int32_t free = 0;
  int32_t near = 0;
  const Vec4& own = motion.position;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    if (c == nullptr || c->kind != 4 || c->typeCode != kE0114Helper) continue;
    if (IsFreeMonster(c, kE0114Helper)) {
      ++free;
    } else if (Alive(c)) {
      const Vec4 d = c->motion.position.Sub(own);
      if (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) < 20.0f) ++near;
    }
  }
  nearHelpers = near;
  if (near >= kMaxSummons || free == 0) return 0;
  // The snapshot lets CustomBehaviour1 count a whole stance as one summon, however many helpers
  // arrive.
  summonsAtCheck = summonsMade;
  stanceTicks = 0;
  return 1;
}

int CMonsE0114::CustomBehaviour1() {
  int32_t current = GetAnimation(-1);
  if (stanceTicks == 0) {
    const int32_t before = current;
    RequestAnimationByName("ANI_ATK4", -1, 1);
    current = GetAnimation(-1);
    // If the request did not change the animation, -10000 makes the next test fail and the
    // behaviour ends.
    watchedMotion = current != before ? current : -10000;
  }
  if (current != watchedMotion) return 0;
  // Draws only once the stance may summon.
  if (stanceTicks >= 30 && nearHelpers < kMaxSummons &&
      (stanceTicks == 30 || ((stanceTicks & 7) == 0 && crt::rand() % 1000 < 100))) {
    // The first try comes at tick 30 without a draw; later ones have about one chance in ten on
    // ticks divisible by 8, such as 32 and 40.
    const Vec4 at = motion.position.Add(Vec4::Vec4XYZ(0.0f, 0.0f, 10.0f));
    CCharMgr* m = ReviveHelper(kE0114Helper, at, nullptr, typeCode == 0x100015 ? 1 : 0, motion.position,
                               "ANI_UNI2");
    if (m != nullptr) {
      ++nearHelpers;
      if (summonsMade == summonsAtCheck) ++summonsMade;
      PushHelperAway(m, 2.0f, RandFloat() * kTwoPi);
    }
  }
  ++stanceTicks;
  return 1;
}

void CMonsE0601::AISetup() {
  summonMotion = MotionIndex(*this, "ANI_UNI1");
  summonsMade = 0;
  summonTime = -1.0f;
}

int CMonsE0601::Think() {
  if (work.activated == 0) return 1;
  if (summonMotion >= 0 && GetAnimation(-1) == summonMotion && layers[0].label == 1 && summonsMade < kMaxSummons) {
    const float clock = motion.globalTimer;
    // A negative summonTime means no call is pending. The delay is 15 to 34, and the early return
    // below keeps it; an attempt, or leaving the motion, resets it to -1 so the next call draws
    // afresh.
    if (summonTime < 0.0f) summonTime = clock + 15.0f + static_cast<float>(crt::rand() % 20);
    if (clock < summonTime) return 1;
    const Vec4 at = motion.position.Add(Vec4::Vec4XYZ(0.0f, 0.0f, 10.0f));
    if (CCharMgr* m = ReviveHelper(kE0601Helper, at, nullptr, 0, motion.position, "ANI_UNI1")) {
      ++summonsMade;
      PushHelperAway(m, 2.0f, RandFloat() * kTwoPi);
    }
  }
  summonTime = -1.0f;
  return 1;
}

void CMonsE5202::AISetup() { splitDone = 0; }

int CMonsE5202::ProcessDeath(int32_t think) {
  // Dying in this motion before the timer runs rules out the split.
  if (motion.deathTimer <= 0.0f && std::strcmp(GetAnimationName(-1), "ANI_DEAD_WEAK") == 0) splitDone = 1;
  if (motion.deathTimer > 5.0f && splitDone == 0) {
    for (int32_t i = 0; i < 2; ++i) {
      CCharMgr* m = ReviveHelper(SplitType(), motion.position, nullptr, 0, motion.position, "ANI_UNI1");
      if (m != nullptr) PushHelperAway(m, 1.0f, RandFloat() * kPi);
    }
    // Set even when no helper could be revived, so the split is tried once.
    splitDone = 1;
  }
  return CMonster::ProcessDeath(think);
}

void CMonsE5600::AISetup() {
  partner = reserve = nullptr;
  mergeState = 0;
  mergeMotion = MotionIndex(*this, "ANI_ATK2");
}

int CMonsE5600::RuleCondition19() {
  if (CountDown(mergeState)) return 0;
  if (partner != nullptr && reserve != nullptr) return 1;
  // The merged form is secured before a partner is sought. FirstFreeMonster may return one that
  // somebody else holds; the claim then fails, and with reserve still null the cool-down starts.
  if (CCharMgr* free = FirstFreeMonster(kE5600Merged)) {
    if (ClaimMonster(free, this)) reserve = free;
  }
  if (reserve != nullptr) {
    for (uint32_t i = 0; i < GetArrangeObjectCount() && partner == nullptr; ++i) {
      CCharMgr* c = AsCharMgr(GetArrangeObject(i));
      if (c == nullptr || (c->kind & 4) == 0 || c->typeCode != kE5600Partner || !Alive(c) || IsParked(c)) continue;
      if (c->motion.position.DistSq3(motion.position) > 25.0f) continue;
      if (ClaimMonster(c, this)) partner = c;
    }
    if (partner != nullptr) return 1;
    // Without a partner the reserve goes back, so others can claim it.
    LetGo(reserve, this);
  }
  mergeState = CoolDown();
  return 0;
}

int CMonsE5600::CustomBehaviour1() {
  // Think acts from state 2 on, which this reaches on the second call from 0.
  if (mergeState < 2) ++mergeState;
  return mergeState < kFinished ? 1 : 0;
}

int CMonsE5600::Think() {
  if (work.activated == 0) return 1;
  // The partner died before the merge was over: both claims are dropped, and the motion and state
  // bits that state 3 set are undone.
  if (mergeState >= 1 && mergeState <= 98 && partner != nullptr && !Alive(partner)) {
    LetGo(partner, this);
    LetGo(reserve, this);
    if (mergeMotion >= 0 && GetAnimation(-1) == mergeMotion) ChangeAnimationByName("ANI_WAIT", -1, 1);
    motion.stateBits &= ~kMergeStateBits;
    mergeState = kFinished;
    return 1;
  }
  if (partner == nullptr) return 1;
  if (mergeState == 2) {
    if (motion.position.DistSq3(partner->motion.position) > 4.0f) {
      mergeState = 3;
      ChangeAnimation(mergeMotion, -1, 1);
    } else {
      GoToPoint(*this, partner->motion.position);
    }
  } else if (mergeState == 3) {
    Vec4 d = motion.position.Sub(partner->motion.position);
    d.z = 0.0f;
    // The speed grows with the squared distance up to a cap: 0.5 apart gives 0.0625, 1 or more
    // gives 0.25. A zero length is caught before the division.
    const float s = std::fmin(0.25f * d.LengthSq3(), 0.25f);
    const float len = d.Length3();
    motion.extraVelocity = len > 0.0f ? d.Scale(s / len) : Vec4{};
    motion.stateBits |= kMergeStateBits;
    if (layers[0].label == 1) {
      const Vec4 at = partner->motion.position;
      // The reserve is revived while still claimed, and the claims are dropped last, so no other
      // claimer can take these monsters midway.
      ReviveHelper(kE5600Merged, at, reserve, 0, at, "ANI_UNI1");
      ParkMonster(partner);
      ParkMonster(this);
      LetGo(partner, this);
      LetGo(reserve, this);
      mergeState = kFinished;
    }
  }
  return 1;
}

void CMonsE5600::ForgetObject(CArrangeBase* object) {
  CMonsSAI::ForgetObject(object);
  // Drops the pointer without ReleaseClaim, which would write to the object being forgotten.
  if (partner == object) partner = nullptr;
  if (reserve == object) reserve = nullptr;
}

void CMonsE5650::ForgetObject(CArrangeBase* object) {
  CMonsSAI::ForgetObject(object);
  for (CCharMgr*& m : members)
    if (m == object) m = nullptr;
  if (reserve == object) reserve = nullptr;
}

void CMonsE5650::AISetup() {
  for (CCharMgr*& m : members) m = nullptr;
  reserve = nullptr;
  gatherState = 0;
  leaderFlag = 0;
  gatherPoint = Vec4{};
}

int CMonsE5650::RuleCondition20() { return motion.parent != nullptr ? 1 : 0; }

int CMonsE5650::RuleCondition19() {
  if (CountDown(gatherState)) return 0;
  if (leaderFlag != 0 || motion.parent != nullptr) return 1;
  if (CCharMgr* free = FirstFreeMonster(kE5650Merged)) {
    if (ClaimMonster(free, this)) reserve = free;
  }
  if (reserve == nullptr) {
    gatherState = CoolDown();
    return 0;
  }
  // Raising the flag before the scan makes other would-be leaders pass this one over.
  std::atomic_ref<int32_t>(leaderFlag).store(1);
  std::atomic_ref<CCharMgr*>(motion.parent).store(nullptr);
  for (CCharMgr*& m : members) m = nullptr;
  int32_t count = 0;
  for (uint32_t i = 0; i < GetArrangeObjectCount() && count < kMembers; ++i) {
    auto* c = dynamic_cast<CMonsE5650*>(GetArrangeObject(i));
    if (c == nullptr || c == this || c->typeCode != typeCode || !Alive(c) || IsParked(c)) continue;
    if (std::atomic_ref<int32_t>(c->leaderFlag).load() != 0) continue;
    if (c->motion.position.DistSq3(motion.position) > 64.0f) continue;
    if (ClaimMonster(c, this)) members[count++] = c;
  }
  bool found = false;
  if (count >= 2) {
    // With s = 2 the gather point lies 3 away, and the test sphere has radius 2.25 with its centre
    // 2.35 up. That leaves 0.1 clear above the leader's own height, so level floor does not count
    // as a hit. Directions are tried about pi/4 apart and the first free one wins.
    const float s = reserve->motion.modelScaleH * reserve->motion.mapCollisionSize;
    const float r = 1.5f * s;
    GameMain* scene = GetGameMain();
    for (float a = 0.0f; a < kTwoPi && !found && scene != nullptr; a += 0.7853982f) {
      Vec4 off = Vec4::Vec4XYZ(0.0f, r, 0.0f);
      off.RotateZ(kPi - motion.yaw + a);
      const Vec4 p = motion.position.Add(off);
      const Vec4 centre = p.Add(Vec4::Vec4XYZ(0.0f, 0.0f, s + 0.35f));
      if (scene->MapHitSphere(&centre, s + 0.25f, nullptr, 3, nullptr, nullptr) == 0) {
        gatherPoint = Vec4::Vec4XYZW(p.x, p.y, motion.position.z, 1.0f);
        found = true;
      }
    }
  }
  if (found) {
    for (CCharMgr* m : members)
      if (m != nullptr) m->thinkState.alertState = kAlertNoticed;
    gatherState = 0;
    return 1;
  }
  ReleaseGroup();
  gatherState = CoolDown();
  return 0;
}

int CMonsE5650::CustomBehaviour1() {
  if (motion.parent != nullptr) return 0;
  if (gatherState < 2) ++gatherState;
  return gatherState < kFinished ? 1 : 0;
}

void CMonsE5650::ReleaseGroup() {
  for (CCharMgr*& m : members) LetGo(m, this);
  LetGo(reserve, this);
  std::atomic_ref<int32_t>(leaderFlag).store(0);
}

int32_t CMonsE5650::CountLiving() const {
  int32_t n = 0;
  for (CCharMgr* m : members)
    if (Alive(m) && !IsParked(m)) ++n;
  return n;
}

int CMonsE5650::Think() {
  if (work.activated == 0) return 1;
  if (auto* leader = dynamic_cast<CMonsE5650*>(motion.parent)) {
    // A member does this for a dead or parked leader. It clears the member's own claim too, since
    // that is held in the leader's name.
    if (!Alive(leader) || IsParked(leader)) leader->ReleaseGroup();
    return 1;
  }
  if (leaderFlag == 0) return 1;
  if (gatherState == 2) {
    int32_t there = 0;
    int32_t going = 0;
    const auto send = [&](CMonster& m) {
      ++going;
      GoToPoint(m, gatherPoint);
      m.thinkState.order.p[0] = 2.5f;
      if (m.motion.position.DistSq3(gatherPoint) <= 25.0f) ++there;
    };
    send(*this);
    for (CCharMgr* m : members)
      if (auto* mm = dynamic_cast<CMonster*>(m); mm != nullptr && Alive(mm) && !IsParked(mm)) send(*mm);
    // The leader is counted as well, and members that died on the way are left out, so they cannot
    // hold up the others.
    if (there == going) {
      ChangeAnimationByName("ANI_UNI5", -1, 1);
      for (CCharMgr* m : members)
        if (Alive(m) && !IsParked(m)) m->ChangeAnimationByName("ANI_UNI5", -1, 1);
      gatherState = 3;
    }
  } else if (gatherState == 3) {
    const auto face = [&](CCharMgr& c) {
      const Vec4 d = gatherPoint.Sub(c.motion.position);
      float yaw = CalcAngle2D(d.x, d.y) + kPi;
      // Wraps the yaw back once it passes pi: an angle of 1.0 becomes 4.14, then -2.14.
      if (yaw > kPi) yaw -= kTwoPi;
      c.motion.yaw = c.motion.targetYaw = yaw;
    };
    face(*this);
    for (CCharMgr* m : members)
      if (Alive(m)) face(*m);
    if (layers[0].label == 1) {
      // Members may have died since the gathering; with fewer than two left the group just
      // disbands.
      if (CountLiving() > 1) {
        ReviveHelper(kE5650Merged, gatherPoint, reserve, 0, gatherPoint, "ANI_UNI1");
        for (CCharMgr* m : members)
          if (m != nullptr) ParkMonster(m);
        ParkMonster(this);
      }
      ReleaseGroup();
      gatherState = kFinished;
    }
  }
  return 1;
}
